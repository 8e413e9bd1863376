// Certificates made at test time: a certificate authority and a server certificate it signs for
// 127.0.0.1 and localhost, written as PEM files. A second, unrelated authority makes a server the game
// must not trust. Test code only (links OpenSSL).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace harness {

// The authority's private key is not among these: it stays in memory and is freed once the server
// certificate is signed.
struct TlsFiles {
    std::filesystem::path caFile;    // the authority's certificate (what NET_CA_FILE names)
    std::filesystem::path certFile;  // the server's certificate
    std::filesystem::path keyFile;   // the server's private key
};

namespace detail {

// The caller owns the key and frees it with EVP_PKEY_free.
inline EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) throw std::runtime_error("cannot make a test key");
    return key;
}

// Builds an extension from OpenSSL's text form. The context names both certificates because some
// values are computed from them: "hash" needs the subject's public key, "keyid:always" the
// issuer's key identifier. Hence the public key must be set before this is called.
inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("cannot make a certificate extension");
    // X509_add_ext stores its own copy, at the end of the list for -1, so the extension made here
    // is still freed below.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A null issuer makes a self-signed authority, otherwise a server certificate signed with
// issuerKey. The caller frees the result.
inline X509* NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, so a small clock difference does not matter, until a week from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : cert;
    if (issuer == nullptr) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients compare the host they connect to with these names, so both ways of writing
        // loopback work.
        AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Copied from the issuer's subject key identifier, which the authority branch above adds.
        AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field set above; it returns the
    // signature's length, 0 on failure.
    if (X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
    return cert;
}

inline void WriteCert(const std::filesystem::path& file, X509* cert) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
    PEM_write_X509(out, cert);
    std::fclose(out);
}

inline void WriteKey(const std::filesystem::path& file, EVP_PKEY* key) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
    // Without a cipher the key is written unencrypted, so a server can load it without a
    // passphrase.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

}  // namespace detail

// A fresh authority named `name` and a server certificate it signed, as files "<name>-ca.pem",
// "<name>-server.pem", "<name>-server-key.pem" in `folder`.
inline TlsFiles MakeTestTls(const std::filesystem::path& folder, const std::string& name = "test") {
    std::filesystem::create_directories(folder);
    EVP_PKEY* caKey = detail::NewKey();
    // The authority comes first, since its certificate and key sign the server's.
    X509* ca = detail::NewCert(caKey, (name + " test authority").c_str(), nullptr, nullptr, 1);
    EVP_PKEY* serverKey = detail::NewKey();
    X509* server = detail::NewCert(serverKey, "127.0.0.1", ca, caKey, 2);
    TlsFiles files{folder / (name + "-ca.pem"), folder / (name + "-server.pem"),
                   folder / (name + "-server-key.pem")};
    detail::WriteCert(files.caFile, ca);
    detail::WriteCert(files.certFile, server);
    detail::WriteKey(files.keyFile, serverKey);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return files;
}

}  // namespace harness
