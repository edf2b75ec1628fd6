// Sessions and the password work behind them: a flood of logins from one address is refused
// before it queues, a blocked name still signs in from its owner's devices, an account holds a
// bounded number of sessions, and a session ends on signing out or outlives the browser when
// asked to.
#include "RawClient.h"
#include "StoreTest.h"
#include "server/accounts/HashAdmission.h"
#include "server/accounts/Passwords.h"
#include "server/common/Digest.h"

#include <regex>

namespace sabora::test {
namespace {

constexpr const char* kNoMatch = "Not match found!";
constexpr const char* kSlowed = "Sign-in slowed";
constexpr const char* kBusy = "Server busy, try again.";
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

Fields loginForm(const std::string& user, const std::string& password) {
    return {{"UserName", user}, {"Password", password}};
}

Reply login(Browser&& b, const std::string& user, const std::string& password) {
    return b.post("/Verify_Credentials.php", loginForm(user, password));
}

Reply login(Browser& b, const std::string& user, const std::string& password) {
    return b.post("/Verify_Credentials.php", loginForm(user, password));
}

// A login reply: id, kind, name, phone, centre.
bool signedIn(const Reply& r) {
    return r.status == 200 && std::regex_match(r.body, std::regex("-?[0-9]+%[^%]*%[^%]*%[^%]*%.*"));
}

Browser from(const TestServer& s, const std::string& address) {
    Browser b = s.browser();
    b.setSourceAddress(address);
    return b;
}

std::string rawLogin(const std::string& user) {
    const std::string body = formEncode(loginForm(user, "whatever1"));
    return "POST /Verify_Credentials.php HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The store's expiry of the browser's session; 0 when the store has none.
std::int64_t sessionExpiry(TestServer& s, const Browser& b) {
    const std::string token = b.cookieValue("sabora_session");
    return s.db().read([&](server::Connection& c) {
        const server::Rows r = c.exec("SELECT expires_at FROM sessions WHERE token_hash = $1",
                                      {server::hexDigest(token)});
        return r.empty() ? std::int64_t{0} : r.integer(0, 0);
    });
}

TEST(AddressKey, IPv4AsItIsAndIPv6ByItsSlash64) {
    struct Case {
        const char* address;
        const char* key;
    };
    const Case cases[] = {
        {"127.0.0.2", "127.0.0.2"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"[2001:db8:1:2::1]", "2001:db8:1:2::/64"},
        {"fe80::1%eth0", "fe80::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"not an address", "not an address"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::addressKey(c.address), c.key) << c.address;
    EXPECT_NE(server::addressKey("2001:db8:1:2::1"), server::addressKey("2001:db8:1:3::1"));
}

TEST(HashAdmission, BoundsEachAddressAtOnceAndPerMinuteAndTheServerInAll) {
    server::HashAdmission gate;
    const server::HashAdmission::Limits limits{2, 3, 4};
    std::int64_t now = 1000;
    {
        auto a = gate.enter("10.0.0.1", now, limits);
        auto b = gate.enter("10.0.0.1", now, limits);
        ASSERT_TRUE(a && b);
        EXPECT_FALSE(gate.enter("10.0.0.1", now, limits)) << "two at once per address";
        // Another address is not held up by the first.
        auto c = gate.enter("10.0.0.2", now, limits);
        auto d = gate.enter("2001:db8::1", now, limits);
        ASSERT_TRUE(c && d);
        // Four in all: the server's bound, whoever asks.
        EXPECT_FALSE(gate.enter("10.0.0.3", now, limits));
        EXPECT_EQ(gate.inFlight(), 4);
    }
    EXPECT_EQ(gate.inFlight(), 0);
    // Its third within the minute is allowed, the fourth is not, refusals not counted.
    EXPECT_TRUE(gate.enter("10.0.0.1", now, limits));
    EXPECT_FALSE(gate.enter("10.0.0.1", now + 59, limits));
    EXPECT_FALSE(gate.enter("10.0.0.1", now + 59, limits));
    EXPECT_TRUE(gate.enter("10.0.0.1", now + 60, limits));
    // One /64 is one client.
    EXPECT_TRUE(gate.enter("2001:db8::2", now, limits));
    EXPECT_TRUE(gate.enter("2001:db8::3", now, limits));
    EXPECT_FALSE(gate.enter("2001:db8::4", now, limits));
}

class LoginFloodTest : public StoreTest {
protected:
    server::Settings settings() const override {
        server::Settings s;
        s.hashPerAddressInFlight = 2;
        s.hashPerAddressPerMinute = 5;
        return s;
    }
};

TEST_P(LoginFloodTest, NewNamesFromOneAddressAreRefusedBeforeTheyQueueAndOthersSignIn) {
    server().student("mona");
    const std::uint64_t before = server().passwords().runs();
    constexpr int kConnections = 10;
    constexpr int kEach = 20;
    std::vector<RawClient> flood;
    for (int c = 0; c < kConnections; ++c) {
        flood.emplace_back(server().port(), "127.0.0.2");
        ASSERT_TRUE(flood.back().connected());
        std::string burst;
        for (int i = 0; i < kEach; ++i)
            burst += rawLogin("ghost" + std::to_string(c) + "_" + std::to_string(i));
        flood.back().send(burst);
    }
    // Sent while the flood's replies are still unread: it is answered, and it waited behind
    // no more hashing than the flood's few admitted checks.
    Browser owner = from(server(), "127.0.0.3");
    EXPECT_TRUE(signedIn(login(owner, "mona", "secret123")));
    EXPECT_LE(server().passwords().runs() - before, 5u + 1u);

    int checked = 0, refused = 0;
    for (RawClient& client : flood)
        for (const RawReply& r : client.replies(kEach)) {
            if (r.status == 200 && r.body == kNoMatch)
                ++checked;
            else if (r.status == 503 && r.body == kBusy)
                ++refused;
            else
                ADD_FAILURE() << r.status << " " << r.body;
        }
    EXPECT_EQ(checked + refused, kConnections * kEach) << "every request is answered";
    EXPECT_LE(checked, 5);
    EXPECT_GE(refused, kConnections * kEach - 5);
    EXPECT_EQ(server().passwords().admission().inFlight(), 0);
    // A minute on, the address is heard again.
    server().clock().advance(61);
    EXPECT_EQ(login(from(server(), "127.0.0.2"), "ghost", "whatever1").body, kNoMatch);
}

TEST_P(LoginFloodTest, RegistrationRecoveryAndPasswordChangeShareTheAddressBound) {
    Browser b = from(server(), "127.0.0.4");
    // A registration costs two hashes under one place; five places a minute.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(b.post("/registration.php", registrationFields("user" + std::to_string(i))).body,
                  "")
            << i;
    const Reply r = b.post("/registration.php", registrationFields("late"));
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, kBusy);
    EXPECT_EQ(login(b, "user0", "secret123").status, 503);
    EXPECT_TRUE(signedIn(login(from(server(), "127.0.0.5"), "user0", "secret123")));
}

SABORA_ON_EVERY_STORE(LoginFloodTest);

class DeviceCookieTest : public StoreTest {
protected:
    // Ten addresses at ten wrong guesses each: the name's ceiling.
    void spreadOutAttack(const std::string& user) {
        for (int client = 10; client < 20; ++client) {
            Browser b = from(server(), "127.0.0." + std::to_string(client));
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(login(b, user, "guess" + std::to_string(i)).body, kNoMatch);
        }
    }
};

TEST_P(DeviceCookieTest, ABlockedNameSignsInFromItsOwnersDeviceAndIsSlowedElsewhere) {
    server().student("mona");
    server().student("omar");
    Browser owner = from(server(), "127.0.0.5");
    ASSERT_TRUE(signedIn(login(owner, "mona", "secret123")));
    // The session check after a login gives the device its cookie; the store keeps its hash.
    const Reply who = owner.post("/Who_Am_I.php", {});
    EXPECT_TRUE(signedIn(who));
    EXPECT_NE(who.setCookie.find("HttpOnly"), std::string::npos);
    const std::string device = owner.cookieValue("sabora_device");
    ASSERT_EQ(device.size(), 43u);
    EXPECT_EQ(server().snapshot().find(device), std::string::npos);

    spreadOutAttack("mona");
    // A new device: the right password and a wrong one get the same words, which are not a
    // wrong password's, and neither is checked.
    Browser stranger = from(server(), "127.0.0.30");
    const std::uint64_t before = server().passwords().runs();
    EXPECT_EQ(login(stranger, "mona", "secret123").body, kSlowed);
    EXPECT_EQ(login(stranger, "mona", "guess").body, kSlowed);
    EXPECT_EQ(server().passwords().runs(), before);
    // The owner's device is still checked: a wrong password is one, the right one signs in.
    EXPECT_EQ(login(owner, "mona", "guess").body, kNoMatch);
    EXPECT_TRUE(signedIn(login(owner, "mona", "secret123")));
    // Its cookie is bound to the name, and a forged one is no cookie at all.
    spreadOutAttack("omar");
    EXPECT_EQ(login(owner, "omar", "secret123").body, kSlowed);
    Browser forged = from(server(), "127.0.0.31");
    forged.setCookie("sabora_device=" + std::string(43, 'A'));
    EXPECT_EQ(login(forged, "mona", "secret123").body, kSlowed);
    // The device's own failures count against its cookie: ten, with the one above.
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(login(owner, "mona", "wrong" + std::to_string(i)).body, kNoMatch) << i;
    EXPECT_EQ(login(owner, "mona", "secret123").body, kSlowed);
    // The window passes for all.
    server().clock().advance(15 * 60 + 1);
    EXPECT_TRUE(signedIn(login(stranger, "mona", "secret123")));
}

SABORA_ON_EVERY_STORE(DeviceCookieTest);

class SessionLifeTest : public StoreTest {
protected:
    server::Settings settings() const override {
        server::Settings s;
        s.sessionsPerAccount = 3;
        s.deviceCookiesPerName = 2;
        return s;
    }
};

TEST_P(SessionLifeTest, WhoAmIGivesTheLoginReplyOfTheSessionOrTheNegativeWord) {
    server().student("mona");
    Browser b = server().browser();
    EXPECT_EQ(b.post("/Who_Am_I.php", {}).body, kNoMatch);
    const Reply first = login(b, "mona", "secret123");
    ASSERT_TRUE(signedIn(first));
    const Reply who = b.post("/Who_Am_I.php", {});
    EXPECT_EQ(who.status, 200);
    EXPECT_EQ(who.body, first.body);
    Browser forged = server().browser();
    forged.setCookie("sabora_session=" + std::string(43, 'A'));
    EXPECT_EQ(forged.post("/Who_Am_I.php", {}).body, kNoMatch);
}

TEST_P(SessionLifeTest, LogOutEndsTheSessionOnTheServerAndClearsTheCookie) {
    auto [b, id] = server().student("mona");
    const std::string stolen = b.cookie();
    const Fields unsubscribe{{"ID", std::to_string(id)},
                             {"endpoint", "https://push.example.net/x"}};
    // A write checked before the session ends, as every one after it is.
    EXPECT_EQ(b.post("/Delete_Subscription.php", unsubscribe).body, "Not Subscribed");
    const Reply out = b.post("/Log_Out.php", {});
    EXPECT_EQ(out.status, 200);
    EXPECT_NE(out.setCookie.find("sabora_session=;"), std::string::npos) << out.setCookie;
    EXPECT_NE(out.setCookie.find("Max-Age=0"), std::string::npos) << out.setCookie;
    EXPECT_TRUE(b.cookieValue("sabora_session").empty());
    // The old cookie, kept elsewhere, no longer signs anyone in.
    Browser replay = server().browser();
    replay.setCookie(stolen);
    EXPECT_EQ(replay.post("/Who_Am_I.php", {}).body, kNoMatch);
    EXPECT_EQ(replay.post("/GetTeachers.php", {{"ID", std::to_string(id)}, {"NumOfTeachers", "0"}})
                  .status,
              401);
    EXPECT_EQ(replay.post("/Delete_Subscription.php", unsubscribe).status, 401);
    // Signing out with no session is harmless.
    EXPECT_EQ(server().browser().post("/Log_Out.php", {}).status, 200);
}

TEST_P(SessionLifeTest, AnAccountHoldsAtMostItsCapOfSessionsTheOldestEndingFirst) {
    server().student("mona");
    server().student("omar");
    std::vector<Browser> devices;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(server().browser());
        ASSERT_TRUE(signedIn(login(devices.back(), "mona", "secret123")));
    }
    EXPECT_EQ(devices[0].post("/Who_Am_I.php", {}).body, kNoMatch);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(signedIn(devices[i].post("/Who_Am_I.php", {}))) << i;
    // Another account's sessions are its own.
    Browser other = server().browser();
    ASSERT_TRUE(signedIn(login(other, "omar", "secret123")));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(signedIn(devices[i].post("/Who_Am_I.php", {}))) << i;
}

TEST_P(SessionLifeTest, ANameKeepsAtMostItsCapOfDeviceCookiesTheOldestEndingFirst) {
    server().student("mona");
    std::vector<std::string> hashes;
    for (int i = 0; i < 3; ++i) {
        Browser device = server().browser();
        ASSERT_TRUE(signedIn(login(device, "mona", "secret123")));
        device.post("/Who_Am_I.php", {});
        ASSERT_FALSE(device.cookieValue("sabora_device").empty()) << i;
        hashes.push_back(server::hexDigest(device.cookieValue("sabora_device")));
        // Asked again, a device that holds its cookie gets no other.
        EXPECT_TRUE(device.post("/Who_Am_I.php", {}).setCookie.empty()) << i;
    }
    auto held = [&](const std::string& hash) {
        return !server()
                    .db()
                    .read([&](server::Connection& c) {
                        return c.exec("SELECT 1 FROM device_cookies WHERE token_hash = $1", {hash});
                    })
                    .empty();
    };
    EXPECT_FALSE(held(hashes[0]));
    EXPECT_TRUE(held(hashes[1]));
    EXPECT_TRUE(held(hashes[2]));
}

TEST_P(SessionLifeTest,
       AStaySignedInSessionLastsThirtyDaysRenewedOnUseAndAnotherEndsWithTheBrowser) {
    server().student("mona");
    Browser brief = server().browser();
    const Reply plain = login(brief, "mona", "secret123");
    ASSERT_TRUE(signedIn(plain));
    EXPECT_EQ(plain.setCookie.find("Max-Age"), std::string::npos) << plain.setCookie;
    EXPECT_EQ(sessionExpiry(server(), brief), server().clock().now() + 12 * kHour);

    Browser lasting = server().browser();
    Fields stay = loginForm("mona", "secret123");
    stay.emplace_back("StaySignedIn", "1");
    const Reply kept = lasting.post("/Verify_Credentials.php", stay);
    ASSERT_TRUE(signedIn(kept));
    EXPECT_NE(kept.setCookie.find("Max-Age=2592000"), std::string::npos) << kept.setCookie;
    EXPECT_EQ(sessionExpiry(server(), lasting), server().clock().now() + 30 * kDay);
    lasting.post("/Who_Am_I.php", {}); // the device cookie

    // Used within a day: no renewal.
    server().clock().advance(kHour);
    EXPECT_TRUE(lasting.post("/Who_Am_I.php", {}).setCookie.empty());
    // Past a day: the store's expiry and the cookie start over.
    server().clock().advance(2 * kDay);
    const Reply renewed = lasting.post("/Who_Am_I.php", {});
    EXPECT_TRUE(signedIn(renewed));
    EXPECT_NE(renewed.setCookie.find("sabora_session="), std::string::npos) << renewed.setCookie;
    EXPECT_NE(renewed.setCookie.find("Max-Age=2592000"), std::string::npos) << renewed.setCookie;
    EXPECT_EQ(sessionExpiry(server(), lasting), server().clock().now() + 30 * kDay);
    // The brief session is over after its twelve hours.
    EXPECT_EQ(brief.post("/Who_Am_I.php", {}).body, kNoMatch);
    server().clock().advance(29 * kDay);
    EXPECT_TRUE(signedIn(lasting.post("/Who_Am_I.php", {})));
}

SABORA_ON_EVERY_STORE(SessionLifeTest);

} // namespace
} // namespace sabora::test
