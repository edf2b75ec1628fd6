#pragma once
// What a push service and a browser would check of the server's notifications, done apart from
// the server's own code: the signature with OpenSSL, the decryption in Debian's Python
// cryptography package.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace sabora::test {

// An Authorization header "vapid t=<token>, k=<key>", read and checked.
struct VapidHeader {
    std::string publicKey;  // k, base64url
    std::string signedPart; // the token's header and claims, as signed
    std::string signature;  // raw r || s
    nlohmann::json claims;
    bool signatureValid = false; // against publicKey
};
VapidHeader readVapidHeader(const std::string& value);

// An ES256 signature (raw r || s) of text, checked with a base64url public point.
bool verifyEs256(const std::string& publicKey, const std::string& text,
                 const std::string& signature);

// The plaintext of a push message body, decrypted by an independent implementation with the
// browser's private key and auth secret (base64url); "!" and the reason when it fails.
std::string decryptElsewhere(const std::string& body, const std::string& privateKey,
                             const std::string& auth);

} // namespace sabora::test
