// Notifications through the store and out to a push service: subscriptions are a student's
// own, a change queues one message per subscription of the teacher's students, and the sender
// delivers each, readable by the browser alone, signed, and tried again or dropped as the push
// service answers. On each store.
#include "PushChecks.h"
#include "StoreTest.h"
#include "TestPushService.h"
#include "server/push/Encryption.h"
#include "server/push/Outbox.h"
#include "server/push/Sender.h"
#include "server/store/Migrations.h"

#include <condition_variable>
#include <map>
#include <set>
#include <sstream>

namespace sabora::test {
namespace {

using namespace server::push;
using server::Connection;
using server::Rows;

// Given to the signer and the settings alike, and expected back as the token's sub claim.
constexpr const char* kSubject = "mailto:office@school.example";

// The sender's waits on the test's clock: a wait ends when the test moves the clock there, or
// at a wake-up; the test sees every wait the sender asks for.
class ScriptedWaits final : public Waits {
public:
    explicit ScriptedWaits(ManualClock& clock) : m_clock(clock) {}
    void until(std::int64_t when) override {
        std::unique_lock lock(m_mutex);
        // The wait is recorded before the thread blocks, and under the lock, so asked() can return
        // while the sender is still waiting. One condition variable serves both directions, which
        // is why every notify goes to all waiters.
        m_asked.push_back(when);
        m_changed.notify_all();
        // Returns at once when the time has already come, or when wake() was called before the
        // wait began: the flag keeps an early wake-up from being lost.
        m_changed.wait(lock, [&] { return m_woken || m_stopped || m_clock.now() >= when; });
        // A wake-up ends one wait only. m_stopped is not reset, so after stop() every later wait
        // returns at once.
        m_woken = false;
    }
    void wake() override {
        change([&] { m_woken = true; });
    }
    void stop() override {
        change([&] { m_stopped = true; });
    }
    // The time of the sender's n-th wait (counted from 1), once it asks for it.
    std::int64_t asked(std::size_t n) {
        // Waits in real time, not on the test's clock. After 20 seconds it fails the test and
        // returns 0, so a sender that never asks cannot hang the run or cause a read past the end
        // of m_asked.
        std::unique_lock lock(m_mutex);
        EXPECT_TRUE(
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_asked.size() >= n; }))
            << "the sender never waited a " << n << "th time";
        return m_asked.size() >= n ? m_asked[n - 1] : 0;
    }
    // The clock takes a step, not a time, so the difference to now is passed. It must move through
    // change(): an advance made directly on the clock would not wake a thread blocked in until().
    void moveClockTo(std::int64_t when) {
        change([&] { m_clock.advance(when - m_clock.now()); });
    }

private:
    // Changes the state under the mutex that the waiting predicates are read with. Without it a
    // change could fall between a waiter's test and its sleep, and the notification would be
    // missed.
    template <typename F> void change(F f) {
        std::lock_guard lock(m_mutex);
        f();
        m_changed.notify_all();
    }
    ManualClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Only ever appended to, so the n-th wait stays at index n - 1.
    std::vector<std::int64_t> m_asked;
    bool m_woken = false;
    bool m_stopped = false;
};

// Gives each test a migrated store of its own with two teachers and a clock that the test moves.
// Tests add accounts and subscriptions, queue messages, then either call takeDue() directly or
// build a sender and look at the outbox rows and at what the push service received.
class PushTest : public EveryStore {
protected:
    void SetUp() override {
        EveryStore::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before a store is opened.
        if (IsSkipped())
            return;
        m_store = std::make_unique<TestStore>(GetParam());
        m_db = server::openDb(m_store->url(), 4);
        // The tables must exist before addTeacher() inserts into them.
        server::migrate(*m_db);
        m_alpha = addTeacher("Teacher_Alpha");
        m_beta = addTeacher("Teacher_Beta");
        m_settings.subject = kSubject;
        // The test push service is reached over http on this machine, which the default settings
        // refuse. Tests of those refusals pass settings of their own.
        m_settings.allowLocal = true;
    }

