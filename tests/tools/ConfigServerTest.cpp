// muster-config-server as an operator runs it: the reply it builds from its file, re-reading the file
// when it changes, 404 for anything else, and a clean stop on SIGINT or SIGTERM.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "harness/ServerProcess.h"
#include "harness/TestTls.h"

namespace {

// Each test runs the real configuration server as a child process over HTTPS on loopback, with its
// own folder for the certificate files and the configuration. Write puts the configuration in
// place, Start launches the binary on it, and Get asks for one path at the port the server
// reports, so a test calls them in that order. Later calls to Write change the file under the
// running server. The checks look at replies, log lines, standard error and the exit status.
class ConfigServerTool : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("muster-cfgsrv-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        tls = harness::MakeTestTls(folder, "ops");
        config = folder / "config.json";
    }
    void TearDown() override {
        // The child goes first, so a test cut short by a failed ASSERT neither leaves it running
        // nor has its files deleted under it.
        server.Stop(SIGKILL);
        std::filesystem::remove_all(folder);
    }

    void Write(const std::string& text) {
        // A new modification time every write, even within one clock tick of the last.
        const std::filesystem::path next = folder / "config.next";
        // The temporary stream closes at the end of this statement, so the text is complete before
        // the rename puts it in place; a server rereading at that moment finds the old file or the
        // new one, not half of one.
        std::ofstream(next) << text;
        std::filesystem::rename(next, config);
    }
    bool Start() {
        // Port 0 lets the system choose a free port, which Get then reads from server.port().
        return server.Start(
            {MUSTER_CONFIG_SERVER_PATH, "--listen", "127.0.0.1:0", "--cert", tls.certFile.string(), "--key",
             tls.keyFile.string(), "--config", config.string()},
            folder);
    }
    httplib::Result Get(const std::string& path) {
        httplib::SSLClient client("127.0.0.1", server.port());
        // Only the test's own authority is accepted, so a failed handshake gives an empty Result
        // and the callers' ASSERT_TRUE covers TLS as well.
        client.set_ca_cert_path(tls.caFile.c_str());
        client.enable_server_certificate_verification(true);
        return client.Get(path.c_str());
    }

    std::filesystem::path folder, config;
    harness::TlsFiles tls;
    harness::ServerProcess server;
};

constexpr const char* kPath = "/api/tevan/game/config/v1/Proj01/104/prefix";

TEST_F(ConfigServerTool, ServesThePairsAndRereadsTheFileWhenItChanges) {
    Write(R"({"104_config":"3,25,1","104_ad_interval_forBuyer":"90,45,30"})");
    ASSERT_TRUE(Start()) << server.Stderr();

    httplib::Result first = Get(kPath);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    // Comparing parsed JSON ignores spacing and member order but not array order: 104_config must
    // come before 104_ad_interval_forBuyer, as in the file, whereas sorting by key would swap
    // them.
    EXPECT_EQ(nlohmann::json::parse(first->body),
              nlohmann::json::parse(R"({"code":200,"data":[{"configKey":"104_config","configValue":"3,25,1"},
                                        {"configKey":"104_ad_interval_forBuyer","configValue":"90,45,30"}]})"));

    // The second key is dropped here, so the next reply proves that the new pairs replace the old
    // ones instead of being merged into them.
    Write(R"({"104_config":"5,25,1"})");
    httplib::Result second = Get(kPath);
    ASSERT_TRUE(second);
    EXPECT_EQ(nlohmann::json::parse(second->body)["data"],
              nlohmann::json::parse(R"([{"configKey":"104_config","configValue":"5,25,1"}])"));

    // A broken edit keeps the last good pairs in service.
    Write(R"({"104_config":5})");
    // The value is now the number 5, not a string, so this reply must equal the second one byte
    // for byte.
    httplib::Result third = Get(kPath);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);
    EXPECT_EQ(third->body, second->body);
    EXPECT_EQ(server.CountLogLines("is not a string; the previous pairs are still served"), 1);
    // One line for each of the three Gets, including the one made after the broken edit.
    EXPECT_EQ(server.CountLogLines("GET " + std::string(kPath) + " 200"), 3);
}

TEST_F(ConfigServerTool, AnythingButTheConfigurationPathIsNotFound) {
    Write(R"({})");
    ASSERT_TRUE(Start()) << server.Stderr();
    for (const char* path :
         {"/", "/api/tevan/game/config/v1/Proj01/104", "/api/tevan/game/config/v1/../104/prefix",
          "/api/tevan/game/config/v1/Proj01/abc/prefix", "/etc/passwd"}) {
        httplib::Result r = Get(path);
        // A 404 must arrive as a real reply; a dropped connection fails here instead.
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(tls.caFile.c_str());
    client.enable_server_certificate_verification(true);
    // The path is the one that answers a GET with 200, so the method alone makes this a 404.
    httplib::Result post = client.Post(kPath, "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
}

TEST_F(ConfigServerTool, StopsCleanlyOnEitherSignal) {
    Write(R"({})");
    for (int signal : {SIGINT, SIGTERM}) {
        ASSERT_TRUE(Start()) << server.Stderr();
        // An answered request shows that the server is serving before the signal is sent.
        ASSERT_TRUE(Get(kPath));
        const int status = server.Stop(signal);
        // A process ended by the signal's default action fails this check; the server has to catch
        // the signal and exit by itself.
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        // The second round also expects one, which holds only if the captured log starts afresh
        // with each Start.
        EXPECT_EQ(server.CountLogLines("stopped"), 1) << server.Stderr();
    }
}

TEST_F(ConfigServerTool, RefusesToStartOnABadFileOrBadOptions) {
    // Valid JSON of the wrong kind. At the start there are no previous pairs to fall back on, so
    // the server must refuse.
    Write(R"(["not", "an", "object"])");
    EXPECT_FALSE(Start());
    EXPECT_NE(server.Stderr().find("is not a JSON object"), std::string::npos) << server.Stderr();

    // A good configuration again, so that the option under test is the only thing wrong in the two
    // starts below.
    Write(R"({})");
    harness::ServerProcess noKey;
    EXPECT_FALSE(
        noKey.Start({MUSTER_CONFIG_SERVER_PATH, "--listen", "127.0.0.1:0", "--cert", tls.certFile.string(),
                     "--key", (folder / "missing.pem").string(), "--config", config.string()},
                    folder));
    EXPECT_NE(noKey.Stderr().find("cannot use the certificate"), std::string::npos) << noKey.Stderr();

    // 99999 is above 65535, the highest TCP port.
    harness::ServerProcess badListen;
    EXPECT_FALSE(
        badListen.Start({MUSTER_CONFIG_SERVER_PATH, "--listen", "127.0.0.1:99999", "--cert",
                         tls.certFile.string(), "--key", tls.keyFile.string(), "--config", config.string()},
                        folder));
    EXPECT_NE(badListen.Stderr().find("--listen wants HOST:PORT"), std::string::npos) << badListen.Stderr();
}

}  // namespace
