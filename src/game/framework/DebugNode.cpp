/*
 * Shows log lines as rows of a scrolling panel that exists only in development runs. A log
 * subscriber queues each record with its raw call stack in a mutex-guarded inbox, and Update and
 * LateUpdate drain it, so rows are built in frame callbacks and not inside the logging call. Rows
 * move between the visible list and a pool and are reused, which bounds their number. In copy
 * mode, tapping a row puts its message and stack on the clipboard. Awake connects the buttons and
 * the log; OnDestroy undoes both.
 */
#include "game/framework/DebugNode.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/app/Platform.h"
#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefab.h"
#include "engine/core/PrefabLink.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "sdk/console/DebugConsole.h"

using engine::GameObject;
using engine::Log;
using engine::LogLevel;
using engine::Platform;
using engine::Ref;
using engine::ui::Button;
using engine::ui::RectTransform;
using engine::ui::ScrollRect;
using engine::ui::Text;

namespace {

// This capacity includes the skipped frames, so a stored stack holds at most 48 - 3 = 45
// addresses.
constexpr int kMaxFrames = 48;
// The subscriber, std::function and Log::Write sit on top of every captured stack.
constexpr int kSkippedFrames = 3;
// Canvas units per text line of a row, and what a row adds around its lines.
constexpr float kRowLineHeight = 36.0f;
constexpr float kRowPadding = 6.0f;

// Empty lets the platform decide; a set value wins, even when it is false.
std::optional<bool> developmentRunForTests;

bool IsDevelopmentRun() {
    return developmentRunForTests.value_or(Platform::IsDevelopmentBuild() || Platform::IsEditor());
}

// The colour tags go only into the displayed text; RowData keeps the plain message, so copied text
// has no markup.
std::string Wrap(std::string_view text, LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "<color=yellow>" + std::string(text) + "</color>";
        case LogLevel::Error:
            return "<color=#ff0000>" + std::string(text) + "</color>";
        case LogLevel::Info:
            break;
    }
    return std::string(text);
}

// backtrace_symbols returns null when it cannot allocate; each frame then gives an empty line, and
// freeing null does nothing.
std::string Symbolize(const std::vector<void*>& frames) {
    if (frames.empty()) return "";
    std::string out;
    char** names = backtrace_symbols(frames.data(), static_cast<int>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (names != nullptr) out += names[i];
        out += '\n';
    }
    std::free(names);  // one block from backtrace_symbols
    return out;
}

template <class T>
void ReadLink(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
              engine::Ref<T>& out) {
    engine::ReadPrefabLink(fields, key, context, out, "DebugNode");
}

}  // namespace

void DebugNode::RegisterComponent() {
    engine::ComponentRegistry::Register<DebugNode>(
        [](DebugNode& node, const nlohmann::json& f, engine::PrefabReadContext& c) {
            ReadLink(f, "btn", c, node.btn);
            ReadLink(f, "btnAClear", c, node.btnAClear);
            ReadLink(f, "btnClose", c, node.btnClose);
            ReadLink(f, "btnLock", c, node.btnLock);
            ReadLink(f, "copyBtn", c, node.copyBtn);
            ReadLink(f, "sdkBtn", c, node.sdkBtn);
            ReadLink(f, "bg", c, node.bg);
            ReadLink(f, "sr", c, node.sr);
            ReadLink(f, "strGo", c, node.strGo);
            ReadLink(f, "debugPanel", c, node.debugPanel);
            c.Read(f, "isShowAll", node.isShowAll);
            c.Read(f, "isLock", node.isLock);
            c.Read(f, "isCopy", node.isCopy);
        });
}

MUSTER_REGISTER_RESET("DebugNode.developmentRun", Game,
                      [] { DebugNode::SetDevelopmentRunForTests(std::nullopt); });

void DebugNode::SetDevelopmentRunForTests(std::optional<bool> development) {
    developmentRunForTests = development;
}

