// HouseAdNetwork: the game's own advertising network, standing where a mediation SDK stands on a phone
// and behaving like one. It runs on a thread of its own: loads take a latency and may fail or find no
// advertisement (then it retries with capped exponential backoff), a show may fail, and after every
// show it loads a fresh advertisement by itself. Every callback (loaded, load failed, impression, show
// failed, clicked, reward, closed, and the global impression listeners) comes from the network's thread;
// for one advertisement the reward always comes before the close. What is shown on screen is the
// presenter's business (HouseAdPage by default), on the main thread.
// Not the advertising policy (the game's AdsController) and not an adapter: callers subscribe directly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/ads/HouseAdConfig.h"

namespace sdk::ads {

enum class AdKind { Rewarded = 0, Interstitial = 1, Banner = 2 };
const char* AdKindName(AdKind kind);

// The string-keyed dictionaries the callbacks carry (ad information, errors, impression data).
using AdDictionary = nlohmann::json;

// One set per ad kind. Every handler is called on the network's thread; empty ones are skipped.
struct AdCallbacks {
    std::function<void(const std::string& adUnit, const AdDictionary& info)> loaded;
    std::function<void(const std::string& adUnit, const AdDictionary& error)> loadFailed;
    std::function<void(const std::string& adUnit, const AdDictionary& info)> impression;
    std::function<void(const std::string& adUnit, const AdDictionary& info, const AdDictionary& error)>
        showFailed;
    std::function<void(const std::string& adUnit, const AdDictionary& info)> clicked;
    std::function<void(const std::string& adUnit, const AdDictionary& info)> reward;  // rewarded only
    std::function<void(const std::string& adUnit, const AdDictionary& info)> closed;
};

struct BannerOptions {
    float width = 0.0f;    // pixels; 0 is the screen's width
    float height = 50.0f;  // pixels
    std::string position = "bottom";
};

class HouseAdSession;

// Puts advertisements on screen. Main thread only.
class HouseAdPresenter {
  public:
    virtual ~HouseAdPresenter() = default;
    // Shows `session` full screen; the view reports what the player does through the session.
    virtual void Present(std::shared_ptr<HouseAdSession> session) = 0;
    // Shows or hides the banner strip of `adUnit`.
    virtual void SetBannerVisible(const std::string& adUnit, bool visible, const BannerOptions& options) = 0;
};

class HouseAdNetwork {
  public:
    struct Core;

    // Starts the network's thread. Without a presenter, advertisements show as HouseAdPage.
    explicit HouseAdNetwork(HouseAdConfig config, std::shared_ptr<HouseAdPresenter> presenter = nullptr);
    // Stops the thread (see Stop).
    ~HouseAdNetwork();
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    // Handlers of one kind; set them before the first load of that kind.
    void SetCallbacks(AdKind kind, AdCallbacks callbacks);
    // Receives the impression data of every kind ("tpAdUnitId", "ecpm", ...), on the network's thread.
    void AddGlobalImpressionListener(std::function<void(const AdDictionary& impression)> listener);

    // Starts keeping `adUnit` loaded (a unit already known is left alone).
    void Load(AdKind kind, const std::string& adUnit, BannerOptions banner = {});
    bool IsReady(const std::string& adUnit) const;
    // Shows a loaded rewarded or interstitial unit; a unit that is not loaded fails to show (callback).
    void Show(const std::string& adUnit, const std::string& sceneId);
    // Banner strip on or off; a banner that is not loaded yet is not displayed.
    void DisplayBanner(const std::string& adUnit);
    void HideBanner(const std::string& adUnit);

    // Stops the thread and drops everything queued: no callback runs after Stop returns, and sessions
    // still on screen report into nothing. Safe to repeat; also run for every network at process exit.
    void Stop();
    bool IsStopped() const;

    const HouseAdConfig& config() const;

  private:
    std::shared_ptr<Core> core;
};

// One advertisement on screen. The view calls these on the main thread; each takes effect once and
// only while the session is open, and the network delivers the matching callback from its thread.
class HouseAdSession {
  public:
    HouseAdSession(std::weak_ptr<HouseAdNetwork::Core> core, AdKind kind, std::string adUnit,
                   AdDictionary info, float videoSeconds, float closeAfter);

    AdKind kind() const { return adKind; }
    const std::string& adUnit() const { return unit; }
    // Seconds a rewarded video runs before it pays; seconds before an interstitial can be closed.
    float videoSeconds() const { return videoLength; }
    float closeAfter() const { return closeDelay; }

    void Displayed();  // first frame on screen: impression
    void Clicked();
    void Completed();  // the rewarded video ran its length: reward
    void Close();      // closed (without Completed: no reward)

    bool IsOpen() const;

  private:
    friend struct HouseAdNetwork::Core;
    void Report(int what);

    std::weak_ptr<HouseAdNetwork::Core> core;
    AdKind adKind;
    std::string unit;
    AdDictionary adInfo;
    float videoLength;
    float closeDelay;
    // Written by the reporting thread, read by the network's: the core's mutex guards them.
    bool impressed = false;
    bool rewarded = false;
    bool closed = false;
};

}  // namespace sdk::ads
