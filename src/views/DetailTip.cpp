#include "views/DetailTip.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <set>
#include <utility>

#include "core/XmlText.h"

namespace orvane {

namespace {

// A count as the C library's atoi reads it: leading blanks, a sign, digits up to
// the first other character; missing or non-numeric gives 0. Clamped to int.
long long ReadCount(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return negative ? -value : value;
}

// Reads a positive number written the way "%d" writes it (no sign, no leading
// zero) from the front of `text`; returns 0 when there is none.
long long TakeNumber(std::string_view& text)
{
    std::size_t i = 0;
    long long value = 0;
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return 0;
    }
    text.remove_prefix(i);
    return value;
}

bool TakePrefix(std::string_view& text, std::string_view prefix)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string StreamPrefix(long long channel, long long stream)
{
    return "ch" + std::to_string(channel) + "_strm" + std::to_string(stream) + "_";
}

}  // namespace

std::string BuildDetailTip(const KeyValueList& list)
{
    std::string html = "<table cellpadding=4 cellspacing=0 border=1 bordercolor=#808080>";
    bool found = false;

    // Every channel c <= total_ch and stream s <= total_strm whose codec or
    // resolution is given, in channel then stream order. Only keys the list holds
    // can give a block, so the keys are read instead of counting through every
    // pair: a device announcing millions of channels costs nothing.
    const long long channels = ReadCount(list.Get("total_ch"));
    const long long streams = ReadCount(list.Get("total_strm"));
    std::set<std::pair<long long, long long>> blocks;
    for (const auto& [key, value] : list.Values()) {
        if (value.empty())
            continue;
        std::string_view rest = key;
        if (!TakePrefix(rest, "ch"))
            continue;
        const long long channel = TakeNumber(rest);
        if (channel == 0 || !TakePrefix(rest, "_strm"))
            continue;
        const long long stream = TakeNumber(rest);
        if (stream == 0 || !TakePrefix(rest, "_"))
            continue;
        if (rest != "codec" && rest != "res")
            continue;
        if (channel <= channels && stream <= streams)
            blocks.emplace(channel, stream);
    }
    for (const auto& [channel, stream] : blocks) {
        const std::string prefix = StreamPrefix(channel, stream);
        html += "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Chanel" + std::to_string(channel) + " Stream" +
                std::to_string(stream) + "</b></td></tr><tr><td bgColor=#e0e0e0>Codec</td><td width='80'>" +
                XmlEscape(list.Get(prefix + "codec")) + "</td></tr><tr><td bgColor=#e0e0e0>Resolution</td><td>" +
                XmlEscape(list.Get(prefix + "res")) + "</td></tr>";
        found = true;
    }

    const std::string http = list.Get("http_port");
    const std::string https = list.Get("https_port");
    const std::string rtsp = list.Get("rtsp_port");
    if (!http.empty() || !https.empty() || !rtsp.empty()) {
        html += "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Port Info.</b></td></tr>"
                "<tr><td bgColor=#e0e0e0>HTTP</td><td>" +
                XmlEscape(http) + "</td></tr><tr><td bgColor=#e0e0e0>HTTPS</td><td>" + XmlEscape(https) +
                "</td></tr><tr><td bgColor=#e0e0e0>RTSP</td><td>" + XmlEscape(rtsp) + "</td></tr>";
        found = true;
    }

    // The functions alone do not make a tip.
    const std::string options = list.Get("options");
    if (!options.empty()) {
        auto row = [&](const char* word, const char* label) {
            const bool supported = options.find(word) != std::string::npos;
            html += std::string("<tr><td bgColor=#e0e0e0>") + label + "</td><td>" +
                    (supported ? "Support" : "Not Support") + "</td></tr>";
        };
        html += "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Functions</b></td></tr>";
        row("ONVIF", "ONVIF");
        row("PTZ", "PTZ");
        row("ALARM_IN", "Sensor Alarm");
    }

    html += "</table>";
    return found ? html : std::string(kNoDetailTip);
}

}  // namespace orvane
