// DebugNode: the on-screen log panel of development runs. Every log line becomes a row of a scroll
// view (warnings yellow, errors red); in copy mode a tapped row goes to the clipboard with its call
// stack; the panel can be dragged, locked (no auto-scroll), cleared and closed. A release run never
// has one. Not a command console, and not a place to keep logs: it shows the newest kMaxRows lines.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

class DebugNode : public engine::Component, public engine::IDragHandler {
    MUSTER_COMPONENT(DebugNode)

  public:
    // The panel's template among the built-in resources.
    static constexpr std::string_view kTemplatePath = "Prefab/DebugNode";
    // Rows kept; the oldest row is reused for the next line beyond this.
    static constexpr std::size_t kMaxRows = 200;
    // Seconds between a new row and the scroll to the newest one.
    static constexpr float kScrollDelay = 0.1f;

    // Makes the type known to templates (its fields are paths from its own object). Safe to repeat.
    static void RegisterComponent();
    // In a development build (or the editor): the panel from its template as a root that survives scene
    // changes, or the one already there. Otherwise nullptr, and the template is not read.
    static DebugNode* CreateIfDevelopment();
    // Lets tests of a development build play a release run (false) or a development one (true); nullopt
    // asks the platform's build flags again.
    static void SetDevelopmentRunForTests(std::optional<bool> development);

    DebugNode() = default;
    // Copies the links and flags; rows, listeners and the log subscription belong to the original.
    DebugNode(const DebugNode& other);

    engine::Ref<engine::ui::Button> btn;        // toggles the full view
    engine::Ref<engine::ui::Button> btnAClear;  // clears the rows
    engine::Ref<engine::ui::Button> btnClose;   // closes the panel
    engine::Ref<engine::ui::Button> btnLock;    // toggles auto-scrolling
    engine::Ref<engine::ui::Button> copyBtn;    // toggles copy mode
    engine::Ref<engine::ui::Button> sdkBtn;     // opens the SDK diagnostics panel
    engine::Ref<engine::GameObject> bg;
    engine::Ref<engine::ui::ScrollRect> sr;
    engine::Ref<engine::GameObject> strGo;  // the row template: a text label that is also a button
    engine::Ref<engine::GameObject> debugPanel;
    bool isShowAll = false;
    bool isLock = false;
    bool isCopy = false;

    // Shows the full view or only the toggle and close buttons, after isShowAll.
    void refreshUI();
    // One log line: a row (unless the text is empty), then the scroll step unless locked.
    void LogMessage(std::string_view condition, std::string_view stackTrace, engine::LogLevel type);

    // The shown rows, oldest first.
    std::vector<engine::GameObject*> Rows() const;
    // Lines received from the log that no frame has turned into rows yet.
    std::size_t PendingLineCount() const;

    void OnDrag(const engine::PointerEventData& data) override;
    void RemapRefs(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void LateUpdate(float deltaTime) override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // A line as it arrived, on whatever thread wrote it. The call stack is kept as return addresses and
    // turned into text only when the row is copied.
    struct Line {
        engine::LogLevel level = engine::LogLevel::Info;
        std::string text;
        std::vector<void*> frames;
    };
    // Shared with the log subscriber, which may run on any thread.
    struct Inbox {
        std::mutex mutex;
        std::deque<Line> lines;
    };
    struct RowData {
        std::string message;
        std::string stackTrace;
        std::vector<void*> frames;
    };
    struct Row {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::ui::Text> text;
        engine::Ref<engine::ui::Button> button;
        int listener = 0;
        std::shared_ptr<RowData> data;
    };

    void ConnectButtons();
    void DisconnectButtons();
    void DrainInbox();
    void AddRow(std::string_view shown, RowData data);
    Row* TakeRow();
    void CopyRow(const RowData& data) const;
    void StartScrollStep();
    engine::Task ScrollStep();
    void OnClearClicked();
    void OnCopyClicked();
    void SetRowTappable(const Row& row) const;

    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    int logSubscription = 0;
    bool running = false;  // Awake found a development build and wired everything
    bool scrollPending = false;
    std::deque<Row> rows;   // shown, oldest first
    std::vector<Row> pool;  // hidden, ready for reuse
    struct Connection {
        engine::Ref<engine::ui::Button> button;
        int id = 0;
    };
    std::vector<Connection> connections;
};
