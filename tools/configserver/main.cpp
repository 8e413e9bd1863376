// muster-config-server: the remote configuration server for operators. Serves, over HTTPS,
//   GET /api/tevan/game/config/v1/PROJECT/CODE/prefix  ->
//   {"code":200,"data":[{"configKey":..,"configValue":..}]}
// from a JSON file of configKey -> configValue pairs, re-read whenever it changes. Anything else is 404.
// One log line per request on stderr; SIGINT or SIGTERM stops it cleanly. See README.md for the options.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kUsage =
    "usage: muster-config-server --listen HOST:PORT --cert FILE --key FILE --config FILE\n"
    "                            [--reply-status N] [--reply-file FILE] [--delay SECONDS]\n"
    "  --listen HOST:PORT   address to serve on (PORT 0 picks a free port; the chosen one is printed)\n"
    "  --cert, --key        the server certificate chain and its private key (PEM)\n"
    "  --config FILE        JSON object of configKey -> configValue (strings), re-read when it changes\n"
    "  --reply-status N     answer configuration requests with this HTTP status (client trials)\n"
    "  --reply-file FILE    answer configuration requests with this file's bytes as they are (client "
    "trials)\n"
    "  --delay SECONDS      wait this long before each configuration reply (client trials)\n";

// Request handlers run on the server's pool threads and log beside the waiter thread, so the lock
// keeps two lines from mixing.
std::mutex logMutex;

void LogLine(const std::string& line) {
    std::lock_guard<std::mutex> guard(logMutex);
    std::cerr << "muster-config-server: " << line << std::endl;
}

struct Options {
    std::string host;
    // Stays -1 until --listen is given. Zero can't mark "unset", because it is a valid request for
    // a free port.
    int port = -1;
    std::string cert, key, config;
    int replyStatus = 200;
    std::string replyFile;
    double delaySeconds = 0.0;
};

// Accepts plain decimal digits only, so "", "-1", "+5" and " 5" give nullopt. The limit of nine
// digits keeps the largest value, 999999999, within int, which is why stoi can't throw here.
std::optional<int> ParseInt(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A nullopt result has two meanings, told apart by error: empty means --help was asked for,
// anything else is the complaint to print. main picks its exit code from that. An option given
// twice keeps its last value.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            error = "";
            return std::nullopt;
        }
        // Every option after this point takes a value, so --help has to be tested before it.
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--listen") {
            // Splitting at the last colon leaves earlier ones in the host: "::1:8443" gives host
            // "::1" and port 8443. A colon at position 0 means an empty host and is refused.
            const size_t colon = value.rfind(':');
            std::optional<int> port =
                colon == std::string::npos ? std::nullopt : ParseInt(value.substr(colon + 1), 0, 65535);
            if (!port || colon == 0) {
                error = "--listen wants HOST:PORT, got \"" + value + "\"";
                return std::nullopt;
            }
            o.host = value.substr(0, colon);
            o.port = *port;
        } else if (arg == "--cert") {
            o.cert = value;
        } else if (arg == "--key") {
            o.key = value;
        } else if (arg == "--config") {
            o.config = value;
        } else if (arg == "--reply-status") {
            std::optional<int> status = ParseInt(value, 100, 599);
            if (!status) {
                error = "--reply-status wants an HTTP status 100-599, got \"" + value + "\"";
                return std::nullopt;
            }
            o.replyStatus = *status;
        } else if (arg == "--reply-file") {
            o.replyFile = value;
        } else if (arg == "--delay") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // Three refusals: nothing numeric at the start, text left after the number ("5s"), and
            // a value out of range. The range is written as a negated "inside" test so that NaN,
            // which strtod accepts as "nan" and which fails both comparisons, is refused too.
            if (end == value.c_str() || *end != '\0' || !(seconds >= 0.0 && seconds <= 3600.0)) {
                error = "--delay wants seconds from 0 to 3600, got \"" + value + "\"";
                return std::nullopt;
            }
            o.delaySeconds = seconds;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.port < 0 || o.cert.empty() || o.key.empty() || o.config.empty()) {
        error = "--listen, --cert, --key and --config are required";
        return std::nullopt;
    }
    return o;
}

// The configuration file, re-read when its modification time or size changes. A file that stops being
// valid keeps the last good pairs being served (and says so once per change).
class ConfigFile {
  public:
    explicit ConfigFile(std::string path) : path(std::move(path)) {}

    // The reply body; false when the file was never readable.
    bool Reply(std::string& body) {
        // Held across the file check, the possible reload and the copy, so simultaneous requests
        // reload one at a time and none sees a half-updated state.
        std::lock_guard<std::mutex> guard(mutex);
        Refresh();
        if (!reply) return false;
        body = *reply;
        return true;
    }

    // Used once at startup, to refuse to run without a usable file. It succeeds when there are
    // pairs to serve, even if error is not empty.
    bool Load(std::string& error) {
        std::lock_guard<std::mutex> guard(mutex);
        Refresh();
        error = lastError;
        return reply.has_value();
    }

