// Fixtures that build a scene of their own leave the supply plane out, and the data hub says so (a
// warning, once each time it is created). Held by such a fixture for the whole test: it takes that
// warning and checks that it stayed a warning. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace game_test {

class SceneWithoutPlane {
  public:
    SceneWithoutPlane() = default;
    SceneWithoutPlane(const SceneWithoutPlane&) = delete;
    SceneWithoutPlane& operator=(const SceneWithoutPlane&) = delete;
    ~SceneWithoutPlane() {
        for (const engine::LogRecord& r : log.Records())
            EXPECT_EQ(r.level, engine::LogLevel::Warning) << r.text;
    }

  private:
    engine::LogCapture log{std::vector<std::string>{"no scene object named airplane"}};
};

}  // namespace game_test
