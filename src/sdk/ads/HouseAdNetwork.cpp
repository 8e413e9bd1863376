/*
 * Plays the part of an ad network inside the process. Each network has a Core with one worker
 * thread that runs timed tasks: a load finishes after its latency, a failed one is retried, and a
 * show goes from the worker to the presenter on the main thread. What the player does comes back
 * through HouseAdSession into OnReport, which queues the callbacks on the worker. Core's mutex
 * guards the shared state, and callbacks run with it released, so a handler may call the network
 * again.
 */
#include "sdk/ads/HouseAdNetwork.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "sdk/ads/HouseAdPage.h"

namespace sdk::ads {

using Clock = std::chrono::steady_clock;

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Banner:
            return "banner";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

namespace {

// Loading also covers the wait before a retry. Showing lasts until the show fails or the session
// closes, and both start a new load. A loaded banner stays Ready, because Show refuses banners.
enum class UnitState { Loading, Ready, Showing };
enum Report { kDisplayed = 0, kClicked = 1, kCompleted = 2, kClosed = 3 };

struct Unit {
    AdKind kind = AdKind::Rewarded;
    std::string id;
    UnitState state = UnitState::Loading;
    int failures = 0;      // loads failed in a row
    uint64_t attempt = 0;  // the load a finishing task belongs to; older ones are stale
    AdDictionary info;     // the loaded advertisement
    BannerOptions banner;
    // Makes a repeated DisplayBanner or HideBanner do nothing, so one display counts one
    // impression.
    bool bannerOnScreen = false;
    // Counts successful loads and numbers the advertisements: the second one for unit "x" gets the
    // ad_id "x#2".
    int served = 0;
};

struct Task {
    Clock::time_point due;
    uint64_t order = 0;
    std::function<void()> work;
    // Used through std::greater, this puts the earliest task on top of the queue. With equal times
    // the lower order wins, so tasks 4 and 5 due at the same instant run as 4, then 5.
    bool operator>(const Task& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};

AdDictionary Error(int code, const std::string& message) {
    return AdDictionary{{"errorCode", code}, {"errorMsg", message}};
}

// Every live network, so that process exit stops their threads before static state goes away.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<std::weak_ptr<HouseAdNetwork::Core>>& Registry() {
    static std::vector<std::weak_ptr<HouseAdNetwork::Core>> cores;
    return cores;
}

}  // namespace

// Shared state apart from HouseAdNetwork, so that it can outlive the network object while the
// worker finishes. Tasks and sessions hold it weakly and do nothing once it is gone; only the
// worker's own reference keeps it alive by itself.
struct HouseAdNetwork::Core : std::enable_shared_from_this<Core> {
    HouseAdConfig config;
    std::shared_ptr<HouseAdPresenter> presenter;  // main thread only

    // Guards the fields from `tasks` down to `random`, and also the flags of the sessions. It is
    // not recursive: a method with Locked in its name expects it held, and calling out while
    // holding it could deadlock.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::priority_queue<Task, std::vector<Task>, std::greater<>> tasks;
    uint64_t nextOrder = 0;
    bool stopping = false;
    std::map<std::string, Unit> units;
    std::map<AdKind, AdCallbacks> callbacks;
    std::vector<std::function<void(const AdDictionary&)>> impressionListeners;
    std::mt19937_64 random;
    std::thread thread;

    // The caller holds `mutex`.
    void ScheduleLocked(double delaySeconds, std::function<void()> work) {
        // After Stop nothing new is queued, so the cleared queue stays empty.
        if (stopping) return;
        auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(delaySeconds > 0 ? delaySeconds : 0));
        tasks.push(Task{due, nextOrder++, std::move(work)});
        // The worker may be sleeping towards a later task, and has to look again in case this one
        // is due sooner.
        wake.notify_one();
    }
    // Advances the shared generator, so the caller must hold `mutex`. Results run from 0 up to but
    // not including 1: in a test of the form Draw() < chance, 0 never passes and 1 does.
    double Draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

