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
    Stop();
    auto fetcher = std::make_shared<PictureFetcher>(url, user, password);
    {
        std::lock_guard lock(m_lock);
        m_stop = false;
        m_fetcher = fetcher;
    }
    m_thread = std::thread([this, fetcher, interval, callback = std::move(callback)] {
        for (;;) {
            const auto started = std::chrono::steady_clock::now();
            std::string bytes;
            std::string error;
            const bool ok = fetcher->Fetch(bytes, error);
            {
                std::lock_guard lock(m_lock);
                if (m_stop)
                    return;
            }
            callback(ok, bytes, error);
            std::unique_lock lock(m_lock);
            if (m_wake.wait_until(lock, started + interval, [this] { return m_stop; }))
                return;
        }
    });
}

void PictureLoop::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        if (m_fetcher)
            m_fetcher->Abort();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_lock);
    m_fetcher.reset();
}

}  // namespace orvane
