#pragma once
// P-256 keys for Web Push, over OpenSSL 3's EVP interface, and the base64url text that the
// browser and the push services use for keys and secrets.
#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sabora::server::push {

// Every OpenSSL object is owned by one of these, freed with its own function.
template <auto Free> struct Freer {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX_free>>;

// Bytes as base64url without padding, and back; nullopt for text that is not base64url.
std::string base64Url(std::string_view bytes);
std::optional<std::string> fromBase64Url(std::string_view text);

// The lengths of a raw key: an uncompressed point (0x04, x, y) and a private scalar.
inline constexpr std::size_t kPointBytes = 65;
inline constexpr std::size_t kScalarBytes = 32;

class EcKey {
public:
    static EcKey generate();
    // A key pair from its raw halves; nullopt when they are no P-256 key.
    static std::optional<EcKey> fromRaw(std::string_view scalar, std::string_view point);
    // A public key only (a subscription's p256dh); nullopt when it is no point on the curve.
    static std::optional<EcKey> fromPoint(std::string_view point);

    // The uncompressed point, 65 bytes.
    std::string point() const;
    // The private scalar, 32 bytes (empty for a public key only).
    std::string scalar() const;
    EVP_PKEY* get() const { return m_key.get(); }

private:
    explicit EcKey(PkeyPtr key) : m_key(std::move(key)) {}
    PkeyPtr m_key;
};

// ECDH between our private key and a peer's public key: the shared x coordinate, 32 bytes.
std::string sharedSecret(const EcKey& own, const EcKey& peer);

// Thrown when OpenSSL fails where it should not (out of memory, a broken library).
struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace sabora::server::push
