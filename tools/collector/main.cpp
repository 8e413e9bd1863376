// muster-collector: receives the game's analytics batches (POST /v1/batch, JSON lines) and stores every
// event once, in SQLite (the default) or in ClickHouse; `dump` prints what a SQLite store holds.
//   muster-collector --listen HOST:PORT --db FILE [--cert FILE --key FILE]
//   muster-collector --listen HOST:PORT --clickhouse URL --table NAME [--cert FILE --key FILE]
//   muster-collector --db FILE dump [--event NAME]
// One log line per request on stdout; stops cleanly on SIGINT or SIGTERM.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Batch.h"
#include "Store.h"

namespace {

// The handler does no more than set this flag, since little else may be done inside a signal
// handler; the watcher thread in Serve acts on it.
volatile std::sig_atomic_t stopRequested = 0;
void OnStop(int) {
    stopRequested = 1;
}

constexpr const char* kUsage =
    "usage: muster-collector --listen HOST:PORT --db FILE [--cert FILE --key FILE]\n"
    "       muster-collector --listen HOST:PORT --clickhouse URL --table NAME [--cert FILE --key FILE]\n"
    "       muster-collector --db FILE dump [--event NAME]\n";

// A batch of the game is at most 64 KB (one oversized event travels alone); anything far larger is refused.
constexpr size_t kMaxBody = 16 * 1024 * 1024;

// An empty text means the option was not given; the checks in main rely on that.
struct Options {
    std::string listen, db, cert, key, clickhouse, table, event;
    bool dump = false;
};

// Returns 2, so a wrong command line can be told from a failure while running, which returns 1.
int Usage(const std::string& problem) {
    std::cerr << "muster-collector: " << problem << "\n" << kUsage;
    return 2;
}

// Flushed each time because stdout to a file or pipe is buffered in blocks, and a program waiting
// for the "listening on" line would not see it.
void Line(const std::string& text) {
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

// Blocks until the server stops and returns the exit code for main. The handlers run on the
// server's own threads and use `store` by reference, so it must outlive this call and accept Put
// from several threads at once.
int Serve(const Options& o, collector::Store& store) {
    const size_t colon = o.listen.rfind(':');
    int port = -1;
    // std::stoi throws on text that is no number and on one too large for an int; both end as -1
    // and are refused below.
    try {
        if (colon != std::string::npos) port = std::stoi(o.listen.substr(colon + 1));
    } catch (...) {
        port = -1;
    }
    if (colon == std::string::npos || colon == 0 || port < 0 || port > 65535)
        return Usage("--listen takes HOST:PORT (PORT 0 picks a free one), got '" + o.listen + "'");
    const std::string host = o.listen.substr(0, colon);

    // SSLServer derives from Server, so everything after this block is the same for http and
    // https.
    std::unique_ptr<httplib::Server> server;
    if (!o.cert.empty()) {
        server = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
        if (!server->is_valid()) {
            std::cerr << "muster-collector: the certificate " << o.cert << " or key " << o.key
                      << " cannot be used\n";
            return 1;
        }
    } else {
        server = std::make_unique<httplib::Server>();
    }
    server->set_payload_max_length(kMaxBody);
    server->Post("/v1/batch", [&](const httplib::Request& req, httplib::Response& res) {
        const collector::Batch batch = collector::ParseBatch(req.body);
        nlohmann::json answer;
        // Refused only when not one line was usable. Two good lines and a bad one give 200 with
        // rejected 1, and an empty body goes through as 200 with zero counts.
        if (batch.rows.empty() && batch.rejected > 0) {
            res.status = 400;
            answer = {{"error", "no event in the batch could be read: " + batch.firstProblem}};
        } else {
            const collector::PutResult put = store.Put(batch.rows);
            // Sending the whole batch again is harmless in SQLite, because ids already stored
            // count as duplicates.
            if (!put.ok) {
                // Not acknowledged: the game keeps the batch and sends it again.
                res.status = 503;
                answer = {{"error", put.error}};
            } else {
                res.status = 200;
                answer = {
                    {"stored", put.stored}, {"duplicates", put.duplicates}, {"rejected", batch.rejected}};
                if (batch.rejected > 0) answer["problem"] = batch.firstProblem;
            }
        }
        res.set_content(answer.dump() + "\n", "application/json");
    });
    server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // The comparison yields 1 or 0, so exactly one closing newline is cut and the entry stays
        // on one line; an empty body is logged as "-".
        Line(req.remote_addr + " " + req.method + " " + req.path + " " + std::to_string(res.status) + " " +
             (res.body.empty() ? std::string("-")
                               : res.body.substr(0, res.body.size() - (res.body.back() == '\n'))));
    });
    // Anything but the batch address: 404 (cpp-httplib's default for unknown routes).

