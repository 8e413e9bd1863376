/*
 * Drives the UI manager on a small canvas and checks its page stack, its push and pop messages,
 * the binding of template parts to fields, and scene switching. The page classes are probes: they
 * record the data they were given, or write to one shared journal what a listener saw at the
 * moment of a message. A test normally calls InitScene first, since a page can only be tracked in
 * a scene that has a page list. Destruction, animations and scene loads finish while the harness
 * advances time, so many tests check the state once right after a call and again after Frames or
 * Seconds.
 */
#include "game/framework/UIManager.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "UIManagerFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// What the test pages saw, in order.
std::vector<std::string>& UIManagerJournal() {
    // One static list serves all listener pages, so the order of messages between different
    // listeners can be compared. It outlives a single test, which is why SetUp has to empty it.
    static std::vector<std::string> journal;
    return journal;
}

class SettingPage : public UIPage {
    MUSTER_COMPONENT(SettingPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/SettingPage"; }
    std::string GetPageName() const override { return "SettingPage"; }
};

// Keeps what the manager hands over, so that a test can look at it after the push. The object's
// name is copied at the moment the data arrives, because by the time PushPage returns the object
// has already been renamed.
class PageA : public UIPage {
    MUSTER_COMPONENT(PageA)
  public:
    static std::string GetPrefabPath() { return "Prefab/PageA"; }
    std::string GetPageName() const override { return "PageA"; }
    void OnReceiveData(const PageData& data) override {
        received = data;
        nameWhenReceived = gameObject()->name();
    }
    void Refresh(const PageData& obj) override { refreshed.push_back(obj); }
    PageData received;
    std::string nameWhenReceived;
    std::vector<PageData> refreshed;
};

class PageB : public UIPage {
    MUSTER_COMPONENT(PageB)
  public:
    static std::string GetPrefabPath() { return "Prefab/PageB"; }
    std::string GetPageName() const override { return "PageB"; }
};

class GameOverPage : public UIPage {
    MUSTER_COMPONENT(GameOverPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/GameOverPage"; }
    std::string GetPageName() const override { return "GameOverPage"; }
};

// Listens the way the main page does and looks the closed page up from inside the message.
class ListenerPage : public UIPage {
    MUSTER_COMPONENT(ListenerPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/ListenerPage"; }
    std::string GetPageName() const override { return "ListenerPage"; }
    void OnUIMessage(UIMessageType type, const std::string& name) override {
        // The lookup must happen inside the callback, since its answer changes once the page
        // leaves the stack. Scene messages pass through here too; their name is a scene's, no page
        // answers to it, and so they are journalled as "gone".
        const bool stillTracked = UIManager::GetInstance().GetActiveUIPageByName(name) != nullptr;
        // The tag is put in front without a separator, so a tag brings its own trailing space:
        // "main " gives "main PopPage GameOverPage gone", and an empty tag gives "PopPage
        // GameOverPage gone".
        UIManagerJournal().push_back(tag + std::string(EnumMemberName(type)) + " " + name +
                                     (stillTracked ? " tracked" : " gone"));
    }
    std::string tag;
};

// Fields filled from marked parts of its template.
class BoundPage : public UIPage {
    MUSTER_COMPONENT(BoundPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/BoundPage"; }
    // Pairs the name of a template part, written without its trailing "@", with the member that
    // receives it. The member's type decides what is stored: the object itself for a GameObject
    // pointer, or the component found on that object for an Image or Text.
    static UIPageFields BindableFields() {
        return {PageField("panel", &BoundPage::panel), PageField("icon", &BoundPage::icon),
                PageField("label", &BoundPage::label), PageField("iconRef", &BoundPage::iconRef),
                PageField("untouched", &BoundPage::untouched)};
    }
    std::string GetPageName() const override { return "BoundPage"; }
    GameObject* panel = nullptr;
    engine::ui::Image* icon = nullptr;
    engine::ui::Text* label = nullptr;
    engine::Ref<engine::ui::Image> iconRef;
    // Listed in the table, but the templates used here have no "untouched@" part. It shows that a
    // field without a matching part keeps the value it had.
    GameObject* untouched = nullptr;
};

// Inherits its base's table and adds one field.
class DerivedBoundPage : public BoundPage {
    MUSTER_COMPONENT(DerivedBoundPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/DerivedBoundPage"; }
    // This static function hides the base's one, it does not add to it. Starting from a copy of
    // the base table is what keeps panel, icon, label and the others bound for the derived page.
    static UIPageFields BindableFields() {
        UIPageFields fields = BoundPage::BindableFields();
        fields.push_back(PageField("extra", &DerivedBoundPage::extra));
        return fields;
    }
    std::string GetPageName() const override { return "DerivedBoundPage"; }
    GameObject* extra = nullptr;
};

// Already carried by its template, so the push uses that component instead of adding one.
class PresetPage : public UIPage {
    MUSTER_COMPONENT(PresetPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/PresetPage"; }
    // The table names a part that the test's template really has, so a null panel after the push
    // proves that binding was skipped and not that nothing matched.
    static UIPageFields BindableFields() { return {PageField("panel", &PresetPage::panel)}; }
    std::string GetPageName() const override { return "PresetPage"; }
    GameObject* panel = nullptr;
};

// The backdrop has to stay the first child, because the animation tests reach it with GetChild(0).
// The root is called "Page", which is no page's own name, so the renaming done by a push can be
// seen.
const char* kTwoChildPage = R"({"name": "Page", "children": [{"name": "backdrop"}, {"name": "panel"}]})";

// Adds the templates of the simple pages and two helpers to the shared fixture. Tests that need
// marked parts or a ready-made component install their own template before pushing.
class UIManagerTest : public UIManagerFixture {
  protected:
    void SetUp() override {
        // The base fixture goes first, since the templates below are registered through it.
        UIManagerFixture::SetUp();
        UIManagerJournal().clear();
        for (const char* path : {"Prefab/SettingPage", "Prefab/PageA", "Prefab/PageB", "Prefab/GameOverPage",
                                 "Prefab/ListenerPage"})
            Template(path, kTwoChildPage);
    }
    ListenerPage* PushListener(const std::string& tag = "") {
        ListenerPage* page = ui().PushPage<ListenerPage>();
        // The tag is set after the push has returned, so the tests register the listener for
        // messages only after this helper is done.
        page->tag = tag;
        return page;
    }
    // Names of the canvas children that are not being destroyed, in order.
    std::vector<std::string> CanvasChildren() const {
        // A popped page can remain a child of the canvas until a frame has run. Leaving out
        // objects that wait for destruction lets a test check the result of a pop straight away.
        std::vector<std::string> names;
        for (GameObject* child : canvas->Children())
            if (!child->IsDestroyPending()) names.push_back(child->name());
        return names;
    }
};

TEST_F(UIManagerTest, PopWithoutANamePopsTheTopPageThenTheOneBelowThenLogsAnEmptyStack) {
    ui().InitScene("StartScene");
    ui().PushPage<PageA>();
    ui().PushPage<PageB>();
    EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"PageA", "PageB"}));
    EXPECT_EQ(ui().GetPageByNameOrTop()->GetPageName(), "PageB");

