// VelkController: the analytics SDK's controller. Every event gets the three day counters and goes to
// the platform layer as JSON; user properties go as a one-member JSON object. Without a platform
// (before Init) events and properties are built and dropped. It also makes the game's life-cycle
// events: "app_open" at start, "app_run" every 20 s of play and on losing focus, "app_background" and
// "app_foreground". Main thread only, except that a user property may come from an SDK thread.
//
// The day counters: "_day" is whole days since the first launch's day; "user_24h" counts the launches
// that came at least 24 hours after the last one it counted; "user_day" counts the calendar days (UTC+8,
// like every date here) with a launch. Both start at 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/services/AnalyticsValue.h"
#include "game/services/VelkPlatformBase.h"

class VelkController {
  public:
    static inline std::shared_ptr<VelkPlatformBase> platform;
    static inline bool isNewUser = false;
    static inline int32_t targetDay = 0;
    static inline int32_t userDay = 0;
    static inline int32_t focusTime = 0;
    static inline std::string registerDate;
    static inline std::string lastOpenDate;
    static inline int32_t realDay = 0;

    // Once, at start-up: the day counters, the one-second play clock, the version properties, "app_open".
    static void Init(std::shared_ptr<VelkPlatformBase> _platform);

    static void OnNewEvent(const std::string& eventName);
    static void OnNewEvent(const std::string& eventName, const std::string& key, AnalyticsValue value);
    // The caller's parameters get the day counters added; an event whose parameters already hold one
    // of them is refused with an error line.
    static void OnNewEvent(const std::string& eventName, AnalyticsParams& dic);
    // A whole-number event or property with a plain key (the play clock's, every 20 s in a battle too)
    // is written into a kept buffer: the same JSON, no allocation.
    static void FlushCurrentUserInfo(std::string_view key, AnalyticsValue value);

    // The app gained (true) or lost (false) focus.
    static void OnFocus(bool isFocus);

    // Steps of Init and of the play clock (public for tests).
    static void InitUserLife();
    static void InitUserDay();
    static void InitTimer();
    static void CheckCurrentVersion();
    static void SendAppOpen();
    static void CalculateOnLineTime();
    static void SendRunTime();
    // Now in UTC+8 as "yyyy/M/d H:mm", the form registerDate and lastOpenDate are stored in.
    static std::string GetNowDay();
    // Seconds of the UTC+8 civil time written in `text` (GetNowDay's form; seconds may follow), as if
    // it were UTC; nullopt when it is not such a date.
    static std::optional<int64_t> ParseDay(const std::string& text);

    // No platform and fresh counters (test harness only).
    static void ResetForTests();
};
