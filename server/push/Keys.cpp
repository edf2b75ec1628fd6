/*
 * Turns raw P-256 key bytes into OpenSSL key objects and back, derives ECDH secrets from them, and
 * converts bytes to and from base64url with libsodium. Raw input is tested for its lengths and
 * prefix, packed into an OpenSSL parameter list and imported; an imported key is handed out only
 * after OpenSSL has validated it. Two kinds of failure stay apart: bad key material gives nullopt,
 * while a library call that should have worked throws CryptoError.
 */
#include "server/push/Keys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <sodium.h>

namespace sabora::server::push {
namespace {

using BnPtr = std::unique_ptr<BIGNUM, Freer<BN_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM_free>>;

constexpr char kCurve[] = "prime256v1";

// For calls that fail only when the library does. Where the caller's bytes may be at fault, the
// code tests the result itself and returns null or nullopt instead.
void check(bool ok, const char* what) {
    if (!ok)
        throw CryptoError(std::string("OpenSSL failed: ") + what);
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A key made from parameters; null when OpenSSL refuses them.
PkeyPtr keyFromParams(const OSSL_PARAM* params, int selection) {
    // The type here is only "EC"; the curve comes from the group name in the parameters.
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    check(ctx != nullptr, "EVP_PKEY_CTX_new_from_name");
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, selection, const_cast<OSSL_PARAM*>(params)) <= 0)
        return nullptr;
    // Owned at once, so that each return or throw below frees the key.
    PkeyPtr key(raw);
    // fromdata takes the point as given: make sure it lies on the curve.
    PkeyCtxPtr checkCtx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    check(checkCtx != nullptr, "EVP_PKEY_CTX_new_from_pkey");
    if (EVP_PKEY_public_check(checkCtx.get()) != 1)
        return nullptr;
    // The point alone may be valid and still belong to another scalar; this check ties the two
    // halves together. A public key has no scalar to compare, so it skips this.
    if (selection == EVP_PKEY_KEYPAIR && EVP_PKEY_pairwise_check(checkCtx.get()) != 1)
        return nullptr;
    return key;
}

// The size is tested first, so an empty view is never indexed. A compressed point (33 bytes,
// prefix 0x02 or 0x03) is refused here.
bool isPoint(std::string_view point) {
    return point.size() == kPointBytes && point[0] == 0x04;
}

} // namespace

std::string base64Url(std::string_view bytes) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The macro counts a terminating NUL: 16 bytes need 22 characters, so 23 are reserved, and the
    // resize below drops the last one.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytesOf(bytes), bytes.size(), variant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
    // Decoding never gives more bytes than there are characters, so the text's own size is room
    // enough; the resize at the end cuts it to the real length.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, libsodium stops at the first character outside the alphabet and
    // may still report success. Comparing the end with the text's end refuses such input, "="
    // padding included.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

EcKey EcKey::generate() {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    check(key != nullptr, "EVP_PKEY_Q_keygen");
    return EcKey(std::move(key));
}

std::optional<EcKey> EcKey::fromRaw(std::string_view scalar, std::string_view point) {
    if (scalar.size() != kScalarBytes || !isPoint(point))
        return std::nullopt;
    // Reads the scalar as a big-endian number. The builder only refers to this number and to the
    // point's bytes until OSSL_PARAM_BLD_to_param copies them, so both must live until then.
    BnPtr priv(BN_bin2bn(bytesOf(scalar), static_cast<int>(scalar.size()), nullptr));
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    check(priv && bld, "BN_bin2bn");
    // The length 0 for the group name makes OpenSSL measure the string itself.
    check(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0) &&
              OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) &&
              OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                               point.size()),
          "OSSL_PARAM_BLD_push");
    ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    check(params != nullptr, "OSSL_PARAM_BLD_to_param");
    PkeyPtr key = keyFromParams(params.get(), EVP_PKEY_KEYPAIR);
    if (!key)
        return std::nullopt;
    return EcKey(std::move(key));
}

std::optional<EcKey> EcKey::fromPoint(std::string_view point) {
    if (!isPoint(point))
        return std::nullopt;
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    check(bld != nullptr, "OSSL_PARAM_BLD_new");
    check(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0) &&
              OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                               point.size()),
          "OSSL_PARAM_BLD_push");
    ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    check(params != nullptr, "OSSL_PARAM_BLD_to_param");
    PkeyPtr key = keyFromParams(params.get(), EVP_PKEY_PUBLIC_KEY);
    if (!key)
        return std::nullopt;
    return EcKey(std::move(key));
}

std::string EcKey::point() const {
    std::string out(kPointBytes, '\0');
    std::size_t length = 0;
    // The length test also keeps the promise of the uncompressed form: a compressed point would
    // come out as 33 bytes and throw.
    check(EVP_PKEY_get_octet_string_param(m_key.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                          reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                          &length) == 1 &&
              length == kPointBytes,
          "EVP_PKEY_get_octet_string_param");
    return out;
}

std::string EcKey::scalar() const {
    // Left null so that OpenSSL allocates the number; it is ours to free, which priv takes over.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(m_key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1)
        return {};
    BnPtr priv(raw);
    std::string out(kScalarBytes, '\0');
    // Pads with zeros on the left: a scalar whose top byte is zero still comes out as 32 bytes.
    // Without the padding it would be 31, and fromRaw would refuse it.
    check(BN_bn2binpad(priv.get(), reinterpret_cast<unsigned char*>(out.data()),
                       static_cast<int>(out.size())) == static_cast<int>(kScalarBytes),
          "BN_bn2binpad");
    return out;
}

// Only own needs its private half; of peer the public point is used.
std::string sharedSecret(const EcKey& own, const EcKey& peer) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
    check(ctx != nullptr, "EVP_PKEY_CTX_new_from_pkey");
    std::size_t length = 0;
    // A derive call without a buffer only asks for the size needed; the second call below writes
    // the secret and sets length to what it wrote.
    check(EVP_PKEY_derive_init(ctx.get()) == 1 &&
              EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
              EVP_PKEY_derive(ctx.get(), nullptr, &length) == 1,
          "EVP_PKEY_derive");
    std::string out(length, '\0');
    check(EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length) == 1,
          "EVP_PKEY_derive");
    out.resize(length);
    return out;
}

} // namespace sabora::server::push