    ui().PopPage();
    EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"PageA"}));
    EXPECT_EQ(ui().GetActiveUIPageByName("PageB"), nullptr);
    ui().PopPage();
    EXPECT_EQ(PageCount(), 0);
    // The stack was already empty before this frame, but the popped objects were only marked for
    // destruction. The raw child count reaches zero once the frame has run.
    game.Frames(1);
    EXPECT_EQ(canvas->childCount(), 0);

    LogCapture log;
    ui().PopPage();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "current scene don't have any page"));
    // Popping an empty stack is treated as an ordinary event: it gives an Info line and no error,
    // unlike a scene that has no page list at all.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(PageCount(), 0);
}

TEST_F(UIManagerTest, PopByNameTakesThatPageOutOfTheMiddleOfTheStack) {
    ui().InitScene("StartScene");
    ui().PushPage<PageA>();
    ui().PushPage<SettingPage>();
    ui().PushPage<PageB>();
    // With PageA, SettingPage and PageB on the stack, the middle one goes and the others close up
    // in their old order, PageA at index 0 and PageB at index 1.
    ui().PopPage("SettingPage");
    EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"PageA", "PageB"}));
    const UIManager::PageList* pages = ui().GetScenePageInfo("StartScene");
    ASSERT_EQ(pages->size(), 2u);
    EXPECT_EQ((*pages)[0]->GetPageName(), "PageA");
    EXPECT_EQ((*pages)[1]->GetPageName(), "PageB");
}