    server::Db& db() { return *m_db; }
    std::int64_t addTeacher(const std::string& name) {
        return db()
            .write([&](Connection& c) {
                return c.exec("INSERT INTO teachers (name, subject) VALUES ($1, 'Physics') "
                              "RETURNING id",
                              {name});
            })
            .integer(0, 0);
    }
    // A student (kind "s") or a staff member of a teacher (kind "a"), linked to the teachers.
    void addAccount(std::int64_t id, const std::string& kind,
                    const std::vector<std::int64_t>& teachers = {}) {
        // The account and its links are written in one transaction, so a failing link leaves no
        // account behind.
        db().write([&](Connection& c) {
            c.exec("INSERT INTO accounts (id, kind, created_at) VALUES ($1, $2, 0)", {id, kind});
            for (const std::int64_t t : teachers)
                c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2)", {id, t});
        });
    }
    // For tests where the address rules are not the point: it applies m_settings, which allow
    // local addresses. The overload below takes the settings from the caller.
    Subscribed subscribe(std::int64_t account, const std::string& endpoint,
                         const BrowserKeys& keys) {
        return subscribe(account, {endpoint, keys.p256dh(), keys.auth()}, m_settings);
    }
    Subscribed subscribe(std::int64_t account, const NewSubscription& s,
                         const PushSettings& settings) {
        return db().write(
            [&](Connection& c) { return addSubscription(c, account, s, settings, m_clock.now()); });
    }
    // Returns how many messages were queued, which is one for each subscription and not for each
    // student.
    std::int64_t queue(std::int64_t teacher, const std::string& text) {
        return db().write([&](Connection& c) { return queueForTeacherStudents(c, teacher, text); });
    }
    Rows rows(const std::string& sql) {
        return db().read([&](Connection& c) { return c.exec(sql); });
    }
    // The text is put straight after FROM, so a caller can add a condition: "push_outbox WHERE
    // state = 'sent'" counts only the sent rows.
    std::int64_t count(const std::string& table) {
        return rows("SELECT COUNT(*) FROM " + table).integer(0, 0);
    }
    // Builds a sender on the fixture's store, clock and log. The signer is made on first use and
    // then shared, so two senders in one test sign with the same key.
    std::unique_ptr<PushSender> sender(PushSettings settings) {
        if (!m_vapid)
            m_vapid = std::make_unique<Vapid>(Vapid::fromStore(db(), kSubject));
        auto waits = std::make_unique<ScriptedWaits>(m_clock);
        // The pointer is taken before ownership moves to the sender. It refers to the newest
        // sender's waits and must not be used once that sender is gone.
        m_waits = waits.get();
        return std::make_unique<PushSender>(db(), *m_vapid, m_clock, std::move(settings),
                                            std::move(waits), m_log);
    }

    // Members are destroyed in reverse order, so the database handle below closes before the store
    // it was opened on goes away.
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<server::Db> m_db;
    ManualClock m_clock;
    PushSettings m_settings;
    std::int64_t m_alpha = 0;
    std::int64_t m_beta = 0;
    std::unique_ptr<Vapid> m_vapid;
    ScriptedWaits* m_waits = nullptr;
    std::ostringstream m_log;
};

TEST_P(PushTest, ASubscriptionIsAStudentsOwn) {
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    addAccount(9, "a");
    const BrowserKeys keys;
    const std::string endpoint = "https://push.example.net/sub/abc";
    // A staff account and an ID that does not exist get the same answer.
    EXPECT_EQ(subscribe(9, endpoint, keys), Subscribed::NotAStudent);
    EXPECT_EQ(subscribe(4242, endpoint, keys), Subscribed::NotAStudent);
    EXPECT_EQ(subscribe(1001, endpoint, keys), Subscribed::Added);
    EXPECT_EQ(queue(m_alpha, "New mark from Teacher Alpha"), 1);
    // Another student cannot take it away...
    EXPECT_FALSE(db().write([&](Connection& c) { return removeSubscription(c, 1002, endpoint); }));
    EXPECT_EQ(count("push_subscriptions"), 1);
    // ...but a browser that the next student signs in on is that student's, and what was
    // queued for the one before never reaches it.
    EXPECT_EQ(subscribe(1002, endpoint, keys), Subscribed::Added);
    // The endpoint still has a single row, now with the new owner: subscribing moved it and did
    // not add a second one.
    EXPECT_EQ(rows("SELECT account_id FROM push_subscriptions").integer(0, 0), 1002);
    EXPECT_EQ(count("push_outbox"), 0);
    // Both students are linked to the teacher, but only 1002 has a subscription left, so one
    // message is queued. Removing that subscription below takes the message with it.
    EXPECT_EQ(queue(m_alpha, "New mark from Teacher Alpha"), 1);
    EXPECT_TRUE(db().write([&](Connection& c) { return removeSubscription(c, 1002, endpoint); }));
    EXPECT_EQ(count("push_subscriptions"), 0);
    EXPECT_EQ(count("push_outbox"), 0);
}

