#pragma once

// Reads what the quick view shows from one device: a device of the maker's families
// through its "/config.txt", another maker's through ONVIF (device information,
// protocols, media profiles, a snapshot address).
//
// Device answers are outside input: counts are bounded, and a picture address a
// device names is only used on the host (and port) Orvane reached it at, so the
// login never goes to another host.
//
// Threads: any one thread; Abort() from any other.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "quickview/QuickViewInfo.h"

namespace orvane {

class COnvifManage;
class CHTTPRequest;

class QuickViewReader {
public:
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxStreams = 8;

    QuickViewReader();
    ~QuickViewReader() = default;
    QuickViewReader(const QuickViewReader&) = delete;
    QuickViewReader& operator=(const QuickViewReader&) = delete;

    // configUrl: "http(s)://<address>:<port>/config.txt". modelListFile: the model list
    // to name the model by (may be empty or unreadable: then the device's own words).
    bool ReadMaker(const std::string& configUrl, const std::string& user, const std::string& password,
                   const std::string& modelListFile, QuickViewInfo& info, std::string& error);
    // serviceUrl: the device's ONVIF device service address.
    bool ReadOnvif(const std::string& serviceUrl, const std::string& user, const std::string& password,
                   QuickViewInfo& info, std::string& error);

    // Final: the call in progress and every later one fail.
    void Abort();

private:
    std::mutex lock_;  // guards the pointers below against Abort
    bool aborted_ = false;
    CHTTPRequest* request_ = nullptr;
    COnvifManage* onvif_ = nullptr;
};

// The maker's "/config.txt" turned into what the quick view shows; the picture of
// channel N is "<scheme>://<host>:<port>/cgi-bin/snapshot.cgi?ch=N".
QuickViewInfo ParseMakerConfig(std::string_view configText, const std::string& baseUrl,
                               const std::string& modelListFile);

// `pictureUrl` as it may be fetched with the login of `serviceUrl`: unchanged when it
// names the same host, else moved to the service's scheme, host and port. Empty when
// it is no http(s) address.
std::string PictureUrlOnServiceHost(const std::string& pictureUrl, const std::string& serviceUrl);

}  // namespace orvane