TEST_F(UIManagerTest, APushHandsTheDataOverBeforeRenamingAndTellsThePushListeners) {
    ui().InitScene("StartScene");
    ListenerPage* listener = PushListener();
    ui().RegisterUIMessage("PageA", UIMessageType::PushPage, listener);
    // The values are read back with any_cast, which wants the exact stored type. The f suffix
    // matters: 0.75 without it would be stored as a double and the cast to float would throw.
    PageA* page = ui().PushPage<PageA>(PageData{true, 0.75f});
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->received.size(), 2u);
    EXPECT_TRUE(std::any_cast<bool>(page->received[0]));
    EXPECT_FLOAT_EQ(std::any_cast<float>(page->received[1]), 0.75f);
    // Still the name from the template instance at this point, so OnReceiveData runs before the
    // rename. A page must not rely on its final object name there.
    EXPECT_NE(page->nameWhenReceived, "PageA");
    EXPECT_EQ(page->gameObject()->name(), "PageA");
    EXPECT_EQ(page->gameObject()->parent(), canvas);
    // The listener page was pushed earlier, so the canvas has two children and the new page sits
    // at index 1, the last place.
    EXPECT_EQ(page->gameObject()->SiblingIndex(), canvas->childCount() - 1);
    // The page is on the stack by the time its push is announced.
    EXPECT_EQ(UIManagerJournal(), (std::vector<std::string>{"PushPage PageA tracked"}));
}

TEST_F(UIManagerTest, ThePopPageMessageArrivesAfterThePageLeftTheStack) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener("main ");
    ListenerPage* second = PushListener("second ");
    // Both pages listen for the same name and type. The expected journal fixes the order of
    // delivery as well: listeners are told in the order they registered.
    ui().RegisterUIMessage("GameOverPage", UIMessageType::PopPage, main);
    ui().RegisterUIMessage("GameOverPage", UIMessageType::PopPage, second);
    ui().PushPage<GameOverPage>();
    ui().PopPage("GameOverPage");
    EXPECT_EQ(UIManagerJournal(), (std::vector<std::string>{"main PopPage GameOverPage gone",
                                                            "second PopPage GameOverPage gone"}));
}

TEST_F(UIManagerTest, DuringAScaleOutThePageIsStillFoundAndLeavesWhenTheAnimationEnds) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    ui().RegisterUIMessage("GameOverPage", UIMessageType::PopPage, main);
    GameOverPage* page = ui().PushPage<GameOverPage>();
    GameObject* object = page->gameObject();
    // With an animation the pop is split in two. The backdrop is hidden and the scaling starts
    // now, while leaving the stack and telling the listeners wait for the end of the animation.
    ui().PopPage("GameOverPage", AnimationType::Scale);

    EXPECT_FALSE(object->GetChild(0)->activeSelf());  // the backdrop goes first
    // A moment in the middle of the animation: the scale lies strictly between 1 and 0, the page
    // is still the top one, and no listener has heard anything.
    game.Seconds(0.1);
    EXPECT_EQ(ui().GetActiveUIPageByName("GameOverPage"), page);
    EXPECT_EQ(ui().GetPageByNameOrTop(), page);
    EXPECT_GT(object->transform().localScale().x, 0.0f);
    EXPECT_LT(object->transform().localScale().x, 1.0f);
    EXPECT_TRUE(UIManagerJournal().empty());

    // Together with the earlier step this makes 0.3 seconds, enough for the animation to end. The
    // page leaves the stack before the message goes out, hence "gone" in the journal.
    game.Seconds(0.2);
    EXPECT_EQ(ui().GetActiveUIPageByName("GameOverPage"), nullptr);
    EXPECT_EQ(UIManagerJournal(), (std::vector<std::string>{"PopPage GameOverPage gone"}));
    EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"ListenerPage"}));
}

