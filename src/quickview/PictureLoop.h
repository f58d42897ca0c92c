#pragma once

// Fetches a still picture about once a second on a thread of its own and hands each
// result to a callback, until stopped. A slow device is not asked again before its
// last picture arrived.
//
// Threads: Start and Stop on the owner's thread; the callback runs on the loop's
// thread and must only hand the result on. Stop (and the destructor) aborts the
// fetch in progress and joins.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

class PictureFetcher;

class PictureLoop {
public:
    // ok, the picture's bytes, or why there is none.
    using Callback = std::function<void(bool ok, const std::string& bytes, const std::string& error)>;

    PictureLoop() = default;
    ~PictureLoop();
    PictureLoop(const PictureLoop&) = delete;
    PictureLoop& operator=(const PictureLoop&) = delete;

    void Start(const std::string& url, const std::string& user, const std::string& password,
               std::chrono::milliseconds interval, Callback callback);
    void Stop();
    bool Running() const { return thread_.joinable(); }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::shared_ptr<PictureFetcher> fetcher_;
    std::thread thread_;
};

}  // namespace orvane