    void Run() {
        std::unique_lock lock(mutex);
        // Each wait ends in `continue`, so the stop flag and the top task are read afresh after a
        // notification, a timeout or a spurious wake-up.
        while (!stopping) {
            if (tasks.empty()) {
                wake.wait(lock);
                continue;
            }
            // A copy: the queue may change (or be cleared by Stop) while this waits.
            const Clock::time_point due = tasks.top().due;
            if (due > Clock::now()) {
                wake.wait_until(lock, due);
                continue;
            }
            // top() gives only const access, and the cast allows the work to be moved out instead
            // of copied. The ordering uses `due` and `order` alone, so the heap is still valid for
            // pop().
            std::function<void()> work = std::move(const_cast<Task&>(tasks.top()).work);
            tasks.pop();
            // The work takes the mutex itself and may run user callbacks, so it must not be held
            // here.
            lock.unlock();
            work();
            lock.lock();
        }
    }

    void StartLoadLocked(Unit& unit) {
        unit.state = UnitState::Loading;
        // A new number makes any finish or retry still queued for this unit stale.
        const uint64_t attempt = ++unit.attempt;
        // A strong pointer here would form a cycle, since the core owns the queue that owns the
        // task.
        std::weak_ptr<Core> self = weak_from_this();
        const std::string id = unit.id;
        ScheduleLocked(config.latency, [self, id, attempt] {
            if (auto core = self.lock()) core->FinishLoad(id, attempt);
        });
    }

    // On the network's thread: the load of `id` has taken its latency.
    void FinishLoad(const std::string& id, uint64_t attempt) {
        std::unique_lock lock(mutex);
        auto found = units.find(id);
        // A stopped network, an unknown unit or an outdated attempt ends the task without a
        // callback.
        if (stopping || found == units.end() || found->second.attempt != attempt) return;
        Unit& unit = found->second;
        // Both draws every time, so that a seeded run repeats whatever the outcome.
        const bool failed = Draw() < config.loadFail;
        const bool filled = Draw() < config.fill;
        const double ecpmDraw = Draw();
        // Copied under the lock, so that SetCallbacks can replace the originals while these run.
        AdCallbacks handlers = callbacks[unit.kind];
        if (failed || !filled) {
            ++unit.failures;
            const float retry = config.RetryDelay(unit.failures);
            // An outright failure takes precedence when the fill draw missed as well.
            AdDictionary error = failed ? Error(-1, "network error") : Error(1001, "no fill");
            error["retryIn"] = retry;
            // The retry gets its own number. The state stays Loading, so IsReady remains false
            // during the wait.
            const uint64_t next = ++unit.attempt;
            std::weak_ptr<Core> self = weak_from_this();
            ScheduleLocked(retry, [self, id, next] {
                if (auto core = self.lock()) core->Retry(id, next);
            });
            lock.unlock();
            if (handlers.loadFailed) handlers.loadFailed(id, error);
            return;
        }
        unit.failures = 0;
        unit.state = UnitState::Ready;
        ++unit.served;
        char ecpm[32];
        // Spreads the draw over 2.00 to 20.00; a draw of 0.5 gives "11.00".
        std::snprintf(ecpm, sizeof ecpm, "%.2f", 2.0 + 18.0 * ecpmDraw);
        unit.info = AdDictionary{{"adunit_id", id},
                                 {"adsource_name", "HouseAds"},
                                 {"ad_type", AdKindName(unit.kind)},
                                 {"ecpm", ecpm},
                                 {"ad_id", id + "#" + std::to_string(unit.served)}};
        AdDictionary info = unit.info;
        lock.unlock();
        if (handlers.loaded) handlers.loaded(id, info);
    }

    void Retry(const std::string& id, uint64_t attempt) {
        std::lock_guard lock(mutex);
        auto found = units.find(id);
        // The same check as in FinishLoad: only the most recently issued attempt may start a load.
        if (stopping || found == units.end() || found->second.attempt != attempt) return;
        StartLoadLocked(found->second);
    }

