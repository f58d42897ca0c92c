/*
 * Polls a condition until it holds or a deadline passes; each pause runs the hook set through
 * SetWaitTurn, or sleeps when no hook is set or the hook declines.
 */
#include "WaitUntil.h"

#include <mutex>
#include <thread>
#include <utility>

namespace orvane::test {

namespace {

std::mutex turnLock;
std::function<bool()> waitTurn;

bool TakeTurn()
{
    std::function<bool()> turn;
    {
        std::lock_guard guard(turnLock);
        // The hook is copied under the lock and called outside it, so a long turn never holds the
        // lock.
        turn = waitTurn;
    }
    return turn && turn();
}

}  // namespace

void SetWaitTurn(std::function<bool()> turn)
{
    std::lock_guard guard(turnLock);
    waitTurn = std::move(turn);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        if (!TakeTurn())
            std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace orvane::test
