#pragma once

#include "views/FrameMessages.h"

namespace orvane {

// What the main frame asks of the logic that decides its commands: discovery
// start, stop and refresh, model-name grouping, and the five view messages. The
// frame only wires menus, toolbar, keys and tool windows to these calls and
// updates its command states from the two queries.
//
// Threads: user-interface thread only.
class IFrameController : public IFrameMessages {
public:
    virtual void StartDiscovery() = 0;         // 32801, also posted once at start-up
    virtual void StopDiscovery() = 0;          // 32802
    virtual void Refresh() = 0;                // 32803 and F5
    virtual void ToggleModelNameGrouping() = 0;  // 32819
    virtual bool IsDiscoveryRunning() const = 0;
    virtual bool IsModelNameGrouping() const = 0;
};

}  // namespace orvane