TEST_P(PushTest, ASubscriptionWithBadKeysOrALocalAddressIsRefused) {
    addAccount(1001, "s", {m_alpha});
    const BrowserKeys keys;
    std::string offCurve = keys.key.point();
    // Changes the last byte of y, which leaves a point of the right length that is not on the
    // curve.
    offCurve[64] = static_cast<char>(offCurve[64] ^ 1);
    const std::string good = "https://push.example.net/sub/abc";
    struct Case {
        NewSubscription s;
        Subscribed expected;
    };
    // All cases use one account, and the first six one endpoint, so the second also shows that
    // subscribing again is answered with Added and not as a duplicate.
    const Case cases[] = {
        {{good, keys.p256dh(), keys.auth()}, Subscribed::Added},
        {{good, keys.p256dh() + "=", keys.auth() + "=="}, Subscribed::Added}, // padded
        {{good, base64Url(offCurve), keys.auth()}, Subscribed::BadKeys},
        {{good, keys.p256dh(), base64Url("short")}, Subscribed::BadKeys},
        {{good, "%%%", keys.auth()}, Subscribed::BadKeys},
        {{good, "", ""}, Subscribed::BadKeys},
        {{"https://192.168.1.1/sub/abc", keys.p256dh(), keys.auth()}, Subscribed::BadEndpoint},
        {{"https://[::1]/sub/abc", keys.p256dh(), keys.auth()}, Subscribed::BadEndpoint},
        {{"http://push.example.net/sub/abc", keys.p256dh(), keys.auth()}, Subscribed::BadEndpoint},
        {{"", keys.p256dh(), keys.auth()}, Subscribed::BadEndpoint},
    };
    // Default settings, unlike m_settings: https only, and no local addresses.
    PushSettings school;
    for (const Case& c : cases)
        EXPECT_EQ(subscribe(1001, c.s, school), c.expected) << c.s.endpoint << " " << c.s.p256dh;
    // The padded case was the last one accepted, yet the stored key is the unpadded text, and the
    // refused cases after it did not replace it.
    EXPECT_EQ(rows("SELECT p256dh, auth FROM push_subscriptions").text(0, 0), keys.p256dh())
        << "kept without padding";
}

