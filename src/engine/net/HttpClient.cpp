/*
 * Runs web requests on one background thread and hands each result back through the dispatcher.
 * Send checks the request on the caller's thread; a refused one is answered through the same
 * dispatcher post as a finished one, so callers see a single path. An accepted request goes into
 * the worker's queue, becomes a Transfer on the worker thread, and ends in Finish. The mutex
 * guards the queue and the stop flag, while running transfers belong to the worker thread alone.
 */
#include "engine/net/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <signal.h>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/storage/StoredSettings.h"

namespace engine::net {
namespace {

// A request on its way from the sending thread to the worker. The CA path is resolved before
// queuing, so the worker never reads the stored settings.
struct Pending {
    HttpRequest request;
    std::string caFile;
    std::shared_ptr<WebRequest> operation;
};

// Everything curl points into while a request runs: the URL, POST body, header list and error
// buffer. It must stay at one address from Begin until the easy handle is cleaned up, which is why
// Run keeps these in a std::list.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    std::string caFile;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    std::shared_ptr<WebRequest> operation;
};

void Finish(const std::shared_ptr<WebRequest>& operation, HttpResponse response);

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the stored body never exceeds the limit. With 8388600 bytes
    // held, 8 more are accepted (exactly 8 MiB) and 9 more end the transfer.
    if (transfer->body.size() + bytes > HttpClient::kMaxBodyBytes) {
        transfer->tooLarge = true;
        return 0;  // curl aborts the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Adds the extra authorities to this connection's store, beside the system bundle curl loaded.
CURLcode AddExtraAuthorities(CURL*, void* sslContext, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // A file that opens but holds no usable certificates fails this transfer here; one that cannot
    // be opened was already dropped by ReadableCaFile.
    if (store == nullptr || X509_STORE_load_locations(store, transfer->caFile.c_str(), nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// Owns the curl multi handle and its thread. A joinable thread means running: the first Enqueue
// starts it, Stop ends it, and a later Enqueue starts it afresh.
class Worker {
  public:
    Worker() {
        MainThreadDispatcher::Get();  // built first, so it outlives the worker's last post
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
    ~Worker() { Stop(); }

    void Enqueue(Pending pending) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!thread.joinable()) {
            // The multi handle is created before the thread starts and destroyed after it is
            // joined, so the worker can use the pointer without the lock.
            multi = curl_multi_init();
            // A few connections per server, reused: a burst of requests queues instead of opening dozens.
            curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 4L);
            curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 16L);
            stopping = false;
            thread = std::thread([this] { Run(); });
        }
        queue.push_back(std::move(pending));
        // Counted while the lock is held, so the worker cannot take and finish the request before
        // it is counted; the unsigned counter would wrap below zero.
        ++inFlight;
        // Cuts short the worker's poll. A wakeup sent just before the poll begins still makes it
        // return at once, so a new request does not wait out the timeout.
        curl_multi_wakeup(multi);
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (!thread.joinable()) return;
            stopping = true;
            curl_multi_wakeup(multi);
        }
        // Joined with the mutex released, because Run needs it to see the stop flag.
        thread.join();
        std::lock_guard<std::mutex> guard(mutex);
        curl_multi_cleanup(multi);
        multi = nullptr;
        inFlight -= queue.size();
        queue.clear();
    }

    size_t InFlight() const { return inFlight.load(); }

  private:
    void Run() {
        // A peer that hangs up mid-write must fail the transfer, not kill the game with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::list<Transfer> running;
        for (;;) {
            std::vector<Pending> taken;
            {
                std::lock_guard<std::mutex> guard(mutex);
                // Tested before the queue is taken, so every request swapped out has been through
                // Begin and is covered by the clean-up below.
                if (stopping) break;
                taken.swap(queue);
            }
            // Begin runs outside the lock, so a sender is never held up by curl set-up.
            for (Pending& pending : taken) Begin(running, std::move(pending));

            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                for (auto it = running.begin(); it != running.end(); ++it) {
                    if (it->easy != message->easy_handle) continue;
                    // The result is passed by value because the message is no longer valid once
                    // End removes the handle.
                    End(*it, message->data.result);
                    running.erase(it);
                    break;
                }
            }
            // Sleeps until a socket is ready, curl has a timer due, a wakeup arrives or a second
            // passes.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Dropped: their owners are gone or the app is closing.
        for (Transfer& transfer : running) {
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            curl_slist_free_all(transfer.headers);
            --inFlight;
        }
    }

    // Moves the request into its list node first and only then gives curl pointers into it.
    // Redirects are not enabled, so a 302 is delivered as the response.
    void Begin(std::list<Transfer>& running, Pending pending) {
        Transfer& t = running.emplace_back();
        t.request = std::move(pending.request);
        t.caFile = std::move(pending.caFile);
        t.operation = std::move(pending.operation);
        t.easy = curl_easy_init();
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its time-outs, which is unsafe in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(t.request.timeoutSeconds));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Each connection builds its own store: an extra authority must not stay in a shared cache.
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        if (!t.caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraAuthorities);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
        }
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        for (const auto& [name, value] : t.request.headers)
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        if (t.request.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy this data. The explicit size lets a body contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        curl_multi_add_handle(multi, e);
    }

