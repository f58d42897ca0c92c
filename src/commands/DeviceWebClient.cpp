/*
 * Sends a form POST through the client's single CHTTPRequest, passing the body's bytes with their
 * length. A failed send returns 0; otherwise the request's status code is returned.
 */
#include "commands/DeviceWebClient.h"

namespace orvane {

int HttpDeviceWebClient::Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path,
                              const std::string& body, const std::string& user, const std::string& password,
                              std::uint32_t timeoutMs)
{
    if (!request_.SendRequest(path, body.c_str(), host, port, static_cast<std::uint32_t>(body.size()),
                              CHTTPRequest::kPost, user.c_str(), password.c_str(), useTls, timeoutMs))
        return 0;
    return request_.StatusCode();
}

}  // namespace orvane