TEST_F(UIManagerTest, AScaleInGrowsThePageAndBringsTheBackdropBackAtTheEnd) {
    ui().InitScene("StartScene");
    PageA* page = ui().PushPageWithAnimation<PageA>(AnimationType::Scale);
    GameObject* backdrop = page->gameObject()->GetChild(0);
    // The backdrop stays hidden while the page grows from scale 0 and is switched on again only
    // when the scale has reached 1. It is already hidden when the push returns, before a frame has
    // run.
    EXPECT_FALSE(backdrop->activeSelf());
    EXPECT_EQ(page->gameObject()->transform().localScale(), engine::Vector3(0.0f));
    EXPECT_EQ(ui().GetPageByNameOrTop(), page);  // tracked at once
    game.Seconds(0.1);
    EXPECT_FALSE(backdrop->activeSelf());
    game.Seconds(0.2);
    EXPECT_TRUE(backdrop->activeSelf());
    EXPECT_EQ(page->gameObject()->transform().localScale(), engine::Vector3(1.0f));
}

TEST_F(UIManagerTest, APushInASceneNeverInitialisedLogsTheTemplatePathAndLeavesTheObjectUntracked) {
    LogCapture log;
    // The push fails after the object has been made and named. The caller gets nullptr, yet a
    // "SettingPage" object is left on the canvas that no page list knows about.
    EXPECT_EQ(ui().PushPage<SettingPage>(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "can't find scene page info Prefab/SettingPage"));
    EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"SettingPage"}));
    // A failed push does not create the missing list; the scene remains unknown until InitScene is
    // called for it.
    EXPECT_EQ(ui().GetScenePageInfo("StartScene"), nullptr);
}

TEST_F(UIManagerTest, OperationsWithoutACanvasLogAndDoNothing) {
    ui().InitScene("StartScene");
    ui().PushPage<PageA>();
    // The manager finds the canvas by its name, so renaming the object is enough to make it
    // disappear for the calls below.
    canvas->SetName("NotCanvas");
    LogCapture log;
    EXPECT_EQ(ui().PushPage<PageB>(), nullptr);
    ui().PopPage();
    ui().HidePage();
    ui().ShowToast("hello");
    ui().RefreshSceneByName("StartScene", 1);
    // One error for each of the five calls. PageA, pushed while the canvas could still be found,
    // stays both on the stack and in the scene.
    EXPECT_EQ(log.Count(LogLevel::Error), 5);
    for (const engine::LogRecord& record : log.Records())
        EXPECT_EQ(record.text, "that scene don't have canvas");
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(canvas->childCount(), 1);
}

TEST_F(UIManagerTest, LookupFailuresLogWhy) {
    struct Case {
        bool initScene;
        bool pushPage;
        const char* name;  // nullptr: the top page
        LogLevel level;
        const char* line;
    };
    // The rows go one stage further each time: no page list, a list that is empty, and a list
    // without the wanted name. The empty list is the only one reported as Info.
    const std::vector<Case> cases = {
        {false, false, nullptr, LogLevel::Error, "can't find scene page info poppage"},
        {true, false, nullptr, LogLevel::Info, "current scene don't have any page"},
        {true, true, "NoSuchPage", LogLevel::Error, "can't find the uipage by the name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Forgets the previous row's page lists; otherwise a later row would start from a scene
        // that is already initialised.
        UIManager::ResetForTests();
        if (c.initScene) ui().InitScene("StartScene");
        if (c.pushPage) ui().PushPage<PageA>();
        LogCapture log;
        // The two calls are kept apart because a std::string must not be built from a null
        // pointer; nullptr in the table stands for the call without a name.
        UIPage* found = c.name ? ui().GetPageByNameOrTop(std::string(c.name)) : ui().GetPageByNameOrTop();
        EXPECT_EQ(found, nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, c.level);
        EXPECT_EQ(log.Records()[0].text, c.line);
        for (GameObject* child : canvas->Children()) engine::Object::DestroyImmediate(child);
    }
}

TEST_F(UIManagerTest, APopWhoseObjectWasRenamedLogsAndKeepsThePage) {
    ui().InitScene("StartScene");
    PageA* page = ui().PushPage<PageA>();
    // Popping needs an object of that name on the canvas, whereas GetPageName still answers
    // "PageA". After the rename the page is known but its object is not found, so the pop gives up
    // before changing the stack.
    page->gameObject()->SetName("Renamed");
    LogCapture log;
    ui().PopPage("PageA");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "poppage can't find PageA"));
    EXPECT_EQ(PageCount(), 1);
    EXPECT_FALSE(page->gameObject()->IsDestroyPending());
}