TEST_P(PushTest, AChangeQueuesOneMessagePerSubscriptionOfTheTeachersStudents) {
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha, m_beta});
    addAccount(1003, "s", {m_alpha}); // not subscribed
    addAccount(1004, "s", {m_beta});
    // One key pair can serve all four subscriptions because nothing is decrypted here; the
    // endpoints tell them apart.
    const BrowserKeys keys;
    ASSERT_EQ(subscribe(1001, "https://push.example.net/sub/phone", keys), Subscribed::Added);
    ASSERT_EQ(subscribe(1001, "https://push.example.net/sub/laptop", keys), Subscribed::Added);
    ASSERT_EQ(subscribe(1002, "https://push.example.net/sub/b", keys), Subscribed::Added);
    ASSERT_EQ(subscribe(1004, "https://push.example.net/sub/d", keys), Subscribed::Added);
    // Two browsers of 1001 and one of 1002 make 3. Student 1003 has no subscription and 1004
    // belongs to the other teacher.
    EXPECT_EQ(queue(m_alpha, pushText(PushEvent::Announcement, "Teacher_Alpha")), 3);
    const Rows queued = rows("SELECT account_id, body, state FROM push_outbox ORDER BY id");
    ASSERT_EQ(queued.rows.size(), 3u);
    // A multiset, because an account appears once for each of its browsers.
    std::multiset<std::int64_t> accounts;
    for (std::size_t i = 0; i < queued.rows.size(); ++i) {
        accounts.insert(queued.integer(i, 0));
        EXPECT_EQ(queued.text(i, 1), "New announcement from Teacher Alpha");
        EXPECT_EQ(queued.text(i, 2), "queued");
    }
    EXPECT_EQ(accounts, (std::multiset<std::int64_t>{1001, 1001, 1002}));
    // Queued in the caller's transaction: a change that is undone queues nothing.
    EXPECT_THROW(db().write([&](Connection& c) {
        // Inside the transaction the two messages, for 1002 and 1004, are counted as queued. The
        // exception then leaves the write and undoes them, so the count below is still 3.
        EXPECT_EQ(queueForTeacherStudents(c, m_beta, "New mark from Teacher Beta"), 2);
        throw std::runtime_error("the change failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count("push_outbox"), 3);
}

// A plain TEST without the fixture, since the text depends only on the event and the name. The
// underscore of the stored name is shown as a space.
TEST(PushTexts, SayWhatChangedAndWhoseNeverTheContent) {
    const std::pair<PushEvent, const char*> cases[] = {
        {PushEvent::Mark, "New mark from Teacher Alpha"},
        {PushEvent::Announcement, "New announcement from Teacher Alpha"},
        {PushEvent::AnswerKey, "New answer key from Teacher Alpha"},
        {PushEvent::Resource, "New resource from Teacher Alpha"},
    };
    for (const auto& [event, text] : cases)
        EXPECT_EQ(pushText(event, "Teacher_Alpha"), text);
}

TEST_P(PushTest, EachSubscribedStudentGetsOneMessageOnlyTheirBrowserCanRead) {
    TestPushService service(m_clock);
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    addAccount(1003, "s", {m_beta});
    const BrowserKeys mona, omar, other;
    // One by address, one by name: a name is resolved, checked and connected to as checked.
    ASSERT_EQ(subscribe(1001, service.endpoint("mona"), mona), Subscribed::Added);
    ASSERT_EQ(subscribe(1002, service.endpoint("omar", true), omar), Subscribed::Added);
    ASSERT_EQ(subscribe(1003, service.endpoint("other"), other), Subscribed::Added);
    auto s = sender(m_settings);
    EXPECT_EQ(queue(m_alpha, pushText(PushEvent::Mark, "Teacher_Alpha")), 2);
    EXPECT_EQ(s->sendDue(), 2) << m_log.str();
    // A message that was sent is not taken a second time.
    EXPECT_EQ(s->sendDue(), 0);
    const std::vector<Received> got = service.received();
    ASSERT_EQ(got.size(), 2u);
    const std::map<std::string, std::pair<const BrowserKeys*, std::string>> browsers{
        {"/sub/mona", {&mona, service.origin()}},
        {"/sub/omar", {&omar, "http://localhost:" + service.origin().substr(17)}},
    };
    // Two requests on two different paths mean one for each student; two to the same path would
    // pass the size check above but not this one.
    std::set<std::string> paths;
    for (const Received& r : got) {
        paths.insert(r.path);
        // at() throws for a path that is not in the map, so a message to the other teacher's
        // student would fail the test here.
        const auto& [keys, origin] = browsers.at(r.path);
        EXPECT_EQ(decryptElsewhere(r.body, keys->privateKey(), keys->auth()),
                  "New mark from Teacher Alpha");
        EXPECT_EQ(r.encoding, "aes128gcm");
        EXPECT_EQ(r.ttl, std::to_string(m_settings.ttlSeconds));
        const VapidHeader vapid = readVapidHeader(r.authorization);
        EXPECT_TRUE(vapid.signatureValid);
        EXPECT_EQ(vapid.publicKey, m_vapid->publicKey());
        EXPECT_EQ(vapid.claims.value("aud", ""), origin);
        EXPECT_EQ(vapid.claims.value("sub", ""), kSubject);
        EXPECT_LE(vapid.claims.value("exp", std::int64_t{0}), m_clock.now() + 24 * 3600);
    }
    EXPECT_EQ(paths.size(), 2u) << "one message each";
    EXPECT_EQ(count("push_outbox WHERE state = 'sent'"), 2);
}

TEST_P(PushTest, ASubscriptionThePushServiceNoLongerKnowsIsRemoved) {
    TestPushService service(m_clock);
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    const BrowserKeys keys;
    ASSERT_EQ(subscribe(1001, service.endpoint("expired"), keys), Subscribed::Added);
    ASSERT_EQ(subscribe(1002, service.endpoint("unknown"), keys), Subscribed::Added);
    service.answer("expired", {410});
    service.answer("unknown", {404});
    auto s = sender(m_settings);
    queue(m_alpha, "New announcement from Teacher Alpha");
    // sendDue() counts deliveries, not posts: both requests reached the service, as the next line
    // shows, but neither was accepted.
    EXPECT_EQ(s->sendDue(), 0);
    EXPECT_EQ(service.received().size(), 2u);
    EXPECT_EQ(count("push_subscriptions"), 0);
    // The queued messages go with their subscriptions, so there is nothing left to try again.
    EXPECT_EQ(count("push_outbox"), 0);
}

TEST_P(PushTest, APushServiceOnALocalAddressIsNeverPostedTo) {
    TestPushService service(m_clock);
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    const BrowserKeys keys;
    PushSettings school = m_settings;
    school.allowLocal = false;
    // A name can be told from an address only by looking it up, at send time.
    ASSERT_EQ(subscribe(1001, {service.endpoint("named", true), keys.p256dh(), keys.auth()},
                        PushSettings{}),
              Subscribed::BadEndpoint)
        << "http is refused at once";
    std::string https = service.endpoint("named", true);
    https.replace(0, 4, "https");
    ASSERT_EQ(subscribe(1001, {https, keys.p256dh(), keys.auth()}, school), Subscribed::Added);
    // One the store holds from elsewhere (an older server, a forged row) is refused at send.
    db().write([&](Connection& c) {
        // Written directly to the table, since addSubscription() would refuse this endpoint.
        c.exec("INSERT INTO push_subscriptions (account_id, endpoint, p256dh, auth, created_at) "
               "VALUES (1002, $1, $2, $3, 0)",
               {service.endpoint("forged"), keys.p256dh(), keys.auth()});
    });
    auto s = sender(school);
    EXPECT_EQ(queue(m_alpha, "New mark from Teacher Alpha"), 2);
    EXPECT_EQ(s->sendDue(), 0);
    EXPECT_TRUE(service.received().empty());
    // An address refused at send time ends the subscription and its message, as a 404 or 410 does;
    // it is not kept for another try.
    EXPECT_EQ(count("push_subscriptions"), 0);
    EXPECT_EQ(count("push_outbox"), 0);
    EXPECT_NE(m_log.str().find("localhost resolves to 127.0.0.1"), std::string::npos)
        << m_log.str();
}

TEST_P(PushTest, AFailedPostIsTriedAgainEachTimeLaterThenGivenUp) {
    TestPushService service(m_clock);
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    const BrowserKeys keys;
    ASSERT_EQ(subscribe(1001, service.endpoint("busy"), keys), Subscribed::Added);
    // Three failures in a row; the fourth post is accepted, so the 4 attempts allowed below are
    // just enough.
    service.answer("busy", {503, 429, 500});
    PushSettings settings = m_settings;
    settings.maxAttempts = 4;
    auto s = sender(settings);
    queue(m_alpha, "New mark from Teacher Alpha");
    const std::int64_t start = m_clock.now();
    // Seconds after the start at which the clock is moved, and the posts made by then.
    const std::pair<std::int64_t, std::size_t> steps[] = {
        {0, 1}, {9, 1}, {10, 2}, {29, 2}, {30, 3}, {69, 3}, {70, 4}, {10000, 4},
    };
    for (const auto& [at, posts] : steps) {
        m_clock.advance(start + at - m_clock.now());
        s->sendDue();
        EXPECT_EQ(service.received().size(), posts) << "at +" << at;
    }
    EXPECT_EQ(count("push_outbox WHERE state = 'sent'"), 1);

    // A push service that cannot be reached is tried again too, up to the most tries.
    db().write([&](Connection& c) {
        // The sent message is deleted so that row 0 in the checks below is the new one.
        c.exec("DELETE FROM push_outbox");
        c.exec("UPDATE push_subscriptions SET endpoint = $1",
               {"http://127.0.0.1:" + std::to_string(closedPort()) + "/sub/gone"});
    });
    // The first sender got its own copy of the settings, so the lower limit needs a new sender.
    // With 2 attempts the first failure leaves the message queued and the second marks it failed.
    settings.maxAttempts = 2;
    auto unreachable = sender(settings);
    queue(m_alpha, "New mark from Teacher Alpha");
    unreachable->sendDue();
    EXPECT_EQ(rows("SELECT state, attempts FROM push_outbox").text(0, 0), "queued");
    m_clock.advance(settings.firstRetrySeconds);
    unreachable->sendDue();
    EXPECT_EQ(rows("SELECT state, attempts FROM push_outbox").text(0, 0), "failed");
    // An unreachable service says nothing about the subscription, unlike a 404 or 410, so only the
    // message is given up.
    EXPECT_EQ(count("push_subscriptions"), 1) << "the subscription stays";
}

TEST_P(PushTest, AMessageTakenByAProcessThatStoppedIsSentAgainAfterItsLease) {
    addAccount(1001, "s", {m_alpha});
    const BrowserKeys keys;
    ASSERT_EQ(subscribe(1001, "https://push.example.net/sub/a", keys), Subscribed::Added);
    queue(m_alpha, "New mark from Teacher Alpha");
    // Taken without a sender, so no outcome is ever written, as when a process dies between taking
    // and posting.
    const std::vector<Taken> first = takeDue(db(), m_clock.now(), m_settings);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].endpoint, "https://push.example.net/sub/a");
    EXPECT_EQ(first[0].text, "New mark from Teacher Alpha");
    // That process never tells what came of it.
    EXPECT_TRUE(takeDue(db(), m_clock.now(), m_settings).empty());
    // One second before the lease ends the message is still held; the step of 1 below reaches the
    // end exactly, and it is due again.
    m_clock.advance(m_settings.leaseSeconds - 1);
    EXPECT_TRUE(takeDue(db(), m_clock.now(), m_settings).empty());
    m_clock.advance(1);
    const std::vector<Taken> again = takeDue(db(), m_clock.now(), m_settings);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, first[0].id);
    // Taking a message already counts as an attempt, so the one that was never reported is
    // included.
    EXPECT_EQ(again[0].attempts, 2);
}