DebugNode* DebugNode::CreateIfDevelopment() {
    if (!IsDevelopmentRun()) return nullptr;
    if (DebugNode* existing = engine::SceneManager::FindObjectOfType<DebugNode>()) return existing;
    // Registration precedes the load so that the template's DebugNode part is a known component
    // type when the prefab is read.
    RegisterComponent();
    std::shared_ptr<engine::Prefab> prefab = engine::Assets::LoadBuiltin<engine::Prefab>(kTemplatePath);
    if (!prefab) {
        Log::Error("DebugNode: the panel template \"" + std::string(kTemplatePath) + "\" is missing");
        return nullptr;
    }
    GameObject* root = Instantiate(*prefab);
    root->SetName(prefab->root().name());
    DebugNode* node = root->GetComponentInChildren<DebugNode>(true);
    if (node == nullptr) {
        Log::Error("DebugNode: the panel template \"" + std::string(kTemplatePath) + "\" has no DebugNode");
        // Without its DebugNode the instance has nothing to drive it, so it is removed and the
        // caller gets nullptr.
        Destroy(root);
    }
    return node;
}

// Only the template links and the three flags are copied. Rows, listeners, the log subscription
// and the running state belong to one live object, so a copy starts without them. The copied links
// still point at the source's parts until RemapRefs runs.
DebugNode::DebugNode(const DebugNode& other)
    : Component(other),
      IDragHandler(other),
      btn(other.btn),
      btnAClear(other.btnAClear),
      btnClose(other.btnClose),
      btnLock(other.btnLock),
      copyBtn(other.copyBtn),
      sdkBtn(other.sdkBtn),
      bg(other.bg),
      sr(other.sr),
      strGo(other.strGo),
      debugPanel(other.debugPanel),
      isShowAll(other.isShowAll),
      isLock(other.isLock),
      isCopy(other.isCopy) {}

// Replaces each link into the source with its counterpart in the clone. A new Ref field needs a
// line here as well as in the copy constructor, or the clone would keep operating the source's
// part.
void DebugNode::RemapRefs(const engine::CloneMap& map) {
    btn = map.Remap(btn);
    btnAClear = map.Remap(btnAClear);
    btnClose = map.Remap(btnClose);
    btnLock = map.Remap(btnLock);
    copyBtn = map.Remap(copyBtn);
    sdkBtn = map.Remap(sdkBtn);
    bg = map.Remap(bg);
    sr = map.Remap(sr);
    strGo = map.Remap(strGo);
    debugPanel = map.Remap(debugPanel);
}

void DebugNode::Awake() {
    // When this object has a parent, that parent is the whole panel, so destroying or preserving
    // must act on it.
    GameObject* panel = gameObject()->parent() != nullptr ? gameObject()->parent() : gameObject();
    // This covers panels that were not made by CreateIfDevelopment. Leaving `running` false makes
    // Start and OnDestroy skip their work.
    if (!IsDevelopmentRun()) {
        Destroy(panel);
        return;
    }
    running = true;
    // A panel nested under another object is left to share the lifetime of its parent.
    if (panel->parent() == nullptr) engine::SceneManager::DontDestroyOnLoad(panel);
    if (debugPanel) debugPanel->SetActive(true);
    ConnectButtons();
    // The subscriber captures the shared inbox and not `this`, so a delivery still in progress
    // while the node is destroyed has a live queue to write to.
    std::shared_ptr<Inbox> box = inbox;
    logSubscription = Log::Subscribe([box](const engine::LogRecord& record) {
        Line line{record.level, record.text, {}};
        void* frames[kMaxFrames];
        // The stack has to be taken here, because it is gone by the time the inbox is drained.
        // Only addresses are stored; looking up names waits until a row is copied. A count of 20
        // keeps 17 frames, and a count of 3 or fewer keeps none.
        int count = backtrace(frames, kMaxFrames);
        if (count > kSkippedFrames) line.frames.assign(frames + kSkippedFrames, frames + count);
        std::lock_guard lock(box->mutex);
        // Only the newest lines can be shown, so a burst between frames keeps no more than that.
        if (box->lines.size() >= kMaxRows) box->lines.pop_front();
        box->lines.push_back(std::move(line));
    });
}

void DebugNode::Start() {
    if (running) refreshUI();
}

void DebugNode::Update(float) {
    DrainInbox();
}

// Lines written during this frame's updates show in this frame.
void DebugNode::LateUpdate(float) {
    DrainInbox();
}

void DebugNode::OnDisable() {
    // If the flag stayed set after the task ended, StartScrollStep would refuse every later
    // request once the panel is active again.
    scrollPending = false;
}  // deactivation ends the scroll task

void DebugNode::OnDestroy() {
    if (!running) return;
    running = false;
    DisconnectButtons();
    Log::Unsubscribe(logSubscription);
    logSubscription = 0;
}

