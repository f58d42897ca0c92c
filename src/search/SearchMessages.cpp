/*
 * Writes the client's requests as one self-closing XML request element carrying seq, cmd and any
 * further attributes, and reads the attributes of a reply's root element with pugixml. It also
 * reduces hardware-address texts to one comparable key, so replies can be matched to the device a
 * command names.
 */
#include "search/SearchMessages.h"

#include <pugixml.hpp>

#include <mutex>
#include <random>

#include "core/XmlText.h"

namespace orvane {
namespace {

// `rest` is appended raw, so it must already be escaped attribute text, each attribute starting
// with a space, as Attribute builds it. `cmd` is not escaped and is a fixed word here.
std::string Request(std::string_view seq, std::string_view cmd, std::string_view rest)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request version=\"1\" seq=\"";
    text += XmlEscape(seq);
    text += "\" cmd=\"";
    text += cmd;
    text += "\"";
    text += rest;
    text += "/>\n";
    return text;
}

std::string Attribute(std::string_view name, std::string_view value)
{
    return " " + std::string(name) + "=\"" + XmlEscape(value) + "\"";
}

}  // namespace

std::string NewSequence()
{
    static std::mutex lock;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard guard(lock);
    // The shared engine is locked because requests may start on several threads. The remainder
    // gives at most nine decimal digits.
    return std::to_string(engine() % 1000000000u);
}

std::string BuildSearchRequest(std::string_view seq)
{
    return Request(seq, "search", {});
}

std::string BuildAssignIpRequest(std::string_view seq, std::string_view mac, std::string_view ip,
                                 std::string_view newIp, const AssignNetwork& network)
{
    // An empty netmask or gateway is left out, and dhcp appears only when set, so the device keeps
    // those settings of its own.
    std::string rest = Attribute("mac", mac) + Attribute("ip", ip) + Attribute("new_ip", newIp);
    if (!network.netmask.empty())
        rest += Attribute("netmask", network.netmask);
    if (!network.gateway.empty())
        rest += Attribute("gateway", network.gateway);
    if (network.dhcp)
        rest += Attribute("dhcp", "1");
    return Request(seq, "assign_ip", rest);
}

std::string BuildMaintenanceRequest(std::string_view seq, int code, std::string_view mac, std::string_view ip)
{
    return Request(seq, "maintenance",
                   Attribute("code", std::to_string(code)) + Attribute("mac", mac) + Attribute("ip", ip));
}

std::optional<SearchReplyHeader> ReadSearchReplyHeader(std::string_view datagram)
{
    pugi::xml_document document;
    // Text that does not parse, or whose root is not "reply", gives no header. An absent attribute
    // reads as an empty string.
    if (!document.load_buffer(datagram.data(), datagram.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "reply")
        return std::nullopt;
    SearchReplyHeader header;
    header.seq = root.attribute("seq").value();
    header.cmd = root.attribute("cmd").value();
    header.status = root.attribute("status").value();
    header.reason = root.attribute("reason").value();
    header.mac = root.attribute("mac").value();
    header.ip = root.attribute("ip").value();
    return header;
}

std::string HardwareAddressKey(std::string_view mac)
{
    std::string digits;
    for (char c : mac) {
        if (c == ':' || c == '-')
            continue;
        // Only ASCII a–z is upper-cased. Other characters pass unchanged, so "02-a7" and "02:A7"
        // both give "02A7".
        digits += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return digits;
}

}  // namespace orvane