TEST_P(PushTest, ProcessesSharingTheOutboxNeverTakeTheSameMessage) {
    for (std::int64_t id = 1001; id <= 1040; ++id) {
        addAccount(id, "s", {m_alpha});
        // The empty braces make a BrowserKeys used for this call only; nothing is decrypted, so it
        // need not be kept.
        ASSERT_EQ(subscribe(id, "https://push.example.net/sub/" + std::to_string(id), {}),
                  Subscribed::Added);
    }
    ASSERT_EQ(queue(m_alpha, "New mark from Teacher Alpha"), 40);
    PushSettings settings = m_settings;
    // A batch of 3 needs at least 14 takes for 40 messages, which gives the two threads many
    // chances to meet.
    settings.batch = 3;
    auto second = server::openDb(m_store->url(), 4); // another process's store handle
    // Each thread fills its own list, so no lock is needed; the second is read only after join().
    std::vector<std::int64_t> taken[2];
    std::thread other([&] {
        // Takes until nothing is due. The clock stands still, so no lease runs out and a message
        // taken once cannot rightly come back.
        for (std::vector<Taken> t; !(t = takeDue(*second, m_clock.now(), settings)).empty();)
            for (const Taken& m : t)
                taken[1].push_back(m.id);
    });
    for (std::vector<Taken> t; !(t = takeDue(db(), m_clock.now(), settings)).empty();)
        for (const Taken& m : t)
            taken[0].push_back(m.id);
    other.join();
    std::set<std::int64_t> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    // 40 different IDs show that none was missed; the sum of 40 below shows that none came twice.
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(taken[0].size() + taken[1].size(), 40u) << "a message was taken twice";
}

