// ABTestManager: the level test. Draws the player's group ("A" or "B", half each) once, keeps it in the
// stored setting "levelTestGroup" for good, and reports it as the user property "_chnl_ab" at every start.
// It changes nothing in the game. A scene singleton carried by the start scene.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/framework/SceneSingleton.h"

class CommonTestData {
  public:
    CommonTestData(std::string _name, int32_t _percent, int32_t _config)
        : name(std::move(_name)), percent(_percent), config(_config) {}
    std::string name;
    int32_t percent = 0;
    int32_t config = 0;
};

class ABTestManager : public SceneSingleton<ABTestManager> {
    MUSTER_COMPONENT(ABTestManager)

  public:
    static constexpr const char* kLevelTestGroupKey = "levelTestGroup";

    std::string levelTestGroup;
    std::vector<CommonTestData> levelTestDatas;

    // The draw of the level test: an integer from 0 to 99 (tests replace it).
    static inline std::function<int32_t()> drawPercent;

    void InitTest();
    void InitLevelTest();
    void SetVelkTestGroup();

    // Makes the type known to templates. Safe to repeat.
    static void RegisterComponent();

    ABTestManager() = default;
    ABTestManager(const ABTestManager& other)
        : SceneSingleton<ABTestManager>(other),
          levelTestGroup(other.levelTestGroup),
          levelTestDatas(other.levelTestDatas) {}

  protected:
    void Start() override;
};
