#pragma once
// Message encryption for Web Push: the "aes128gcm" content coding, one record, with the key
// agreed between a key pair of the sender's (fresh for every message) and the subscription's
// public key, mixed with the subscription's authentication secret.
#include "server/push/Keys.h"

#include <string>
#include <string_view>

namespace sabora::server::push {

inline constexpr std::size_t kAuthBytes = 16;
inline constexpr std::size_t kSaltBytes = 16;
// The record size written in the header: one record holds the whole message.
inline constexpr std::size_t kRecordSize = 4096;
// What fits in that record beside the delimiter and the tag.
inline constexpr std::size_t kMaxPlaintext = kRecordSize - 1 - 16;

// A subscription's keys, raw: p256dh (a P-256 point) and auth (16 bytes).
struct ReceiverKeys {
    EcKey p256dh;
    std::string auth;
};

// The body of a push message: header (salt, record size, the sender's public key) and the
// one record. Throws std::invalid_argument for a plaintext longer than kMaxPlaintext.
std::string encryptMessage(std::string_view plaintext, const ReceiverKeys& to);
// The same with the sender's key pair and salt given (tests that know what comes out).
std::string encryptMessage(std::string_view plaintext, const ReceiverKeys& to, const EcKey& sender,
                           std::string_view salt);

} // namespace sabora::server::push
