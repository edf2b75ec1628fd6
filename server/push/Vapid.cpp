/*
 * Signs posts to push services with one P-256 key pair held in the push_keys table. fromStore
 * settles which pair is used, and nothing after that touches the store. For each post,
 * authorization builds a token for the push service's origin, has signEs256 sign it and adds the
 * public key. An OpenSSL call that fails in signEs256 throws CryptoError, so no half-made header
 * comes back.
 */
#include "server/push/Vapid.h"

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <cstdio>

namespace sabora::server::push {
namespace {

using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG_free>>;

constexpr std::string_view kKeyName = "vapid";

void check(bool ok, const char* what) {
    if (!ok)
        throw CryptoError(std::string("OpenSSL failed: ") + what);
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Column 0 must be the private scalar and column 1 the public point. No row, or text that is not
// base64url, gives nullopt, which fromStore turns into an exception.
std::optional<EcKey> keyOf(const Rows& r) {
    if (r.empty())
        return std::nullopt;
    const std::optional<std::string> scalar = fromBase64Url(r.view(0, 0));
    const std::optional<std::string> point = fromBase64Url(r.view(0, 1));
    if (!scalar || !point)
        return std::nullopt;
    return EcKey::fromRaw(*scalar, *point);
}

} // namespace

Vapid Vapid::fromStore(Db& db, std::string subject) {
    const EcKey made = EcKey::generate();
    // Of several processes starting at once, the first key written is the one all keep.
    std::optional<EcKey> kept = db.write([&](Connection& c) {
        c.exec("INSERT INTO push_keys (name, private_key, public_key) VALUES ($1, $2, $3) "
               "ON CONFLICT (name) DO NOTHING",
               {std::string(kKeyName), base64Url(made.scalar()), base64Url(made.point())});
        // Reads the row back instead of using the pair just made: if the name was already there,
        // the INSERT wrote nothing and the new pair is dropped.
        return keyOf(c.exec("SELECT private_key, public_key FROM push_keys WHERE name = $1",
                            {std::string(kKeyName)}));
    });
    if (!kept)
        throw std::runtime_error("the store's push key is damaged");
    return Vapid(std::move(*kept), std::move(subject));
}

std::string Vapid::authorization(const PushAddress& to, std::int64_t now) const {
    const std::string header = base64Url(R"({"typ":"JWT","alg":"ES256"})");
    // The token is tied to one push service by aud; exp is 43200 seconds ahead, so now = 1000
    // gives 44200.
    std::string claims = "{\"aud\":" + jsonString(to.origin()) +
                         ",\"exp\":" + std::to_string(now + kVapidLifetimeSeconds);
    if (!m_subject.empty())
        claims += ",\"sub\":" + jsonString(m_subject);
    claims += "}";
    const std::string signedPart = header + "." + base64Url(claims);
    const std::string token = signedPart + "." + base64Url(signEs256(m_key, signedPart));
    return "vapid t=" + token + ", k=" + publicKey();
}

std::string signEs256(const EcKey& key, std::string_view text) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    check(ctx != nullptr, "EVP_MD_CTX_new");
    std::size_t length = 0;
    // The first EVP_DigestSign has no buffer and only asks for the largest size. The second sets
    // length to what it wrote, which may be less, so the parse below goes by length.
    check(EVP_DigestSignInit_ex(ctx.get(), nullptr, "SHA256", nullptr, nullptr, key.get(),
                                nullptr) == 1 &&
              EVP_DigestSign(ctx.get(), nullptr, &length,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1,
          "EVP_DigestSign");
    std::string der(length, '\0');
    check(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                         reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1,
          "EVP_DigestSign");
    // OpenSSL writes the signature in DER; a token carries r and s as they are.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    SigPtr sig(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(length)));
    check(sig != nullptr, "d2i_ECDSA_SIG");
    std::string out(64, '\0');
    unsigned char* raw = reinterpret_cast<unsigned char*>(out.data());
    // Pads with zeros on the left: an r of 31 bytes still fills 32, so s starts at byte 32.
    check(BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), raw, 32) == 32 &&
              BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), raw + 32, 32) == 32,
          "BN_bn2binpad");
    return out;
}

} // namespace sabora::server::push
