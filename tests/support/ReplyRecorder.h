#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

// Collects what the search library hands to its callback (from the library's threads).
class ReplyRecorder {
public:
    static void Callback(std::uint32_t kind, const char* text, std::uint32_t source, void* context);
    std::vector<std::pair<std::uint32_t, std::string>> Replies() const;
    // The address each reply came from, in the order of Replies().
    std::vector<std::uint32_t> Sources() const;
    std::size_t Count(std::uint32_t kind) const;
    // Waits until `count` replies of `kind` arrived or `timeout` passed.
    bool WaitFor(std::uint32_t kind, std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::size_t CountLocked(std::uint32_t kind) const;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::pair<std::uint32_t, std::string>> replies_;
    std::vector<std::uint32_t> sources_;
};

}  // namespace orvane::test
