/*
 * Reads and writes the XML datagrams of the maker's search protocol. ParseSearchRequest turns a
 * datagram into a SearchRequest or rejects it. BuildSearchReply and BuildCommandReply answer
 * requests; both open with an XML declaration and a reply element from ReplyRoot that echoes the
 * request's seq and cmd. Serialize then writes each reply as one unindented UTF-8 string.
 */
#include "devsim/SearchProtocol.h"

#include "devsim/DeviceSpec.h"

#include <pugixml.hpp>

#include <sstream>

namespace orvane::devsim {
namespace {

std::string Serialize(const pugi::xml_document& document)
{
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, which keeps the datagram small.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node ReplyRoot(pugi::xml_document& document, std::string_view seq, std::string_view cmd,
                         std::string_view status)
{
    // Every reply root carries version 1 and echoes seq and cmd next to the status. The
    // string_views are copied into strings because pugixml needs null-terminated text.
    pugi::xml_node root = document.append_child("reply");
    root.append_attribute("version") = "1";
    root.append_attribute("seq") = std::string(seq).c_str();
    root.append_attribute("cmd") = std::string(cmd).c_str();
    root.append_attribute("status") = std::string(status).c_str();
    return root;
}

}  // namespace

std::optional<SearchRequest> ParseSearchRequest(std::string_view datagram)
{
    // Empty datagrams, and any larger than kMaxSearchDatagram, are dropped before parsing.
    if (datagram.empty() || datagram.size() > kMaxSearchDatagram)
        return std::nullopt;
    pugi::xml_document document;
    // Only elements and attributes matter; entities beyond the predefined ones are not expanded.
    if (!document.load_buffer(datagram.data(), datagram.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    // Only a root element named "request" counts; any other XML is not a request of this protocol.
    if (std::string_view(root.name()) != "request")
        return std::nullopt;
    SearchRequest request;
    // A missing version attribute reads as 1, and a missing code attribute as 0.
    request.version = root.attribute("version").as_int(1);
    request.seq = root.attribute("seq").value();
    request.cmd = root.attribute("cmd").value();
    // A request without cmd is dropped. One with an unfamiliar cmd is kept, so that it can be
    // answered as unknown.
    if (request.cmd.empty())
        return std::nullopt;
    const std::string mac = root.attribute("mac").value();
    // An address that NormalizeMac cannot read is kept as sent, so it will simply match no device.
    request.mac = NormalizeMac(mac).value_or(mac);
    request.ip = root.attribute("ip").value();
    request.newIp = root.attribute("new_ip").value();
    request.netmask = root.attribute("netmask").value();
    request.gateway = root.attribute("gateway").value();
    // Only the exact text "1" turns DHCP on; any other value, such as "true", leaves it off.
    request.dhcp = std::string_view(root.attribute("dhcp").value()) == "1";
    request.code = root.attribute("code").as_int(0);
    return request;
}

std::string BuildSearchReply(std::string_view seq, const InfoRecord& info)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node record = ReplyRoot(document, seq, "search", "ok").append_child("info");
    // Every string field becomes an attribute even when it is empty, so a reader always finds the
    // full set.
    const auto text = [&](const char* name, const std::string& value) {
        record.append_attribute(name) = value.c_str();
    };
    text("ip", info.ip);
    text("linklocal_ip", info.linkLocalIp);
    text("wireless_ip", info.wirelessIp);
    text("name", info.name);
    text("cam_name", info.camName);
    text("mac", info.mac);
    text("model", info.model);
    text("fw", info.fw);
    text("customer_model", info.customerModel);
    text("customer", info.customer);
    record.append_attribute("video_port") = info.videoPort;
    record.append_attribute("http_port") = info.httpPort;
    record.append_attribute("https_port") = info.httpsPort;
    record.append_attribute("ssl") = info.ssl;
    return Serialize(document);
}

std::string BuildCommandReply(const SearchRequest& request, std::string_view status, std::string_view reason,
                              std::string_view mac, std::string_view ip)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = ReplyRoot(document, request.seq, request.cmd, status);
    // Only maintenance replies echo the code, which tells the client which operation was answered.
    if (request.cmd == "maintenance")
        root.append_attribute("code") = request.code;
    root.append_attribute("mac") = std::string(mac).c_str();
    root.append_attribute("ip") = std::string(ip).c_str();
    // The reason attribute appears only on replies that give one, such as errors.
    if (!reason.empty())
        root.append_attribute("reason") = std::string(reason).c_str();
    return Serialize(document);
}

}  // namespace orvane::devsim
