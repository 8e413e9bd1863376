// NetworkController: the JSON POST of the game's HTTP layer, with attempts and one completion callback.
// Main thread only; the transfer itself runs on the HTTP worker and never blocks the caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The reply envelope of a POST.
struct RequestCallbackData {
    std::optional<std::string> data;
    int code = 0;
    std::optional<std::string> message;
};

using NetworkCompleteCallback = std::function<void(bool success, const std::string& text)>;
// Extra headers, sent in this order after "Content-Type".
using HeaderList = std::vector<std::pair<std::string, std::string>>;

class NetworkController {
  public:
    static inline int defaultTimeout = 5;
    static inline int defaultTryCount = 2;

    static void PostRequest(const std::string& Url, const std::string& postData, const HeaderList& head_datas,
                            NetworkCompleteCallback completeCallback);
    // Up to defaultTryCount attempts; the callback runs once, on the main thread, with true only when a
    // 200 reply carried an envelope whose "code" is 200.
    static void Post(const std::string& url, const std::string& postData, const HeaderList& head_datas,
                     NetworkCompleteCallback completeCallback);
    // The envelope of a reply; the default one (code 0) when the text is empty or not an envelope.
    static RequestCallbackData CheckRequestData(const std::string& text);

    // Class-wide values of a fresh launch (test harness only).
    static void ResetForTests();
};
