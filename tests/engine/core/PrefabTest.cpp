/*
 * Checks how JSON text becomes a detached object tree: node members, component fields filled by
 * registered readers, and what is logged for bad input. The fixture registers Mover and Recorder
 * by name before a test and removes them afterwards, because the registry is shared between tests.
 * A reader runs while the tree is still being built, so references to other nodes are queued and
 * resolved once the tree is complete. Broken structure yields no prefab at all, whereas a bad
 * value or an unknown component costs only itself and the rest is kept.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

using namespace engine;
using namespace coretest;

namespace {

// The initial values double as expected results: a field that is missing or refused must leave
// them as they are.
class Mover : public Component {
    MUSTER_COMPONENT(Mover)

  public:
    float speed = 1.0f;
    bool loop = false;
    std::string label = "none";
    Vector3 offset{0.0f};
    Ref<GameObject> target;

    // Needed when the prefab is instantiated; without it the instance's target would still be the
    // node inside the template.
    void RemapRefs(const CloneMap& map) override { target = map.Remap(target); }
};

// Read stores into the member only when the field is present and usable, so no defaults are set
// here. Its return value says whether that happened, which decides if a target has to be looked
// up.
void ReadMover(Mover& mover, const nlohmann::json& fields, PrefabReadContext& context) {
    context.Read(fields, "speed", mover.speed);
    context.Read(fields, "loop", mover.loop);
    context.Read(fields, "label", mover.label);
    context.Read(fields, "offset", mover.offset);
    std::string targetPath;
    if (context.Read(fields, "target", targetPath)) {
        Mover* self = &mover;
        // The target may lie in a child that has not been built yet, so the lookup waits for the
        // finished tree. The path is captured by value because the local string is gone by then,
        // and the component is captured by address, so it must stay in place until the callback
        // runs.
        context.AfterTreeBuilt(
            [self, targetPath](GameObject& root) { self->target = root.FindByPath(targetPath); });
    }
}

// The target path is relative to the root and leaves out the root's own name: "Body/beatPos", not
// "Fighter/Body/beatPos".
const char* kFighter = R"({
  "name": "Fighter",
  "layer": 9,
  "transform": {"position": [1, 2, 3], "rotation": [0, 180, 0], "scale": [2, 2, 2]},
  "components": [
    {"type": "Mover", "speed": 2.5, "loop": true, "label": "walk", "offset": [0, 1, 0], "target": "Body/beatPos"},
    {"type": "Recorder"}
  ],
  "children": [
    {"name": "Body", "children": [{"name": "beatPos", "transform": {"position": [0, 0, 1]}}]},
    {"name": "lifeBar@", "active": false}
  ]
})";

class Prefabs : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ComponentRegistry::Register<Mover>(ReadMover);
        // Registered without a reader, so a Recorder from JSON is made with its defaults and has
        // an empty label.
        ComponentRegistry::Register<Recorder>();
    }
    void TearDown() override {
        // Undone in reverse order of SetUp, with the base class last.
        ComponentRegistry::Unregister("Mover");
        ComponentRegistry::Unregister("Recorder");
        CoreTest::TearDown();
    }
};

TEST_F(Prefabs, JsonTemplateBuildsTheTreeWithComponentsAndFields) {
    LogCapture log;
    auto prefab = Prefab::FromJson(kFighter, "Prefab/Fighter.json");
    ASSERT_NE(prefab, nullptr);
    // Counts records of every level, so even a warning about this well-formed template would fail
    // the test.
    EXPECT_EQ(log.Records().size(), 0u);
    const GameObject& root = prefab->root();
    EXPECT_EQ(root.name(), "Fighter");
    EXPECT_EQ(root.scene(), nullptr);
    EXPECT_EQ(root.layer(), 9);
    EXPECT_EQ(root.transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(root.transform().localEulerAngles(), Vector3(0, 180, 0));
    EXPECT_EQ(root.transform().localScale(), Vector3(2, 2, 2));
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.GetChild(1)->name(), "lifeBar@") << "names are kept as written";
    EXPECT_FALSE(root.GetChild(1)->activeSelf());
    auto* mover = root.GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->speed, 2.5f);
    EXPECT_TRUE(mover->loop);
    EXPECT_EQ(mover->label, "walk");
    EXPECT_EQ(mover->offset, Vector3(0, 1, 0));
    // In the template the reference points at the template's own node; the instance further down
    // must point at its own copy instead.
    EXPECT_EQ(mover->target.Get(), root.FindByPath("Body/beatPos"));
    EXPECT_NE(root.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(Journal().empty()) << "template components get no calls";

    GameObject* live = prefab->Instantiate();
    EXPECT_EQ(live->GetComponent<Mover>()->target.Get(), live->FindByPath("Body/beatPos"));
    // Just two lines, because Mover journals nothing, and they begin with a dot because the
    // Recorder's label is empty.
    EXPECT_EQ(Journal(), (Lines{".Awake", ".OnEnable"}));
}

TEST_F(Prefabs, UnknownComponentTypesAreLoggedWithTheirPathAndSkipped) {
    LogCapture log;
    auto prefab = Prefab::FromJson(R"({"name": "Page", "children": [{"name": "panel@", "components": [
        {"type": "Sparkle"}, {"type": "Mover", "speed": 4}]}]})",
                                   "Prefab/Page.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "Prefab 'Prefab/Page.json': unknown component type 'Sparkle' at 'Page/panel@' skipped"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    GameObject* panel = prefab->root().FindChild("panel@");
    ASSERT_NE(panel, nullptr);
    // The unknown "Sparkle" leaves no placeholder, and the Mover listed after it is still built.
    ASSERT_EQ(panel->componentCount(), 1);
    EXPECT_EQ(panel->GetComponent<Mover>()->speed, 4.0f);
}

TEST_F(Prefabs, MalformedTemplatesYieldNothingAndSayWhy) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // Each case pairs a text with a fragment of the reason logged for it. In the last one a single
    // bad child discards the whole tree, and the message gives the parent's path because the child
    // has no name to show.
    const std::vector<Case> cases = {
        {R"({"name": "a", )", "malformed JSON"},
        {"", "malformed JSON"},
        {R"([1, 2])", "a node must be a JSON object"},
        {R"({"active": true})", "a node has no \"name\" string"},
        {R"({"name": 5})", "a node has no \"name\" string"},
        {R"({"name": "root", "children": {"name": "x"}})", "at 'root': \"children\" must be an array"},
        {R"({"name": "root", "children": [{"name": "ok"}, {"layer": 2}]})", "at 'root': a node has no"},
    };
    for (auto& c : cases) {
        // A fresh capture for each case, so that a message from an earlier one cannot satisfy the
        // checks.
        LogCapture log;
        EXPECT_EQ(Prefab::FromJson(c.text, "Prefab/Bad.json"), nullptr) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefab 'Prefab/Bad.json'")) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.text;
    }
}

TEST_F(Prefabs, BadValuesAreWarnedAboutAndLeaveTheDefaults) {
    LogCapture log;
    // Good values stand beside bad ones on purpose: the scale must still be applied although the
    // position in the same transform has only two numbers.
    auto prefab = Prefab::FromJson(R"({"name": "n", "layer": 40, "active": "yes", "tag": "Player",
        "transform": {"position": [1, 2], "scale": [3, 3, 3], "skew": 1},
        "components": [{"type": "Mover", "speed": "fast", "offset": [1, "a", 2]}, {"speed": 1}]})",
                                   "Prefab/N.json");
    ASSERT_NE(prefab, nullptr);
    const GameObject& root = prefab->root();
    EXPECT_EQ(root.layer(), 0);
    EXPECT_TRUE(root.activeSelf());
    EXPECT_EQ(root.transform().localPosition(), Vector3(0));
    EXPECT_EQ(root.transform().localScale(), Vector3(3));
    auto* mover = root.GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->speed, 1.0f);
    // A vector is taken whole or not at all: [1, "a", 2] leaves (0, 0, 0), not (1, 0, 0).
    EXPECT_EQ(mover->offset, Vector3(0));
    for (const char* fragment : {"layer 40", "field 'active'", "unknown member 'tag'", "field 'position'",
                                 "unknown transform member 'skew'", "field 'speed'", "field 'offset'"}) {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, fragment)) << fragment;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "a component has no \"type\" string"));
}

TEST_F(Prefabs, RegisteredNodeMembersAreReadBeforeTheComponents) {
    std::vector<std::string> order;
    // The reader notes how many components the object has when it is called, which shows its place
    // in the building order.
    ComponentRegistry::RegisterNodeMember("rect", [&](GameObject& object, const nlohmann::json& value,
                                                      PrefabReadContext&) {
        order.push_back("rect " + value.dump() + " components " + std::to_string(object.componentCount()));
    });
    LogCapture log;
    auto prefab =
        Prefab::FromJson(R"({"name": "n", "components": [{"type": "Mover"}], "rect": [1, 2]})", "p");
    // The reader refers to the local vector "order", so it must not stay registered after this
    // function returns.
    ComponentRegistry::RegisterNodeMember("rect", nullptr);
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"rect [1,2] components 0"}));
    EXPECT_FALSE(log.Contains("unknown member"));
}

TEST_F(Prefabs, RegistryRefusesTwoClassesUnderOneName) {
    // A different class claiming the name "Mover", which the fixture has already registered. The
    // registry has to compare the classes, since the names are equal.
    class Impostor : public Component {
        MUSTER_COMPONENT_NAMED(Impostor, "Mover")
    };
    EXPECT_THROW(ComponentRegistry::Register<Impostor>(), std::logic_error);
    EXPECT_NO_THROW(ComponentRegistry::Register<Mover>(ReadMover)) << "the same class again replaces";
    EXPECT_TRUE(ComponentRegistry::IsRegistered("Mover"));
    auto made = ComponentRegistry::Create("Mover");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeName(), "Mover");
    // An unknown name gives null rather than an exception, which leaves the caller to decide how
    // to report it.
    EXPECT_EQ(ComponentRegistry::Create("Nothing"), nullptr);
}

TEST_F(Prefabs, TheAssetDecoderReadsTemplatesFromBytes) {
    std::string text = R"({"name": "fromBytes"})";
    // Holds exactly the characters of the text with no terminating zero, so the decoder has to go
    // by the vector's size.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    auto prefab = AssetDecoder<Prefab>::Decode(std::move(bytes), "Prefab/fromBytes.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->root().name(), "fromBytes");
    EXPECT_EQ(prefab->sourcePath(), "Prefab/fromBytes.json");
    auto extensions = AssetDecoder<Prefab>::Extensions();
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_EQ(extensions[0], ".json");
}

}  // namespace

TEST_F(Prefabs, NumbersBeyondTheirFieldsRangeAreErrorsThatNameTheFileAndKeepTheDefault) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // 4294967296 is 2^32, so cutting it to 32 bits would give 0, the same as the default layer;
    // only the logged error tells refusal from truncation. 1e39 and -1e300 are valid doubles but
    // exceed a float, whose largest value is about 3.4e38.
    const Case cases[] = {
        {R"({"name": "n", "layer": 1e300})", "field 'layer' ignored: 1e+300 is out of range"},
        {R"({"name": "n", "layer": 4294967296})", "field 'layer' ignored: 4294967296 is out of range"},
        {R"({"name": "n", "layer": -9223372036854775808})", "field 'layer'"},
        {R"({"name": "n", "layer": 2.5})", "field 'layer' ignored: 2.5"},
        {R"({"name": "n", "transform": {"position": [1e39, 0, 0]}})", "field 'position' ignored"},
        {R"({"name": "n", "components": [{"type": "Mover", "speed": -1e300}]})", "field 'speed' ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        auto prefab = Prefab::FromJson(c.json, "Prefab/Huge.json");
        ASSERT_NE(prefab, nullptr);
        const GameObject& root = prefab->root();
        EXPECT_EQ(root.layer(), 0);
        EXPECT_EQ(root.transform().localPosition(), Vector3(0));
        // Only the last case has a Mover, so the check is skipped for the others.
        if (auto* mover = root.GetComponent<Mover>()) {
            EXPECT_EQ(mover->speed, 1.0f);
        }
        // These are errors, unlike the warnings given for values of the wrong type, and the prefab
        // is still built.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefab 'Prefab/Huge.json' at 'n': ")) << c.json;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.fragment)) << c.json;
    }
    // A whole number written as a real is still that number.
    LogCapture quiet;
    auto fine = Prefab::FromJson(R"({"name": "n", "layer": 3.0})", "Prefab/Fine.json");
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->root().layer(), 3);
    EXPECT_EQ(quiet.Count(LogLevel::Error), 0);
}

TEST_F(Prefabs, ATemplateNestedBeyondSixtyFourLevelsIsRefusedWithoutOverflowingTheStack) {
    // Wraps a leaf in the given number of nodes, so the depth is one more than the argument:
    // nested(63) has 64 levels and is accepted, nested(64) has 65 and is refused.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
        text += R"({"name": "leaf"})";
        for (int i = 0; i < levels; ++i) text += "]}";
        return text;
    };
    LogCapture log;
    EXPECT_NE(Prefab::FromJson(nested(63), "Prefab/Deep.json"), nullptr);  // 64 levels with the leaf
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // 64 is the smallest argument over the limit. 200000 would exhaust the stack if a recursive
    // walk went to the bottom before the depth was checked.
    for (int levels : {64, 200000}) {
        SCOPED_TRACE(levels);
        LogCapture deep;
        EXPECT_EQ(Prefab::FromJson(nested(levels), "Prefab/Deep.json"), nullptr);
        EXPECT_TRUE(deep.Contains(LogLevel::Error, "Prefab 'Prefab/Deep.json'"));
        EXPECT_TRUE(deep.Contains(LogLevel::Error, "nested deeper than 64 levels"));
    }
}
