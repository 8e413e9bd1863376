// TimeUtils: clock values in text form. Reads the engine's wall clock, so tests can set the time.
#pragma once

#include <string>

class TimeUtils {
  public:
    // Unix time minus 28800 (seconds since 1970-01-01 08:00:00), rounded to the second, as decimal digits.
    static std::string GetUTCTime();
};
