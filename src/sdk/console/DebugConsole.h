// DebugConsole: stand-in for the in-game debug console of debug runs. A small toggle button in a screen
// corner opens a panel with the recent log lines and the stored settings (key = value), with refresh
// and close buttons; closed, only the button shows. Not the on-screen log panel (DebugNode) and not a
// command console: it only shows.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace sdk {

class DebugConsole : public engine::Component {
    MUSTER_COMPONENT(DebugConsole)

  public:
    // The console's template among the built-in resources.
    static constexpr const char* kTemplatePath = "Prefab/DebugConsole";
    // Log lines kept, newest last; the panel shows the newest kShownLines of them.
    static constexpr std::size_t kMaxLines = 200;
    static constexpr std::size_t kShownLines = 22;
    // Longer values and lines are cut to this many characters (bytes) with "..." so a row stays a row.
    static constexpr std::size_t kMaxValueChars = 60;

    // Makes the type known to templates (its fields are paths from its own object). Safe to repeat.
    static void RegisterComponent();
    // The SDK diagnostics panel (built-in template kSDKPanelPath) on top, opened once: a second call
    // brings the open one back to the front. nullptr, logged, when the template is missing.
    static constexpr const char* kSDKPanelPath = "Prefab/SDKDebugPanel";
    static engine::GameObject* OpenSDKPanel();

    DebugConsole() = default;
    // Copies the links; the lines and the log subscription belong to the original.
    DebugConsole(const DebugConsole& other);

    engine::Ref<engine::ui::Button> toggleBtn;   // the corner button: opens or closes the panel
    engine::Ref<engine::ui::Button> closeBtn;    // closes the panel
    engine::Ref<engine::ui::Button> refreshBtn;  // reads the log and the settings again
    engine::Ref<engine::ui::Button> sdkBtn;      // opens the SDK diagnostics panel
    engine::Ref<engine::GameObject> panel;       // hidden while closed
    engine::Ref<engine::ui::Text> logText;
    engine::Ref<engine::ui::Text> settingsText;

    bool IsOpen() const;
    void Open();
    void Close();
    void Toggle();
    // Fills both texts from the lines received so far and the stored settings as they are now.
    void RefreshView();
    void OpenSDKPanelFromConsole() { OpenSDKPanel(); }

    // The lines received since the console woke, oldest first (at most kMaxLines).
    std::vector<std::string> RecentLines() const;
    // One "key = value" line per stored key, sorted by key.
    static std::string SettingsText();
    // An entry's value as text, cut to kMaxValueChars.
    static std::string ValueText(const engine::StoredSettings::Entry& entry);

    void RemapRefs(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // Shared with the log subscriber, which runs on whatever thread wrote the line.
    struct Inbox {
        mutable std::mutex mutex;
        std::deque<std::string> lines;
    };
    struct Connection {
        engine::Ref<engine::ui::Button> button;
        int id = 0;
    };

    void Connect(const engine::Ref<engine::ui::Button>& button, void (DebugConsole::*action)());

    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    int logSubscription = 0;
    bool running = false;
    std::vector<Connection> connections;
};

// Registers the console's component type for templates.
void RegisterDebugConsoleComponents();

}  // namespace sdk