void DebugNode::ConnectButtons() {
    // A button missing from the template is skipped. Each listener id is stored with its button so
    // that DisconnectButtons can remove exactly that listener.
    auto connect = [this](const Ref<Button>& button, auto handler) {
        if (!button) return;
        connections.push_back({button, button->onClick.AddListener(handler)});
    };
    connect(btn, [this] {
        isShowAll = !isShowAll;
        refreshUI();
    });
    connect(btnAClear, [this] { OnClearClicked(); });
    connect(copyBtn, [this] { OnCopyClicked(); });
    // Locking only stops the automatic scroll; new rows are still added.
    connect(btnLock, [this] { isLock = !isLock; });
    connect(sdkBtn, [] { sdk::DebugConsole::OpenSDKPanel(); });
    connect(btnClose, [this] {
        GameObject* panel = gameObject()->parent() != nullptr ? gameObject()->parent() : gameObject();
        Destroy(panel);
    });
}

void DebugNode::DisconnectButtons() {
    for (const Connection& c : connections)
        if (c.button) c.button->onClick.RemoveListener(c.id);
    connections.clear();
    auto disconnect = [](Row& row) {
        if (row.button) row.button->onClick.RemoveListener(row.listener);
    };
    // Row listeners capture `this`, and pooled rows keep theirs, so both lists must be walked
    // before the node goes away.
    std::for_each(rows.begin(), rows.end(), disconnect);
    std::for_each(pool.begin(), pool.end(), disconnect);
}

// The panel has two states: expanded shows the background and tools, collapsed shows the close
// button. Links that are not set are ignored.
void DebugNode::refreshUI() {
    auto show = [](auto& ref, bool visible) {
        if (!ref) return;
        // A link to a GameObject is switched directly, a link to a component through the object
        // that owns it. The compile-time branch lets one lambda serve both kinds.
        if constexpr (std::is_same_v<std::decay_t<decltype(*ref)>, GameObject>)
            ref->SetActive(visible);
        else
            ref->gameObject()->SetActive(visible);
    };
    show(bg, isShowAll);
    show(btnAClear, isShowAll);
    show(btnLock, isShowAll);
    show(copyBtn, isShowAll);
    show(sdkBtn, isShowAll);
    show(btnClose, !isShowAll);
}

void DebugNode::DrainInbox() {
    std::deque<Line> lines;
    {
        std::lock_guard lock(inbox->mutex);
        if (inbox->lines.empty()) return;
        // The queue is swapped out under the lock and the rows are built after its release. A line
        // logged while a row is being built reaches the subscriber, which needs the same mutex,
        // and other logging threads wait only for the swap.
        lines.swap(inbox->lines);
    }
    for (Line& line : lines) {
        RowData data{line.text, "", std::move(line.frames)};
        const bool hasText = !line.text.empty();
        if (hasText) AddRow(Wrap(line.text, line.level), std::move(data));
        if (!isLock) StartScrollStep();
    }
}

// Adds a row directly, bypassing the inbox and its lock, for callers that already have the stack
// as text. An empty condition adds no row but still requests the scroll.
void DebugNode::LogMessage(std::string_view condition, std::string_view stackTrace, LogLevel type) {
    if (!condition.empty())
        AddRow(Wrap(condition, type), RowData{std::string(condition), std::string(stackTrace), {}});
    if (!isLock) StartScrollStep();
}

void DebugNode::AddRow(std::string_view shown, RowData data) {
    Row* row = TakeRow();
    if (row == nullptr) return;
    *row->data = std::move(data);
    if (row->text) {
        row->text->SetText(shown);
        // Height follows the newline count: "a\nb" has 2 lines and gives 2 * 36 + 6 = 78 units. It
        // is set each time because a reused row still has the height of its previous text.
        auto lines = 1 + std::count(shown.begin(), shown.end(), '\n');
        if (auto* rect = row->object->GetComponent<RectTransform>()) {
            engine::Vector2 size = rect->sizeDelta();
            rect->SetSizeDelta({size.x, static_cast<float>(lines) * kRowLineHeight + kRowPadding});
        }
    }
    SetRowTappable(*row);
}