    // On the network's thread: a show that was asked for on the main thread.
    void BeginShow(const std::shared_ptr<HouseAdSession>& session) {
        std::unique_lock lock(mutex);
        auto found = units.find(session->adUnit());
        if (stopping || found == units.end()) return;
        Unit& unit = found->second;
        // The draw is made before anything reaches the presenter, so a failed show never appears
        // on screen.
        if (Draw() < config.showFail) {
            AdDictionary info = unit.info;
            AdCallbacks handlers = callbacks[unit.kind];
            // The advertisement is spent: load the next one.
            StartLoadLocked(unit);
            lock.unlock();
            if (handlers.showFailed)
                handlers.showFailed(unit.id, info, Error(-2, "the advertisement failed to play"));
            return;
        }
        std::weak_ptr<Core> self = weak_from_this();
        lock.unlock();
        // The presenter belongs to the main thread. By the time the posted call runs, the network
        // may be gone or stopped, hence the checks inside it.
        engine::MainThreadDispatcher::Get().Post([self, session] {
            auto core = self.lock();
            if (!core || core->IsStopping()) return;
            if (!core->presenter) core->presenter = MakeHouseAdPagePresenter();
            core->presenter->Present(session);
        });
    }

    bool IsStopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Any thread: what the player did with the advertisement on screen.
    void OnReport(HouseAdSession& session, int what);

    void Stop() {
        {
            std::lock_guard lock(mutex);
            // A second call returns at once if the thread has already been joined or detached. If
            // it is still joinable, the call goes on to end it.
            if (stopping && !thread.joinable()) return;
            stopping = true;
            // Work not yet started is dropped, so callbacks still in the queue are not delivered.
            tasks = {};
            wake.notify_all();
        }
        if (thread.joinable()) {
            // A thread that joins itself gets an exception. Detached, it returns to Run, sees
            // `stopping` and leaves, with its own reference keeping the core alive until then.
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();  // stopped from one of its own callbacks: it ends when the callback returns
            else
                thread.join();
        }
    }
};

// Keeps its own copy of the advertisement's data, so reports still describe what was shown after
// the unit has moved on to its next load.
HouseAdSession::HouseAdSession(std::weak_ptr<HouseAdNetwork::Core> core, AdKind kind, std::string adUnit,
                               AdDictionary info, float videoSeconds, float closeAfter)
    : core(std::move(core)),
      adKind(kind),
      unit(std::move(adUnit)),
      adInfo(std::move(info)),
      videoLength(videoSeconds),
      closeDelay(closeAfter) {}

void HouseAdSession::Displayed() {
    Report(kDisplayed);
}
void HouseAdSession::Clicked() {
    Report(kClicked);
}
void HouseAdSession::Completed() {
    Report(kCompleted);
}
void HouseAdSession::Close() {
    Report(kClosed);
}

bool HouseAdSession::IsOpen() const {
    auto locked = core.lock();
    if (!locked) return false;
    std::lock_guard lock(locked->mutex);
    // `closed` is written by OnReport under the core's mutex, so it is read under the same one. A
    // stopped or destroyed network also counts as not open.
    return !closed && !locked->stopping;
}

void HouseAdSession::Report(int what) {
    if (auto locked = core.lock()) locked->OnReport(*this, what);
}

