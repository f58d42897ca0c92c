#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTP/1.1 messages as the simulated devices read and write them.
namespace orvane::devsim {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method, target, path, query, version;
    HeaderList headers;
    std::string body;

    // The first header of that name (compared ignoring case), or empty text.
    std::string Header(std::string_view name) const;
    bool KeepAlive() const;
};

// Reads one request from the front of a growing buffer.
class HttpRequestParser {
public:
    enum class Result { NeedMore, Done, Error };
    static constexpr std::size_t kMaxHeaderBytes = std::size_t{16} * 1024;
    static constexpr std::size_t kMaxBodyBytes = std::size_t{1024} * 1024;

    // On Done, `request` holds the message and its bytes are removed from `buffer`.
    // On Error, ErrorStatus() says which status to answer (400, 413, 431, 501, 505).
    Result Parse(std::string& buffer, HttpRequest& request);
    int ErrorStatus() const { return errorStatus_; }
    // True after the head of a request that asked for "Expect: 100-continue" was read.
    bool WantsContinue() const { return wantsContinue_; }

private:
    Result Fail(int status)
    {
        errorStatus_ = status;
        return Result::Error;
    }
    int errorStatus_ = 400;
    bool wantsContinue_ = false;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;  // Content-Length, Connection and Date are added when serialised
    std::string body;

    void SetHeader(std::string name, std::string value);
    std::string Serialize(bool keepAlive) const;
};

std::string_view ReasonPhrase(int status);
std::string UrlDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=2" into pairs, decoded; items without "=" get an empty value.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text);
std::string FormValue(const std::vector<std::pair<std::string, std::string>>& form, std::string_view key);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace orvane::devsim