TEST_F(UIManagerTest, AScaleOutWhoseSceneListWentMeanwhileLogsAndTellsNobody) {
    // The scene unloads at the end of the next frame; an instant scale-out finishes before that.
    UIManager::scaleAnimationTime = 0.0f;
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    ui().RegisterUIMessage("PageA", UIMessageType::PopPage, main);
    ui().PushPage<PageA>();
    // Even with a duration of zero the end of the animation waits for the next frame, which leaves
    // room for PopScene to run in between.
    ui().PopPage("PageA", AnimationType::Scale);
    // Closing the scene announces its pages (PageA is still on the stack) and forgets its list.
    ui().PopScene();
    EXPECT_EQ(UIManagerJournal(), (std::vector<std::string>{"PopPage PageA tracked"}));
    LogCapture log;
    // The end of the scale-out runs in this frame and finds the scene's list gone. It logs and
    // stops, so listeners do not hear of PageA a second time and the journal keeps its one entry.
    game.Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "current scene do not contain the scene: StartScene"));
    EXPECT_EQ(UIManagerJournal().size(), 1u);
}

TEST_F(UIManagerTest, HideAndShowToggleThePageObjectAndKeepItOnTheStack) {
    ui().InitScene("StartScene");
    PageA* a = ui().PushPage<PageA>();
    PageB* b = ui().PushPage<PageB>();
    ui().HidePage();
    EXPECT_FALSE(b->gameObject()->activeSelf());
    ui().HidePage("PageA");
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(PageCount(), 2);
    ui().ShowPage("PageA");
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    // Hiding does not change the stack, so PageB is still the top page although it is inactive,
    // and a call without a name reaches it.
    ui().ShowPage();
    EXPECT_TRUE(b->gameObject()->activeSelf());
}

TEST_F(UIManagerTest, RefreshReachesTheNamedPageOrTheSceneRootPage) {
    ui().InitScene("StartScene");
    PageA* page = ui().PushPage<PageA>();
    // The data is passed on as a whole array, so the 7 arrives as element 0 of a single Refresh
    // call.
    ui().RefreshPageByName("PageA", PageData{7});
    ASSERT_EQ(page->refreshed.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(page->refreshed[0].at(0)), 7);

    LogCapture log;
    ui().RefreshPageByName("NoSuchPage");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "can't find the uipage by the name"));

    // The scene's own root page sits on the canvas and gets the value as a one-element array.
    PageA* root = canvas->AddComponent<PageA>();
    // This name is not that of the scene the canvas belongs to, so the root page must not receive
    // anything.
    ui().RefreshSceneByName("OtherScene", 1);
    EXPECT_TRUE(root->refreshed.empty());
    // Wrapped in std::string on purpose: a bare literal would be stored as a const char pointer
    // and the any_cast further down would throw.
    ui().RefreshSceneByName("StartScene", std::string("x"));
    ASSERT_EQ(root->refreshed.size(), 1u);
    ASSERT_EQ(root->refreshed[0].size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(root->refreshed[0][0]), "x");
}

