// orvane-devsim: serves a simulated network of cameras, video servers and recorders.
#include "devsim/ModelList.h"
#include "devsim/NetworkGenerator.h"
#include "devsim/Scenario.h"
#include "devsim/Simulator.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <exception>
#include <iostream>
#include <unistd.h>

#ifndef ORVANE_VERSION
// With the empty default, --version prints just "orvane-devsim ".
#define ORVANE_VERSION ""
#endif
#ifndef ORVANE_DEVSIM_MODEL_LIST
// A relative path, so it is found only when the program runs from a directory that contains it.
#define ORVANE_DEVSIM_MODEL_LIST "data/ModelList.xml"
#endif

using namespace orvane::devsim;

namespace {

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // Writing beside the target and then renaming means that a reader of `path` sees either the
    // old file or the complete new one, never a partial write.
    const std::string temporary = path + ".tmp";
    {
        // The inner scope closes the stream, flushing it, before the rename.
        std::ofstream file(temporary, std::ios::trunc);
        if (!(file << text))
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// The model list: the source tree's when run from a build, else the installed one
// (share/orvane beside the program's bin folder).
std::string DefaultModelList()
{
    std::error_code error;
    // The error_code overloads keep a missing or unreadable path from throwing; any error simply
    // falls through to the next candidate.
    if (std::filesystem::exists(ORVANE_DEVSIM_MODEL_LIST, error))
        return ORVANE_DEVSIM_MODEL_LIST;
    // If /proc/self/exe cannot be read, the compiled-in path is used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ORVANE_DEVSIM_MODEL_LIST;
    // For a program at <prefix>/bin/orvane-devsim this is <prefix>/share/orvane/ModelList.xml.
    const std::filesystem::path installed = program.parent_path().parent_path() / "share" / "orvane" / "ModelList.xml";
    return std::filesystem::exists(installed, error) ? installed.string() : std::string(ORVANE_DEVSIM_MODEL_LIST);
}

int Run(int argc, char** argv)
{
    CLI::App app{"orvane-devsim: a simulated network of cameras on loopback addresses"};
    app.set_version_flag("--version", std::string("orvane-devsim ") + ORVANE_VERSION);
    std::string scenarioPath, modelListPath = DefaultModelList(), readyFile, dumpPath, baseText = "127.10.0.0";
    std::string bindText = "auto";
    // controlPort stays -1 when the option is not given; the control URL is printed only for 0 or
    // above.
    int count = 0, controlPort = -1, lowPortShift = 0, prefixLength = 16;
    std::uint32_t seed = 1;
    bool noFaults = false, quiet = false;
    SimulatorOptions options;
    app.add_option("--scenario", scenarioPath, "scenario file (JSON, see docs/devsim.md)");
    app.add_option("--count", count, "generate this many devices (added after the scenario's)")
        ->check(CLI::Range(0, 60000));
    app.add_option("--seed", seed, "seed of the generated network");
    app.add_option("--address-base", baseText, "first address block of the generated network")->capture_default_str();
    app.add_option("--prefix-length", prefixLength, "netmask of the generated devices, as a prefix length")
        ->check(CLI::Range(8, 30))
        ->capture_default_str();
    app.add_flag("--no-faults", noFaults, "generate no faulty devices");
    app.add_option("--model-list", modelListPath, "model list file to take model names from")->capture_default_str();
    app.add_option("--control-port", controlPort, "JSON control channel on 127.0.0.1 (0: any free port)");
    app.add_option("--ready-file", readyFile, "write {\"control_port\", \"devices\", \"pid\"} here once serving");
    app.add_option("--dump-scenario", dumpPath, "write the devices as a scenario file (- for stdout) and exit");
    app.add_flag("--netns-ok", options.netnsOk,
                 "running inside a private network namespace: serve any address, broadcast and multicast");
    app.add_option("--bind", bindText, "auto, per-address or wildcard")
        ->check(CLI::IsMember({"auto", "per-address", "wildcard"}));
    app.add_option("--reply-delay-ms", options.replyDelayMs, "WS-Discovery random reply delay bound")
        ->capture_default_str();
    app.add_option("--search-delay-ms", options.searchDelayMs, "random delay bound for broadcast search replies")
        ->capture_default_str();
    app.add_option("--restart-ms", options.restartMs, "how long a restart keeps a device offline")
        ->capture_default_str();
    app.add_option("--search-port", options.searchPort, "UDP port of the maker's search protocol")
        ->capture_default_str();
    app.add_option("--wsd-port", options.wsdPort, "UDP port of WS-Discovery")->capture_default_str();
    app.add_option("--low-port-shift", lowPortShift, "serve ports below 1024 at port + N (no root needed)");
    app.add_option("--move-hook", options.moveHook,
                   "with --netns-ok: run PROGRAM OLD_IP NEW_IP PREFIX_LENGTH when a device's address changes");
    app.add_flag("--quiet", quiet, "print nothing but errors");
    // On a parse error, --help or --version, this macro returns from Run with the exit code CLI11
    // chose.
    CLI11_PARSE(app, argc, argv);

    options.controlPort = controlPort;
    // IsMember has already limited bindText to the three names, so the final Auto branch covers
    // only "auto".
    options.bind = bindText == "wildcard"      ? BindMode::Wildcard
                   : bindText == "per-address" ? BindMode::PerAddress
                                               : BindMode::Auto;

    std::string error;
    std::vector<ModelEntry> models = LoadModelList(modelListPath, error);
    // A model list that cannot be read is not fatal: the built-in names are used, and the reason
    // is printed unless --quiet.
    if (models.empty()) {
        if (!quiet)
            std::cerr << "orvane-devsim: " << error << "; using built-in model names\n";
        models = BuiltInModels();
    }
    std::vector<DeviceSpec> devices;
    // A scenario that fails to load ends the run with exit code 2.
    if (!scenarioPath.empty()) {
        auto loaded = LoadScenarioFile(scenarioPath, error);
        if (!loaded) {
            std::cerr << "orvane-devsim: " << error << "\n";
            return 2;
        }
        devices = std::move(*loaded);
    }
    // Generated devices are appended after the scenario's. --address-base is parsed only here, so
    // a bad value matters only when --count is above 0.
    if (count > 0) {
        GeneratorOptions generator;
        generator.count = count;
        generator.seed = seed;
        generator.models = models;
        generator.faults = !noFaults;
        generator.prefixLength = prefixLength;
        const auto base = ParseIpv4(baseText);
        if (!base) {
            std::cerr << "orvane-devsim: --address-base must be a dotted IPv4 address\n";
            return 2;
        }
        generator.base = *base;
        for (DeviceSpec& spec : GenerateNetwork(generator))
            devices.push_back(std::move(spec));
    }
    // Both passes cover every device, scenario and generated alike, and run before the dump, so a
    // dumped scenario already carries model details and shifted ports.
    FillFromModelList(devices, models);
    ShiftLowPorts(devices, lowPortShift);

    // Dumping exits without serving; "-" writes to stdout.
    if (!dumpPath.empty()) {
        const std::string text = ScenarioToJson(devices).dump(2) + "\n";
        if (dumpPath == "-") {
            std::cout << text;
        } else if (!WriteFileAtomically(dumpPath, text)) {
            std::cerr << "orvane-devsim: cannot write " << dumpPath << "\n";
            return 1;
        }
        return 0;
    }

    // SIGINT and SIGTERM end the run; block them before any thread starts so sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, writing to a peer that has closed its socket returns an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    Simulator simulator(options);
    if (!simulator.Start(devices, error)) {
        std::cerr << "orvane-devsim: " << error << "\n";
        return 1;
    }
    if (!quiet) {
        std::cout << "orvane-devsim: serving " << devices.size() << " devices";
        if (controlPort >= 0)
            std::cout << "; control http://127.0.0.1:" << simulator.ControlPort() << "/";
        std::cout << std::endl;
    }
    // The ready file is written only after Start succeeded, and written atomically, so a watcher
    // that sees it reads complete JSON while the devices are serving.
    if (!readyFile.empty()) {
        const nlohmann::json ready = {{"control_port", simulator.ControlPort()},
                                      {"devices", devices.size()},
                                      {"pid", static_cast<long>(getpid())}};
        if (!WriteFileAtomically(readyFile, ready.dump() + "\n")) {
            std::cerr << "orvane-devsim: cannot write " << readyFile << "\n";
            return 1;
        }
    }
    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives; only then is the simulator stopped
    // and 0 returned.
    sigwait(&signals, &received);
    simulator.Stop();
    return 0;
}

}  // namespace

// What the simulator cannot do (no memory, no thread) ends it with a message, not an abort.
int main(int argc, char** argv)
{
    // Any exception escaping Run is reported on stderr and turned into exit code 1.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "orvane-devsim: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "orvane-devsim: stopped by an unexpected error\n";
    }
    return 1;
}