    void End(Transfer& t, CURLcode result) {
        HttpResponse response;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Any completed HTTP exchange counts as done, so a 404 arrives with its status and body.
        // On failure the status stays 0, even if one was received before the transfer broke off.
        if (result == CURLE_OK) {
            response.done = true;
            response.status = status;
            response.body = std::move(t.body);
        } else {
            response.error =
                t.tooLarge
                    ? "the reply is larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes"
                    : std::string(t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(result));
        }
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        // Uncounted before the result is posted, so InFlight can be 0 while a completion still
        // waits for the main thread.
        --inFlight;
        Finish(t.operation, std::move(response));
    }

    std::mutex mutex;
    std::vector<Pending> queue;
    CURLM* multi = nullptr;
    bool stopping = false;
    std::atomic<size_t> inFlight{0};
    std::thread thread;
};

Worker& TheWorker() {
    MUSTER_REGISTER_RESET("HttpClient", StopWork, &HttpClient::Shutdown);
    static Worker worker;
    return worker;
}

// The posted closure shares ownership of the operation, so it completes even if the caller
// discarded the returned pointer.
void Finish(const std::shared_ptr<WebRequest>& operation, HttpResponse response) {
    MainThreadDispatcher::Get().Post(
        [operation, response = std::move(response)]() mutable { operation->Finish(std::move(response)); });
}

bool HasControlCharacter(const std::string& text) {
    // Unsigned, so UTF-8 bytes from 0x80 up pass; as negative signed chars they would test below
    // 0x20. A line break is caught, since it could split one header into two.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Why the request cannot be sent ("" when it can).
std::string Refusal(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "POST")
        return "method " + request.method + " is not supported";
    if (request.url.rfind("https://", 0) != 0 && request.url.rfind("http://", 0) != 0)
        return "only http:// and https:// addresses are requested";
    if (HasControlCharacter(request.url)) return "the address holds a control character";
    for (const auto& [name, value] : request.headers)
        if (name.empty() || HasControlCharacter(name) || HasControlCharacter(value) ||
            name.find(':') != std::string::npos)
            return "header \"" + name + "\" is malformed";
    // curl takes 0 to mean no time limit.
    if (request.timeoutSeconds <= 0) return "the time-out must be positive";
    return "";
}

// Runs for every accepted request, so a changed setting applies from the next Send.
std::string ReadableCaFile() {
    const std::string file = StoredSettings::GetString(kCaFileSetting, "");
    if (file.empty()) return "";
    std::ifstream probe(file);
    if (!probe) {
        Log::Error(std::string("net: ") + kCaFileSetting + " \"" + file +
                   "\" cannot be read; only the system's certificate authorities are trusted");
        return "";
    }
    return file;
}

}  // namespace

std::shared_ptr<WebRequest> HttpClient::Send(HttpRequest request) {
    auto operation = std::make_shared<WebRequest>();
    const std::string refusal = Refusal(request);
    if (!refusal.empty()) {
        Log::Error("net: request to \"" + request.url + "\" refused: " + refusal);
        HttpResponse response;
        response.error = refusal;
        Finish(operation, std::move(response));
        return operation;
    }
    TheWorker().Enqueue(Pending{std::move(request), ReadableCaFile(), operation});
    return operation;
}

void HttpClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    std::shared_ptr<WebRequest> operation = Send(std::move(request));
    // The continuation runs inside Complete(), while the dispatcher still holds the operation.
    WebRequest* raw = operation.get();
    // Captures a plain pointer because a shared one, stored inside the operation's own callback,
    // would keep the operation alive in a cycle.
    operation->OnCompleted([raw, done = std::move(done)] {
        if (done) done(raw->Response());
    });
}

size_t HttpClient::InFlight() {
    return TheWorker().InFlight();
}

void HttpClient::Shutdown() {
    TheWorker().Stop();
}

}  // namespace engine::net
