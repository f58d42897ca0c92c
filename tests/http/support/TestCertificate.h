#pragma once

// Self-signed certificates made on the fly for the TLS test servers.

#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace orvane::test {

struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

// An EC P-256 key and a self-signed certificate valid for a day around now.
// subjectAltNames are OpenSSL names such as "IP:127.0.0.1" or "DNS:device.test".
TestCertificate MakeSelfSignedCertificate(const std::string& commonName,
                                          const std::vector<std::string>& subjectAltNames);

// A server context presenting `certificate`; the caller frees it with SSL_CTX_free.
SSL_CTX* MakeServerContext(const TestCertificate& certificate);

// Writes `text` to `path`; false on error.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace orvane::test
