/*
 * Builds TLS material for tests with OpenSSL: a self-signed P-256 certificate and key as PEM text,
 * a server SSL_CTX loaded from such PEM, and a small file writer. MakeSelfSignedCertificate
 * returns empty PEM strings when the key or the certificate cannot be created. MakeServerContext
 * returns null when the PEM cannot be parsed or loaded into the context.
 */
#include "TestCertificate.h"

#include <fstream>
#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orvane::test {

namespace {

// The pointer from BIO_get_mem_data belongs to the BIO, so its contents are copied out before the
// BIO is freed.
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TestCertificate MakeSelfSignedCertificate(const std::string& commonName,
                                          const std::vector<std::string>& subjectAltNames)
{
    TestCertificate result;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (key == nullptr || cert == nullptr)
        return result;
    // The value 2 means X.509 version 3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour ago until one day from now, which tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // Issuer equal to subject makes the certificate self-signed.
    X509_set_issuer_name(cert, name);

    X509V3_CTX v3{};
    X509V3_set_ctx_nodb(&v3);
    // The certificate is passed as both issuer and subject, so any extension that refers to its
    // issuer resolves to itself.
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    const auto addExtension = [&](int nid, const std::string& value) {
        // An extension whose text does not parse is skipped without any report.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str())) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    };
    // CA:TRUE together with keyCertSign lets this certificate be its own trust anchor for a client
    // that is given it to trust.
    addExtension(NID_basic_constraints, "critical,CA:TRUE");
    addExtension(NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(NID_ext_key_usage, "serverAuth");
    if (!subjectAltNames.empty()) {
        std::string sans;
        for (const std::string& san : subjectAltNames)
            sans += (sans.empty() ? "" : ",") + san;
        addExtension(NID_subject_alt_name, sans);
    }
    X509_sign(cert, key, EVP_sha256());

    BIO* certBio = BIO_new(BIO_s_mem());
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    // The key is written unencrypted, with no cipher and no passphrase.
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    result.certificatePem = BioText(certBio);
    result.privateKeyPem = BioText(keyBio);
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

SSL_CTX* MakeServerContext(const TestCertificate& certificate)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr)
        return nullptr;
    BIO* certBio =
        BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(certificate.privateKeyPem.data(), static_cast<int>(certificate.privateKeyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx, key) == 1;
    // The SSL_CTX_use_* calls take their own references, so the local objects are freed either
    // way. Freeing a null X509 or key does nothing.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Opens the file in binary mode and truncates it. It returns false if opening or writing failed.
bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace orvane::test
