#include "search/PacketTap.h"

// Systems without packet sockets: a search hears what its UDP socket hears.

namespace orvane {

PacketTap::~PacketTap() = default;

bool PacketTap::Open(std::uint16_t /*localPort*/, std::uint16_t /*remotePort*/)
{
    return false;
}

void PacketTap::Close() {}

bool PacketTap::Receive(std::string& /*data*/, std::uint32_t& /*fromAddress*/, std::uint16_t& /*fromPort*/)
{
    return false;
}

}  // namespace orvane
