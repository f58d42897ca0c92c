#pragma once

// Fetches a device's still picture, again and again, answering its login challenge:
// the first request goes without credentials; a Digest challenge is answered with
// Digest, a Basic one with Basic, and the scheme is kept for the later fetches.
//
// Threads: one thread fetches; Abort() from any other.

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class CHTTPRequest;
struct DigestChallenge;

class PictureFetcher {
public:
    PictureFetcher(std::string url, std::string user, std::string password, std::uint32_t timeoutMs = 5000);
    ~PictureFetcher();
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    // The picture's bytes (PNG, JPEG, ...); false with a reason for the user.
    bool Fetch(std::string& bytes, std::string& error);
    // Final: the fetch in progress and every later one fail.
    void Abort();

private:
    enum class Login { Unknown, Basic, Digest };

    std::string url_;
    std::string user_;
    std::string password_;
    std::uint32_t timeoutMs_;
    Login login_ = Login::Unknown;
    std::unique_ptr<DigestChallenge> digest_;
    std::uint32_t nonceCount_ = 0;
    std::unique_ptr<CHTTPRequest> request_;
};

}  // namespace orvane
