/*
 * Formats timestamps for display and builds the reason lines of a device's status tooltip from the
 * check reason stored on the device.
 */
#include "views/StatusReason.h"

#include <ctime>

#include "platform/CalendarTime.h"

namespace orvane {

std::string FormatLocalTime(std::int64_t seconds)
{
    if (seconds <= 0)
        return {};
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!platform::LocalFields(time, local))
        return {};
    char text[32];
    // strftime returns 0 when the text does not fit; the fixed format needs 19 of the 32
    // characters.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

std::string StatusReasonText(const DeviceCommonInfo& device)
{
    // The checker probes the maker's families over the web and everything else it
    // found through WS-Discovery over ONVIF; anything else it never touches.
    if (device.CheckStatus == DeviceStatus::NotChecked && !device.IsKnownFamily() && device.ONVIFSupport == 0) {
        // Falls back to the customer's model name when the maker's is empty.
        const std::string& model = device.ModelName.empty() ? device.CustomerModelName : device.ModelName;
        return "The model list does not know the model \"" + model + "\", so this device is not checked.";
    }
    const CheckReason& reason = device.Reason;
    std::string text;
    // Adds "label value" on a new line, skipping empty values so no bare label appears.
    const auto line = [&text](const char* label, const std::string& value) {
        if (value.empty())
            return;
        if (!text.empty())
            text += '\n';
        text += label;
        text += value;
    };
    line("Asked: ", reason.Probe);
    line("Answer: ", reason.Outcome);
    line("User name: ", reason.UserName);
    // The last-answer line appears only beside other lines or when an answer time is recorded. A
    // Probe alone with AnsweredAt 0 gives "Asked: …" and then "Last answer: none yet".
    if (!text.empty() || reason.AnsweredAt > 0) {
        const std::string answered = FormatLocalTime(reason.AnsweredAt);
        line("Last answer: ", answered.empty() ? std::string("none yet") : answered);
    }
    return text;
}

}  // namespace orvane
