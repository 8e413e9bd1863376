// Game tests never reach the maker's configuration server: the configuration address is a closed
// loopback port unless a test points the game at its own server. The game reports the failed
// request and its fallback to the local configuration as errors; this holds them as expected and
// checks that nothing else came back (a reply of any kind would mean a server was reached).
// Test code only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"

namespace game_test {

class OfflineConfig {
  public:
    static constexpr const char* kUrl = "https://127.0.0.1:9/api/tevan/game/config/v1/{0}/prefix";

    // Points the game at the closed port unless the stored settings already name an address (once
    // for each opening of the settings).
    static void PointAtClosedPort() {
        if (!engine::StoredSettings::HasKey("CONFIG_URL"))
            engine::StoredSettings::SetString("CONFIG_URL", kUrl);
    }
    OfflineConfig() { PointAtClosedPort(); }

    // Call while the stored settings are still open: a test that set its own address checks itself.
    void Check() const {
        if (engine::StoredSettings::GetString("CONFIG_URL", "") != kUrl) return;
        for (const engine::LogRecord& r : log.Records()) {
            EXPECT_TRUE(r.text == "请求配置失败，请检查网络！" || r.text == "配置获取失败，使用本地配置")
                << "unexpected configuration line: " << r.text;
            EXPECT_EQ(r.level, engine::LogLevel::Error) << r.text;
        }
    }

  private:
    engine::LogCapture log{std::vector<std::string>{"请求配置失败", "配置获取失败"}};
};

}  // namespace game_test
