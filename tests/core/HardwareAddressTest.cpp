/*
 * Checks IdentityHardwareAddress against a table of inputs. Six hex octets, written bare or with
 * one consistent separator and trimmed of surrounding whitespace, come back upper-case and
 * colon-separated. All-zero, broadcast, multicast and malformed text yield no value.
 */
#include "core/HardwareAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

TEST(HardwareAddress, OnlySixUnicastOctetsThatAreNotAllZeroIdentifyADevice)
{
    // Each pair holds the input text and its expected canonical form, or nullopt when the text
    // must not identify a device. In every group case the first octet (01, 33, FF) has its lowest
    // bit set, while the 02 case has it clear and is accepted.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"00408cfab754", "00:40:8C:FA:B7:54"},
        {"00:40:8c:fa:b7:54", "00:40:8C:FA:B7:54"},
        {"00-40-8C-FA-B7-54", "00:40:8C:FA:B7:54"},
        {"00.40.8c.fa.b7.54", "00:40:8C:FA:B7:54"},
        {" 02:A7:F1:00:00:05\n", "02:A7:F1:00:00:05"},
        {"02:00:00:00:00:00", "02:00:00:00:00:00"},  // locally administered is unicast too
        // Placeholders and group addresses.
        {"00:00:00:00:00:00", std::nullopt},
        {"000000000000", std::nullopt},
        {"FF:FF:FF:FF:FF:FF", std::nullopt},
        {"01:00:5e:00:00:fb", std::nullopt},
        {"33-33-00-00-00-01", std::nullopt},
        // Not six octets.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"00408cfab7", std::nullopt},
        {"00408cfab7540", std::nullopt},
        {"00:40:8c:fa:b7:54:", std::nullopt},
        {"00:40-8c:fa:b7:54", std::nullopt},  // mixed separators
        {"00:40:8c:fa:b7:5g", std::nullopt},
        {"0040:8cfa:b754:", std::nullopt},
        {"12345678901234567", std::nullopt},
        {"not-an-address", std::nullopt},
    };
    // The input is printed in quotes so that a failure on an empty or whitespace-only case is
    // still readable.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IdentityHardwareAddress(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace orvane