    int bound = port;
    // Binding is kept apart from listening so that the port the system picked is known in time to
    // be printed.
    if (port == 0) {
        bound = server->bind_to_any_port(host.c_str());
    } else if (!server->bind_to_port(host.c_str(), port)) {
        bound = -1;
    }
    if (bound < 0) {
        std::cerr << "muster-collector: cannot listen on " << o.listen << "\n";
        return 1;
    }
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    // Without this, writing to a connection the client has closed could end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Stopping the server is not something a signal handler may do, so this thread polls the flag
    // every 50 ms and makes the call.
    std::thread watcher([&] {
        while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server->stop();
    });
    Line(std::string("muster-collector: listening on ") + (o.cert.empty() ? "http" : "https") + "://" + host +
         ":" + std::to_string(bound) + "/v1/batch");
    server->listen_after_bind();
    // Listening can also end without a signal. Setting the flag lets the watcher leave its loop;
    // otherwise join would wait forever.
    stopRequested = 1;
    watcher.join();
    Line("muster-collector: stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i past the value it takes, so the loop does not read it as an option. It takes
        // whatever comes next: in "--db --listen", the file is named "--listen".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--listen")
            ok = value(o.listen);
        else if (a == "--db")
            ok = value(o.db);
        else if (a == "--cert")
            ok = value(o.cert);
        else if (a == "--key")
            ok = value(o.key);
        else if (a == "--clickhouse")
            ok = value(o.clickhouse);
        else if (a == "--table")
            ok = value(o.table);
        else if (a == "--event")
            ok = value(o.event);
        else if (a == "dump")
            o.dump = true;
        else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else
            return Usage("unknown argument '" + a + "'");
        if (!ok) return Usage(a + " needs a value");
    }
    // Unequal emptiness means just one of the two was given.
    if (o.cert.empty() != o.key.empty()) return Usage("--cert and --key go together");

    if (o.dump) {
        if (o.db.empty() || !o.listen.empty() || !o.clickhouse.empty())
            return Usage("dump needs --db FILE alone");
        collector::SqliteStore store;
        std::string error;
        // Opened read-only, so a mistyped file name is an error and does not create a new
        // database. Dump runs only if Open succeeded.
        if (!store.Open(o.db, true, error) || !store.Dump(std::cout, o.event, error)) {
            std::cerr << "muster-collector: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (!o.event.empty()) return Usage("--event goes with dump");
    if (o.listen.empty()) return Usage("--listen HOST:PORT is needed");
    if (!o.clickhouse.empty()) {
        if (!o.db.empty()) return Usage("--db and --clickhouse are two different stores: choose one");
        // Also catches a missing --table, since an empty name is refused. This has to come before
        // Prepare, which puts the name straight into SQL.
        if (!collector::IsSafeTableName(o.table))
            return Usage(
                "--table takes a ClickHouse table name (letters, digits, _; database. allowed), got '" +
                o.table + "'");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (o.clickhouse.rfind("http://", 0) != 0 && o.clickhouse.rfind("https://", 0) != 0)
            return Usage("--clickhouse takes the http(s):// address of ClickHouse's HTTP interface");
        collector::ClickHouseStore store(o.clickhouse, o.table);
        std::string error;
        // Done before listening, so an unreachable ClickHouse ends the program at once instead of
        // failing batch after batch.
        if (!store.Prepare(error)) {
            std::cerr << "muster-collector: " << error << "\n";
            return 1;
        }
        return Serve(o, store);
    }
    if (o.db.empty()) return Usage("--db FILE (or --clickhouse URL --table NAME) is needed");
    collector::SqliteStore store;
    std::string error;
    if (!store.Open(o.db, false, error)) {
        std::cerr << "muster-collector: cannot use " << o.db << ": " << error << "\n";
        return 1;
    }
    // Serve returns only after the server has stopped and the watcher has joined, so the store on
    // this stack is closed after its last use.
    return Serve(o, store);
}