TEST_F(UIManagerTest, RegistrationErrorsAreLoggedAndChangeNothing) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    PageA* other = ui().PushPage<PageA>();
    // The one valid registration. Each row below must fail and leave exactly this listener in
    // place, which the loop checks again every time.
    ui().RegisterUIMessage("GameOverPage", UIMessageType::PopPage, main);

    struct Case {
        bool registering;
        const char* name;
        UIMessageType type;
        UIPage* page;
        const char* line;
    };
    // Three different mistakes: registering the same page twice for one name and type,
    // unregistering a name that was not registered for that type, and unregistering a page that is
    // not among the listeners of a known name.
    const std::vector<Case> cases = {
        {true, "GameOverPage", UIMessageType::PopPage, main,
         "please do not register GameOverPage PopPage again"},
        {false, "Nothing", UIMessageType::PushScene, main, "the PushScene don;t have Nothing registered"},
        {false, "GameOverPage", UIMessageType::PopPage, other, "PageA don't registered PopPage GameOverPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        if (c.registering)
            ui().RegisterUIMessage(c.name, c.type, c.page);
        else
            ui().UnRegisterUIMessage(c.name, c.type, c.page);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        // The whole line is compared, so the expected texts must match the manager's messages
        // character for character, odd punctuation included.
        EXPECT_EQ(log.Records()[0].text, c.line);
        const UIManager::PageList* listeners =
            ui().GetUIMessageListeners("GameOverPage", UIMessageType::PopPage);
        ASSERT_NE(listeners, nullptr);
        EXPECT_EQ(listeners->size(), 1u);
    }
}

TEST_F(UIManagerTest, AnUnregisteredPageHearsNothingAndItsNameStaysKnown) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    ui().RegisterUIMessage("PageA", UIMessageType::PopPage, main);
    ui().UnRegisterUIMessage("PageA", UIMessageType::PopPage, main);
    ui().PushPage<PageA>();
    ui().PopPage("PageA");
    EXPECT_TRUE(UIManagerJournal().empty());
    const UIManager::PageList* listeners = ui().GetUIMessageListeners("PageA", UIMessageType::PopPage);
    // An emptied entry is not the same as an unknown one: after the last listener leaves, the
    // lookup returns an empty list, while a name and type that were not registered give nullptr.
    ASSERT_NE(listeners, nullptr);
    EXPECT_TRUE(listeners->empty());
    // The type keys the map: a PopPage registration is not a PushPage one.
    EXPECT_EQ(ui().GetUIMessageListeners("PageA", UIMessageType::PushPage), nullptr);
}

// ---- binding ----

TEST_F(UIManagerTest, ATemplateWithoutItsPageGetsOneWithTheMarkedPartsBound) {
    ui().InitScene("StartScene");
    // The parts cover the different cases: "icon@" lies inside another marked part, "label@" lies
    // below the unmarked "deep" and has no Text, and "notAField@" matches no field and is ignored.
    Template("Prefab/BoundPage", R"({"name": "BoundPage", "children": [
        {"name": "backdrop"},
        {"name": "panel@", "children": [
            {"name": "icon@", "components": [{"type": "Image"}]},
            {"name": "deep", "children": [{"name": "label@"}]}]},
        {"name": "iconRef@", "components": [{"type": "Image"}]},
        {"name": "notAField@"}]})");
    BoundPage* page = ui().PushPage<BoundPage>();
    ASSERT_NE(page, nullptr);
    // The template had no BoundPage component, so the push added one, and only one.
    EXPECT_EQ(page->gameObject()->GetComponents<BoundPage>().size(), 1u);
    ASSERT_NE(page->panel, nullptr);
    EXPECT_EQ(page->panel->name(), "panel@");
    ASSERT_NE(page->icon, nullptr);
    EXPECT_EQ(page->icon->gameObject()->name(), "icon@");
    EXPECT_EQ(page->icon->gameObject()->parent(), page->panel);
    EXPECT_EQ(page->label, nullptr);  // its part carries no Text
    ASSERT_TRUE(page->iconRef);
    EXPECT_EQ(page->iconRef->gameObject()->name(), "iconRef@");
    EXPECT_EQ(page->untouched, nullptr);
}

