/*
 * Keeps the SDK's settings in one process-wide state and delivers the stored conversion text to a
 * listener from a short-lived thread. The expected order is the settings and initSDK first, then
 * startSDK, which copies what the thread needs and launches it. The thread waits out the delay on
 * a condition variable, so Stop can end it early, and then reports success or failure. Events take
 * another path: sendEvent logs them and hands them straight to the installed sink on the caller's
 * thread.
 */
#include "sdk/attribution/AttributionSdk.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/storage/StoredSettings.h"

namespace sdk {
namespace {

// The mutex guards only `stopping`, the one field that both the delivery thread and its callers
// use after the start. The others are read and written without a lock, so they belong to the
// calling thread.
struct State {
    bool debug = false;
    std::string host = AttributionSdk::kDefaultHost;
    std::string devKey;
    std::string appId;
    std::shared_ptr<IConversionListener> listener;
    AttributionSdk::EventSink sink;
    double delaySeconds = 0.5;
    bool started = false;
    std::thread delivery;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;

    // A delivery still waiting at exit is told to stop and joined: a joinable thread must never be
    // destroyed (that terminates the process).
    ~State() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (delivery.joinable()) delivery.join();
    }
};

State& S() {
    MUSTER_REGISTER_RESET("AttributionSdk", Game, &AttributionSdk::ResetForTests);
    static State state;
    return state;
}

}  // namespace

void AttributionSdk::setIsDebug(bool debug) {
    S().debug = debug;
}

void AttributionSdk::setHost(const std::string& prefix, const std::string& host) {
    // Prefix "a" with host "b.c" gives "a.b.c"; an empty prefix adds no leading dot.
    S().host = prefix.empty() ? host : prefix + "." + host;
}

void AttributionSdk::initSDK(const std::string& devKey, const std::string& appId,
                             std::shared_ptr<IConversionListener> listener) {
    S().devKey = devKey;
    S().appId = appId;
    S().listener = std::move(listener);
    if (S().debug) AFLog("initSDK", "devKey set, host " + S().host);
}

void AttributionSdk::startSDK() {
    State& s = S();
    if (s.started) return;
    // Set even when there is no listener, and Stop doesn't clear it, so only ResetForTests makes
    // another start possible.
    s.started = true;
    const std::string conversion = engine::StoredSettings::GetString(kConversionSetting, kDefaultConversion);
    std::shared_ptr<IConversionListener> listener = s.listener;
    if (!listener) return;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // An earlier Stop leaves the flag set; without this the wait would end at once and nothing
        // would be delivered.
        s.stopping = false;
    }
    const auto delay = std::chrono::duration<double>(s.delaySeconds);
    // The thread gets its own copies, and the shared pointer keeps the listener alive for the
    // whole callback.
    s.delivery = std::thread([listener, conversion, delay] {
        State& st = S();
        {
            std::unique_lock<std::mutex> lock(st.mutex);
            // Returns true when told to stop and false when the delay has run out. The lock is
            // released before the listener is called, so Stop can set its flag meanwhile and then
            // waits in join.
            if (st.wake.wait_for(lock, delay, [&] { return st.stopping; })) return;
        }
        // Parsing without exceptions yields a discarded value for bad text; an exception leaving
        // the thread would end the process.
        const nlohmann::json parsed = nlohmann::json::parse(conversion, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            listener->onConversionDataFail(std::string(kConversionSetting) + " is not a JSON object");
        } else {
            listener->onConversionDataSuccess(conversion);
        }
    });
}

void AttributionSdk::sendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    AFLog("sendEvent", name);
    if (S().sink) S().sink(name, values);
}

void AttributionSdk::AFLog(const std::string& tag, const std::string& text) {
    engine::Log::Info("[AppsFlyer] " + tag + ": " + text);
}

// {"a":"x","b":2,"c":null} becomes a = x, b = 2 and c = null, the last two as JSON text.
std::map<std::string, std::string> AttributionSdk::CallbackStringToDictionary(const std::string& json) {
    std::map<std::string, std::string> values;
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return values;
    for (const auto& [key, value] : parsed.items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return values;
}

void AttributionSdk::SetEventSink(EventSink sink) {
    S().sink = std::move(sink);
}

bool AttributionSdk::IsStarted() {
    return S().started;
}

std::string AttributionSdk::Host() {
    return S().host;
}

void AttributionSdk::SetDeliveryDelaySeconds(double seconds) {
    // Read once by startSDK, so a change doesn't affect a delivery already waiting.
    S().delaySeconds = seconds < 0.0 ? 0.0 : seconds;
}

double AttributionSdk::DeliveryDelaySeconds() {
    return S().delaySeconds;
}

void AttributionSdk::Stop() {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    if (s.delivery.joinable()) s.delivery.join();
    s.listener.reset();
}

void AttributionSdk::ResetForTests() {
    // Joins the thread first, so no delivery is running while the fields are reset.
    Stop();
    State& s = S();
    s.debug = false;
    s.host = kDefaultHost;
    s.devKey.clear();
    s.appId.clear();
    s.sink = nullptr;
    s.delaySeconds = 0.5;
    s.started = false;
}

}  // namespace sdk
