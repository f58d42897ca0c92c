#pragma once

#include <chrono>
#include <functional>

namespace orvane::test {

// Asks `condition` until it holds or `timeout` passes; its last answer. Between two
// questions the calling thread sleeps `poll`, or, in a test with the offscreen
// application (gui/OffscreenApplication.cpp) and on its thread, handles Qt events for
// a moment instead, so posted notifications arrive while the test waits.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30),
               std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// What WaitUntil does between two questions instead of sleeping; the offscreen
// application installs one. It returns false off the thread it serves, and WaitUntil
// then sleeps.
void SetWaitTurn(std::function<bool()> turn);

}  // namespace orvane::test
