/*
 * Takes a push request's Authorization header and body apart the way their receivers would, so
 * that tests can compare the parts with what they expect. The header is split as text, its claims
 * are parsed as JSON, and the token's signature is checked against the key the same header
 * carries, so a valid signature does not yet say whose key it was. Base64url decoding and the
 * import of the public point come from the server's push code. Bodies go through a temporary file
 * to a Python child process, whose output is the result.
 */
#include "PushChecks.h"

#include "server/push/Keys.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace sabora::test {

using server::push::fromBase64Url;

namespace {

template <auto Free> struct Freer {
    template <typename T> void operator()(T* p) const { Free(p); }
};
// OPENSSL_free is a macro, so it has no address to give Freer as a template argument.
struct OpensslFree {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

} // namespace

bool verifyEs256(const std::string& publicKey, const std::string& text,
                 const std::string& signature) {
    const std::optional<std::string> point = fromBase64Url(publicKey);
    // 64 bytes are r and s at 32 each; the two reads below rely on this length.
    if (!point || signature.size() != 64)
        return false;
    const std::optional<server::push::EcKey> key = server::push::EcKey::fromPoint(*point);
    if (!key)
        return false;
    // OpenSSL checks a DER signature: r and s go into one.
    std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG_free>> sig(ECDSA_SIG_new());
    const auto* raw = reinterpret_cast<const unsigned char*>(signature.data());
    BIGNUM* r = BN_bin2bn(raw, 32, nullptr);
    BIGNUM* s = BN_bin2bn(raw + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. On any failure they are still owned
    // here; BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer. The length varies with the leading bits of r
    // and s, so the returned one must be used.
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    const std::unique_ptr<unsigned char, OpensslFree> ownedDer(der);
    std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    // The length is tested before it is cast to an unsigned type. A wrong signature gives 0 and an
    // error may give a negative value, so only 1 passes.
    return derLength > 0 && ctx &&
           EVP_DigestVerifyInit_ex(ctx.get(), nullptr, "SHA256", nullptr, nullptr, key->get(),
                                   nullptr) == 1 &&
           EVP_DigestVerify(ctx.get(), der, static_cast<std::size_t>(derLength),
                            reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
}

VapidHeader readVapidHeader(const std::string& value) {
    VapidHeader h;
    const std::string start = "vapid t=";
    const std::size_t comma = value.find(", k=");
    if (!value.starts_with(start) || comma == std::string::npos) {
        ADD_FAILURE() << "not a vapid header: " << value;
        return h;
    }
    // For "vapid t=a.b.c, k=K" the comma is at 13: the token is the 13 - 8 = 5 characters "a.b.c",
    // and the key starts at 13 + 4 = 17.
    const std::string token = value.substr(start.size(), comma - start.size());
    h.publicKey = value.substr(comma + 4);
    const std::size_t dot = token.rfind('.');
    const std::size_t first = token.find('.');
    if (dot == std::string::npos || first == dot) {
        ADD_FAILURE() << "not a signed token: " << token;
        return h;
    }
    h.signedPart = token.substr(0, dot);
    // A signature that does not decode becomes empty, which verifyEs256 refuses by its length.
    h.signature = fromBase64Url(token.substr(dot + 1)).value_or("");
    const nlohmann::json header =
        nlohmann::json::parse(fromBase64Url(token.substr(0, first)).value_or("{}"));
    EXPECT_EQ(header.value("alg", ""), "ES256");
    EXPECT_EQ(header.value("typ", ""), "JWT");
    h.claims = nlohmann::json::parse(
        fromBase64Url(token.substr(first + 1, dot - first - 1)).value_or("{}"));
    h.signatureValid = verifyEs256(h.publicKey, h.signedPart, h.signature);
    return h;
}

std::string decryptElsewhere(const std::string& body, const std::string& privateKey,
                             const std::string& auth) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("sabora-push-" + std::to_string(::getpid()) + "-" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(&body)) + ".bin");
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(file, std::ios::binary) << body;
    // The arguments are a temporary path and base64url texts: nothing a shell would read.
    const std::string command = "/usr/bin/python3 " + std::string(SABORA_PUSH_DECRYPT) + " " +
                                file.string() + " " + privateKey + " " + auth + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> chunk{};
        for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
            out.append(chunk.data(), n);
        // Standard error is in the pipe too, so the text after "!" holds the reason.
        if (::pclose(pipe) != 0)
            out = "!" + out;
    } else {
        out = "!cannot run python3";
    }
    std::filesystem::remove(file);
    return out;
}

} // namespace sabora::test
