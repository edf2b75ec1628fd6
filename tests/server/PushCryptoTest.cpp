// Web Push message encryption against the published example, and the server's signatures as
// a push service checks them.
#include "PushChecks.h"
#include "server/push/Encryption.h"
#include "server/push/Vapid.h"

#include <gtest/gtest.h>

namespace sabora::test {
namespace {

using namespace server::push;

// A text that does not decode fails the test but does not end it: the caller goes on with an empty
// string.
std::string decoded(std::string_view text) {
    const std::optional<std::string> bytes = fromBase64Url(text);
    EXPECT_TRUE(bytes) << text;
    return bytes.value_or("");
}

// The worked example of the message-encryption standard: its keys, salt and text give
// exactly its bytes.
TEST(PushEncryption, TheStandardsExampleEncryptsToItsBytes) {
    const std::optional<EcKey> sender = EcKey::fromRaw(
        decoded("yfWPiYE-n46HLnH0KqZOF1fJJU3MYrct3AELtAQ-oRw"),
        decoded("BP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3"
                "jl7A8"));
    // The receiver is its public point alone, as encrypting needs no private key of the browser's.
    // It is not const because it is moved into the ReceiverKeys below.
    std::optional<EcKey> receiver =
        EcKey::fromPoint(decoded("BCVxsr7N_eNgVRqvHtD0zTZsEc6-VV-JvLexhqUzORcxaOzi6-AYWXvTBHm4bj"
                                 "yPjs7Vd8pZGH6SRpkNtoIAiw4"));
    ASSERT_TRUE(sender && receiver);
    const ReceiverKeys to{std::move(*receiver), decoded("BTBZMqHH6r4Tts7J_aSIgg")};
    // Passing the sender's key and the salt fixes what the shorter overload chooses anew for each
    // message, so the output can be compared byte for byte.
    const std::string body = encryptMessage("When I grow up, I want to be a watermelon", to,
                                            *sender, decoded("DGv6ra1nlYgDCS1FRnbzlw"));
    EXPECT_EQ(
        base64Url(body),
        "DGv6ra1nlYgDCS1FRnbzlwAAEABBBP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocI"
        "nmYWAmS6TlzAC8wEqKK6PBru3jl7A_yl95bQpu6cVPTpK4Mqgkf1CXztLVBSt2Ks3oZwbuwXPXLWyouBWLVWG"
        "NWQexSgSxsj_Qulcy4a-fN");
}

TEST(PushEncryption, EveryMessageHasItsOwnKeyAndSaltAndTooLongATextIsRefused) {
    const ReceiverKeys to{EcKey::generate(), std::string(16, 'a')};
    const std::string first = encryptMessage("New mark from Teacher Alpha", to);
    const std::string second = encryptMessage("New mark from Teacher Alpha", to);
    // The body starts with 16 bytes of salt, 4 of record size and 1 of key length, so the sender's
    // 65-byte point begins at 16 + 4 + 1 = 21.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16)) << "the salt repeats";
    EXPECT_NE(first.substr(21, 65), second.substr(21, 65)) << "the sender's key repeats";
    // The limit itself is still accepted; one byte more throws.
    EXPECT_NO_THROW(encryptMessage(std::string(kMaxPlaintext, 'x'), to));
    EXPECT_THROW(encryptMessage(std::string(kMaxPlaintext + 1, 'x'), to), std::invalid_argument);
}

TEST(PushEncryption, KeysThatAreNoPointOnTheCurveAreRefused) {
    std::string point = EcKey::generate().point();
    EXPECT_TRUE(EcKey::fromPoint(point));
    // Byte 0 is the format tag, 1 to 32 are x and 33 to 64 are y, so this flips the lowest bit of
    // y.
    point[64] = static_cast<char>(point[64] ^ 1); // y no longer fits x
    EXPECT_FALSE(EcKey::fromPoint(point));
    EXPECT_FALSE(EcKey::fromPoint(point.substr(0, 64)));
    // The right length and the right tag, but coordinates that do not lie on the curve.
    EXPECT_FALSE(EcKey::fromPoint(std::string(65, '\x04')));
    EXPECT_FALSE(fromBase64Url("not base64url!"));
    // '+' and '/' belong to plain base64; the URL alphabet has '-' and '_' in their place.
    EXPECT_FALSE(fromBase64Url("a+b/"));
}

TEST(PushSignature, ATokenVerifiesWithThePublicKeyAndNamesThePushServicesOrigin) {
    const Vapid vapid(EcKey::generate(), "mailto:office@school.example");
    std::string refusal;
    const std::optional<PushAddress> to =
        parsePushAddress("https://push.example.net:8443/send/abc?x=1", refusal);
    ASSERT_TRUE(to) << refusal;
    const std::int64_t now = 1'766'448'000;
    const VapidHeader header = readVapidHeader(vapid.authorization(*to, now));
    EXPECT_EQ(header.publicKey, vapid.publicKey());
    EXPECT_EQ(decoded(header.publicKey).size(), 65u);
    EXPECT_TRUE(header.signatureValid);
    // The audience keeps scheme, host and port; the path and the query of the endpoint are left
    // out.
    EXPECT_EQ(header.claims.value("aud", ""), "https://push.example.net:8443");
    EXPECT_EQ(header.claims.value("sub", ""), "mailto:office@school.example");
    const std::int64_t exp = header.claims.value("exp", std::int64_t{0});
    EXPECT_GT(exp, now);
    // The claim may lie at most 24 * 3600 = 86400 seconds ahead, the longest a push service
    // accepts.
    EXPECT_LE(exp, now + 24 * 3600);
    // A token signed by another key does not pass for this one's.
    const Vapid other(EcKey::generate(), "");
    // This header passes its own check, since it carries the other key; only checking it with the
    // first key shows the mismatch.
    VapidHeader forged = readVapidHeader(other.authorization(*to, now));
    EXPECT_FALSE(verifyEs256(vapid.publicKey(), forged.signedPart, forged.signature));
    EXPECT_FALSE(forged.claims.contains("sub"));
}

} // namespace
} // namespace sabora::test
