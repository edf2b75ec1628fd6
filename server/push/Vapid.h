#pragma once
// The server's identity towards push services: one P-256 key pair for the whole school, made
// at the first start and kept in the store, so every server process signs alike and the
// browsers' subscriptions (made for its public key) outlive a restart.
#include "server/push/Address.h"
#include "server/push/Keys.h"
#include "server/store/Db.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sabora::server::push {

// A signature says "valid for" this long; push services take up to a day.
inline constexpr std::int64_t kVapidLifetimeSeconds = 12 * 3600;

class Vapid {
public:
    // The store's key pair, made and kept there by the first process that asks.
    static Vapid fromStore(Db& db, std::string subject);
    Vapid(EcKey key, std::string subject) : m_key(std::move(key)), m_subject(std::move(subject)) {}

    // The public key as the browser's subscribe call takes it: the uncompressed point,
    // base64url.
    std::string publicKey() const { return base64Url(m_key.point()); }

    // The Authorization header's value for a post to this push service:
    // "vapid t=<signed token>, k=<public key>".
    std::string authorization(const PushAddress& to, std::int64_t now) const;

private:
    EcKey m_key;
    std::string m_subject;
};

// An ES256 signature of the text: r and s, 32 bytes each.
std::string signEs256(const EcKey& key, std::string_view text);

} // namespace sabora::server::push
