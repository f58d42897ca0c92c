/*
 * Runs a background loop that fetches a still picture with a PictureFetcher, hands each result to
 * the callback, then waits out the rest of the interval counted from the start of that fetch.
 * Start, Stop and the thread share lock_, stop_ and fetcher_. Stop sets stop_, aborts the fetch in
 * progress, wakes the wait and joins, so Start first stops any earlier loop before it begins a new
 * one.
 */
#include "quickview/PictureLoop.h"

#include "quickview/PictureFetcher.h"

namespace orvane {

PictureLoop::~PictureLoop()
{
    Stop();
}

void PictureLoop::Start(const std::string& url, const std::string& user, const std::string& password,
                        std::chrono::milliseconds interval, Callback callback)
{
    // Ends any earlier loop first, because thread_ must not be joinable when it is assigned a new
    // thread.
    Stop();
    auto fetcher = std::make_shared<PictureFetcher>(url, user, password);
    {
        std::lock_guard lock(lock_);
        stop_ = false;
        fetcher_ = fetcher;
    }
    thread_ = std::thread([this, fetcher, interval, callback = std::move(callback)] {
        for (;;) {
            const auto started = std::chrono::steady_clock::now();
            std::string bytes;
            std::string error;
            const bool ok = fetcher->Fetch(bytes, error);
            {
                std::lock_guard lock(lock_);
                // Checked after the fetch, so a result that arrives after Stop never reaches the
                // callback.
                if (stop_)
                    return;
            }
            callback(ok, bytes, error);
            std::unique_lock lock(lock_);
            // The deadline counts from `started`: a 300 ms fetch with a 1000 ms interval leaves a
            // 700 ms wait, and a fetch slower than the interval starts the next one at once.
            if (wake_.wait_until(lock, started + interval, [this] { return stop_; }))
                return;
        }
    });
}

void PictureLoop::Stop()
{
    {
        std::lock_guard lock(lock_);
        stop_ = true;
        if (fetcher_)
            fetcher_->Abort();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // The thread holds its own copy of the fetcher, so this reset only drops the copy that Stop
    // uses for Abort.
    std::lock_guard lock(lock_);
    fetcher_.reset();
}

}  // namespace orvane