// The next row, moved to the end of the content: a reused oldest row at the cap, else a pooled one,
// else a new one from the template.
DebugNode::Row* DebugNode::TakeRow() {
    // Without a content area or a row template there is nowhere to put the line, and AddRow drops
    // it.
    if (!sr || !sr->content || !strGo) {
        return nullptr;
    }
    GameObject* content = sr->content->gameObject();
    // Rows destroyed from outside are forgotten.
    std::erase_if(rows, [](const Row& r) { return !r.object.IsAlive(); });
    std::erase_if(pool, [](const Row& r) { return !r.object.IsAlive(); });
    // A new row is created only when the pool is empty and fewer than kMaxRows are shown, so both
    // lists together stay within kMaxRows. Dead rows are removed first so that they neither count
    // towards the cap nor get reused.
    if (rows.size() >= kMaxRows) {
        rows.push_back(std::move(rows.front()));
        rows.pop_front();
    } else if (!pool.empty()) {
        rows.push_back(std::move(pool.back()));
        pool.pop_back();
    } else {
        GameObject* object = Instantiate(*strGo, content);
        Row row;
        row.object = object;
        row.text = object->GetComponent<Text>();
        row.button = object->GetComponent<Button>();
        row.data = std::make_shared<RowData>();
        if (row.button) {
            // The handler holds the RowData and not the Row, because Row values move between the
            // two lists. AddRow overwrites that same object in place, so a tap copies what the row
            // shows now.
            std::shared_ptr<RowData> data = row.data;
            row.listener = row.button->onClick.AddListener([this, data] {
                if (isCopy) CopyRow(*data);
            });
        }
        rows.push_back(std::move(row));
    }
    Row& row = rows.back();
    // A reused row still has its old place among the siblings, and a pooled one was deactivated by
    // OnClearClicked; both are corrected here.
    row.object->SetAsLastSibling();
    row.object->SetActive(true);
    return &row;
}

void DebugNode::CopyRow(const RowData& data) const {
    // Ready-made stack text takes precedence; otherwise the captured addresses are turned into
    // names now, a cost paid only for rows that are copied.
    std::string stack = data.stackTrace.empty() ? Symbolize(data.frames) : data.stackTrace;
    Platform::SetClipboard("log:\n" + data.message + "\nstackTrace:\n" + stack);
}

void DebugNode::SetRowTappable(const Row& row) const {
    if (row.text) row.text->raycastTarget = isCopy;
}

// Cleared rows are hidden and pooled, not destroyed, so later lines can reuse their objects and
// listeners.
void DebugNode::OnClearClicked() {
    for (Row& row : rows) {
        if (row.object) row.object->SetActive(false);
        pool.push_back(std::move(row));
    }
    rows.clear();
    StartScrollStep();
}

// Pooled rows and the template are updated along with the visible rows, so that rows taken later
// match the current mode.
void DebugNode::OnCopyClicked() {
    isCopy = !isCopy;
    for (const Row& row : rows) SetRowTappable(row);
    for (const Row& row : pool) SetRowTappable(row);
    if (strGo)
        if (auto* text = strGo->GetComponent<Text>()) text->raycastTarget = isCopy;
}

void DebugNode::StartScrollStep() {
    // One pending step covers every row added before it runs.
    if (scrollPending || !gameObject()->activeInHierarchy()) return;
    scrollPending = true;
    // A result of 0 is treated as a task that did not start. No ScrollStep would then clear the
    // flag, so it is cleared here.
    if (StartTask(ScrollStep()) == 0) scrollPending = false;
}

engine::Task DebugNode::ScrollStep() {
    co_await engine::WaitSeconds(kScrollDelay);
    // Clearing the flag before the link test lets lines that arrive from now on request another
    // step, whichever way this one ends.
    scrollPending = false;
    if (!sr) co_return;
    if (sr->verticalScrollbar)
        sr->verticalScrollbar->SetValue(0.0f);
    else
        sr->SetVerticalNormalizedPosition(0.0f);
}

// Returns the live rows from oldest to newest; pooled rows are left out.
std::vector<GameObject*> DebugNode::Rows() const {
    std::vector<GameObject*> shown;
    for (const Row& row : rows)
        if (row.object.IsAlive()) shown.push_back(row.object.Get());
    return shown;
}

std::size_t DebugNode::PendingLineCount() const {
    // The subscriber may be adding a line on another thread, so even reading the size needs the
    // lock.
    std::lock_guard lock(inbox->mutex);
    return inbox->lines.size();
}

void DebugNode::OnDrag(const engine::PointerEventData& data) {
    // The panel's position is set to the pointer's, with no grab offset kept, so its origin moves
    // under the pointer on the first drag event.
    if (debugPanel) debugPanel->transform().SetPosition({data.position.x, data.position.y, 0.0f});
}
