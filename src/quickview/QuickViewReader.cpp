/*
 * Reads a device's identity, channels, streams and ports into a QuickViewInfo, either from the
 * maker's config text over HTTP or through ONVIF. ReadMaker fetches the config with a CHTTPRequest
 * and hands the body to ParseMakerConfig. ReadOnvif asks for device information, network
 * protocols, media profiles and a snapshot address. While a read runs, its request object is
 * published through request_ or onvif_ under lock_, so Abort can cut it from another thread;
 * aborted_ stays set, so every later read fails at once with "Stopped.".
 */
#include "quickview/QuickViewReader.h"

#include <charconv>

#include "core/KeyValueList.h"
#include "core/ModelCatalog.h"
#include "core/UrlParser.h"
#include "http/CHTTPRequest.h"
#include "onvif/COnvifManage.h"

namespace orvane {

namespace {

constexpr std::uint32_t kTimeoutMs = 10000;
constexpr int kOnvifTimeoutSeconds = 10;

// Strips only trailing carriage returns and spaces, as left by CRLF lines: "VK-1\r" gives "VK-1",
// and leading blanks stay.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

int Number(const std::string& text, int fallback)
{
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "80" gives 80, while "80a", "", or a value too large for int give
    // the fallback; "-1" parses to -1.
    return problem == std::errc() && end == text.data() + text.size() ? value : fallback;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "http://host:port" of an address, the port always written.
std::string BaseOf(const ParsedUrl& url)
{
    const std::string host = url.isBracketedHost ? "[" + url.host + "]" : url.host;
    return std::string(url.isHttps ? "https://" : "http://") + host + ":" + std::to_string(url.port);
}

std::string OnvifText(int result)
{
    switch (static_cast<OnvifResult>(result)) {
    case OnvifResult::NotAuthorized: return "The device refused the login.";
    case OnvifResult::InvalidAddress: return "The device's ONVIF address is not valid.";
    case OnvifResult::Unreachable:
    case OnvifResult::TimedOut: return "The device does not answer.";
    case OnvifResult::Aborted: return "Stopped.";
    // Results with no message of their own are named by ToString inside the parentheses.
    default:
        return std::string("The device's ONVIF service failed (") + ToString(static_cast<OnvifResult>(result)) + ").";
    }
}

}  // namespace

QuickViewInfo ParseMakerConfig(std::string_view configText, const std::string& baseUrl,
                               const std::string& modelListFile)
{
    KeyValueList config;
    config.Parse(configText, '\n');
    const auto value = [&](const std::string& key) { return Trimmed(config.Get(key)); };

    QuickViewInfo info;
    const std::string model = value("model");
    ModelCatalog catalog;
    // The catalog is only consulted when a model list is named and loads. Otherwise camera stays
    // null and the device's own model text is used.
    const CameraEntry* camera =
        !modelListFile.empty() && catalog.LoadFile(modelListFile) ? catalog.FindCamera(model) : nullptr;
    // A friendly name that differs from the raw model is shown with the model after it, so
    // friendly name F for model M reads "F (M)".
    if (camera != nullptr && !camera->friendlyName.empty() && camera->friendlyName != model)
        info.identity.emplace_back("Model", camera->friendlyName + " (" + model + ")");
    else
        info.identity.emplace_back("Model", model.empty() ? "unknown" : model);
    if (camera != nullptr) {
        if (!camera->cameraType.empty())
            info.identity.emplace_back("Type", camera->cameraType);
        if (!camera->modelType.name.empty())
            info.identity.emplace_back("Family", camera->modelType.name);
    }
    if (const std::string firmware = value("fw_ver"); !firmware.empty())
        info.identity.emplace_back("Firmware", firmware);
    if (const std::string options = value("options"); !options.empty())
        info.identity.emplace_back("Options", options);

    // A missing or unparsable count means 1. Counts are clamped to 0..64 channels and 0..8
    // streams: "total_ch=500" still yields 64 channels, and a negative count yields none.
    const int channels = std::clamp(Number(value("total_ch"), 1), 0, QuickViewReader::kMaxChannels);
    const int streams = std::clamp(Number(value("total_strm"), 1), 0, QuickViewReader::kMaxStreams);
    for (int c = 1; c <= channels; ++c) {
        QuickViewChannel channel;
        channel.number = c;
        channel.name = "Channel " + std::to_string(c);
        // The snapshot address sits on the same scheme, host and port as the config was read from,
        // so the login goes nowhere else.
        channel.pictureUrl = baseUrl + "/cgi-bin/snapshot.cgi?ch=" + std::to_string(c);
        for (int s = 1; s <= streams; ++s) {
            // Per-stream keys read like "ch2_strm1_codec" and "ch2_strm1_res"; a missing key
            // leaves that field empty.
            const std::string prefix = "ch" + std::to_string(c) + "_strm" + std::to_string(s) + "_";
            QuickViewStream stream;
            stream.number = s;
            stream.name = "Stream " + std::to_string(s);
            stream.codec = value(prefix + "codec");
            stream.resolution = value(prefix + "res");
            channel.streams.push_back(std::move(stream));
        }
        info.channels.push_back(std::move(channel));
    }
    for (const auto& [key, text] : config.Values()) {
        static constexpr std::string_view kSuffix = "_port";
        // Only keys that end in "_port" with something before it count: "http_port=80" becomes
        // ("HTTP", 80), and a bare "_port" key is skipped.
        if (key.size() <= kSuffix.size() || key.compare(key.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            continue;
        const int port = Number(Trimmed(text), -1);
        // Values that do not parse (fallback -1) or lie outside 0..65535 are dropped.
        if (port >= 0 && port <= 65535)
            info.ports.emplace_back(Upper(key.substr(0, key.size() - kSuffix.size())), port);
    }
    return info;
}

std::string PictureUrlOnServiceHost(const std::string& pictureUrl, const std::string& serviceUrl)
{
    ParsedUrl picture;
    ParsedUrl service;
    // An RTSP address or one that does not parse yields an empty text, which the quick view treats
    // as no picture.
    if (!ParseUrl(pictureUrl, picture) || picture.isRtsp || !ParseUrl(serviceUrl, service))
        return {};
    if (picture.host == service.host)
        return pictureUrl;
    // Otherwise only the device's path and query are kept, placed on the service's scheme, host
    // and port, so the login sent with the picture request only goes to the host Orvane reached.
    return BuildServiceUrl(service.isHttps, service.host, service.isBracketedHost, service.port, picture.path,
                           picture.query);
}

QuickViewReader::QuickViewReader() = default;
void QuickViewReader::Abort()
{
    // Runs under lock_ so that a read cannot clear its pointer, and let the object go out of
    // scope, between this check and the abort call; reads clear the pointers under the same lock.
    std::lock_guard lock(lock_);
    aborted_ = true;
    if (request_ != nullptr)
        request_->AbortConnection();
    if (onvif_ != nullptr)
        onvif_->Close();
}

bool QuickViewReader::ReadMaker(const std::string& configUrl, const std::string& user, const std::string& password,
                                const std::string& modelListFile, QuickViewInfo& info, std::string& error)
{
    ParsedUrl url;
    if (!ParseUrl(configUrl, url) || url.isRtsp) {
        error = "The device's address is not valid.";
        return false;
    }
    // The request lives on this stack frame. Its address is published only while SendRequest runs.
    CHTTPRequest request;
    {
        std::lock_guard lock(lock_);
        // Checking aborted_ in the same locked step as publishing the request means an Abort
        // always either is seen here or finds request_ set.
        if (aborted_) {
            error = "Stopped.";
            return false;
        }
        request_ = &request;
    }
    // The request target is the path plus any query, e.g. "/config.txt?x=1".
    const std::string target = url.query.empty() ? url.path : url.path + "?" + url.query;
    const bool answered = request.SendRequest(target, nullptr, url.host, url.port, 0, CHTTPRequest::kGet, user.c_str(),
                                              password.c_str(), url.isHttps, kTimeoutMs);
    {
        std::lock_guard lock(lock_);
        request_ = nullptr;
    }
    if (!answered) {
        // An abort is told apart from other failures by the request's last error, so the user sees
        // "Stopped." rather than a timeout.
        error = request.LastError() == HttpError::Aborted ? "Stopped." : "The device does not answer.";
        return false;
    }
    if (request.StatusCode() == 401) {
        error = "The device refused the login.";
        return false;
    }
    if (request.StatusCode() != 200) {
        error = "The device has no configuration to show (HTTP " + std::to_string(request.StatusCode()) + ").";
        return false;
    }
    info = ParseMakerConfig(request.BodyView(), BaseOf(url), modelListFile);
    return true;
}

bool QuickViewReader::ReadOnvif(const std::string& serviceUrl, const std::string& user, const std::string& password,
                                QuickViewInfo& info, std::string& error)
{
    COnvifManage onvif(kOnvifTimeoutSeconds);
    {
        std::lock_guard lock(lock_);
        if (aborted_) {
            error = "Stopped.";
            return false;
        }
        onvif_ = &onvif;
    }
    // Declared after `onvif`, so it is destroyed first: onvif_ is cleared on every return path
    // before the object it points to is gone.
    struct Unregister {
        QuickViewReader& reader;
        ~Unregister()
        {
            std::lock_guard lock(reader.lock_);
            reader.onvif_ = nullptr;
        }
    } unregister{*this};

    // Cleared first, so a failure later in the read leaves only what was gathered before it.
    info = QuickViewInfo();
    int result = onvif.Open(serviceUrl, user, password);
    if (result != 0) {
        error = OnvifText(result);
        return false;
    }
    const OnvifDeviceInformationResponse* device = nullptr;
    result = onvif.GetDeviceInformation(device);
    if (result != 0) {
        error = OnvifText(result);
        return false;
    }
    // Empty fields are left out of the identity rather than shown blank.
    const std::pair<const char*, const std::string*> identity[] = {{"Manufacturer", &device->Manufacturer},
                                                                   {"Model", &device->Model},
                                                                   {"Firmware", &device->FirmwareVersion},
                                                                   {"Serial number", &device->SerialNumber},
                                                                   {"Hardware", &device->HardwareId}};
    for (const auto& [name, text] : identity)
        if (!text->empty())
            info.identity.emplace_back(name, *text);

    const OnvifNetworkProtocolsResponse* protocols = nullptr;
    // A failed protocol query is not fatal; the ports are just left out. Each enabled protocol
    // adds one entry per port it lists.
    if (onvif.GetNetworkProtocols(protocols) == 0)
        for (const OnvifNetworkProtocol& protocol : protocols->NetworkProtocols)
            if (protocol.Enabled)
                for (int port : protocol.Port)
                    info.ports.emplace_back(protocol.Name, port);

    const OnvifProfilesResponse* profiles = nullptr;
    result = onvif.GetProfiles(profiles);
    if (result != 0) {
        error = "The device shows no media profiles: " + OnvifText(result);
        return false;
    }
    QuickViewChannel channel;
    channel.number = 1;
    channel.name = "Media profiles";
    int number = 0;
    for (const OnvifProfile& profile : profiles->Profiles) {
        // All profiles go into one channel, capped at 64 × 8 = 512 streams, the same total the
        // maker path allows.
        if (number == kMaxChannels * kMaxStreams)
            break;
        QuickViewStream stream;
        stream.number = ++number;
        // A profile without a name is shown by its token.
        stream.name = profile.Name.empty() ? profile.token : profile.Name;
        if (const auto& encoder = profile.VideoEncoderConfiguration) {
            stream.codec = encoder->Encoding;
            if (encoder->Width > 0 && encoder->Height > 0)
                stream.resolution = std::to_string(encoder->Width) + "x" + std::to_string(encoder->Height);
            if (encoder->FrameRateLimit > 0)
                stream.detail = std::to_string(encoder->FrameRateLimit) + " fps";
            // FrameRateLimit 25 with BitrateLimit 4096 gives "25 fps, 4096 kbit/s"; a bitrate
            // alone gives "4096 kbit/s".
            if (encoder->BitrateLimit > 0)
                stream.detail +=
                    (stream.detail.empty() ? "" : ", ") + std::to_string(encoder->BitrateLimit) + " kbit/s";
        }
        channel.streams.push_back(std::move(stream));
    }
    // The still picture of the first profile that has one.
    for (const OnvifProfile& profile : profiles->Profiles) {
        std::string uri;
        // Profiles without a token, or whose snapshot query fails, are skipped; this scan is not
        // capped like the stream list.
        if (!profile.token.empty() && onvif.GetSnapshotUri(profile.token, uri) == 0) {
            // The device's address passes through PictureUrlOnServiceHost; an RTSP address still
            // ends the search, leaving pictureUrl empty.
            channel.pictureUrl = PictureUrlOnServiceHost(uri, serviceUrl);
            break;
        }
    }
    info.channels.push_back(std::move(channel));
    return true;
}

}  // namespace orvane
