/*
 * Collects search-library replies through a static callback whose context is the recorder; the
 * library's threads append under a mutex and wake a condition variable that WaitFor blocks on.
 */
#include "ReplyRecorder.h"

namespace orvane::test {

void ReplyRecorder::Callback(std::uint32_t kind, const char* text, std::uint32_t source, void* context)
{
    auto* recorder = static_cast<ReplyRecorder*>(context);
    {
        std::lock_guard guard(recorder->lock_);
        recorder->replies_.emplace_back(kind, text);
        recorder->sources_.push_back(source);
    }
    recorder->changed_.notify_all();
}

std::vector<std::uint32_t> ReplyRecorder::Sources() const
{
    std::lock_guard guard(lock_);
    return sources_;
}

std::vector<std::pair<std::uint32_t, std::string>> ReplyRecorder::Replies() const
{
    std::lock_guard guard(lock_);
    return replies_;
}

std::size_t ReplyRecorder::Count(std::uint32_t kind) const
{
    std::lock_guard guard(lock_);
    return CountLocked(kind);
}

bool ReplyRecorder::WaitFor(std::uint32_t kind, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(lock_);
    // The predicate is rechecked on each wake, so spurious wakes are ignored and false means the
    // timeout came first.
    return changed_.wait_for(guard, timeout, [&] { return CountLocked(kind) >= count; });
}

std::size_t ReplyRecorder::CountLocked(std::uint32_t kind) const
{
    std::size_t count = 0;
    for (const auto& reply : replies_)
        count += reply.first == kind ? 1 : 0;
    return count;
}

}  // namespace orvane::test
