/*
 * Runs the orvane-devsim binary as a child process and checks it from outside, the way separate
 * clients would. Program starts the binary with posix_spawn and reaps the child in its destructor
 * if Terminate did not. WaitForReadyFile polls the ready file the program writes until it names a
 * control port. The first test then uses the control channel over HTTP, the search protocol over
 * UDP, curl and the node client against the listed devices. The second test runs the binary to
 * completion with bad settings and checks exit codes and messages.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

// The orvane-devsim program, started as a child process.
class Program {
public:
    // The vector is taken by value so the binary path can be put in front and argv can point into
    // these strings. They stay alive until posix_spawn has returned, which is as long as argv must
    // live.
    explicit Program(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), ORVANE_DEVSIM_BINARY);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // started_ only says the spawn call succeeded. A program that exits at once with an error
        // still counts as started, which is why the test waits for the ready file next.
        started_ = posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    }
    ~Program()
    {
        // A test that stops at a failed ASSERT never calls Terminate, so the destructor kills and
        // reaps the child here and leaves no process behind.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return started_; }
    // Ends it with SIGTERM; its exit code, or -1 when it had to be killed.
    int Terminate()
    {
        kill(pid_, SIGTERM);
        // Polls up to 100 times at 100 ms, about ten seconds, without blocking. On timeout exited_
        // stays false, so the destructor still sends SIGKILL.
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // A child ended by a signal rather than by exit reports -1, the same as a timeout.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    bool exited_ = false;
};

// Polls up to 150 times at 100 ms, about fifteen seconds. A missing, empty or half-written file
// parses as discarded because exceptions are off, so only complete JSON with "control_port" ends
// the wait. A null json means the program never got ready.
json WaitForReadyFile(const std::string& path)
{
    for (int i = 0; i < 150; ++i) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        const json ready = json::parse(text.str(), nullptr, false);
        if (!ready.is_discarded() && ready.contains("control_port"))
            return ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

std::string Shift()
{
    // Root gets no shift and any other user gets 8000, since ports below 1024 normally need root
    // to bind.
    return getuid() == 0 ? "0" : "8000";
}

TEST(Program, ServesAGeneratedNetworkThatIndependentClientsCanUse)
{
    if (!HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    const std::string ready = std::string(ORVANE_BINARY_DIR) + "/devsim-program-test.ready";
    // A ready file left by an earlier run would otherwise be read before this program writes its
    // own.
    std::filesystem::remove(ready);
    Program program({"--count", "50", "--seed", "7", "--address-base", "127.203.0.0", "--control-port", "0",
                     "--ready-file", ready, "--reply-delay-ms", "0", "--low-port-shift", Shift(), "--quiet"});
    ASSERT_TRUE(program.Started());
    const json started = WaitForReadyFile(ready);
    ASSERT_FALSE(started.is_null()) << "orvane-devsim did not get ready";
    EXPECT_EQ(started["devices"], 50);
    // The control port was given as 0, so the port actually in use is read back from the ready
    // file.
    const std::string control = "http://127.0.0.1:" + std::to_string(started["control_port"].get<int>());

    const json listing = json::parse(Curl(control + "/devices").body, nullptr, false);
    ASSERT_TRUE(listing.contains("devices"));
    ASSERT_EQ(listing["devices"].size(), 50u);

    // Every healthy device of the maker answers the search protocol; its "/config.txt"
    // wants its own login over HTTP and HTTPS (self-signed, hence -k).
    UdpClient client;
    int answered = 0, pages = 0, securePages = 0, refused = 0;
    json onvifDevice;
    for (const json& device : listing["devices"]) {
        // Devices with a non-empty "faults" list are skipped, so the counts below reflect only
        // healthy devices. The first healthy ONVIF device using "wsse" is kept for the node client
        // check at the end.
        if (!device["faults"].empty())
            continue;
        if (device["kind"] == "onvif" && device["onvif_auth"] == "wsse" && onvifDevice.is_null())
            onvifDevice = device;
        if (device["kind"] != "maker")
            continue;
        const std::string ip = device["ip"];
        answered += client.Ask(ip, 9760, SearchDatagram(), 1000).has_value();
        const std::string login =
            "-u '" + device["user"].get<std::string>() + ":" + device["password"].get<std::string>() + "' ";
        if (device["http"] == true) {
            const std::string base = "http://" + ip + ":" + std::to_string(device["http_port"].get<int>());
            const HttpResult page = Curl(login + base + "/config.txt");
            if (page.status == 200 &&
                page.body.find("model=" + device["model"].get<std::string>()) != std::string::npos)
                ++pages;
            // The equality check below compares this count with pages, so each healthy maker
            // device on HTTP is expected both to serve its page to the right login and to refuse
            // this one.
            refused += Curl("-u 'admin:not-the-password' " + base + "/config.txt").status == 401;
            if (device["family"] == "VekModel") {
                EXPECT_EQ(Curl(login + "-d app=get " + base + "/system/network.php").status, 200);
            }
        }
        if (device["https"] == true) {
            const HttpResult page = Curl("-k " + login + "https://" + ip + ":" +
                                         std::to_string(device["https_port"].get<int>()) + "/config.txt");
            securePages += page.status == 200;
        }
    }
    // Lower bounds rather than exact counts, since how many devices of each kind and protocol the
    // seed yields is not spelled out here.
    EXPECT_GT(answered, 20);
    EXPECT_GT(pages, 10);
    EXPECT_EQ(refused, pages);
    EXPECT_GT(securePages, 0);
    const json stats = json::parse(Curl(control + "/stats").body, nullptr, false);
    // Holds only if the program counted exactly the searches the client got a reply to in the loop
    // above.
    EXPECT_EQ(stats["counters"]["search"], answered);

    // Commands over the search protocol show in the control channel: a new address moves
    // the device, a restart takes it offline for a while.
    json moved;
    // The first healthy maker device is used, so the commands below go to a device known to answer
    // the search protocol.
    for (const json& device : listing["devices"])
        if (device["kind"] == "maker" && device["faults"].empty()) {
            moved = device;
            break;
        }
    ASSERT_FALSE(moved.is_null());
    // The new address stays inside the 127.203 block given by --address-base.
    const std::string mac = moved["mac"], oldIp = moved["ip"], newIp = "127.203.200.1";
    const std::string path = control + "/devices/" + mac;
    ASSERT_TRUE(client.Ask(oldIp, 9760,
                           "<request version=\"1\" seq=\"7\" cmd=\"assign_ip\" mac=\"" + mac + "\" ip=\"" + oldIp +
                               "\" new_ip=\"" + newIp + "\"/>",
                           1000));
    // Curl(path) reads the device's record from the control channel, where "moves" counts address
    // changes.
    json seen = json::parse(Curl(path).body, nullptr, false);
    EXPECT_EQ(seen["ip"], newIp);
    EXPECT_EQ(seen["moves"], 1);
    ASSERT_TRUE(client.Ask(newIp, 9760,
                           "<request version=\"1\" seq=\"8\" cmd=\"maintenance\" code=\"1006\" mac=\"" + mac +
                               "\" ip=\"" + newIp + "\"/>",
                           1000));
    seen = json::parse(Curl(path).body, nullptr, false);
    EXPECT_EQ(seen["state"], "restarting");
    EXPECT_EQ(seen["reboots"], 1);

    // And an ONVIF camera of another maker answers the npm client with its login only.
    ASSERT_FALSE(onvifDevice.is_null());
    // When the node client cannot be prepared, the reason is printed and this part is skipped
    // instead of failing the test.
    if (const std::string problem = PrepareNodeClient(); !problem.empty()) {
        std::cout << problem << "\n";
    } else {
        const std::string ip = onvifDevice["ip"];
        const int port = onvifDevice["http_port"];
        const json read = ReadWithNodeClient(ip, port, onvifDevice["user"], onvifDevice["password"]);
        EXPECT_FALSE(read.contains("error")) << read.dump();
        EXPECT_EQ(read["info"]["model"], onvifDevice["model"]) << read.dump();
        EXPECT_EQ(read["hostname"], onvifDevice["name"]) << read.dump();
        EXPECT_TRUE(read.contains("hwAddress") && read.contains("protocols")) << read.dump();
        // The same device and user with a wrong password must give an error and no device info.
        const json wrong = ReadWithNodeClient(ip, port, onvifDevice["user"], "not-the-password");
        EXPECT_TRUE(wrong.contains("error")) << wrong.dump();
        EXPECT_FALSE(wrong.contains("info")) << wrong.dump();
    }
    // A value of -1 here would mean the program was ended by the signal or did not exit within
    // about ten seconds.
    EXPECT_EQ(program.Terminate(), 0);
}

TEST(Program, RefusesBadConfigurationsClearly)
{
    const std::string scenario = std::string(ORVANE_BINARY_DIR) + "/devsim-program-test-outside.json";
    std::ofstream(scenario) << R"({"devices": [{"mac": "02a7f1090001", "ip": "10.20.30.40"}]})";
    CommandResult run = RunCommand(std::string(ORVANE_DEVSIM_BINARY) + " --quiet --scenario " + scenario);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("not a loopback address"), std::string::npos) << run.output;

    // A scenario path that does not exist gives exit code 2, not 1.
    run = RunCommand(std::string(ORVANE_DEVSIM_BINARY) + " --quiet --scenario " + scenario + ".missing");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("cannot open scenario"), std::string::npos) << run.output;

    // Only a non-zero exit is required for an unknown bind mode.
    run = RunCommand(std::string(ORVANE_DEVSIM_BINARY) + " --bind everywhere");
    EXPECT_NE(run.exitCode, 0);

    // The same count and seed twice must dump identical scenarios. "-" sends the dump to the
    // captured output, which parses as JSON with 20 devices.
    const std::string dump = std::string(ORVANE_DEVSIM_BINARY) + " --quiet --count 20 --seed 5 --dump-scenario -";
    const CommandResult first = RunCommand(dump), second = RunCommand(dump);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, second.output);
    EXPECT_EQ(json::parse(first.output)["devices"].size(), 20u);
}

}  // namespace
}  // namespace orvane::devsim
