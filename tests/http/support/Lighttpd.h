#pragma once

// A real lighttpd started on 127.0.0.1 (free ports) for interoperability tests and
// benchmarks: plain HTTP and HTTPS (self-signed certificate), Basic authorization
// under /secret/, and a CGI under /cgi/chunked.sh that streams a chunked reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace orvane::test {

class Lighttpd {
public:
    static constexpr const char* kUser = "admin";
    static constexpr const char* kPassword = "pa ss:word";
    static constexpr const char* kSecretBody = "topsecret\n";
    static constexpr const char* kChunkedBody = "first part;second part;end";

    Lighttpd() = default;
    ~Lighttpd();
    Lighttpd(const Lighttpd&) = delete;
    Lighttpd& operator=(const Lighttpd&) = delete;

    // Empty when lighttpd is installed; otherwise why it cannot run.
    static std::string Unavailable();
    // Starts the server; false with `error` set when it does not come up.
    bool Start(std::string& error);
    void Stop();

    std::uint16_t HttpPort() const { return httpPort_; }
    std::uint16_t HttpsPort() const { return httpsPort_; }
    // Size of the file served at /big.bin.
    static constexpr std::size_t kBigSize = 300000;

private:
    bool StartOnce(std::string& error);

    std::string dir_;
    pid_t pid_ = -1;
    std::uint16_t httpPort_ = 0;
    std::uint16_t httpsPort_ = 0;
};

}  // namespace orvane::test