void HouseAdNetwork::Core::OnReport(HouseAdSession& session, int what) {
    std::lock_guard lock(mutex);
    // Closing is final: a click or completion reported afterwards is ignored.
    if (stopping || session.closed) return;
    auto found = units.find(session.adUnit());
    if (found == units.end()) return;
    const std::string id = session.adUnit();
    const AdKind kind = session.adKind;
    AdDictionary info = session.adInfo;
    std::weak_ptr<Core> self = weak_from_this();
    // Each callback is its own task, so their order on the network's thread is the order of the reports.
    auto deliver = [this, self, kind, id, info](auto pick) {
        // Runs later on the worker, so the inner lock does not nest with the one held here.
        // Handlers are looked up at delivery, and a replacement made in between is the one called.
        ScheduleLocked(0.0, [self, kind, id, info, pick] {
            auto core = self.lock();
            if (!core) return;
            AdCallbacks handlers;
            std::vector<std::function<void(const AdDictionary&)>> listeners;
            {
                std::lock_guard inner(core->mutex);
                if (core->stopping) return;
                handlers = core->callbacks[kind];
                listeners = core->impressionListeners;
            }
            pick(handlers, listeners, id, info);
        });
    };
    switch (what) {
        case kDisplayed:
            // One impression per session, however often the player reports the display.
            if (session.impressed) return;
            session.impressed = true;
            deliver([](AdCallbacks& h, auto& listeners, const std::string& unit, const AdDictionary& info) {
                if (h.impression) h.impression(unit, info);
                // Global listeners get a copy with the unit id added; the unit's own callback
                // receives the data unchanged.
                AdDictionary impression = info;
                impression["tpAdUnitId"] = unit;
                for (auto& listener : listeners) listener(impression);
            });
            break;
        case kClicked:
            deliver([](AdCallbacks& h, auto&, const std::string& unit, const AdDictionary& info) {
                if (h.clicked) h.clicked(unit, info);
            });
            break;
        case kCompleted:
            // Only a rewarded advertisement pays out, and only once. Since closing ends all
            // reports, completion has to be reported before it.
            if (kind != AdKind::Rewarded || session.rewarded) return;
            session.rewarded = true;
            deliver([](AdCallbacks& h, auto&, const std::string& unit, const AdDictionary& info) {
                if (h.reward) h.reward(unit, info);
            });
            break;
        case kClosed:
            // Set before the callback is queued, so a second Close cannot deliver it twice or
            // start another load.
            session.closed = true;
            deliver([](AdCallbacks& h, auto&, const std::string& unit, const AdDictionary& info) {
                if (h.closed) h.closed(unit, info);
            });
            // A real SDK keeps its unit filled: the next advertisement starts loading at once.
            StartLoadLocked(found->second);
            break;
        default:
            break;
    }
}

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config, std::shared_ptr<HouseAdPresenter> presenter)
    : core(std::make_shared<Core>()) {
    core->config = config;
    core->presenter = std::move(presenter);
    // HOUSEADS_SEED pins this network alone; otherwise its draws follow the process seed.
    core->random.seed(config.seed ? static_cast<uint64_t>(*config.seed)
                                  : engine::Random::StreamSeed("houseads"));
    // Constructed before the exit handler is registered, so destroyed after it runs.
    engine::MainThreadDispatcher::Get();
    {
        std::lock_guard lock(RegistryMutex());
        // Both statics are created before the exit handler below is registered. Exit undoes things
        // in reverse order, so they still exist when the handler uses them.
        auto& cores = Registry();
        // Networks already destroyed are dropped here, which keeps the list from growing with each
        // new one.
        std::erase_if(cores, [](const std::weak_ptr<Core>& c) { return c.expired(); });
        cores.push_back(core);
        // The static's initialiser runs once per process, so one handler serves all networks.
        static const bool registered = [] {
            std::atexit([] {
                std::vector<std::shared_ptr<Core>> live;
                {
                    std::lock_guard inner(RegistryMutex());
                    for (auto& c : Registry())
                        if (auto locked = c.lock()) live.push_back(locked);
                }
                // The strong references were collected under the registry's lock, but stopping
                // waits for threads and is done after its release.
                for (auto& c : live) c->Stop();
            });
            return true;
        }();
        (void)registered;
    }
    // The thread keeps its core alive until it has left its loop.
    std::shared_ptr<Core> self = core;
    // Started last, because Run works on the fields filled above.
    core->thread = std::thread([self] { self->Run(); });
}

HouseAdNetwork::~HouseAdNetwork() {
    // Needed for the core to go away: the worker holds a strong reference until its loop ends.
    Stop();
}

void HouseAdNetwork::Stop() {
    core->Stop();
}

bool HouseAdNetwork::IsStopped() const {
    return core->IsStopping();
}

const HouseAdConfig& HouseAdNetwork::config() const {
    return core->config;
}

void HouseAdNetwork::SetCallbacks(AdKind kind, AdCallbacks callbacks) {
    std::lock_guard lock(core->mutex);
    // Replaces the whole set for that kind, so a handler left empty in the new set is no longer
    // called.
    core->callbacks[kind] = std::move(callbacks);
}

void HouseAdNetwork::AddGlobalImpressionListener(std::function<void(const AdDictionary&)> listener) {
    std::lock_guard lock(core->mutex);
    core->impressionListeners.push_back(std::move(listener));
}

void HouseAdNetwork::Load(AdKind kind, const std::string& adUnit, BannerOptions banner) {
    std::lock_guard lock(core->mutex);
    // Only the first call for a unit has an effect. From then on the network refills the unit
    // itself, and its kind and banner options stay as first given.
    if (core->stopping || core->units.count(adUnit) != 0) return;
    Unit& unit = core->units[adUnit];
    unit.kind = kind;
    unit.id = adUnit;
    unit.banner = std::move(banner);
    core->StartLoadLocked(unit);
}

