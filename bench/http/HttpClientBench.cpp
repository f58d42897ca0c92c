// Requests per second of CHTTPRequest against a local lighttpd, plain and TLS,
// beside curl doing the same requests in one run (one curl process fetching the
// URL many times). In the "fresh connection" rows both open a new connection and
// make a full TLS handshake per request; curl's default reuses one connection,
// shown for reference. Compare the items_per_second columns.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Lighttpd.h"
#include "http/CHTTPRequest.h"

extern char** environ;

namespace {

using orvane::CHTTPRequest;
using orvane::test::Lighttpd;

constexpr int kCurlRequestsPerRun = 200;

Lighttpd* Server(std::string& error)
{
    static std::unique_ptr<Lighttpd> server;
    static std::string startError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        startError = Lighttpd::Unavailable();
        if (startError.empty()) {
            server = std::make_unique<Lighttpd>();
            if (!server->Start(startError))
                server.reset();
        }
    }
    error = startError;
    return server.get();
}

void BM_CHTTPRequest(benchmark::State& state)
{
    const bool useTls = state.range(0) != 0;
    std::string error;
    Lighttpd* server = Server(error);
    if (server == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::uint16_t port = useTls ? server->HttpsPort() : server->HttpPort();
    CHTTPRequest request;
    for (auto _ : state) {
        if (!request.SendRequest("/index.html", nullptr, "127.0.0.1", port, 0, CHTTPRequest::kGet, nullptr, nullptr,
                                 useTls, 5000) ||
            request.StatusCode() != 200) {
            state.SkipWithError("request failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(useTls ? "https, fresh connection" : "http, fresh connection");
}
BENCHMARK(BM_CHTTPRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One curl run fetching the page kCurlRequestsPerRun times; args: TLS, fresh connections.
void BM_Curl(benchmark::State& state)
{
    const bool useTls = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    std::string error;
    Lighttpd* server = Server(error);
    if (server == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const std::string url = std::string(useTls ? "https" : "http") +
                            "://127.0.0.1:" + std::to_string(useTls ? server->HttpsPort() : server->HttpPort()) +
                            "/index.html";
    char configPath[] = "/tmp/orvane-curl-XXXXXX";
    const int fd = mkstemp(configPath);
    if (fd < 0) {
        state.SkipWithError("mkstemp failed");
        return;
    }
    close(fd);
    {
        std::ofstream config(configPath);
        // HTTP/1.1 as ours; with HTTP/2 curl would multiplex every request over one connection.
        config << "silent\nfail\nhttp1.1\n" << (useTls ? "insecure\n" : "");
        // Asking the server to close makes curl open a new connection each time, and
        // without session reuse every TLS handshake is a full one, as ours are.
        if (fresh)
            config << "header = \"Connection: close\"\nno-sessionid\n";
        for (int i = 0; i < kCurlRequestsPerRun; ++i)
            config << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("--config"), configPath, nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("curl could not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    unlink(configPath);
    state.SetItemsProcessed(state.iterations() * kCurlRequestsPerRun);
    state.SetLabel(std::string(useTls ? "https, " : "http, ") + (fresh ? "fresh connection" : "reused connection"));
}
BENCHMARK(BM_Curl)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