TEST_F(UIManagerTest, BindingFillsInheritedFieldsAndClearsAComponentFieldWhosePartLacksIt) {
    auto root = GameObject::CreateDetached("DerivedBoundPage");
    GameObject* label = GameObject::Create("label@", root.get());
    GameObject* extra = GameObject::Create("extra@", label);
    GameObject* keep = GameObject::Create("keep", root.get());
    DerivedBoundPage* page = root->AddComponent<DerivedBoundPage>();
    engine::ui::Text* elsewhere = keep->AddComponent<engine::ui::Text>();
    // Both fields get a value beforehand, otherwise a field that was cleared could not be told
    // from one that was left alone.
    page->label = elsewhere;
    page->untouched = keep;

    UIManager::BindingFields(page, root.get());
    // The part "label@" exists but has no Text, so the old pointer is replaced by null. The
    // untouched field has no part at all and keeps its value; these two cases must not be mixed
    // up.
    EXPECT_EQ(page->label, nullptr);
    EXPECT_EQ(page->extra, extra);
    EXPECT_EQ(page->untouched, keep);
}

TEST_F(UIManagerTest, ATemplateThatCarriesItsPageIsUsedAsItIs) {
    // The template names this component by its type as text, so the type has to be registered
    // before the template can be turned into objects.
    engine::ComponentRegistry::Register<PresetPage>();
    ui().InitScene("StartScene");
    Template(
        "Prefab/PresetPage",
        R"({"name": "PresetPage", "components": [{"type": "PresetPage"}], "children": [{"name": "panel@"}]})");
    PresetPage* page = ui().PushPage<PresetPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->gameObject()->GetComponents<PresetPage>().size(), 1u);
    EXPECT_EQ(page->panel, nullptr);  // not bound: the template's own component is taken as it is
    EXPECT_EQ(ui().GetPageByNameOrTop(), page);
}

TEST_F(UIManagerTest, GetAllNamesMarksOnlyNamesLongerThanTheMarker) {
    auto root = GameObject::CreateDetached("Page");
    GameObject* a = GameObject::Create("a@", root.get());
    GameObject::Create("@", root.get());
    GameObject* b = GameObject::Create("b@", a);
    GameObject::Create("c@x", b);
    GameObject* d = GameObject::Create("d@", GameObject::Create("plain", root.get()));
    // Only a trailing "@" with something before it counts: "a@" is found as "a", while "@" alone
    // and "c@x" are left out. The search also goes through unmarked objects, which is how "d@"
    // below "plain" is reached.
    const auto names = UIManager::GetAllNames(root.get());
    EXPECT_EQ(names, (std::map<std::string, GameObject*>{{"a", a}, {"b", b}, {"d", d}}));
}

TEST_F(UIManagerTest, ADuplicateMarkedNameEndsThePushWithAnError) {
    ui().InitScene("StartScene");
    // The two parts sit at different depths, yet both give the key "panel". Marked names have to
    // be unique in the whole template, not just among siblings.
    Template("Prefab/BoundPage", R"({"name": "BoundPage", "children": [
        {"name": "panel@"}, {"name": "box", "children": [{"name": "panel@"}]}]})");
    EXPECT_THROW(ui().PushPage<BoundPage>(), std::runtime_error);
    // The exception leaves the push before the page is put on the stack, so the page list is
    // unchanged.
    EXPECT_EQ(PageCount(), 0);
}

// ---- scenes ----

class UIManagerSceneTest : public UIManagerTest {
  protected:
    void SetUp() override {
        UIManagerTest::SetUp();
        // Stands in for scene files. Two names can be loaded, and each loaded scene gets its own
        // canvas, because pages cannot be pushed without one; any other name is refused by
        // returning false.
        engine::SceneManager::SetSceneLoader([](engine::Scene& s) {
            if (s.name() != "Second" && s.name() != "Third") return false;
            MakeCanvas(s);
            return true;
        });
    }
};

