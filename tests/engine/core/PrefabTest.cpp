/*
 * Checks how JSON templates become detached object trees, how such a tree is copied into the
 * scene, and how faulty input is reported. Prefab::FromJson gets a text and a source path, creates
 * components through ComponentRegistry and lets their readers fill the fields; most tests then
 * look at the tree together with the captured log. Broken structure refuses the whole template,
 * while a bad value, component or include costs only the part it concerns. The last tests write
 * parts to a temporary folder and pull them in with "$include".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreTestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

using namespace engine;
using namespace coretest;

namespace {

// Test component with one field for each kind of value the reader handles. The initial values
// matter: tests of bad input expect to find them unchanged.
class Mover : public Component {
    MUSTER_COMPONENT(Mover)

  public:
    float speed = 1.0f;
    bool loop = false;
    std::string label = "none";
    Vector3 offset{0.0f};
    Ref<GameObject> target;

    // Runs for a copy. The copied target still names the node inside the template, and the map
    // turns it into the matching node of the new tree.
    void RemapRefs(const CloneMap& map) override { target = map.Remap(target); }
};

// Fills a Mover from its JSON object. A member that is missing or has a bad value leaves its field
// as it was, so the defaults of the class remain.
void ReadMover(Mover& mover, const nlohmann::json& fields, PrefabReadContext& context) {
    context.Read(fields, "speed", mover.speed);
    context.Read(fields, "loop", mover.loop);
    context.Read(fields, "label", mover.label);
    context.Read(fields, "offset", mover.offset);
    std::string targetPath;
    if (context.Read(fields, "target", targetPath)) {
        Mover* self = &mover;
        // The target may lie in children that do not exist yet while the components are read, so
        // the path is looked up once the tree is complete. The lambda takes its own copy of the
        // path, because the local string is gone by then.
        context.AfterTreeBuilt(
            [self, targetPath](GameObject& root) { self->target = root.FindByPath(targetPath); });
    }
}

// The values differ from the defaults, so a member the loader missed shows up as a failed
// comparison. The target names a node that is written further down, which needs the late lookup in
// ReadMover.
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
        // Mover comes with a reader for its fields. Recorder is registered without one, which is
        // enough for a component whose fields the template does not set.
        ComponentRegistry::Register<Mover>(ReadMover);
        ComponentRegistry::Register<Recorder>();
    }
    void TearDown() override {
        // The registry is reached through static calls and outlasts the fixture, so the names are
        // taken out again and later tests do not find them.
        ComponentRegistry::Unregister("Mover");
        ComponentRegistry::Unregister("Recorder");
        CoreTest::TearDown();
    }
};

TEST_F(Prefabs, JsonTemplateBuildsTheTreeWithComponentsAndFields) {
    LogCapture log;
    auto prefab = Prefab::FromJson(kFighter, "Prefab/Fighter.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Records().size(), 0u);
    const GameObject& root = prefab->root();
    EXPECT_EQ(root.name(), "Fighter");
    // A template belongs to no scene, which is also why its components are not woken.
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
    EXPECT_EQ(mover->target.Get(), root.FindByPath("Body/beatPos"));
    EXPECT_NE(root.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(Journal().empty()) << "template components get no calls";

    GameObject* live = prefab->Instantiate();
    // Both sides are looked up in the copy: the target must be the copy's own node, not the one in
    // the template.
    EXPECT_EQ(live->GetComponent<Mover>()->target.Get(), live->FindByPath("Body/beatPos"));
    // The label was not set by the template and is empty, so the lines begin with the dot.
    EXPECT_EQ(Journal(), (Lines{".Awake", ".OnEnable"}));
}

TEST_F(Prefabs, UnknownComponentTypesAreLoggedWithTheirPathAndSkipped) {
    LogCapture log;
    // The unknown type stands before a known one, so the Mover found below shows that reading goes
    // on after the skip.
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
    ASSERT_EQ(panel->componentCount(), 1);
    EXPECT_EQ(panel->GetComponent<Mover>()->speed, 4.0f);
}

TEST_F(Prefabs, MalformedTemplatesYieldNothingAndSayWhy) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // Each of these faults refuses the whole template, even when it sits in a child. A node
    // without a usable name cannot be named in the message, so the last case reports the parent,
    // 'root'.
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
        // A fresh capture for each case, so a message from an earlier one cannot satisfy the
        // checks.
        LogCapture log;
        EXPECT_EQ(Prefab::FromJson(c.text, "Prefab/Bad.json"), nullptr) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefab 'Prefab/Bad.json'")) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.text;
    }
}

TEST_F(Prefabs, BadValuesAreWarnedAboutAndLeaveTheDefaults) {
    LogCapture log;
    // Puts many faults into one template to show that they are reported one by one and do not stop
    // the reading: the scale beside the bad position is still taken.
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
    // The first and third numbers of the offset were fine, but a vector is taken whole or not at
    // all, so no 1 or 2 may show up here.
    EXPECT_EQ(mover->offset, Vector3(0));
    for (const char* fragment : {"layer 40", "field 'active'", "unknown member 'tag'", "field 'position'",
                                 "unknown transform member 'skew'", "field 'speed'", "field 'offset'"}) {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, fragment)) << fragment;
    }
    // A component without a type cannot be created, so this is logged as an error, whereas the bad
    // values above are warnings.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "a component has no \"type\" string"));
}

TEST_F(Prefabs, RegisteredNodeMembersAreReadBeforeTheComponents) {
    std::vector<std::string> order;
    ComponentRegistry::RegisterNodeMember("rect", [&](GameObject& object, const nlohmann::json& value,
                                                      PrefabReadContext&) {
        // Notes how many components the object has at the moment of reading. The 0 expected below
        // holds although "components" is written before "rect" in the text.
        order.push_back("rect " + value.dump() + " components " + std::to_string(object.componentCount()));
    });
    LogCapture log;
    auto prefab =
        Prefab::FromJson(R"({"name": "n", "components": [{"type": "Mover"}], "rect": [1, 2]})", "p");
    // Passing null removes the reader. It has to go before the test ends, because the lambda
    // refers to the local vector.
    ComponentRegistry::RegisterNodeMember("rect", nullptr);
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"rect [1,2] components 0"}));
    EXPECT_FALSE(log.Contains("unknown member"));
}

TEST_F(Prefabs, RegistryRefusesTwoClassesUnderOneName) {
    // A different class that claims the name "Mover", which the fixture has already registered.
    class Impostor : public Component {
        MUSTER_COMPONENT_NAMED(Impostor, "Mover")
    };
    // Templates find components by name, so two classes under one name would be ambiguous. The
    // clash is thrown at registration, not found out at loading.
    EXPECT_THROW(ComponentRegistry::Register<Impostor>(), std::logic_error);
    EXPECT_NO_THROW(ComponentRegistry::Register<Mover>(ReadMover)) << "the same class again replaces";
    EXPECT_TRUE(ComponentRegistry::IsRegistered("Mover"));
    auto made = ComponentRegistry::Create("Mover");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeName(), "Mover");
    // An unknown name gives null rather than an exception, so the loader can report the type and
    // go on.
    EXPECT_EQ(ComponentRegistry::Create("Nothing"), nullptr);
}

TEST_F(Prefabs, TheAssetDecoderReadsTemplatesFromBytes) {
    std::string text = R"({"name": "fromBytes"})";
    // Copies just the characters, without a terminating zero, as file contents would arrive.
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
    // The limits differ by field. 4294967296 is 2 to the power of 32, so cut down to 32 bits it
    // would become 0, which is also the default layer: only the log can tell a refusal from a
    // wrapped value. 1e39 lies above the largest float, about 3.4e38, and 2.5 is not a whole
    // number.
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
    // Wraps a leaf in the given number of nodes, so the tree is one level deeper than the
    // argument: nested(1) is a node with the leaf as its child, which makes two levels.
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
    // 64 wrappers and the leaf make 65 levels, one too many. The second value is so deep that a
    // reader which recursed to the bottom before checking would run out of stack.
    for (int levels : {64, 200000}) {
        SCOPED_TRACE(levels);
        LogCapture deep;
        EXPECT_EQ(Prefab::FromJson(nested(levels), "Prefab/Deep.json"), nullptr);
        EXPECT_TRUE(deep.Contains(LogLevel::Error, "Prefab 'Prefab/Deep.json'"));
        EXPECT_TRUE(deep.Contains(LogLevel::Error, "nested deeper than 64 levels"));
    }
}

namespace {

// Parts in files of their own under a built-in root of the test's own.
class PrefabIncludes : public Prefabs {
  protected:
    void SetUp() override {
        Prefabs::SetUp();
        // Must be read before SetBuiltinRoot below replaces it, as TearDown puts this value back.
        previousRoot = Assets::BuiltinRoot();
        folder = std::filesystem::temp_directory_path() /
                 ("prefab-includes-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left. A folder that does not exist is no error
        // for remove_all.
        std::filesystem::remove_all(folder);
        Assets::SetBuiltinRoot(folder);
    }
    void TearDown() override {
        // Undoes the set-up in reverse order, so the root stops pointing at the folder before the
        // folder is deleted.
        Assets::SetBuiltinRoot(previousRoot);
        std::filesystem::remove_all(folder);
        Prefabs::TearDown();
    }
    // Stores a part below the test's root and creates the folders on its way. The stream is a
    // temporary that closes at the end of its statement, so the file is complete when the loader
    // opens it.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((folder / path).parent_path());
        std::ofstream(folder / path) << text;
    }
    std::filesystem::path folder;
    std::filesystem::path previousRoot;
};

TEST_F(PrefabIncludes, AnIncludedPartReadsAsIfWrittenInPlace) {
    // A part need not be an object: this one is a bare array that stands in for a field's value.
    Write("Parts/offset.json", "[0, 1, 0]");
    // The nested include is written as "Parts/offset.json" although this file lies in Parts
    // itself, so paths count from the root and not from the including file.
    Write("Parts/walker.json",
          R"({"type": "Mover", "speed": 2.5, "offset": {"$include": "Parts/offset.json"}})");
    LogCapture log;
    auto prefab = Prefab::FromJson(R"({"name": "Root", "components": [
        {"type": "Mover", "label": "field", "offset": {"$include": "Parts/offset.json"}}],
        "children": [{"name": "whole", "components": [{"$include": "Parts/walker.json"}]},
                     {"name": "twice", "components": [{"$include": "Parts/walker.json"}]}]})",
                                   "Prefab/Root.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Records().size(), 0u);
    auto* field = prefab->root().GetComponent<Mover>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->label, "field");
    EXPECT_EQ(field->offset, Vector3(0, 1, 0));
    // The same part is used twice side by side. This is no cycle, so both must load without a
    // message.
    for (const char* name : {"whole", "twice"}) {
        SCOPED_TRACE(name);
        auto* whole = prefab->root().FindChild(name)->GetComponent<Mover>();
        ASSERT_NE(whole, nullptr) << "a whole component may be a part; its own includes resolve too";
        EXPECT_EQ(whole->speed, 2.5f);
        EXPECT_EQ(whole->offset, Vector3(0, 1, 0));
    }
}

TEST_F(PrefabIncludes, ABrokenIncludeIsNamedAndDropsOnlyWhatItStoodFor) {
    Write("Parts/broken.json", R"({"speed": )");
    Write("Parts/self.json", R"({"type": "Mover", "offset": {"$include": "Parts/self.json"}})");
    // These two form a loop across files: the offset in a.json leads to b.json, which is nothing
    // but an include of a.json again.
    Write("Parts/a.json", R"({"type": "Mover", "offset": {"$include": "Parts/b.json"}})");
    Write("Parts/b.json", R"({"$include": "Parts/a.json"})");
    struct Case {
        const char* component;
        const char* logged;
        bool componentKept;  // a field that was a broken include is left out, the rest is read
    };
    // What gets lost depends on where the broken include stands. In self.json and a.json the
    // component itself loads and the loop sits in its offset, so only the offset is dropped. If
    // the include stands for the component, as in the last case, there is nothing to keep.
    const Case cases[] = {
        {R"({"type": "Mover", "speed": 3, "offset": {"$include": "Parts/missing.json"}})",
         "included file 'Parts/missing.json' not found; dropped", true},
        {R"({"type": "Mover", "speed": 3, "offset": {"$include": "Parts/broken.json"}})",
         "included file 'Parts/broken.json' is malformed JSON", true},
        {R"({"type": "Mover", "speed": 3, "offset": {"$include": 7}})", "\"$include\" must name a file",
         true},
        {R"({"$include": "Parts/self.json"})",
         "included file 'Parts/self.json' includes itself (Parts/self.json -> Parts/self.json)", true},
        {R"({"$include": "Parts/a.json"})",
         "included file 'Parts/a.json' includes itself (Parts/a.json -> Parts/b.json -> Parts/a.json)", true},
        {R"({"$include": "Parts/missing.json"})",
         "a component whose included file could not be read was skipped", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        LogCapture log;
        // The Recorder is written behind the broken component, so finding it shows that the rest
        // of the list was still read.
        auto prefab = Prefab::FromJson(
            std::string(R"({"name": "Root", "children": [{"name": "child", "components": [)") + c.component +
                R"(, {"type": "Recorder"}]}]})",
            "Prefab/Root.json");
        ASSERT_NE(prefab, nullptr) << "the rest of the template still loads";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefab 'Prefab/Root.json' at 'Root/child': ")) << c.logged;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
        const GameObject* child = prefab->root().FindChild("child");
        EXPECT_NE(child->GetComponent<Recorder>(), nullptr);
        auto* mover = child->GetComponent<Mover>();
        EXPECT_EQ(mover != nullptr, c.componentKept);
        if (mover) {
            EXPECT_EQ(mover->offset, Vector3(0)) << "the broken field keeps its default";
        }
    }
}

TEST_F(PrefabIncludes, AChildNodePartIsThatNodeWithTheMembersWrittenBesideTheIncludeInPlace) {
    Write("Parts/coin.json", R"({"name": "coin", "transform": {"position": [0, 1, 0]},
        "components": [{"type": "Mover", "label": "spin"}], "children": [{"name": "face"}]})");
    // A part that is itself an include with a member of its own beside it. The included node keeps
    // everything else from the coin, but its transform is the one written here.
    Write("Parts/bigCoin.json", R"({"$include": "Parts/coin.json", "transform": {"scale": [2, 2, 2]}})");
    // Renames the included coin to "inside", so the path at the end of the test finds it by that
    // name, together with the "face" child it brought along.
    Write("Parts/purse.json",
          R"({"name": "purse", "children": [{"$include": "Parts/coin.json", "name": "inside"}]})");
    LogCapture log;
    auto prefab = Prefab::FromJson(R"({"name": "Root", "children": [
        {"$include": "Parts/coin.json"},
        {"$include": "Parts/coin.json", "name": "c2", "active": false, "transform": {"position": [5, 0, 0]}},
        {"$include": "Parts/bigCoin.json", "name": "big"},
        {"$include": "Parts/purse.json"}]})",
                                   "Prefab/Root.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Records().size(), 0u);
    const GameObject& root = prefab->root();
    ASSERT_EQ(root.childCount(), 4);
    const GameObject* coin = root.GetChild(0);
    EXPECT_EQ(coin->name(), "coin");
    EXPECT_EQ(coin->transform().localPosition(), Vector3(0, 1, 0));
    ASSERT_NE(coin->GetComponent<Mover>(), nullptr);
    EXPECT_EQ(coin->GetComponent<Mover>()->label, "spin");
    EXPECT_NE(coin->FindChild("face"), nullptr);
    const GameObject* c2 = root.GetChild(1);
    EXPECT_EQ(c2->name(), "c2");
    EXPECT_FALSE(c2->activeSelf());
    EXPECT_EQ(c2->transform().localPosition(), Vector3(5, 0, 0))
        << "a member written beside replaces the part's";
    EXPECT_NE(c2->GetComponent<Mover>(), nullptr) << "members not written beside come from the part";
    const GameObject* big = root.GetChild(2);
    EXPECT_EQ(big->name(), "big");
    EXPECT_EQ(big->transform().localScale(), Vector3(2, 2, 2)) << "a part may be a variant of another";
    // The coin's position of 0, 1, 0 is gone because bigCoin.json writes a transform with a scale
    // only. The two transforms are not merged, so the position falls back to its default.
    EXPECT_EQ(big->transform().localPosition(), Vector3(0)) << "a replaced member is replaced whole";
    EXPECT_NE(root.FindByPath("purse/inside/face"), nullptr) << "a part may hold parts";
}

TEST_F(PrefabIncludes, ABrokenChildNodePartIsNamedAndOnlyThatNodeIsLeftOut) {
    // Valid JSON that is not a node. It can be read, so the message has to differ from the one for
    // a missing file.
    Write("Parts/list.json", "[1, 2]");
    // The node itself is sound and only its child leads back to the file. So "nest" loads, and the
    // loop is cut at "nest/again".
    Write("Parts/nest.json",
          R"({"name": "nest", "children": [{"$include": "Parts/nest.json", "name": "again"}]})");
    // These two parts include each other and hold no node in between, so the error is reported at
    // the child that asked for them.
    Write("Parts/ping.json", R"({"$include": "Parts/pong.json"})");
    Write("Parts/pong.json", R"({"$include": "Parts/ping.json"})");
    struct Case {
        const char* child;
        const char* logged;
        const char* leftOut;  // the path of the node that is missing afterwards
    };
    const Case cases[] = {
        {R"({"$include": "Parts/missing.json", "name": "gone"})",
         "at 'Root/gone': included file 'Parts/missing.json' not found; the node is left out", "gone"},
        {R"({"$include": "Parts/list.json", "name": "gone"})",
         "included file 'Parts/list.json' does not hold a node", "gone"},
        {R"({"$include": "Parts/nest.json"})",
         "at 'Root/nest/again': included file 'Parts/nest.json' includes itself (Parts/nest.json -> "
         "Parts/nest.json)",
         "nest/again"},
        {R"({"$include": "Parts/ping.json", "name": "gone"})",
         "at 'Root/gone': included file 'Parts/ping.json' includes itself (Parts/ping.json -> "
         "Parts/pong.json -> Parts/ping.json)",
         "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        LogCapture log;
        auto prefab = Prefab::FromJson(
            std::string(R"({"name": "Root", "children": [)") + c.child + R"(, {"name": "sibling"}]})",
            "Prefab/Root.json");
        ASSERT_NE(prefab, nullptr) << "the rest of the template still loads";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefab 'Prefab/Root.json' at 'Root/")) << c.logged;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
        // One fault gives one message: neither the node left out nor its sibling may add another.
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_EQ(prefab->root().FindByPath(c.leftOut), nullptr);
        EXPECT_NE(prefab->root().FindChild("sibling"), nullptr);
    }
}

}  // namespace
