/*
 * Encrypts a push message into a body of one aes128gcm record (RFC 8188), with keys derived as Web
 * Push asks (RFC 8291). The secret shared by sender and receiver is mixed with the subscription's
 * auth, and the result with the salt gives the key and the nonce. Salt and sender's public point
 * travel in the clear ahead of the sealed record, so the receiver can derive the same two values.
 * Failing OpenSSL calls throw CryptoError, unfit sizes std::invalid_argument.
 */
#include "server/push/Encryption.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace sabora::server::push {
namespace {

using KdfPtr = std::unique_ptr<EVP_KDF, Freer<EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, Freer<EVP_KDF_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, Freer<EVP_CIPHER_free>>;

constexpr std::size_t kTagBytes = 16;
// This is GCM's default nonce length in OpenSSL, so seal does not have to set one.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kKeyBytes = 16;

// Throwing is enough to clean up, as the OpenSSL objects are held by owning pointers.
void check(bool ok, const char* what) {
    if (!ok)
        throw CryptoError(std::string("OpenSSL failed: ") + what);
}

unsigned char* bytesOf(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// HKDF-SHA-256, extract then expand, to `length` bytes.
std::string hkdf(std::string_view salt, std::string_view ikm, std::string_view info,
                 std::size_t length) {
    KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    check(kdf != nullptr, "EVP_KDF_fetch");
    KdfCtxPtr ctx(EVP_KDF_CTX_new(kdf.get()));
    check(ctx != nullptr, "EVP_KDF_CTX_new");
    // A writable array, because the parameter takes a char*; the casts below are there for the
    // same reason. The length 0 lets OpenSSL measure the name itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                          salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()),
                                          ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::string out(length, '\0');
    check(EVP_KDF_derive(ctx.get(), bytesOf(out), out.size(), params) == 1, "EVP_KDF_derive");
    return out;
}

// AES-128-GCM of the record: ciphertext then tag.
std::string seal(std::string_view key, std::string_view nonce, std::string record) {
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr));
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    check(cipher && ctx, "EVP_CIPHER_fetch");
    check(EVP_EncryptInit_ex2(ctx.get(), cipher.get(),
                              reinterpret_cast<const unsigned char*>(key.data()),
                              reinterpret_cast<const unsigned char*>(nonce.data()), nullptr) == 1,
          "EVP_EncryptInit_ex2");
    // GCM ciphertext is as long as its input, so only the tag needs extra room. A message of 10
    // bytes is a record of 11 with its delimiter, and 27 bytes when sealed.
    std::string out(record.size() + kTagBytes, '\0');
    int written = 0;
    int last = 0;
    check(EVP_EncryptUpdate(ctx.get(), bytesOf(out), &written,
                            reinterpret_cast<const unsigned char*>(record.data()),
                            static_cast<int>(record.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), bytesOf(out) + written, &last) == 1,
          "EVP_Encrypt");
    const std::size_t sealed = static_cast<std::size_t>(written + last);
    // The tag exists only after EVP_EncryptFinal_ex, so this must come last. It is written right
    // behind the ciphertext.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                              bytesOf(out) + sealed) == 1,
          "EVP_CTRL_GCM_GET_TAG");
    out.resize(sealed + kTagBytes);
    return out;
}

// Fills the last byte first: 4096 becomes 00 00 10 00.
std::string bigEndian32(std::size_t value) {
    std::string out(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    return out;
}

} // namespace

// Draws a new salt and sender key for each message. GCM must not use a key and nonce pair twice,
// so callers of the other overload must not repeat the two together.
std::string encryptMessage(std::string_view plaintext, const ReceiverKeys& to) {
    std::string salt(kSaltBytes, '\0');
    check(RAND_bytes(bytesOf(salt), static_cast<int>(salt.size())) == 1, "RAND_bytes");
    return encryptMessage(plaintext, to, EcKey::generate(), salt);
}

std::string encryptMessage(std::string_view plaintext, const ReceiverKeys& to, const EcKey& sender,
                           std::string_view salt) {
    if (plaintext.size() > kMaxPlaintext)
        throw std::invalid_argument("a push message holds at most " +
                                    std::to_string(kMaxPlaintext) + " bytes");
    if (to.auth.size() != kAuthBytes || salt.size() != kSaltBytes)
        throw std::invalid_argument("a push message needs a 16-byte secret and salt");
    // The receiver's point goes before the sender's in the key info. The receiver builds the same
    // text, so another order would give it other keys.
    const std::string senderPoint = sender.point();
    // The secret the two keys agree on, bound to both of them and to the subscription's auth.
    std::string keyInfo = std::string("WebPush: info", 14) + to.p256dh.point() + senderPoint;
    const std::string ikm = hkdf(to.auth, sharedSecret(sender, to.p256dh), keyInfo, 32);
    // The lengths count the zero byte that ends each label: 27 characters and the zero make 28, 23
    // make 24, and 13 make the 14 above. Without a length the zero would be lost and the keys
    // would differ.
    const std::string key =
        hkdf(salt, ikm, std::string_view("Content-Encoding: aes128gcm\0", 28), kKeyBytes);
    const std::string nonce =
        hkdf(salt, ikm, std::string_view("Content-Encoding: nonce\0", 24), kNonceBytes);
    // The one record is the last: its padding delimiter is 2, and no padding follows.
    std::string record(plaintext);
    record.push_back('\x02');
    std::string body(salt);
    // The declared record size is an upper limit; the last record, here the only one, may be
    // shorter.
    body += bigEndian32(kRecordSize);
    body.push_back(static_cast<char>(senderPoint.size()));
    body += senderPoint;
    body += seal(key, nonce, std::move(record));
    return body;
}

} // namespace sabora::server::push
