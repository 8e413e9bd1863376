/*
 * Shows recent log lines and the stored settings in a panel that buttons open, close and refresh.
 * Awake subscribes to the engine log and hooks the buttons up; from then on lines collect in a
 * mutex-guarded inbox, whichever thread writes them. The panel does not follow the inbox:
 * RefreshView copies the lines and reads the settings when the panel opens or a refresh is asked
 * for. OnDestroy undoes what Awake hooked up.
 */
#include "sdk/console/DebugConsole.h"

#include <cstdio>
#include <type_traits>

#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/PrefabLink.h"
#include "engine/core/SceneManager.h"

namespace sdk {
namespace {

using engine::GameObject;
using engine::Log;
using engine::Ref;

// Line breaks and tabs become spaces first, so the result is always a single row. The limit
// excludes the dots: 61 plain bytes come back as 60 bytes plus "...".
std::string Cut(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (text.size() <= DebugConsole::kMaxValueChars) return text;
    // text[end] is the first byte dropped. If a two-byte character sits at bytes 59 and 60,
    // text[60] is a continuation byte, so end moves to 59 and the whole character goes.
    std::size_t end = DebugConsole::kMaxValueChars;
    // Never split a UTF-8 sequence: back up to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

const char* LevelMark(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Warning:
            return "[W] ";
        case engine::LogLevel::Error:
            return "[E] ";
        case engine::LogLevel::Info:
            break;
    }
    return "";
}

template <class T>
void ReadLink(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
              engine::Ref<T>& out) {
    engine::ReadPrefabLink(fields, key, context, out, "DebugConsole");
}

}  // namespace

void RegisterDebugConsoleComponents() {
    DebugConsole::RegisterComponent();
}

void DebugConsole::RegisterComponent() {
    engine::ComponentRegistry::Register<DebugConsole>(
        [](DebugConsole& console, const nlohmann::json& f, engine::PrefabReadContext& c) {
            ReadLink(f, "toggleBtn", c, console.toggleBtn);
            ReadLink(f, "closeBtn", c, console.closeBtn);
            ReadLink(f, "refreshBtn", c, console.refreshBtn);
            ReadLink(f, "sdkBtn", c, console.sdkBtn);
            ReadLink(f, "panel", c, console.panel);
            ReadLink(f, "logText", c, console.logText);
            ReadLink(f, "settingsText", c, console.settingsText);
        });
}

// Members missing from this list take their defaults: a new Inbox, no connections and running
// false, so a clone destroyed before its Awake unsubscribes nothing. A new link field must be
// added here, in RegisterComponent and in RemapRefs.
DebugConsole::DebugConsole(const DebugConsole& other)
    : Component(other),
      toggleBtn(other.toggleBtn),
      closeBtn(other.closeBtn),
      refreshBtn(other.refreshBtn),
      sdkBtn(other.sdkBtn),
      panel(other.panel),
      logText(other.logText),
      settingsText(other.settingsText) {}

void DebugConsole::RemapRefs(const engine::CloneMap& map) {
    toggleBtn = map.Remap(toggleBtn);
    closeBtn = map.Remap(closeBtn);
    refreshBtn = map.Remap(refreshBtn);
    sdkBtn = map.Remap(sdkBtn);
    panel = map.Remap(panel);
    logText = map.Remap(logText);
    settingsText = map.Remap(settingsText);
}

void DebugConsole::Awake() {
    running = true;
    // Made as a root, it lives for the whole run, not for one scene; under a parent it lives with it.
    engine::GameObject* self = gameObject();
    if (self->parent() == nullptr && self->scene() != &engine::SceneManager::PersistentScene())
        engine::SceneManager::DontDestroyOnLoad(self);
    // The subscriber holds the inbox and not `this`, so a line logged from another thread while
    // the console is being destroyed still has a live mutex and queue to write to.
    std::shared_ptr<Inbox> box = inbox;
    logSubscription = Log::Subscribe([box](const engine::LogRecord& record) {
        std::lock_guard lock(box->mutex);
        // Dropping the oldest line before adding keeps the queue at kMaxLines or below.
        if (box->lines.size() >= kMaxLines) box->lines.pop_front();
        box->lines.push_back(LevelMark(record.level) + record.text);
    });
    Connect(toggleBtn, &DebugConsole::Toggle);
    Connect(closeBtn, &DebugConsole::Close);
    Connect(refreshBtn, &DebugConsole::RefreshView);
    Connect(sdkBtn, &DebugConsole::OpenSDKPanelFromConsole);
    if (panel) panel->SetActive(false);
}

void DebugConsole::OnDestroy() {
    // Without a completed Awake there is no subscription to end, and logSubscription is still its
    // default 0.
    if (!running) return;
    running = false;
    Log::Unsubscribe(logSubscription);
    for (Connection& c : connections)
        if (c.button) c.button->onClick.RemoveListener(c.id);
    connections.clear();
}

// A link left unset is skipped, so a template may omit a button. The listener keeps a Ref and
// looks the console up at each click instead of holding a raw pointer; the id is stored for
// OnDestroy to remove.
void DebugConsole::Connect(const Ref<engine::ui::Button>& button, void (DebugConsole::*action)()) {
    if (!button) return;
    Ref<DebugConsole> self(this);
    int id = button->onClick.AddListener([self, action] {
        if (DebugConsole* console = self.Get()) (console->*action)();
    });
    connections.push_back({button, id});
}

// The open panel is found by its name among the persistent scene's roots, so the SetName below is
// what makes a second call find it. One already waiting for destruction is passed over and a new
// one is made.
engine::GameObject* DebugConsole::OpenSDKPanel() {
    engine::Scene& persistent = engine::SceneManager::PersistentScene();
    for (GameObject* root : persistent.GetRootGameObjects()) {
        if (root->name() == "SDKDebugPanel" && !root->IsDestroyPending()) {
            root->SetActive(true);
            root->SetAsLastSibling();
            return root;
        }
    }
    std::shared_ptr<engine::Prefab> prefab = engine::Assets::LoadBuiltin<engine::Prefab>(kSDKPanelPath);
    if (!prefab) {
        Log::Error(std::string("DebugConsole: the SDK panel template \"") + kSDKPanelPath + "\" is missing");
        return nullptr;
    }
    GameObject* panel = prefab->Instantiate(persistent);
    panel->SetName("SDKDebugPanel");
    return panel;
}

bool DebugConsole::IsOpen() const {
    return panel && panel->activeSelf();
}

void DebugConsole::Open() {
    if (!panel) return;
    panel->SetActive(true);
    RefreshView();
}

void DebugConsole::Close() {
    if (panel) panel->SetActive(false);
}

void DebugConsole::Toggle() {
    if (IsOpen())
        Close();
    else
        Open();
}

void DebugConsole::RefreshView() {
    if (logText) {
        // Works on a copy, so the inbox lock is not held while the text is built and set.
        std::vector<std::string> lines = RecentLines();
        // With 30 lines the first shown is index 8, which leaves 22; with 5 it is 0. The
        // comparison also keeps the unsigned subtraction from wrapping.
        std::size_t first = lines.size() > kShownLines ? lines.size() - kShownLines : 0;
        std::string shown;
        for (std::size_t i = first; i < lines.size(); ++i) {
            if (!shown.empty()) shown += '\n';
            shown += Cut(lines[i]);
        }
        logText->SetText(shown.empty() ? "(no log lines yet)" : shown);
    }
    if (settingsText) {
        std::string settings = SettingsText();
        settingsText->SetText(settings.empty() ? "(no stored settings)" : settings);
    }
}

std::vector<std::string> DebugConsole::RecentLines() const {
    std::lock_guard lock(inbox->mutex);
    return {inbox->lines.begin(), inbox->lines.end()};
}

std::string DebugConsole::ValueText(const engine::StoredSettings::Entry& entry) {
    switch (entry.type) {
        case engine::StoredSettings::Type::Int:
            return std::to_string(entry.intValue);
        case engine::StoredSettings::Type::Float: {
            char buffer[32];
            // %g keeps six significant digits: 0.5 shows as "0.5", 1234567 as "1.23457e+06".
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(entry.floatValue));
            return buffer;
        }
        case engine::StoredSettings::Type::String:
            // The quotes are added before the cut and count towards it: a 70-character value shows
            // its opening quote, 59 characters and "...", with no closing quote.
            return Cut("\"" + entry.stringValue + "\"");
    }
    return "";
}

std::string DebugConsole::SettingsText() {
    std::string out;
    for (const engine::StoredSettings::Entry& entry : engine::StoredSettings::List()) {
        if (!out.empty()) out += '\n';
        out += entry.key + " = " + ValueText(entry);
    }
    return out;
}

}  // namespace sdk
