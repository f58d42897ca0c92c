/*
 * Starts a private lighttpd for tests and takes it down again. StartOnce fills a temporary
 * directory with a document root, a users file, a CGI script, a self-signed certificate and a
 * config. The config binds one loopback port for plain HTTP and enables TLS on a second through a
 * $SERVER["socket"] block. It then spawns lighttpd in the foreground and polls until both ports
 * accept. Start makes up to three such attempts, calling Stop between them. Stop kills and reaps
 * the process and deletes the directory, and the destructor calls it too.
 */
#include "Lighttpd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestCertificate.h"

// Passed to posix_spawn so lighttpd inherits the test's environment.
extern char** environ;

namespace orvane::test {

namespace {

constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// Binds port 0 on loopback so the kernel picks an unused port, reads that port back, then closes
// the socket. It returns 0 if bind or getsockname fails. The port is only known to be free at that
// moment.
std::uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// A blocking connect that succeeds once something listens on the port. It serves as a readiness
// probe, and the connection is closed at once.
bool Accepts(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Lighttpd::~Lighttpd()
{
    Stop();
}

// Checks the binary and the TLS module at fixed paths. An empty string means both are present.
std::string Lighttpd::Unavailable()
{
    if (::access(kLighttpd, X_OK) != 0)
        return "lighttpd is not installed (apt-get install lighttpd)";
    if (::access("/usr/lib/lighttpd/mod_openssl.so", R_OK) != 0) {
        return "lighttpd's TLS module is not installed (apt-get install lighttpd-mod-openssl)";
    }
    return {};
}

// Each attempt gets a new directory and new ports. The Stop between attempts kills any leftover
// process and removes the previous directory.
bool Lighttpd::Start(std::string& error)
{
    // A port found free may be taken by someone else before lighttpd binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce(error))
            return true;
        Stop();
    }
    return false;
}

bool Lighttpd::StartOnce(std::string& error)
{
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, not a literal
    // pointer.
    char pattern[] = "/tmp/orvane-lighttpd-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error = "mkdtemp failed";
        return false;
    }
    // Set right away so Stop can remove the directory even if a later step fails.
    dir_ = pattern;
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/docroot/secret");
    fs::create_directories(dir_ + "/docroot/cgi");
    WriteFile(dir_ + "/docroot/index.html", "hello from lighttpd\n");
    WriteFile(dir_ + "/docroot/secret/s.txt", kSecretBody);
    WriteFile(dir_ + "/docroot/big.bin", std::string(kBigSize, 'b'));
    WriteFile(dir_ + "/users", std::string(kUser) + ":" + kPassword + "\n");
    // Pauses between the parts make lighttpd stream the reply chunk by chunk.
    WriteFile(dir_ + "/docroot/cgi/chunked.sh",
              "#!/bin/sh\n"
              "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
              "printf 'first part;'\nsleep 0.1\nprintf 'second part;'\nsleep 0.1\nprintf 'end'\n");
    ::chmod((dir_ + "/docroot/cgi/chunked.sh").c_str(), 0755);
    const TestCertificate certificate = MakeSelfSignedCertificate("127.0.0.1", {"IP:127.0.0.1"});
    WriteFile(dir_ + "/server.pem", certificate.certificatePem + certificate.privateKeyPem);

    // Both ports are chosen before the config is written. If lighttpd then cannot bind one of
    // them, it exits, the loop below reports that, and Start tries again.
    httpPort_ = FreePort();
    httpsPort_ = FreePort();
    std::ostringstream conf;
    conf << "server.document-root = \"" << dir_ << "/docroot\"\n"
         << "server.bind = \"127.0.0.1\"\n"
         << "server.port = " << httpPort_ << "\n"
         << "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_cgi\", \"mod_openssl\")\n"
         << "server.errorlog = \"" << dir_ << "/error.log\"\n"
         << "server.stream-response-body = 2\n"
         << "server.max-keep-alive-requests = 1000\n"
         << "mimetype.assign = (\".html\" => \"text/html\", \".txt\" => \"text/plain\")\n"
         << "auth.backend = \"plain\"\n"
         << "auth.backend.plain.userfile = \"" << dir_ << "/users\"\n"
         << "auth.require = (\"/secret/\" => (\"method\" => \"basic\", \"realm\" => \"orvane\", "
            "\"require\" => \"valid-user\"))\n"
         << "cgi.assign = (\".sh\" => \"/bin/sh\")\n"
         << "$SERVER[\"socket\"] == \"127.0.0.1:" << httpsPort_ << "\" {\n"
         << "  ssl.engine = \"enable\"\n"
         << "  ssl.pemfile = \"" << dir_ << "/server.pem\"\n"
         << "}\n";
    WriteFile(dir_ + "/lighttpd.conf", conf.str());

    const std::string confPath = dir_ + "/lighttpd.conf";
    // -D keeps lighttpd in the foreground, so pid_ is the server process itself and can be waited
    // on and killed. -f names the config.
    char* argv[] = {const_cast<char*>(kLighttpd), const_cast<char*>("-D"), const_cast<char*>("-f"),
                    const_cast<char*>(confPath.c_str()), nullptr};
    if (posix_spawn(&pid_, kLighttpd, nullptr, nullptr, argv, environ) != 0) {
        pid_ = -1;
        error = "could not start lighttpd";
        return false;
    }
    // Polls every 20 ms for up to 10 seconds. A WNOHANG waitpid notices an early exit, and the
    // error log text goes into `error`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error = "lighttpd exited: " + ReadAll(dir_ + "/error.log");
            return false;
        }
        // Both ports must accept, because the TLS socket listens separately from the main one.
        if (Accepts(httpPort_) && Accepts(httpsPort_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "lighttpd did not start listening: " + ReadAll(dir_ + "/error.log");
    // On a timeout the still-running process is killed and the directory removed before returning.
    Stop();
    return false;
}

void Lighttpd::Stop()
{
    // SIGTERM followed by a blocking waitpid reaps the child, so no zombie remains. pid_ is reset
    // so a second Stop does nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (!dir_.empty()) {
        // The error_code overload keeps a removal failure from throwing, since Stop also runs from
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
}

}  // namespace orvane::test
