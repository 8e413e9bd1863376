/*
 * Keeps a list of active timer records and, once per frame after Update, fires those whose time
 * has come. SetInterval fills a record taken from the pool, gives it a fresh tag and makes sure
 * the ticking node exists; TimeElapse then counts the record down, and a finished or cancelled one
 * goes back to the pool. The late channel lists the callbacks waiting from CallerLate and must
 * lose an entry when its timer ends, or later requests for that callback would be dropped.
 */
#include "game/framework/Timer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

void TimerTask::Reset() {
    expirationTime = engine::Time::time() + life;
}

Timer::State& Timer::S() {
    MUSTER_REGISTER_RESET("Timer", Game, &Timer::ResetForTests);
    static State state;
    return state;
}

void Timer::Awake() {
    engine::SceneManager::DontDestroyOnLoad(gameObject());
    hookId = engine::Runtime::AddHook(engine::FramePhase::AfterUpdate, [](float) { TimeElapse(); });
}

void Timer::OnDestroy() {
    // Only when the frame loop itself is torn down; the next scheduling makes a new node.
    engine::Runtime::RemoveHook(hookId);
    // Active records are left in place, so they resume once a new node ticks.
    S().m_inited = false;
}

void Timer::Init() {
    State& s = S();
    if (s.m_inited) return;
    s.m_inited = true;
    engine::GameObject* node = engine::GameObject::Create("TimerNode");
    node->AddComponent<Timer>();
    s.node = node;
}

std::unique_ptr<TimerTask> Timer::GetFreeTimerTask() {
    auto& pool = S().m_freeTaskCls;
    if (pool.empty()) return std::make_unique<TimerTask>();
    auto task = std::move(pool.front());
    pool.pop_front();
    return task;
}

void Timer::ReturnToPool(std::unique_ptr<TimerTask> task) {
    task->Destory();
    S().m_freeTaskCls.push_back(std::move(task));
}

int32_t Timer::SetInterval(float interval, Action<> func, bool immediate, int32_t times) {
    if (!func) throw std::logic_error("Timer::SetInterval: the callback is empty; pass a function to call");
    State& s = S();
    auto task = GetFreeTimerTask();
    task->life = interval;
    task->func = std::move(func);
    task->expirationTime = engine::Time::time() + task->life;
    task->count = times;
    task->tag = ++s.m_tagCount;
    Init();
    const int32_t tag = task->tag;
    if (immediate) {
        // With times 3 this leaves 2 for the pass; times 1 leaves 0 and the record is never
        // queued; times 0 becomes -1, which stays without end because the pass finishes a timer
        // only at exactly 1.
        --task->count;
        // A copy, because ReturnToPool empties the record's func before the call.
        Action<> call = task->func;
        if (task->count == 0) {
            ReturnToPool(std::move(task));
            call();
            return tag;
        }
        // Runs before the record is queued: GetTimer and ClearTimer do not find this tag until the
        // callback has returned.
        call();
    }
    s.m_activeTaskCls.push_back(std::move(task));
    return tag;
}

void Timer::CallerLate(Action<> func) {
    if (IsLatePending(func)) return;
    S().lateChannel.push_back(func);
    // A zero delay expires at the current game time, so the next pass takes it.
    SetTimeout(0.0f, std::move(func));
}

bool Timer::IsLatePending(const Action<>& func) {
    const auto& late = S().lateChannel;
    return std::find(late.begin(), late.end(), func) != late.end();
}

void Timer::LeaveLateChannel(const Action<>& func) {
    auto& late = S().lateChannel;
    auto found = std::find(late.begin(), late.end(), func);
    if (found != late.end()) late.erase(found);
}

// Changing the copy, or calling Reset on it, leaves the running timer as it was.
std::optional<TimerTask> Timer::GetTimer(int32_t tag) {
    for (const auto& task : S().m_activeTaskCls)
        if (task->tag == tag) return task->Clone();
    return std::nullopt;
}

std::optional<TimerTask> Timer::GetTimer(const Action<>& func) {
    for (const auto& task : S().m_activeTaskCls)
        if (task->func == func) return task->Clone();
    return std::nullopt;
}

void Timer::CancelAt(size_t index) {
    auto& active = S().m_activeTaskCls;
    LeaveLateChannel(active[index]->func);
    auto task = std::move(active[index]);
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(index));
    ReturnToPool(std::move(task));
}

void Timer::ClearTimer(int32_t tag) {
    auto& active = S().m_activeTaskCls;
    for (size_t i = 0; i < active.size(); ++i) {
        if (active[i]->tag == tag) {
            CancelAt(i);
            return;
        }
    }
}

void Timer::ClearTimer(const Action<>& func) {
    auto& active = S().m_activeTaskCls;
    // Backwards, since CancelAt erases the entry and shifts those after it down.
    for (size_t i = active.size(); i-- > 0;)
        if (active[i]->func == func) CancelAt(i);
}

void Timer::ClearTimerOfClass(std::string_view className) {
    auto& active = S().m_activeTaskCls;
    for (size_t i = active.size(); i-- > 0;) {
        const Action<>& func = active[i]->func;
        if (func.owner() == nullptr) continue;
        std::string_view ownerClass = func.ownerClassName();
        // The outer class of a nested one: "MainPage::Helper" counts as "MainPage".
        ownerClass = ownerClass.substr(0, ownerClass.find("::"));
        if (ownerClass == className) CancelAt(i);
    }
}

void Timer::ClearTimers() {
    State& s = S();
    s.lateChannel.clear();
    for (auto& task : s.m_activeTaskCls) ReturnToPool(std::move(task));
    s.m_activeTaskCls.clear();
}

void Timer::TimeElapse() {
    auto& active = S().m_activeTaskCls;
    if (active.empty()) return;
    const float now = engine::Time::time();
    // The length is read at every step: timers added by a callback are visited in this same pass.
    for (size_t i = 0; i < active.size(); ++i) {
        TimerTask* task = active[i].get();
        if (task->expirationTime > now) continue;
        // The copy keeps the callable alive when the record goes to the pool first or the callback
        // clears its own timer.
        Action<> call = task->func;
        if (task->count == 1) {
            auto finished = std::move(active[i]);
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            --i;  // wraps at 0; the ++ of the loop brings it back
            LeaveLateChannel(call);
            ReturnToPool(std::move(finished));
        }
        // Counted from this pass, not from the missed expiry: with life 1, due at 5.0 and seen at
        // 5.3, the next firing is due at 6.3, and missed intervals are not made up. After a last
        // firing these two lines touch only the pooled record, which SetInterval fills anew.
        task->expirationTime = now + task->life;
        --task->count;
        call();
    }
}

int Timer::ActiveTimerCount() {
    return static_cast<int>(S().m_activeTaskCls.size());
}

int Timer::FreeRecordCount() {
    return static_cast<int>(S().m_freeTaskCls.size());
}

void Timer::ResetForTests() {
    State& s = S();
    // Destroying the node runs OnDestroy, which takes the frame hook away with it.
    if (engine::GameObject* node = s.node.Get()) engine::Object::DestroyImmediate(node);
    s.m_activeTaskCls.clear();
    s.m_freeTaskCls.clear();
    s.lateChannel.clear();
    s.m_tagCount = 1000;
    s.m_inited = false;
    s.node.Reset();
}
