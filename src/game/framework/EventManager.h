// EventManager: the named event bus of pages, board cells, the battle and the game state hub. Listeners
// register under a name with a priority (smaller first) and a parameter list of 0..4 plain types; an
// immediate raise calls, synchronously, only the listeners whose parameter list is exactly the raise's
// argument types. Deferred raises queue up and run at the next drain (every frame after Update). Main
// thread only. Not for the enumeration-keyed bus of the SDK layer (EventCenter).
//
// Listener identity is (owner, handler), see Action.h:
//     em.AddListener("FloorPointerDown", this, &MainPage::OnFloorDown);     // void OnFloorDown(int)
//     em.RemoveListener("FloorPointerDown", this, &MainPage::OnFloorDown);
// A listener must not add or remove listeners of the event being dispatched to it: the dispatch then
// ends with std::logic_error (the change stays). Other events may change freely.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "game/framework/Action.h"

// One registration's callback with its parameter list erased.
class EventListenerBase {
  public:
    virtual ~EventListenerBase() = default;
    // typeid(Action<P...>) of the parameter list.
    virtual std::type_index Signature() const = 0;
    virtual const ActionIdentity& Identity() const = 0;
    // Calls with queued arguments; throws std::invalid_argument when their count or types do not fit.
    virtual void InvokeDynamic(const std::string& eventName, const std::vector<std::any>& args) const = 0;
};

template <class... P>
class EventListener final : public EventListenerBase {
  public:
    explicit EventListener(Action<P...> action) : action(std::move(action)) {}
    std::type_index Signature() const override { return typeid(Action<P...>); }
    const ActionIdentity& Identity() const override { return action.Identity(); }
    void InvokeDynamic(const std::string& eventName, const std::vector<std::any>& args) const override {
        if (args.size() != sizeof...(P)) throw ArgumentError(eventName, args);
        InvokeWith(eventName, args, std::index_sequence_for<P...>{});
    }

    Action<P...> action;

  private:
    template <size_t... I>
    void InvokeWith(const std::string& eventName, const std::vector<std::any>& args,
                    std::index_sequence<I...>) const {
        std::tuple<const P*...> values{std::any_cast<P>(&args[I])...};
        const bool missing = (... || !std::get<I>(values));
        if (missing) throw ArgumentError(eventName, args);
        action(*std::get<I>(values)...);
    }
    static std::invalid_argument ArgumentError(const std::string& eventName,
                                               const std::vector<std::any>& args) {
        std::string carried;
        for (const auto& a : args) carried += (carried.empty() ? "" : ", ") + DemangledTypeName(a.type());
        return std::invalid_argument("EventManager: a listener of \"" + eventName + "\" takes " +
                                     TypeNameOf<Action<P...>>() + " but the queued raise carries (" +
                                     carried + "); queue the arguments the listeners take");
    }
};

class EventDelegate {
  public:
    int32_t priority = 0;
    std::shared_ptr<const EventListenerBase> callback;

    // 1 when this priority is greater, -1 when smaller, 0 when equal.
    int CompareTo(const EventDelegate& other) const {
        return priority > other.priority ? 1 : (priority < other.priority ? -1 : 0);
    }
};

// A deferred raise: the name and 0..4 arguments of any types.
struct TriggerInfo {
    std::string eventName;
    std::vector<std::any> args;
};

class EventManager {
  public:
    static EventManager& GetInstance();
    // Drops every listener and queued raise (test harness only).
    static void ResetForTests();

    // ---- registration ----
    template <class... P>
    void AddListener(const std::string& eventName, Action<P...> callback, int32_t priority = 0) {
        AddListenerBase(eventName, std::make_shared<EventListener<P...>>(std::move(callback)), priority);
    }
    template <class OwnerPtr, class Method>
    requires std::is_member_function_pointer_v<Method>
    void AddListener(const std::string& eventName, OwnerPtr owner, Method method, int32_t priority = 0) {
        AddListener(eventName, typename ActionFor<Method>::Type(owner, method), priority);
    }
    template <class... M>
    void AddListener(const std::string& eventName, void (*function)(M...), int32_t priority = 0) {
        AddListener(eventName, typename ActionFor<void (*)(M...)>::Type(function), priority);
    }
    // Appends, then orders the name's list by ascending priority (equal priorities keep their order of
    // registration). No duplicate check: a listener added twice is called twice.
    void AddListenerBase(const std::string& eventName, std::shared_ptr<const EventListenerBase> callback,
                         int32_t priority = 0);

