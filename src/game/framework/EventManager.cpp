/*
 * Keeps the bus's one instance and the part of its work that needs no templates: a priority-sorted
 * listener list per name and a queue of deferred raises. QueueTrigger stores a record and makes
 * sure the frame hook exists; the hook calls DrainTriggerList, which passes each record to
 * DispatchQueued. Adding or removing a listener bumps the version of its list, and a running
 * dispatch compares that number after each call.
 */
#include "game/framework/EventManager.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/core/Runtime.h"

namespace {

std::unique_ptr<EventManager>& Instance() {
    MUSTER_REGISTER_RESET("EventManager", Game, &EventManager::ResetForTests);
    static std::unique_ptr<EventManager> instance;
    return instance;
}

// The queue drains once per frame after Update. The hook outlives test resets of the frame loop and of
// the bus, so it is added once per process and looks the bus up each time.
void EnsureDrainHook() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::Runtime::AddPermanentHook(engine::FramePhase::AfterUpdate, [](float) {
        // Reads Instance() rather than GetInstance(), so a frame after a reset does not build a
        // new bus.
        if (auto& bus = Instance(); bus && bus->PendingTriggerCount() > 0) bus->DrainTriggerList();
    });
}

}  // namespace

EventManager& EventManager::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new EventManager());
    return *instance;
}

void EventManager::ResetForTests() {
    Instance().reset();
}

void EventManager::AddListenerBase(const std::string& eventName,
                                   std::shared_ptr<const EventListenerBase> callback, int32_t priority) {
    // Tested before eventDic[eventName] below, which would otherwise leave a name without
    // listeners behind.
    if (!callback)
        throw std::logic_error("EventManager::AddListener(\"" + eventName + "\"): the callback is empty");
    auto& list = eventDic[eventName];
    if (!list) list = std::make_shared<EventList>();
    list->entries.push_back(EventDelegate{priority, std::move(callback)});
    // The sort must be stable: a new priority 0 appended to 0, 5 gives 0, 5, 0 and ends up second,
    // behind the older 0.
    std::stable_sort(list->entries.begin(), list->entries.end(),
                     [](const EventDelegate& a, const EventDelegate& b) { return a.CompareTo(b) < 0; });
    ++list->version;
}

void EventManager::RemoveListenerBase(const std::string& eventName, const ActionIdentity& callback) {
    auto found = eventDic.find(eventName);
    if (found == eventDic.end()) return;
    EventList& list = *found->second;
    auto entry = std::find_if(list.entries.begin(), list.entries.end(),
                              [&](const EventDelegate& e) { return e.callback->Identity() == callback; });
    if (entry == list.entries.end()) return;
    list.entries.erase(entry);
    // Bumped even when the name is erased next, because a dispatch may still hold this list and
    // compare its version.
    ++list.version;
    if (list.entries.empty()) eventDic.erase(found);
}

void EventManager::QueueTrigger(TriggerInfo info) {
    EnsureDrainHook();
    triggerList.push_back(std::move(info));
}

void EventManager::DrainTriggerList() {
    // Taken once: with 2 records queued and a listener queuing a third, the loop stops after 2 and
    // clear() discards the third.
    const size_t count = triggerList.size();
    if (count == 0) return;
    for (size_t i = 0; i < count; ++i) {
        // A copy: listeners may queue more records, which can move the queue's storage.
        const TriggerInfo info = triggerList[i];
        DispatchQueued(info);
    }
    triggerList.clear();
}

void EventManager::DispatchQueued(const TriggerInfo& info) {
    auto found = eventDic.find(info.eventName);
    // Names are looked up at delivery, so a listener added after the raise was queued is still
    // called.
    if (found == eventDic.end()) return;
    std::shared_ptr<EventList> list = found->second;
    const std::type_index noParameters = typeid(Action<>);
    const uint64_t version = list->version;
    for (size_t i = 0; i < list->entries.size(); ++i) {
        std::shared_ptr<const EventListenerBase> entry = list->entries[i].callback;
        if (info.args.empty()) {
            // The equal signature makes this cast valid, since EventListener<> is the type that
            // reports Action<>.
            if (entry->Signature() == noParameters) static_cast<const EventListener<>&>(*entry).action();
        } else {
            entry->InvokeDynamic(info.eventName, info.args);
        }
        // Runs before the loop condition is tested again, so a change made by the last listener
        // throws too.
        if (list->version != version) ThrowChangedDuringDispatch(info.eventName);
    }
}

void EventManager::Clear() {
    eventDic.clear();
}

int EventManager::ListenerCount(const std::string& eventName) const {
    auto found = eventDic.find(eventName);
    return found == eventDic.end() ? 0 : static_cast<int>(found->second->entries.size());
}

void EventManager::ThrowChangedDuringDispatch(const std::string& eventName) {
    throw std::logic_error("EventManager: the listeners of \"" + eventName +
                           "\" were changed by one of them during its dispatch; the dispatch was stopped. "
                           "Add or remove listeners of an event outside its own dispatch.");
}