TEST_P(PushTest, OnPostgresqlAMessageLockedByAnotherProcessIsSkippedNotWaitedFor) {
    if (GetParam() != StoreKind::Postgres)
        GTEST_SKIP() << "SQLite has one writer at a time: no other process holds a row";
    addAccount(1001, "s", {m_alpha});
    addAccount(1002, "s", {m_alpha});
    ASSERT_EQ(subscribe(1001, "https://push.example.net/sub/a", {}), Subscribed::Added);
    ASSERT_EQ(subscribe(1002, "https://push.example.net/sub/b", {}), Subscribed::Added);
    queue(m_alpha, "New mark from Teacher Alpha");
    // The row lock needs a connection of its own whose transaction stays open while takeDue() runs
    // on another.
    auto other = db().openConnection();
    other->begin();
    const std::int64_t held =
        other->exec("SELECT id FROM push_outbox ORDER BY id LIMIT 1 FOR UPDATE").integer(0, 0);
    // The lock is released only by the rollback after this call, on the same thread, so a
    // takeDue() that waited for the row would never get there.
    const std::vector<Taken> taken = takeDue(db(), m_clock.now(), m_settings);
    // Done before the ASSERT, which returns from the test when it fails.
    other->rollback();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].id, held);
}

TEST_P(PushTest, TheSenderThreadSendsWhenWokenAndRetriesOnItsClock) {
    TestPushService service(m_clock);
    addAccount(1001, "s", {m_alpha});
    const BrowserKeys keys;
    ASSERT_EQ(subscribe(1001, service.endpoint("mona"), keys), Subscribed::Added);
    service.answer("mona", {503});
    auto s = sender(m_settings);
    const std::int64_t start = m_clock.now();
    s->start();
    // Nothing to send: it looks again after the poll.
    EXPECT_EQ(m_waits->asked(1), start + m_settings.pollSeconds);
    // Queued before the wake-up; the other way round the sender could look, find nothing and wait
    // again.
    queue(m_alpha, "New mark from Teacher Alpha");
    s->wake();
    ASSERT_TRUE(service.waitFor(1));
    // The clock has not moved, so it was the wake-up that brought this post and not the poll.
    EXPECT_EQ(service.received()[0].at, start);
    // Tried again after the first wait, which is shorter than the poll: run the clock on to
    // each wait the sender asks for.
    for (std::size_t n = 2; service.received().size() < 2 && n < 10; ++n)
        m_waits->moveClockTo(m_waits->asked(n));
    ASSERT_TRUE(service.waitFor(2));
    EXPECT_EQ(service.received()[1].at, start + m_settings.firstRetrySeconds);
    // The service sees the post before the sender can record its outcome, so the row is read only
    // after stop().
    s->stop();
    EXPECT_EQ(count("push_outbox WHERE state = 'sent'"), 1);
}

TEST_P(PushTest, TheSigningKeyIsMadeOnceAndKeptInTheStore) {
    const std::string first = Vapid::fromStore(db(), kSubject).publicKey();
    EXPECT_EQ(Vapid::fromStore(db(), "").publicKey(), first);
    auto second = server::openDb(m_store->url(), 2);
    // A second handle on the same store finds the stored key and makes no new one.
    EXPECT_EQ(Vapid::fromStore(*second, kSubject).publicKey(), first) << "another process";
    // One tag byte and two coordinates of 32 bytes: 1 + 32 + 32 = 65.
    EXPECT_EQ(fromBase64Url(first).value_or("").size(), 65u);
    TestStore otherSchool(GetParam());
    auto elsewhere = server::openDb(otherSchool.url(), 2);
    // SetUp() migrated only the fixture's store; this one needs its tables before a key can be
    // kept in it.
    server::migrate(*elsewhere);
    EXPECT_NE(Vapid::fromStore(*elsewhere, kSubject).publicKey(), first);
}

SABORA_ON_EVERY_STORE(PushTest);

} // namespace
} // namespace sabora::test
