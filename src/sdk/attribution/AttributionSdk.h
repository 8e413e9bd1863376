// AttributionSdk: the attribution SDK's desktop stand-in. After Start it delivers the install's
// conversion data on a thread of its own, a moment later, like the real SDK: the JSON text of the stored
// setting "ATTRIBUTION_CONVERSION" (default {"af_status":"Organic"}); a text that is not a JSON object
// is delivered as a conversion failure. Events it is given go to the event sink the game installs (the
// analytics queue) under their own names. Main thread for every call; only the listener is called from
// the SDK's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace sdk {

class IConversionListener {
  public:
    virtual ~IConversionListener() = default;
    virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
    virtual void onConversionDataFail(const std::string& error) = 0;
    virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
    virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

class AttributionSdk {
  public:
    static constexpr const char* kConversionSetting = "ATTRIBUTION_CONVERSION";
    static constexpr const char* kDefaultConversion = "{\"af_status\":\"Organic\"}";
    static constexpr const char* kHostSetting = "ATTRIBUTION_HOST";
    static constexpr const char* kDefaultHost = "appsflyersdk.com";

    using EventSink =
        std::function<void(const std::string& name, const std::map<std::string, std::string>& values)>;

    static void setIsDebug(bool debug);
    static void setHost(const std::string& prefix, const std::string& host);
    // The listener (may be empty) is kept until Stop.
    static void initSDK(const std::string& devKey, const std::string& appId,
                        std::shared_ptr<IConversionListener> listener);
    // Delivers the conversion data after `DeliveryDelaySeconds()` on the SDK's thread. A second start
    // within one run does nothing.
    static void startSDK();
    static void sendEvent(const std::string& name, const std::map<std::string, std::string>& values);
    static void AFLog(const std::string& tag, const std::string& text);
    // The top-level members of a JSON object as texts (a string as it is, anything else as JSON);
    // empty for a text that is not a JSON object.
    static std::map<std::string, std::string> CallbackStringToDictionary(const std::string& json);

    static void SetEventSink(EventSink sink);
    static bool IsStarted();
    static std::string Host();
    static void SetDeliveryDelaySeconds(double seconds);
    static double DeliveryDelaySeconds();

    // Ends the delivery thread (without delivering when it has not yet) and forgets the listener.
    static void Stop();
    // Stop, and every setting back to the defaults (test harness only).
    static void ResetForTests();
};

}  // namespace sdk
