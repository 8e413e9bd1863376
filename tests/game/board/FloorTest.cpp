// The cell component: the number in its name and the four events it raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/GameReset.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/board/Floor.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "harness/GameHarness.h"

// The first four characters are skipped whatever they are, so "oxxx3" gives 3 just as a grid name
// would. All that follows must be a number: "grid7a" gives 0, not 7. Zero stands for no cell, and
// names shorter than four characters give it too.
TEST(Floor, ReadsItsCellFromTheNameAfterTheFourthCharacter) {
    struct Case {
        const char* name;
        int32_t cell;
    };
    const Case cases[] = {{"grid7", 7}, {"grid15", 15}, {"oxxx3", 3}, {"grid", 0},
                          {"gridx", 0}, {"grid7a", 0},  {"abc", 0},   {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(Floor::CellFromName(c.name), c.cell) << c.name;
}

namespace {

// Writes down each event with its cell in the order of arrival, so one comparison checks which
// events came, their order and their number.
struct Heard {
    std::vector<std::string> events;
    void Down(int32_t i) { events.push_back("Down" + std::to_string(i)); }
    void Up(int32_t i) { events.push_back("Up" + std::to_string(i)); }
    void Enter(int32_t i) { events.push_back("Enter" + std::to_string(i)); }
    void Exit(int32_t i) { events.push_back("Exit" + std::to_string(i)); }
};

// Raises all four pointer events on a floor of the given name and returns what the listeners
// heard. The singletons are reset before and after, so a battle flag set for one case does not
// reach the next.
std::vector<std::string> AllFourOn(const std::string& name, bool battle) {
    game_test::SceneWithoutPlane noPlane;
    game_test::ResetGameSingletons();
    harness::GameHarness harness;
    engine::Scene& scene = engine::SceneManager::CreateScene("FloorTest");
    Floor* floor = engine::GameObject::Create(name, scene)->AddComponent<Floor>();
    // Set before the events are raised, since the floor's silence during a battle depends on it.
    DataManager::GetInstance().gameStart = battle;
    Heard heard;
    EventManager& em = EventManager::GetInstance();
    em.AddListener("FloorPointerDown", &heard, &Heard::Down);
    em.AddListener("FloorPointerUp", &heard, &Heard::Up);
    em.AddListener("FloorPointerEnter", &heard, &Heard::Enter);
    em.AddListener("FloorPointerExit", &heard, &Heard::Exit);
    engine::PointerEventData data;
    floor->OnPointerDown(data);
    floor->OnPointerUp(data);
    floor->OnPointerEnter(data);
    floor->OnPointerExit(data);
    std::vector<std::string> result = heard.events;
    game_test::ResetGameSingletons();
    return result;
}

}  // namespace

TEST(Floor, RaisesItsEventsWithTheCellUnlessSilenced) {
    struct Case {
        const char* name;
        bool battle;
        std::vector<std::string> expected;
    };
    // The lists are compared whole, so an extra or repeated event fails as surely as a lost one.
    const std::vector<Case> cases = {
        {"grid7", false, {"Down7", "Up7", "Enter7", "Exit7"}},
        {"oxxx7", false, {"Up7", "Enter7", "Exit7"}},  // a name beginning with "o" never starts a drag
        {"gridx", false, {}},                          // no number, no events
        {"grid7", true, {}},                           // silent during a battle
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllFourOn(c.name, c.battle), c.expected) << c.name << " " << c.battle;
}