bool HouseAdNetwork::IsReady(const std::string& adUnit) const {
    std::lock_guard lock(core->mutex);
    auto found = core->units.find(adUnit);
    return !core->stopping && found != core->units.end() && found->second.state == UnitState::Ready;
}

void HouseAdNetwork::Show(const std::string& adUnit, const std::string& sceneId) {
    (void)sceneId;  // the house network does not report per scene
    std::lock_guard lock(core->mutex);
    if (core->stopping) return;
    auto found = core->units.find(adUnit);
    std::weak_ptr<Core> self = core;
    // An unknown unit, one that is loading or showing, and a banner all get error -3. An unknown
    // unit has no kind, so its failure goes to the rewarded callbacks.
    if (found == core->units.end() || found->second.state != UnitState::Ready ||
        found->second.kind == AdKind::Banner) {
        const AdKind kind = found != core->units.end() ? found->second.kind : AdKind::Rewarded;
        // Even this immediate failure is queued: the mutex is held here, and handlers are called
        // on the network's thread.
        core->ScheduleLocked(0.0, [self, kind, adUnit] {
            auto locked = self.lock();
            if (!locked) return;
            AdCallbacks handlers;
            {
                std::lock_guard inner(locked->mutex);
                if (locked->stopping) return;
                handlers = locked->callbacks[kind];
            }
            if (handlers.showFailed)
                handlers.showFailed(adUnit, AdDictionary::object(), Error(-3, "no advertisement loaded"));
        });
        return;
    }
    Unit& unit = found->second;
    // Set before the worker takes over, so a second Show in the meantime is refused instead of
    // opening the same advertisement twice.
    unit.state = UnitState::Showing;
    const float length = unit.kind == AdKind::Rewarded ? core->config.videoSeconds : 0.0f;
    auto session = std::make_shared<HouseAdSession>(core, unit.kind, adUnit, unit.info, length,
                                                    core->config.interstitialCloseAfter);
    core->ScheduleLocked(0.0, [self, session] {
        if (auto locked = self.lock()) locked->BeginShow(session);
    });
}

void HouseAdNetwork::DisplayBanner(const std::string& adUnit) {
    BannerOptions options;
    {
        std::lock_guard lock(core->mutex);
        auto found = core->units.find(adUnit);
        if (core->stopping || found == core->units.end() || found->second.kind != AdKind::Banner ||
            found->second.state != UnitState::Ready || found->second.bannerOnScreen)
            return;
        // Claimed under the lock, which is then released before the presenter is called, so that
        // the presenter may call the network. The presenter makes this a main-thread method.
        found->second.bannerOnScreen = true;
        options = found->second.banner;
    }
    if (!core->presenter) core->presenter = MakeHouseAdPagePresenter();
    core->presenter->SetBannerVisible(adUnit, true, options);
    // A banner has no closing: one impression per display.
    std::lock_guard lock(core->mutex);
    // The entry still exists, since units are never removed. Showing the banner again after hiding
    // it reuses the same data and counts a new impression.
    AdDictionary info = core->units[adUnit].info;
    std::weak_ptr<Core> self = core;
    core->ScheduleLocked(0.0, [self, adUnit, info] {
        auto locked = self.lock();
        if (!locked) return;
        AdCallbacks handlers;
        std::vector<std::function<void(const AdDictionary&)>> listeners;
        {
            std::lock_guard inner(locked->mutex);
            if (locked->stopping) return;
            handlers = locked->callbacks[AdKind::Banner];
            listeners = locked->impressionListeners;
        }
        if (handlers.impression) handlers.impression(adUnit, info);
        AdDictionary impression = info;
        impression["tpAdUnitId"] = adUnit;
        for (auto& listener : listeners) listener(impression);
    });
}

void HouseAdNetwork::HideBanner(const std::string& adUnit) {
    BannerOptions options;
    {
        std::lock_guard lock(core->mutex);
        auto found = core->units.find(adUnit);
        if (core->stopping || found == core->units.end() || !found->second.bannerOnScreen) return;
        // Only the flag changes. The unit remains Ready, so the same banner can be displayed again
        // without a load.
        found->second.bannerOnScreen = false;
        options = found->second.banner;
    }
    if (core->presenter) core->presenter->SetBannerVisible(adUnit, false, options);
}

}  // namespace sdk::ads
