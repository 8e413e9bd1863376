// HttpClient: web requests (GET and POST, headers, a time-out, status and text body) over libcurl. Every
// transfer runs on one worker thread that drives a curl multi handle; its result comes back to the main
// thread through the MainThreadDispatcher, so Send never waits on the network and completions never race
// the game. TLS peers are always verified (there is no switch to turn that off); the stored setting
// "NET_CA_FILE" may name a PEM bundle of extra certificate authorities trusted besides the system's.
// Only http:// and https:// URLs are accepted. Not a download manager: bodies are held in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine::net {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    // Sent in this order. A name or value with a control character refuses the request.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // POST only
    int timeoutSeconds = 15;
};

struct HttpResponse {
    // The server answered with an HTTP status (any status); false: no connection, time-out, TLS failure.
    bool done = false;
    long status = 0;  // 0 when no status was received
    std::string body;
    std::string error;  // why it failed to complete, for logs
};

// A request in flight; done (on the main thread) once Response() holds the result.
class WebRequest : public AsyncOperation {
  public:
    const HttpResponse& Response() const { return response; }
    // Main thread, by the client: stores the result and completes the operation.
    void Finish(HttpResponse result) {
        response = std::move(result);
        Complete();
    }

  private:
    HttpResponse response;
};

class HttpClient {
  public:
    // Queues the request and returns at once; the operation completes on the main thread. Main thread
    // only (it reads "NET_CA_FILE" from the stored settings).
    static std::shared_ptr<WebRequest> Send(HttpRequest request);
    // The same, then `done` runs on the main thread with the result.
    static void Send(HttpRequest request, std::function<void(const HttpResponse&)> done);

    // Transfers queued or running on the worker.
    static size_t InFlight();
    // Upper limit for a response body; a longer one fails the request (a hostile server cannot fill memory).
    static constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;

    // Stops the worker; transfers in flight are dropped without completing. The next Send starts it again.
    static void Shutdown();
};

// The stored-settings key of the extra CA bundle.
inline constexpr const char* kCaFileSetting = "NET_CA_FILE";

}  // namespace engine::net