TEST_F(UIManagerSceneTest, PushSceneLoadsBesideTheOthersAndPopSceneReturnsToThePrevious) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    ui().RegisterUIMessage("Second", UIMessageType::PushScene, main);
    ui().RegisterUIMessage("Second", UIMessageType::PopScene, main);

    LogCapture log;
    ui().PushScene("Second");
    // The page list of the new scene exists as soon as PushScene returns. The scene itself becomes
    // active and joins the running scenes during the next frame.
    EXPECT_NE(ui().GetScenePageInfo("Second"), nullptr);
    game.Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "UIManager Second loaded mode is Additive"));
    ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Second");
    ASSERT_EQ(ui().GetRunningScene().size(), 2u);
    EXPECT_EQ(ui().GetRunningScene()[1]->name(), "Second");
    // A page pushed now belongs to the new scene.
    ui().RegisterUIMessage("PageA", UIMessageType::PopPage, main);
    ui().RegisterUIMessage("PageB", UIMessageType::PopPage, main);
    ui().PushPage<PageA>();
    ui().PushPage<PageB>();
    EXPECT_EQ(ui().GetScenePageInfo("Second")->size(), 2u);

    // The order matters to listeners: pages are announced from the bottom of the stack upwards
    // while still tracked, then the list is dropped, and the scene's own message comes last. The
    // listener lives in StartScene and hears all of it.
    ui().PopScene();
    EXPECT_EQ(UIManagerJournal(),
              (std::vector<std::string>{"PushScene Second gone", "PopPage PageA tracked",
                                        "PopPage PageB tracked", "PopScene Second gone"}));
    EXPECT_EQ(ui().GetScenePageInfo("Second"), nullptr);
    // The previous scene is active again at once, while the unloading of "Second" is completed in
    // the next frame.
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "StartScene");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Scenes: Second, StartScene"));
    game.Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "UIManager Second unloaded"));
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Second"), nullptr);
    EXPECT_EQ(ui().GetRunningScene().size(), 1u);
}

TEST_F(UIManagerSceneTest, ReplaceSceneClosesEveryTrackedSceneAndLoadsTheNewOneAlone) {
    ui().InitScene("StartScene");
    ListenerPage* main = PushListener();
    // The listener is registered for its own closing, which shows that a page still gets the
    // message while its scene is being taken down.
    ui().RegisterUIMessage("ListenerPage", UIMessageType::PopPage, main);
    ui().RegisterUIMessage("StartScene", UIMessageType::PopScene, main);

    LogCapture log;
    ui().ReplaceScene("Third");
    // Pages are announced while their scene's list still holds them; the scene goes after.
    EXPECT_EQ(UIManagerJournal(),
              (std::vector<std::string>{"PopPage ListenerPage tracked", "PopScene StartScene gone"}));
    EXPECT_EQ(ui().GetScenePageInfo("StartScene"), nullptr);
    ASSERT_NE(ui().GetScenePageInfo("Third"), nullptr);
    // Between the call and the next frame no scene counts as running, although the page list of
    // "Third" already exists.
    EXPECT_TRUE(ui().GetRunningScene().empty());
    game.Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "UIManager StartScene unloaded"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Scenes: Replaced, Third"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "UIManager Third loaded mode is Single"));
    ASSERT_EQ(ui().GetRunningScene().size(), 1u);
    EXPECT_EQ(ui().GetRunningScene()[0]->name(), "Third");
    // Works because the replacement prepared the page list of "Third" and the loader gave that
    // scene a canvas.
    EXPECT_NE(ui().PushPage<PageA>(), nullptr);
}

}  // namespace

// A class without GetPrefabPath() cannot be pushed: the concept says so at compile time.
class PageWithoutPath : public UIPage {
    MUSTER_COMPONENT(PageWithoutPath)
  public:
    std::string GetPageName() const override { return "PageWithoutPath"; }
};
static_assert(!PushablePage<PageWithoutPath>);
// The counterpart of the line above: it keeps the concept from passing this check by rejecting
// every page.
static_assert(PushablePage<SettingPage>);
