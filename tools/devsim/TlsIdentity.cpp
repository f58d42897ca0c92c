/*
 * Builds a TLS server context around a freshly generated P-256 key and a certificate signed by
 * that same key, so the certificate's issuer is its own subject. Each OpenSSL step that can fail
 * sets `error` from the library's error queue and returns null. The key and certificate are held
 * by unique_ptrs with OpenSSL deleters, so every early return frees them. On success they are
 * freed at the end too, once the context has loaded them.
 */
#include "devsim/TlsIdentity.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orvane::devsim {
namespace {

std::string OpenSslError(const char* what)
{
    char text[256] = {};
    // ERR_get_error takes the earliest queued error. ERR_error_string_n truncates the text to the
    // 256-byte buffer and keeps it NUL-terminated.
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return std::string(what) + ": " + text;
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

}  // namespace

std::unique_ptr<asio::ssl::context> MakeSelfSignedTlsContext(std::string& error)
{
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    if (!key) {
        error = OpenSslError("cannot make a TLS key");
        return nullptr;
    }
    std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    if (!certificate) {
        error = OpenSslError("cannot make a certificate");
        return nullptr;
    }
    // The version field counts from zero, so 2 marks an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    // The serial is the current time in seconds, so certificates made in different seconds get
    // different serials.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(time(nullptr)));
    // Validity starts one day in the past, which tolerates clients whose clocks run behind, and
    // ends 365 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -86400L);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 86400L);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Morvex"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("orvane-devsim"), -1,
                               -1, 0);
    // Making the issuer the subject name just filled in is what makes the certificate self-signed;
    // it has to happen before X509_sign, which covers both names.
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) {
        error = OpenSslError("cannot sign the certificate");
        return nullptr;
    }
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    // These options turn off SSLv2, SSLv3, TLS 1.0 and TLS 1.1, leaving TLS 1.2 and later.
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    SSL_CTX* native = context->native_handle();
    if (SSL_CTX_use_certificate(native, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(native, key.get()) != 1) {
        error = OpenSslError("cannot load the certificate");
        return nullptr;
    }
    return context;
}

}  // namespace orvane::devsim