    // Removes the first registration of that listener, one per call; the name goes with its last one.
    template <class... P>
    void RemoveListener(const std::string& eventName, const Action<P...>& callback) {
        RemoveListenerBase(eventName, callback.Identity());
    }
    template <class OwnerPtr, class Method>
    requires std::is_member_function_pointer_v<Method>
    void RemoveListener(const std::string& eventName, OwnerPtr owner, Method method) {
        RemoveListener(eventName, typename ActionFor<Method>::Type(owner, method));
    }
    template <class... M>
    void RemoveListener(const std::string& eventName, void (*function)(M...)) {
        RemoveListener(eventName, typename ActionFor<void (*)(M...)>::Type(function));
    }
    void RemoveListenerBase(const std::string& eventName, const ActionIdentity& callback);

    // ---- raising ----
    // Calls, in priority order, the listeners whose parameter list is exactly the argument types.
    template <class... A>
    void TriggerEvent(const std::string& eventName, const A&... info) {
        static_assert(sizeof...(A) <= 4, "an event carries at most four arguments");
        using Wanted = EventListener<std::decay_t<const A&>...>;
        auto found = eventDic.find(eventName);
        if (found == eventDic.end()) return;
        std::shared_ptr<EventList> list = found->second;
        const std::type_index wanted = typeid(Action<std::decay_t<const A&>...>);
        const uint64_t version = list->version;
        for (size_t i = 0; i < list->entries.size(); ++i) {
            // Held so that a list change inside the call cannot free the callback while it runs.
            std::shared_ptr<const EventListenerBase> entry = list->entries[i].callback;
            if (entry->Signature() == wanted) static_cast<const Wanted&>(*entry).action(info...);
            if (list->version != version) ThrowChangedDuringDispatch(eventName);
        }
    }
    // Queues the raise for the next DrainTriggerList(); calls nobody now.
    template <class... A>
    void TriggerEventSync(const std::string& eventName, const A&... info) {
        static_assert(sizeof...(A) <= 4, "an event carries at most four arguments");
        QueueTrigger(
            TriggerInfo{eventName, std::vector<std::any>{std::any(std::decay_t<const A&>(info))...}});
    }
    // Delivers the raises queued before the call, in order, then empties the queue: raises queued during
    // the drain are dropped. A record without arguments reaches the listeners without parameters; one
    // with arguments reaches every listener of its name and a listener that does not fit throws
    // std::invalid_argument. A drain that throws leaves the queue as it was.
    void DrainTriggerList();

    // Forgets every name and listener; the queue stays.
    void Clear();

    // ---- queries ----
    bool HasEvent(const std::string& eventName) const { return eventDic.count(eventName) != 0; }
    int ListenerCount(const std::string& eventName) const;
    size_t PendingTriggerCount() const { return triggerList.size(); }

  private:
    struct EventList {
        std::vector<EventDelegate> entries;
        // Bumped on every change, so a dispatch notices a change made from inside it.
        uint64_t version = 0;
    };

    EventManager() = default;
    void QueueTrigger(TriggerInfo info);
    void DispatchQueued(const TriggerInfo& info);
    [[noreturn]] static void ThrowChangedDuringDispatch(const std::string& eventName);

    // Lists are shared so that a dispatch keeps its list alive when its name is removed meanwhile.
    std::map<std::string, std::shared_ptr<EventList>> eventDic;
    std::vector<TriggerInfo> triggerList;
};

// Raises on the EventManager from any object: EventTriggerExt::TriggerEvent(this, "Name", 7). The
// sender is not passed on.
class EventTriggerExt {
  public:
    template <class Sender, class... A>
    static void TriggerEvent(const Sender& sender, const std::string& eventName, const A&... info) {
        (void)sender;
        EventManager::GetInstance().TriggerEvent(eventName, info...);
    }
};
