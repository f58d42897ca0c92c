#include "onvif/SoapTransport.h"

namespace orvane {
namespace {

// Placeholder until the HTTP client can carry SOAP (custom Content-Type, extra headers,
// response headers): every request fails as unreachable.
class UnavailableTransport final : public ISoapTransport {
 public:
  SoapHttpReply Post(const SoapHttpRequest&) override { return {}; }
  void Abort() override {}
  void Rearm() override {}
};

}  // namespace

std::unique_ptr<ISoapTransport> MakeHttpSoapTransport() { return std::make_unique<UnavailableTransport>(); }

}  // namespace orvane
