#pragma once

// Hears the UDP/IPv4 datagrams addressed to one local port on every adapter where they
// enter the machine, before the IP layer's reverse-path filter can drop them. A device
// at an address off every subnet of the machine (a new camera at its factory address)
// answers a search by broadcast; a system that filters by reverse path and has no
// route back to that address drops the answer before any UDP socket sees it.
//
// Linux only (PacketTapLinux.cpp: a packet socket, which takes CAP_NET_RAW); elsewhere
// Open always fails (PacketTapNone.cpp). Fragmented datagrams are not reassembled:
// the search protocol's answers fit one frame.
//
// Threads: one thread at a time.

#include <cstdint>
#include <string>

namespace orvane {

class PacketTap {
public:
    PacketTap() = default;
    ~PacketTap();
    PacketTap(const PacketTap&) = delete;
    PacketTap& operator=(const PacketTap&) = delete;

    // Opens for datagrams to `localPort` from `remotePort`; false when the system
    // refuses (the process lacks the right) or has no such facility.
    bool Open(std::uint16_t localPort, std::uint16_t remotePort);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // One waiting datagram's payload and sender, without blocking; false when none is
    // waiting. Datagrams this machine sent are never returned.
    bool Receive(std::string& data, std::uint32_t& fromAddress, std::uint16_t& fromPort);

private:
    int fd_ = -1;
    std::uint16_t localPort_ = 0;
    std::uint16_t remotePort_ = 0;
    std::string buffer_;
};

}  // namespace orvane
