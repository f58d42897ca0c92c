#pragma once

// orvane-scan's work: a search of the chosen protocols for a given time, any further
// stages over the found devices, then the database printed.
//
// Later stages (a background check of every device, for one) register with AddStage and
// their own command-line options with AddOptions; the search and the output stay as
// they are.
//
// Threads: one thread; the finder works on its own threads meanwhile.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "DeviceTableWriter.h"
#include "ScanTimings.h"
#include "checking/CheckerSettings.h"
#include "core/SiteLogins.h"
#include "report/SiteReport.h"

namespace CLI {
class App;
}

namespace orvane {
class DeviceFinder;
class DeviceInfoDB;
}  // namespace orvane

namespace orvane::scan {

struct ScanOptions {
    std::string protocol = "all";    // maker, onvif or all
    std::string targets;             // empty: environmentTargets, else the setting, else broadcast and multicast
    std::string environmentTargets;  // ORVANE_DISCOVERY_TARGETS as main read it at start-up
    int seconds = 10;
    std::string modelList;  // empty: "ModelList.xml" in the working folder
    std::string format = "table";
    std::string outputPath;    // empty: standard output (the workbook needs a file)
    std::string timingsPath;   // empty: no timings file
    int unicastRate = 0;       // 0: the configured rate
    std::string settingsFile;  // empty: the user's settings file (docs/settings.md)
    std::string loginsFile;    // empty: the site logins of the settings that need no secret
};

// Exit statuses.
inline constexpr int kScanRan = 0;
inline constexpr int kScanFailed = 1;  // the search could not start
inline constexpr int kScanUsage = 2;   // options or targets that do not parse

class ScanCommand {
public:
    // Runs after the search has ended, before the output; returns false to fail the scan.
    using Stage = std::function<bool(DeviceInfoDB& database, DeviceFinder& finder, std::ostream& err)>;

    void AddOptions(CLI::App& app);
    void AddStage(Stage stage);
    // Adds a column to the output; a stage may call it while it runs.
    void AddColumn(ExtraColumn column);
    ScanOptions& Options() { return options_; }
    // The site report's "Last Check" column; a stage that checks the devices sets it.
    void SetLastCheckLookup(LastCheckLookup lookup) { lastCheck_ = std::move(lookup); }
    // Filled as the scan runs; a stage adds its own readings.
    ScanTimings& Timings() { return timings_; }
    // The site logins checks offer devices, in order; known once Run has begun.
    const CredentialList& SiteLogins() const { return siteLogins_; }
    // The login a new record starts with (the maker's login of the settings).
    const Credential& StartingLogin() const { return startingLogin_; }
    // The setup code of the settings, for the checks; known once Run has begun.
    const std::string& SetupCode() const { return setupCode_; }
    // Where the settings allow site logins in clear text; known once Run has begun.
    ClearTextLogins ClearText() const { return clearText_; }

    int Run(std::ostream& out, std::ostream& err);

private:
    ScanOptions options_;
    std::vector<Stage> stages_;
    std::vector<ExtraColumn> columns_;
    LastCheckLookup lastCheck_;
    ScanTimings timings_;
    CredentialList siteLogins_;
    Credential startingLogin_;
    std::string setupCode_;
    ClearTextLogins clearText_ = ClearTextLogins::MakerFamilies;
};

}  // namespace orvane::scan
