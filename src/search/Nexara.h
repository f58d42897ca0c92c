#pragma once

// The device-search library: finds devices through the maker's UDP search protocol
// (docs/search-protocol.md) and through WS-Discovery, and sends the maker's address
// and maintenance commands, or their ONVIF counterparts through COnvifManage.
//
// Threads: every function may be called from any thread except from inside the reply
// callback (Nexara_Stop and Nexara_Destroy wait for the threads that run it). Replies
// arrive on the library's own threads, one per running protocol, so both protocols may
// call back at the same time. After Nexara_Stop or Nexara_Destroy returns, no callback
// of that handle runs any more.
//
// Where searches go: when a handle was given discovery targets (Nexara_SetReach; see
// DiscoveryTargets.h), every request is sent by unicast to those addresses only, paced,
// and nothing is broadcast or multicast. Without targets the maker's search goes to the
// broadcast address of every IPv4 interface and the WS-Discovery probe to
// 239.255.255.250:3702 on every IPv4 interface.
//
// Results: 0 on success, one of the kNexara* codes below otherwise; the ONVIF commands
// return COnvifManage's result (0 success, 10 credentials refused, others failure).

#include <cstdint>

#include "core/SearchProtocol.h"

namespace orvane {

// An open library instance; 0 is never a valid handle.
using SearchHandle = std::uintptr_t;

// Protocol selectors and reply kinds: kSearchProtocolMaker, kSearchProtocolOnvif.

inline constexpr int kNexaraOk = 0;
inline constexpr int kNexaraBadArgument = -1;   // unknown handle or selector, missing text
inline constexpr int kNexaraBadTargets = -2;    // the configured targets do not parse: nothing was sent
inline constexpr int kNexaraNetworkError = -3;  // no socket, or nothing could be sent
inline constexpr int kNexaraNoReply = -4;       // a maker command went unanswered
inline constexpr int kNexaraRefused = -5;       // the device answered a maker command with an error

// kind: the selector of the search that heard the reply. text: UTF-8, NUL-terminated,
// valid only during the call: the maker's reply (with its "info" record) for kind 1,
// the WS-Discovery ProbeMatches message for kind kSearchProtocolOnvif. source: the IPv4
// address the reply came from, host byte order. Must return quickly.
//
// kind kSearchNotice: not a reply but a sentence for the user about the search (what
// keeps replies from reaching the program, say), with source 0; a search tells each
// notice once.
using SearchReplyCallback = void (*)(std::uint32_t kind, const char* text, std::uint32_t source, void* context);
inline constexpr std::uint32_t kSearchNotice = 0x40000000;

// A new library instance, or 0 when none could be made.
SearchHandle Nexara_Initialize() noexcept;
// Stops every search of the handle and releases it.
int Nexara_Destroy(SearchHandle handle) noexcept;

// Where the handle's later searches and maker's commands go: `targets` a target list
// (DiscoveryTargets.h; null or blank: none, search by broadcast and multicast), and
// `unicastRate` requests per second to it (clamped to 100..100000; 0 or less: 5000). A
// new handle has no targets. kNexaraBadTargets when the list does not parse: it is kept
// anyway, so every later search and command of the handle refuses it rather than
// broadcast.
int Nexara_SetReach(SearchHandle handle, const char* targets, int unicastRate) noexcept;

// Starts a search of one protocol (or both, with both bits set). A search of a protocol
// that is already running is replaced by a fresh one. `timeoutMs` is how long a search
// keeps listening after its last request went out (values below 1000 mean 1000).
int Nexara_Start(SearchHandle handle, std::uint32_t selector, SearchReplyCallback callback, int timeoutMs,
                 void* context) noexcept;
// Ends every search of the handle; returns once no callback can run any more.
int Nexara_Stop(SearchHandle handle) noexcept;

// Maker's protocol (selector 1): gives the device with hardware address `mac` the fixed
// address `newIP`; `currentIP` is the address it is known by. Waits for the device's
// answer (about two seconds at most). The maker's commands name their device by `mac`:
// an empty one is kNexaraBadArgument, here and in the two below.
int Nexara_SetAssignIP(SearchHandle handle, std::uint32_t selector, const char* mac, const char* currentIP,
                       const char* newIP) noexcept;
// Maker's protocol (selector 1): the same with the rest of an address plan: `netmask`
// and `gateway` (dotted IPv4; empty or null: the device keeps its own), and `dhcp`
// non-zero to switch the device to DHCP instead (`newIP` is then its current address).
// A device on another subnet of the link is reached by broadcast, by its hardware address.
int Nexara_SetAssignNetwork(SearchHandle handle, std::uint32_t selector, const char* mac, const char* currentIP,
                            const char* newIP, const char* netmask, const char* gateway, int dhcp) noexcept;
// ONVIF (selector kSearchProtocolOnvif): the same through the device service at `serviceURI`.
int Nexara_Device_AssignIP(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* currentIP,
                           const char* newIP, const char* user, const char* password) noexcept;
// ONVIF: the same with a netmask and a gateway (dotted; empty or null: the device keeps
// its own): SetNetworkDefaultGateway, then SetNetworkInterfaces with the netmask's
// prefix length.
int Nexara_Device_AssignNetwork(SearchHandle handle, std::uint32_t selector, const char* serviceURI,
                                const char* currentIP, const char* newIP, const char* netmask, const char* gateway,
                                const char* user, const char* password) noexcept;

// Maker's protocol (selector 1): 1006 restart, 1010 reset, 1012 factory default.
int Nexara_SetMaintenanceCmd(SearchHandle handle, std::uint32_t selector, int code, const char* mac,
                             const char* ip) noexcept;
// ONVIF (selector kSearchProtocolOnvif): restart, reset (keeps the network settings), factory default.
int Nexara_Device_Reboot(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                         const char* password) noexcept;
int Nexara_Device_Reset(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                        const char* password) noexcept;
int Nexara_Device_FactoryDefault(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                                 const char* password) noexcept;

// Maintenance codes of the maker's protocol.
inline constexpr int kMaintenanceRestart = 1006;
inline constexpr int kMaintenanceReset = 1010;
inline constexpr int kMaintenanceFactoryDefault = 1012;

}  // namespace orvane