  private:
    // The caller must hold mutex. On failure reply is left alone, which is how the last good pairs
    // go on being served.
    void Refresh() {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            Fail("cannot read " + path);
            return;
        }
        // Modification time in nanoseconds, paired with the size: 10 s and 5 ns become
        // 10000000005.
        const auto stamp =
            std::make_pair(static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                           static_cast<long long>(info.st_size));
        if (stamp == lastStamp) return;
        // Stored before parsing, so a bad file is read once and not again for each request; the
        // next attempt comes when its time or size changes.
        lastStamp = stamp;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
        // below. The ordered type keeps the pairs in the order of the file.
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            Fail(path + " is not a JSON object of configKey -> configValue");
            return;
        }
        // Collected in a local, so that a non-string value halfway through can return without
        // having touched reply.
        nlohmann::ordered_json data = nlohmann::ordered_json::array();
        for (const auto& [key, value] : parsed.items()) {
            if (!value.is_string()) {
                Fail(path + ": the value of \"" + key + "\" is not a string");
                return;
            }
            // The library reads a braced list of pairs that each start with a string as an object.
            // A file holding {"a":"1"} becomes
            // {"code":200,"data":[{"configKey":"a","configValue":"1"}]}, and an empty object gives
            // an empty data array.
            data.push_back({{"configKey", key}, {"configValue", value}});
        }
        reply = nlohmann::ordered_json{{"code", 200}, {"data", data}}.dump();
        lastError.clear();
        LogLine("loaded " + std::to_string(data.size()) + " pairs from " + path);
    }

    // Runs with mutex held, from Refresh. The comparison must come before lastError is
    // overwritten: it is what makes a missing file give one log line and not one per request.
    void Fail(const std::string& error) {
        if (error != lastError) LogLine(error + (reply ? "; the previous pairs are still served" : ""));
        lastError = error;
    }

    std::string path;
    std::mutex mutex;
    // The finished JSON text, built once per load and copied for each request. Empty until the
    // first good load, and not reset afterwards.
    std::optional<std::string> reply;
    // No file has size -1, so the first Refresh can't match this and goes on to read the file.
    std::pair<long long, long long> lastStamp{-1, -1};
    std::string lastError;
};

// Delayed handlers sleep on stopSignal with stopMutex. The waiter thread sets stopping under the
// same mutex, so a handler can't miss the change between testing the flag and falling asleep.
std::mutex stopMutex;
std::condition_variable stopSignal;
bool stopping = false;

}  // namespace

// Exit codes: 0 after --help or a normal stop, 1 when the configuration, certificate or address
// can't be used, 2 for bad options. The order matters: load the pairs, block the signals, bind,
// print the port, start the waiter, then listen, which blocks until the server stops.
int main(int argc, char** argv) {
    std::string error;
    std::optional<Options> options = ParseOptions(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "muster-config-server: " << error << "\n" << kUsage;
        return 2;
    }

    ConfigFile config(options->config);
    if (!config.Load(error)) {
        std::cerr << "muster-config-server: " << error << "\n";
        return 1;
    }

    // A client that hangs up mid-reply is that client's problem only.
    ::signal(SIGPIPE, SIG_IGN);
    // The signals go to one waiting thread, not to whichever thread they hit.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before the waiter and the server's pool
    // start. In a thread that left them unblocked, SIGINT or SIGTERM would take its default action
    // and end the process without the clean stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::SSLServer server(options->cert.c_str(), options->key.c_str());
    if (!server.is_valid()) {
        std::cerr << "muster-config-server: cannot use the certificate " << options->cert << " and key "
                  << options->key << "\n";
        return 1;
    }

    const std::regex route(R"(/api/tevan/game/config/v1/[A-Za-z0-9]{1,64}/[0-9]{1,9}/prefix)");
    // Matches any GET path, so the 404 text is decided here. The lambda holds references to route,
    // options and config, which live in main until listening has ended.
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        if (!std::regex_match(request.path, route)) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        if (options->delaySeconds > 0.0) {
            // The predicate makes wait_for ignore stray wake-ups but end early on shutdown, after
            // which the reply is still sent. Paths that got a 404 above are not delayed.
            std::unique_lock<std::mutex> lock(stopMutex);
            stopSignal.wait_for(lock, std::chrono::duration<double>(options->delaySeconds),
                                [] { return stopping; });
        }
        std::string body;
        // The reply file is opened anew for each request, so it can be edited while the server
        // runs; its content is not checked, and an unreadable one gives an empty body.
        if (!options->replyFile.empty()) {
            std::ifstream in(options->replyFile, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            body = text.str();
        } else if (!config.Reply(body)) {
            response.status = 500;
            response.set_content("configuration unavailable\n", "text/plain");
            return;
        }
        // Changes the HTTP status alone: with --reply-status 503 the normal body still says
        // "code":200.
        response.status = options->replyStatus;
        response.set_content(body, "application/json;charset=utf-8");
    });
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        LogLine(request.remote_addr + " " + request.method + " " + request.path + " " +
                std::to_string(response.status));
    });

    int port = options->port;
    if (port == 0) {
        port = server.bind_to_any_port(options->host);
        if (port < 0) {
            std::cerr << "muster-config-server: cannot listen on " << options->host << "\n";
            return 1;
        }
    } else if (!server.bind_to_port(options->host, port)) {
        std::cerr << "muster-config-server: cannot listen on " << options->host << ":" << port << "\n";
        return 1;
    }
    // Printed after binding, when the real port is known. endl flushes, so a script reading this
    // through a pipe gets the port before the blocking call below.
    std::cout << "muster-config-server: listening on " << options->host << ":" << port << std::endl;

    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        {
            std::lock_guard<std::mutex> guard(stopMutex);
            stopping = true;
        }
        // Must come before server.stop(): listening returns only after the pool threads have
        // finished, and a handler still in its delay could hold that up for as long as an hour.
        stopSignal.notify_all();
        LogLine(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
    });
    server.listen_after_bind();
    if (!stopping) {
        // listen ended by itself: wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    // The waiter uses signals and server by reference, and destroying a joinable std::thread ends
    // the program, so it has to finish before main returns.
    waiter.join();
    LogLine("stopped");
    return 0;
}
