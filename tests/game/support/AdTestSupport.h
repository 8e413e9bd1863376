// Helpers for tests of the advertising layer over the real house ad network: a presenter that keeps
// the sessions it is asked to show (the test plays the player), and frame pumping that waits for the
// network's thread in real time. Test code only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness/GameHarness.h"
#include "sdk/ads/HouseAdNetwork.h"

class KeptSessions : public sdk::ads::HouseAdPresenter {
  public:
    std::vector<std::shared_ptr<sdk::ads::HouseAdSession>> sessions;
    std::vector<bool> banner;
    void Present(std::shared_ptr<sdk::ads::HouseAdSession> session) override {
        sessions.push_back(std::move(session));
    }
    void SetBannerVisible(const std::string&, bool visible, const sdk::ads::BannerOptions&) override {
        banner.push_back(visible);
    }
};

// A network that answers in milliseconds, seeded.
inline sdk::ads::HouseAdConfig QuickHouseAds() {
    sdk::ads::HouseAdConfig config;
    config.latency = 0.005f;
    config.retryBase = 0.01f;
    config.retryCap = 0.04f;
    config.videoSeconds = 0.5f;
    config.seed = 11;
    return config;
}

// Runs frames until `done` holds, giving the network's thread real time between them; false when it
// still does not hold after `seconds` of real time.
inline bool FramesUntil(harness::GameHarness& harness, const std::function<bool()>& done,
                        double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        harness.Frames(1);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    harness.Frames(1);
    return done();
}
