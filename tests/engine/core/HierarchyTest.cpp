/*
 * Checks how the object tree is searched, ordered and rearranged, and how component lookups walk
 * it. The fixture builds one small tree with two pages of the same name and an inactive panel, and
 * the tests read it through paths, names and types or move parts of it. Apart from the persistent
 * scene test, which moves an object to another scene, the work stays in the fixture's scene. No
 * test here runs a frame, so each effect has to follow from the call itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CoreTestSupport.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace coretest;

namespace {

// Lists the names in sibling order, so one comparison checks both which children there are and how
// they are sorted.
std::vector<std::string> ChildNames(const GameObject& parent) {
    std::vector<std::string> names;
    for (GameObject* child : parent.Children()) names.push_back(child->name());
    return names;
}

class Hierarchy : public CoreTest {
  protected:
    // Canvas
    //   Page
    //     panel@        (inactive)
    //       label
    //     button
    //   Page            (a second one of the same name)
    //     other
    void SetUp() override {
        CoreTest::SetUp();
        canvas = GameObject::Create("Canvas");
        page = GameObject::Create("Page", canvas);
        panel = GameObject::Create("panel@", page);
        label = GameObject::Create("label", panel);
        button = GameObject::Create("button", page);
        // The second "Page" is there for the rule that a path takes the first match: "other"
        // exists only below this one, so "Page/other" must find nothing.
        secondPage = GameObject::Create("Page", canvas);
        GameObject::Create("other", secondPage);
        // Switches off the panel alone, so label is inactive only through its parent. The lookups
        // below have to look at the state in the hierarchy, not at the object's own switch.
        panel->SetActive(false);
    }

    GameObject* canvas = nullptr;
    GameObject* page = nullptr;
    GameObject* panel = nullptr;
    GameObject* label = nullptr;
    GameObject* button = nullptr;
    GameObject* secondPage = nullptr;
};

TEST_F(Hierarchy, FindByPathWalksDirectChildrenIncludingInactiveOnes) {
    struct Case {
        std::string path;
        GameObject* expected;
    };
    // The last entries cover empty path parts. A slash at the start, at the end or doubled leaves
    // an empty name, which matches no child, so the result is null.
    const std::vector<Case> cases = {
        {"Page", page},
        {"Page/button", button},
        {"Page/panel@/label", label},  // inactive on the way
        {"Page/other", nullptr},       // first "Page" at each step, no backtracking
        {"label", nullptr},            // not a direct child
        {"", nullptr},
        {"Page/", nullptr},
        {"/Page", nullptr},
        {"Page//button", nullptr},
    };
    for (auto& c : cases) EXPECT_EQ(canvas->FindByPath(c.path), c.expected) << "path '" << c.path << "'";
    EXPECT_EQ(canvas->transform().Find("Page/button"), &button->transform());
    EXPECT_EQ(page->FindChild("button"), button);
    EXPECT_EQ(canvas->FindDescendant("label"), label);
    // Unlike the path "Page/other", this search goes through the whole subtree, so it gets past
    // the first page and reaches the second.
    EXPECT_EQ(canvas->FindDescendant("other")->parent(), secondPage);
}

TEST_F(Hierarchy, SceneWideFindSeesOnlyActiveObjectsOfLoadedScenes) {
    GameObject* keeper = GameObject::Create("keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    GameObject::Create("deep", keeper);
    struct Case {
        std::string query;
        GameObject* expected;
    };
    // The scene-wide search differs from FindByPath on an object in two ways: it passes over
    // inactive objects, and a path without a leading slash may match at any depth.
    const std::vector<Case> cases = {
        {"button", button},
        {"label", nullptr},  // under an inactive panel
        {"Canvas/Page/button", button},
        {"Page/button", button},    // a path may start anywhere
        {"/Page/button", nullptr},  // a leading slash starts at a root
        {"/Canvas/Page", page},
        {"other", secondPage->GetChild(0)},
        {"deep", keeper->GetChild(0)},  // persistent scene included
        {"missing", nullptr},
    };
    for (auto& c : cases) EXPECT_EQ(GameObject::Find(c.query), c.expected) << "query '" << c.query << "'";
    // Searching a scene by path does step through the inactive panel, although GameObject::Find
    // would not report the label.
    EXPECT_EQ(scene->FindByPath("Canvas/Page/panel@/label"), label);
    EXPECT_EQ(scene->FindRoot("keeper"), nullptr) << "moved to the persistent scene";
    EXPECT_EQ(SceneManager::PersistentScene().FindRoot("keeper"), keeper);
}

TEST_F(Hierarchy, SiblingIndexControlsTheChildOrder) {
    GameObject* list = GameObject::Create("list");
    for (const char* name : {"a", "b", "c", "d"}) GameObject::Create(name, list);
    // Marks the step that calls SetAsLastSibling. The smallest int cannot be confused with the
    // real indices used here, among them -5.
    constexpr int kLast = std::numeric_limits<int>::min();  // SetAsLastSibling
    struct Step {
        std::string name;
        int index;
        std::vector<std::string> expected;
    };
    // Each step starts from the order the one before it left. The index counts places after the
    // child has been taken out: with d, b, c, a, moving d to 2 leaves b, c, a and puts d before a,
    // giving b, c, d, a.
    const std::vector<Step> steps = {
        {"a", kLast, {"b", "c", "d", "a"}}, {"d", 0, {"d", "b", "c", "a"}},
        {"d", 2, {"b", "c", "d", "a"}},     {"b", 99, {"c", "d", "a", "b"}},  // clamped
        {"b", -5, {"b", "c", "d", "a"}},                                      // clamped
    };
    for (auto& step : steps) {
        GameObject* child = list->FindChild(step.name);
        if (step.index == kLast) {
            child->SetAsLastSibling();
        } else {
            child->SetSiblingIndex(step.index);
        }
        EXPECT_EQ(ChildNames(*list), step.expected) << step.name << " to " << step.index;
    }
    EXPECT_EQ(list->FindChild("d")->SiblingIndex(), 2);

    // Roots have a sibling order as well. Canvas was made before "list", so it has to move to
    // reach the end.
    canvas->SetAsLastSibling();
    EXPECT_EQ(scene->GetRoot(scene->rootCount() - 1), canvas);
}

TEST_F(Hierarchy, SetParentMovesTheObjectAndRefusesCycles) {
    button->SetParent(secondPage);
    EXPECT_EQ(button->parent(), secondPage);
    EXPECT_EQ(ChildNames(*secondPage), (std::vector<std::string>{"other", "button"}));
    EXPECT_EQ(ChildNames(*page), (std::vector<std::string>{"panel@"}));

    LogCapture log;
    // The label lies below canvas through page and panel, so this would close a loop. The call
    // logs an error and leaves canvas a root.
    canvas->SetParent(label);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot become a child of itself or of its own descendant"));
    EXPECT_EQ(canvas->parent(), nullptr);

    // A null parent makes the object a root of the scene, placed after the existing roots.
    button->SetParent(nullptr);
    EXPECT_EQ(button->parent(), nullptr);
    EXPECT_EQ(scene->GetRoot(scene->rootCount() - 1), button);
}

TEST_F(Hierarchy, MovingUnderAnInactiveParentDeactivatesAndBack) {
    auto* recorder = button->AddComponent<Recorder>("button");
    button->SetParent(panel);
    EXPECT_FALSE(button->activeInHierarchy());
    EXPECT_FALSE(recorder->isActiveAndEnabled());
    button->SetParent(page);
    EXPECT_TRUE(button->activeInHierarchy());
    // Awake appears once, on the first activation. Coming back from the inactive parent brings
    // OnEnable alone.
    EXPECT_EQ(Journal(), (Lines{"button.Awake", "button.OnEnable", "button.OnDisable", "button.OnEnable"}));
}

TEST_F(Hierarchy, ComponentLookupsFollowTypesActivityAndOrder) {
    auto* onPage = page->AddComponent<Recorder>("page");
    auto* onLabel = label->AddComponent<Recorder>("label");
    auto* onButton = button->AddComponent<Recorder>("button");
    auto* second = button->AddComponent<Recorder>("second");

    EXPECT_EQ(canvas->GetComponentInChildren<Recorder>(), onPage);
    EXPECT_EQ(panel->GetComponentInChildren<Recorder>(), nullptr) << "inactive skipped";
    EXPECT_EQ(panel->GetComponentInChildren<Recorder>(true), onLabel);
    // The results come depth first: the parent, then each child's subtree in sibling order, with
    // several components of one object in add order. The inactive label would stand between page
    // and button, as the next check shows.
    EXPECT_EQ(canvas->GetComponentsInChildren<Recorder>(),
              (std::vector<Recorder*>{onPage, onButton, second}));
    EXPECT_EQ(canvas->GetComponentsInChildren<Recorder>(true),
              (std::vector<Recorder*>{onPage, onLabel, onButton, second}));
    EXPECT_EQ(button->GetComponents<Recorder>(), (std::vector<Recorder*>{onButton, second}));
    EXPECT_EQ(button->GetComponents<Component>().size(), 2u);
    // The upward search starts at the object itself and is not stopped by its being inactive. From
    // panel, which has no recorder, it goes on to page.
    EXPECT_EQ(label->GetComponentInParent<Recorder>(), onLabel);
    EXPECT_EQ(panel->GetComponentInParent<Recorder>(), onPage);
    EXPECT_EQ(button->GetComponent("Recorder"), onButton);
    EXPECT_EQ(button->GetComponent("Missing"), nullptr);
    EXPECT_EQ(onButton->TypeName(), "Recorder");
    // Four recorders exist, but the one on the label is inactive in the hierarchy and is not
    // counted.
    EXPECT_EQ(SceneManager::FindObjectsOfType<Recorder>().size(), 3u);
    EXPECT_EQ(SceneManager::FindObjectOfType<Recorder>(), onPage);
}

// An interface lookup keeps answering by each component's own concrete type, also for a subclass
// that adds the interface without naming a type of its own.
struct Pointed {
    virtual ~Pointed() = default;
    virtual int Points() const = 0;
};
class Plain : public Component {
    MUSTER_COMPONENT(Plain)
};
// Has no MUSTER_COMPONENT line and so inherits the one of Plain, which lacks the interface. A miss
// remembered for Plain must not be applied to this class.
class PlainWithPoints : public Plain, public Pointed {
  public:
    int Points() const override { return 3; }
};
class Scored : public Component, public Pointed {
    MUSTER_COMPONENT(Scored)

  public:
    int Points() const override { return 7; }
};

TEST_F(Hierarchy, InterfaceLookupsTellConcreteTypesApartAfterMisses) {
    // Plain comes first on the page, so the lookup meets a component without the interface before
    // it reaches the one that has it.
    page->AddComponent<Plain>();
    auto* scored = page->AddComponent<Scored>();
    button->AddComponent<Recorder>("button");
    auto* sub = button->AddComponent<PlainWithPoints>();
    for (int round = 0; round < 3; ++round) {  // the later rounds answer from what the first learnt
        EXPECT_EQ(page->GetComponent<Pointed>(), scored) << round;
        EXPECT_EQ(button->GetComponent<Pointed>(), sub) << round;
        // Calls through the interface pointer, which only works if the lookup converted the
        // pointer to the second base class properly. Scored would give 7 here.
        EXPECT_EQ(button->GetComponent<Pointed>()->Points(), 3) << round;
        EXPECT_EQ(canvas->GetComponentsInChildren<Pointed>(true).size(), 2u) << round;
        EXPECT_EQ(label->GetComponent<Pointed>(), nullptr) << round;
    }
}

TEST_F(Hierarchy, LayersOutsideTheRangeAreRefused) {
    LogCapture log;
    // The two values just outside the valid range of 0 to 31. Each one logs an error and leaves
    // the layer at 0.
    for (int bad : {-1, 32}) {
        button->SetLayer(bad);
        EXPECT_EQ(button->layer(), 0);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("Canvas/Page/button"));
    button->SetLayer(31);
    EXPECT_EQ(button->layer(), 31);
}

}  // namespace
