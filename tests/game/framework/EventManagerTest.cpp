/*
 * Exercises the EventManager bus, which calls listeners registered under a string name in
 * ascending priority, either at once through TriggerEvent or later through a queue filled by
 * TriggerEventSync. Immediate raises select listeners by exact argument types, while queued
 * records are checked against each listener only when they are drained. The queue is emptied by
 * DrainTriggerList, which a Runtime tick also brings about. Handlers write to one journal, and the
 * tests compare it with the expected calls and then look at listener and queue counts. The fixture
 * renews the bus, the runtime and the journal for each test.
 */
#include "game/framework/EventManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/framework/UserEventType.h"

namespace {

// Every call lands in one shared journal as "<owner>:<handler>[args]".
std::vector<std::string>& EventManagerJournal() {
    static std::vector<std::string> journal;
    return journal;
}

// The name identifies the listener in the journal, and each handler adds its own suffix, so one
// journal line shows both which object and which overload of the event ran.
struct Listener {
    std::string name;
    explicit Listener(std::string name) : name(std::move(name)) {}
    void OnNothing() { EventManagerJournal().push_back(name + ":none"); }
    void OnInt(int value) { EventManagerJournal().push_back(name + ":int" + std::to_string(value)); }
    // The value is cut to an int before printing, so 7.0f appears as "float7" without the decimals
    // that std::to_string would add.
    void OnFloat(float value) {
        EventManagerJournal().push_back(name + ":float" + std::to_string(static_cast<int>(value)));
    }
    void OnPair(int value, const std::string& text) {
        EventManagerJournal().push_back(name + ":pair" + std::to_string(value) + text);
    }
    void OnFour(int a, int b, int c, int d) {
        EventManagerJournal().push_back(name + ":four" + std::to_string(a + b + c + d));
    }
};

void FreeListener(int value) {
    EventManagerJournal().push_back("free:int" + std::to_string(value));
}

class EventManagerTest : public ::testing::Test {
  protected:
    // No SetUp is needed, because the initializer of em has already reset everything by the time a
    // test body starts.
    void TearDown() override { Reset(); }
    static void Reset() {
        EventManager::ResetForTests();
        engine::Runtime::ResetForTests();
        EventManagerJournal().clear();
    }
    // Reset first, so the reference is to the fresh bus.
    EventManager& em = (Reset(), EventManager::GetInstance());
};

using Strings = std::vector<std::string>;

TEST_F(EventManagerTest, ListenersRunInAscendingPriorityWhateverTheOrderOfRegistration) {
    const std::vector<std::vector<int>> registrationOrders = {{5, -1, 0}, {0, 5, -1}, {-1, 0, 5}, {5, 0, -1}};
    for (const auto& order : registrationOrders) {
        // Each order needs an empty bus. The loop then fetches the instance again instead of using
        // em, which was bound before this reset.
        EventManager::ResetForTests();
        EventManagerJournal().clear();
        // The bus is given raw listener pointers. Holding each listener through a unique_ptr keeps
        // its address fixed when the vector grows, and keeps it alive until after the raise.
        std::vector<std::unique_ptr<Listener>> owners;
        for (int priority : order) {
            owners.push_back(std::make_unique<Listener>(std::to_string(priority)));
            EventManager::GetInstance().AddListener("E", owners.back().get(), &Listener::OnNothing, priority);
        }
        EventManager::GetInstance().TriggerEvent("E");
        EXPECT_EQ(EventManagerJournal(), (Strings{"-1:none", "0:none", "5:none"}))
            << "registered " << order[0] << "," << order[1] << "," << order[2];
    }
}

TEST_F(EventManagerTest, ARemovalTakesOneRegistrationAndTheLastTakesTheName) {
    Listener a("a");
    em.AddListener("E", &a, &Listener::OnNothing);
    // Registering the same owner and handler twice is not merged: one raise calls it twice, and
    // each removal takes away one of the two.
    em.AddListener("E", &a, &Listener::OnNothing);
    em.TriggerEvent("E");
    EXPECT_EQ(EventManagerJournal().size(), 2u);

    em.RemoveListener("E", &a, &Listener::OnNothing);
    EventManagerJournal().clear();
    em.TriggerEvent("E");
    EXPECT_EQ(EventManagerJournal(), Strings{"a:none"});
    EXPECT_TRUE(em.HasEvent("E"));

    em.RemoveListener("E", &a, &Listener::OnNothing);
    EXPECT_FALSE(em.HasEvent("E"));
    EventManagerJournal().clear();
    em.TriggerEvent("E");
    em.RemoveListener("E", &a, &Listener::OnNothing);  // nothing left: no effect, no error
    EXPECT_TRUE(EventManagerJournal().empty());
}

TEST_F(EventManagerTest, ARaiseReachesOnlyListenersOfExactlyItsArgumentTypes) {
    Listener l("l");
    const std::string name = std::string(EnumMemberName(UserEventType::FloorPointerDown));
    em.AddListener(name, &l, &Listener::OnNothing);
    em.AddListener(name, &l, &Listener::OnInt);
    em.AddListener(name, &l, &Listener::OnFloat);
    em.AddListener(name, &l, &Listener::OnPair);
    em.AddListener(name, &l, &Listener::OnFour);
    em.AddListener(name, &FreeListener);

    struct Case {
        const char* what;
        std::function<void()> raise;
        Strings expected;
    };
    // Types must match without conversion. The double 7.0 does not reach OnFloat, and the literal
    // "x" does not reach OnPair, which needs a std::string. A raise that matches nobody is not an
    // error and leaves the journal empty.
    const std::vector<Case> cases = {
        {"no argument", [&] { em.TriggerEvent(name); }, {"l:none"}},
        {"an int", [&] { em.TriggerEvent(name, 7); }, {"l:int7", "free:int7"}},
        {"a float", [&] { em.TriggerEvent(name, 7.0f); }, {"l:float7"}},
        {"a double", [&] { em.TriggerEvent(name, 7.0); }, {}},
        {"an int and a string", [&] { em.TriggerEvent(name, 1, std::string("x")); }, {"l:pair1x"}},
        {"an int and a C string", [&] { em.TriggerEvent(name, 1, "x"); }, {}},
        {"four ints", [&] { em.TriggerEvent(name, 1, 2, 3, 4); }, {"l:four10"}},
    };
    for (const auto& c : cases) {
        EventManagerJournal().clear();
        c.raise();
        EXPECT_EQ(EventManagerJournal(), c.expected) << c.what;
    }
}

TEST_F(EventManagerTest, RemovalMatchesOwnerAndHandlerNotTheCallbackObject) {
    Listener a("a");
    Listener b("b");
    em.AddListener("E", Action<int>(&a, &Listener::OnInt));
    em.AddListener("E", &b, &Listener::OnInt);
    em.AddListener("E", &FreeListener);
    // A closure has no member function to compare, so this object is kept in a variable: the later
    // removal needs the same Action that was added.
    auto closure =
        Action<int>::Bind(&a, [](int v) { EventManagerJournal().push_back("closure" + std::to_string(v)); });
    em.AddListener("E", closure);

    // Neither the same handler of another owner, nor another handler of the same owner, nor a fresh
    // closure of the same owner is the same listener.
    em.RemoveListener("E", &a, &Listener::OnFloat);
    em.RemoveListener("E", Action<int>::Bind(&a, [](int) {}));
    // All four registrations survive: OnInt for a, OnInt for b, the free function and the closure.
    EXPECT_EQ(em.ListenerCount("E"), 4);

    em.RemoveListener("E", Action<int>(&a, &Listener::OnInt));  // a fresh Action bound the same way
    em.RemoveListener("E", &FreeListener);
    em.RemoveListener("E", closure);
    // Three of the four were removed above, so only the registration of b answers.
    em.TriggerEvent("E", 3);
    EXPECT_EQ(EventManagerJournal(), Strings{"b:int3"});
}

TEST_F(EventManagerTest, QueuedRaisesWaitForTheDrainAndRunInQueueOrder) {
    Listener l("l");
    em.AddListener("A", &l, &Listener::OnNothing);
    em.AddListener("A", &l, &Listener::OnInt);  // a record without arguments passes it by
    em.AddListener("B", &l, &Listener::OnPair);
    em.AddListener("C", &l, &Listener::OnInt);
    em.TriggerEventSync("B", 2, std::string("y"));
    em.TriggerEventSync("A");
    // A record whose name has no listener is used up by the drain without an error and does not
    // hold back the record behind it.
    em.TriggerEventSync("Nobody", 1);
    em.TriggerEventSync("C", 5);
    EXPECT_TRUE(EventManagerJournal().empty());

    em.DrainTriggerList();
    EXPECT_EQ(EventManagerJournal(), (Strings{"l:pair2y", "l:none", "l:int5"}));
    EXPECT_EQ(em.PendingTriggerCount(), 0u);
}

// The handler queues its own event again while the drain is running. That record is neither run in
// the same drain nor kept for the next one, so a listener cannot use the queue to postpone work to
// the next frame from inside a drain.
TEST_F(EventManagerTest, ARecordQueuedDuringTheDrainIsDropped) {
    struct Requeuer {
        void OnEvent() {
            EventManagerJournal().push_back("ran");
            EventManager::GetInstance().TriggerEventSync("E");
        }
    } requeuer;
    em.AddListener("E", &requeuer, &Requeuer::OnEvent);
    em.TriggerEventSync("E");
    em.DrainTriggerList();
    EXPECT_EQ(EventManagerJournal(), Strings{"ran"});
    EXPECT_EQ(em.PendingTriggerCount(), 0u);
    em.DrainTriggerList();
    EXPECT_EQ(EventManagerJournal(), Strings{"ran"});
}

TEST_F(EventManagerTest, TheFrameDrainsTheQueueAfterUpdate) {
    Listener l("l");
    em.AddListener("E", &l, &Listener::OnInt);
    em.TriggerEventSync("E", 9);
    engine::Runtime::Tick(0.1f);
    EXPECT_EQ(EventManagerJournal(), Strings{"l:int9"});
    // The second tick finds an empty queue, so the listener is not called again.
    engine::Runtime::Tick(0.1f);
    EXPECT_EQ(EventManagerJournal(), Strings{"l:int9"});
}

TEST_F(EventManagerTest, AQueuedRecordThatDoesNotFitAListenerFailsTheDrainAndStaysQueued) {
    Listener l("l");
    em.AddListener("E", &l, &Listener::OnInt);
    em.AddListener("E", &l, &Listener::OnFloat);  // queued arguments are not filtered by type
    em.TriggerEventSync("E", 4);
    // OnInt runs first and logs 4, then the int record reaches OnFloat and the drain throws. The
    // record is removed only after a complete pass, so the pending count stays at 1.
    EXPECT_THROW(em.DrainTriggerList(), std::invalid_argument);
    EXPECT_EQ(EventManagerJournal(), Strings{"l:int4"});
    EXPECT_EQ(em.PendingTriggerCount(), 1u);

    em.RemoveListener("E", &l, &Listener::OnFloat);
    em.DrainTriggerList();
    // The retry starts the record from its first listener, so OnInt runs a second time for one
    // queued raise. Handlers that ran before a failure must therefore tolerate being repeated.
    EXPECT_EQ(EventManagerJournal(), (Strings{"l:int4", "l:int4"}));
    EXPECT_EQ(em.PendingTriggerCount(), 0u);
}

TEST_F(EventManagerTest, AListenerThatChangesItsOwnEventStopsTheDispatchButKeepsTheChange) {
    struct Changer {
        std::function<void()> change;
        void OnEvent() {
            EventManagerJournal().push_back("changer");
            change();
        }
    };
    // The expected count starts from two registrations: adding one gives 3, and removing either
    // one gives 1. The count covers all parameter types, so the added OnInt is included.
    struct Case {
        const char* what;
        std::function<void(Changer&, Listener&)> change;
        int listenersAfter;
    };
    const std::vector<Case> cases = {
        {"adds to its event",
         [](Changer&, Listener& later) {
             EventManager::GetInstance().AddListener("E", &later, &Listener::OnInt);
         },
         3},
        {"removes itself",
         [](Changer& self, Listener&) {
             EventManager::GetInstance().RemoveListener("E", &self, &Changer::OnEvent);
         },
         1},
        {"removes a later listener",
         [](Changer&, Listener& later) {
             EventManager::GetInstance().RemoveListener("E", &later, &Listener::OnNothing);
         },
         1},
    };
    for (const auto& c : cases) {
        EventManager::ResetForTests();
        EventManagerJournal().clear();
        Changer changer;
        Listener later("later");
        // The change is bound to the two local objects by reference; both live until the end of
        // this loop pass, after the raise.
        changer.change = [&] { c.change(changer, later); };
        auto& bus = EventManager::GetInstance();
        bus.AddListener("E", &changer, &Changer::OnEvent, 0);
        bus.AddListener("E", &later, &Listener::OnNothing, 1);
        try {
            bus.TriggerEvent("E");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::logic_error& e) {
            // The error must name the event in quotes, so that the log leads to the event whose
            // list was changed.
            EXPECT_NE(std::string(e.what()).find("\"E\""), std::string::npos) << e.what();
        }
        // The changer has priority 0 and later has priority 1. The dispatch stops between them, so
        // later is not called even in the case where it is still registered.
        EXPECT_EQ(EventManagerJournal(), Strings{"changer"}) << c.what;
        EXPECT_EQ(bus.ListenerCount("E"), c.listenersAfter) << c.what;
    }
}

TEST_F(EventManagerTest, AListenerMayChangeOtherEventsAndRaiseFromInsideADispatch) {
    // Changing the list of "Other" while "E" is being dispatched is allowed, and the nested raise
    // completes before the dispatch of "E" moves on, hence "other:int1" ahead of "after:none".
    struct Relay {
        Listener other{"other"};
        void OnEvent() {
            auto& bus = EventManager::GetInstance();
            bus.AddListener("Other", &other, &Listener::OnInt);
            bus.TriggerEvent("Other", 1);
        }
    } relay;
    Listener after("after");
    em.AddListener("E", &relay, &Relay::OnEvent);
    em.AddListener("E", &after, &Listener::OnNothing, 1);
    em.TriggerEvent("E");
    EXPECT_EQ(EventManagerJournal(), (Strings{"other:int1", "after:none"}));
}

TEST_F(EventManagerTest, AListenerErrorReachesTheRaiserAndSkipsTheRest) {
    struct Thrower {
        void OnEvent() { throw std::runtime_error("listener failed"); }
    } thrower;
    Listener after("after");
    em.AddListener("E", &thrower, &Thrower::OnEvent);
    em.AddListener("E", &after, &Listener::OnNothing, 1);
    // The listener's own exception type arrives at the caller, and the listener with priority 1 is
    // skipped.
    EXPECT_THROW(em.TriggerEvent("E"), std::runtime_error);
    EXPECT_TRUE(EventManagerJournal().empty());
}

TEST_F(EventManagerTest, ClearForgetsListenersButKeepsTheQueue) {
    Listener l("l");
    em.AddListener("E", &l, &Listener::OnNothing);
    em.TriggerEventSync("E");
    em.Clear();
    EXPECT_FALSE(em.HasEvent("E"));
    // The queued record outlives its listeners, so a listener registered under "E" after Clear and
    // before the next drain could still receive it.
    EXPECT_EQ(em.PendingTriggerCount(), 1u);
}

TEST_F(EventManagerTest, TheSenderFormsRaiseOnTheBus) {
    Listener l("l");
    em.AddListener("E", &l, &Listener::OnInt);
    // The sender is not passed on as an argument: OnInt takes a single int and receives 2.
    EventTriggerExt::TriggerEvent(l, "E", 2);
    EXPECT_EQ(EventManagerJournal(), Strings{"l:int2"});
}

class Counted : public engine::Component {
    MUSTER_COMPONENT(Counted)
  public:
    void OnEvent() { EventManagerJournal().push_back("counted"); }
};

TEST_F(EventManagerTest, AListenerWhoseObjectIsGoneIsNotCalled) {
    auto* object = engine::GameObject::Create("holder");
    auto* counted = object->AddComponent<Counted>();
    // Registering through a Ref instead of a raw pointer lets the second raise notice that the
    // component was destroyed with its object and skip the call.
    em.AddListener("E", engine::Ref<Counted>(counted), &Counted::OnEvent);
    em.TriggerEvent("E");
    engine::Object::DestroyImmediate(object);
    em.TriggerEvent("E");
    EXPECT_EQ(EventManagerJournal(), Strings{"counted"});
}

}  // namespace
