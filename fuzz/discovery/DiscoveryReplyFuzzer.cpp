// Any bytes as a search reply: the library's reply filters and both parsers must drop
// or parse them, never crash, and never store a record without an address.
//
// One executable per parser (ORVANE_FUZZ_WS_DISCOVERY chooses); the hardware-address
// look-up answers from the input's last byte so both of its outcomes are reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/DeviceInfoDB.h"
#include "core/HardwareAddress.h"
#include "core/ModelCatalog.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/IDiscoveryContext.h"
#include "discovery/WsDiscoveryReply.h"
#include "search/Ipv4Datagram.h"
#include "search/SearchMessages.h"
#include "search/WsDiscoveryMessages.h"

namespace {

class FuzzContext : public orvane::IDiscoveryContext {
public:
    bool Searching() const override { return true; }
    const orvane::ModelCatalog& Catalog() const override { return catalog; }
    bool MergeAndStore(const orvane::DeviceCommonInfo& lookup, const Merge& merge, std::int32_t) override
    {
        orvane::DeviceCommonInfo stored;
        const bool known = database.FindDevice(lookup, stored);
        const auto record = merge(known ? &stored : nullptr);
        if (!record)
            return false;
        if (record->Address(orvane::DeviceCommonInfo::IP).empty())
            std::abort();  // every stored record has its address
        return known ? database.UpdateDevice(*record) : database.AddDevice(*record);
    }
    orvane::HardwareAddressAnswer AskHardwareAddress(const orvane::DeviceCommonInfo&, bool) override
    {
        return {answer, !answer, true};
    }
    std::vector<orvane::LookupLogin> SiteLogins() const override { return {{"admin", "other"}}; }

    orvane::DeviceInfoDB database;
    orvane::ModelCatalog catalog;
    std::optional<std::string> answer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzContext context;
    if (size > 0 && (data[size - 1] & 1))
        context.answer = (data[size - 1] & 2) ? "0a4b10000001" : "00-07-5f-e0-a6-04";
    // The address the reply came from: the first four bytes, so the choice among the
    // service addresses meets a source equal to one of them.
    std::uint32_t source = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        source = (source << 8) | data[i];
#ifdef ORVANE_FUZZ_WS_DISCOVERY
    orvane::ReadProbeMatchesKey(text);
    orvane::ChooseServiceAddress(text, source);
    orvane::ParseWsDiscoveryReply(context, text, 0, source);
    orvane::ParseWsDiscoveryReply(context, text, 0, source);  // a second time: the merge with itself
    orvane::IdentityHardwareAddress(text.substr(0, 20));
#else
    orvane::ReadSearchReplyHeader(text);
    orvane::ParseDeviceInfoReply(context, text, 0, source);
    orvane::ParseDeviceInfoReply(context, text, 0, source);
    orvane::UdpDatagram datagram;
    if (orvane::ReadUdpDatagram(text, datagram) &&
        (datagram.payload.data() < text.data() ||
         datagram.payload.data() + datagram.payload.size() > text.data() + size))
        std::abort();  // the payload lies within the packet
#endif
    return 0;
}
