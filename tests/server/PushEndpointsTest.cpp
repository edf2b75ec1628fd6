// Notifications end to end over HTTP: a student subscribes through the endpoints, staff change
// something, and the push service gets one message for each subscribed student the change
// concerns, readable by that browser alone and signed; the staff reply never waits for it.
#include "PushChecks.h"
#include "StoreTest.h"
#include "TestPushService.h"
#include "server/push/Sender.h"
#include "server/push/Vapid.h"

#include <map>
#include <set>
#include <sstream>

namespace sabora::test {
namespace {

using server::Connection;
using server::Rows;

constexpr const char* kSubject = "mailto:office@school.example";

// Teacher_Alpha's class (mona subscribed), omar (Alpha, subscribed), nadia (Alpha, not
// subscribed) and a student of Teacher_Beta, subscribed too.
class PushEndpointsTest : public ClassTest {
protected:
    server::Settings settings() const override {
        server::Settings s;
        s.allowLocalPush = true;
        return s;
    }
    void SetUp() override {
        ClassTest::SetUp();
        if (IsSkipped())
            return;
        m_service = std::make_unique<TestPushService>(server().clock());
        m_vapid = std::make_unique<server::push::Vapid>(
            server::push::Vapid::fromStore(server().db(), kSubject));
        server().addTeacher("Teacher_Beta", "Physics");
        auto [o, oid] = server().student("omar");
        server().link(o, oid, "Teacher_Alpha");
        auto [n, nid] = server().student("nadia");
        server().link(n, nid, "Teacher_Alpha");
        auto [b, bid] = server().student("beta.student");
        server().link(b, bid, "Teacher_Beta");
        m_omar.emplace(std::move(o));
        m_omarId = oid;
        m_nadiaId = nid;
        m_beta.emplace(std::move(b));
        m_betaId = bid;
        for (const char* name : {"mona", "omar", "beta"})
            m_keys[name]; // a key pair of its own for each browser
        subscribe(student(), m_studentId, "mona");
        subscribe(*m_omar, m_omarId, "omar");
        subscribe(*m_beta, m_betaId, "beta");
    }
    Reply save(Browser& who, std::int64_t id, const std::string& endpoint,
               const BrowserKeys& keys) {
        return who.post("/Save_Subscription.php", {{"ID", std::to_string(id)},
                                                   {"endpoint", endpoint},
                                                   {"p256dh", keys.p256dh()},
                                                   {"auth", keys.auth()}});
    }
    void subscribe(Browser& who, std::int64_t id, const std::string& name) {
        const Reply r = save(who, id, m_service->endpoint(name), m_keys[name]);
        ASSERT_EQ(r.status, 200) << r.body;
        ASSERT_EQ(r.body, "Saved");
    }
    Reply asStaff(const std::string& path, Fields fields) {
        fields.push_back({"AdminID", std::to_string(m_staffId)});
        return staff().post(path, fields);
    }
    // What the push service got since the last call, sent by a sender of this store: the
    // decrypted text by the name of the subscription it went to.
    std::multimap<std::string, std::string> delivered() {
        server::push::PushSettings rules;
        rules.subject = kSubject;
        rules.allowLocal = true;
        server::push::PushSender sender(server().db(), *m_vapid, server().clock(), rules,
                                        std::make_unique<server::push::SystemWaits>(), m_log);
        sender.sendDue();
        std::multimap<std::string, std::string> out;
        const std::vector<Received> got = m_service->received();
        for (std::size_t i = m_seen; i < got.size(); ++i) {
            const std::string name = got[i].path.substr(got[i].path.rfind('/') + 1);
            const BrowserKeys& keys = m_keys.at(name);
            out.emplace(name, decryptElsewhere(got[i].body, keys.privateKey(), keys.auth()));
            const VapidHeader vapid = readVapidHeader(got[i].authorization);
            EXPECT_TRUE(vapid.signatureValid) << name;
            EXPECT_EQ(vapid.publicKey, m_vapid->publicKey());
            EXPECT_EQ(vapid.claims.value("aud", ""), m_service->origin());
            EXPECT_EQ(vapid.claims.value("sub", ""), kSubject);
        }
        m_seen = got.size();
        return out;
    }
    std::vector<std::pair<std::int64_t, std::string>> queued() {
        const Rows r = server().db().read([](Connection& c) {
            return c.exec("SELECT account_id, body FROM push_outbox WHERE state = 'queued' "
                          "ORDER BY account_id");
        });
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            out.emplace_back(r.integer(i, 0), r.text(i, 1));
        server().db().write([](Connection& c) { c.exec("DELETE FROM push_outbox"); });
        return out;
    }

    std::unique_ptr<TestPushService> m_service;
    std::map<std::string, BrowserKeys> m_keys;
    std::unique_ptr<server::push::Vapid> m_vapid;
    std::optional<Browser> m_omar, m_beta;
    std::int64_t m_omarId = 0, m_nadiaId = 0, m_betaId = 0;
    std::size_t m_seen = 0;
    std::ostringstream m_log;
};

TEST_P(PushEndpointsTest, AMarkReachesOnlyItsStudentAndAnAnnouncementEverySubscribedStudent) {
    const int wakes = server().pushWakes();
    const Reply mark = asStaff("/Update_Student.php", {{"NewValue", "9"},
                                                       {"UPDATEx", "Quiz1_1"},
                                                       {"Quiz1_1", "Quiz1_1"},
                                                       {"ID", std::to_string(m_studentId)}});
    ASSERT_EQ(mark.body, "Saved.");
    EXPECT_GT(server().pushWakes(), wakes) << "the sender is woken after the write";
    EXPECT_EQ(server().queuedAtLastWake(), 1) << "woken before the message could be read";
    using Got = std::multimap<std::string, std::string>;
    EXPECT_EQ(delivered(), (Got{{"mona", "New mark from Teacher Alpha"}})) << m_log.str();

    const Reply news =
        asStaff("/Upload_Announcements.php", {{"announcement", "Lesson moved%24-12-2025"}});
    ASSERT_EQ(news.body, "Published.");
    EXPECT_EQ(delivered(), (Got{{"mona", "New announcement from Teacher Alpha"},
                                {"omar", "New announcement from Teacher Alpha"}}))
        << m_log.str();

    // A browser that unsubscribed gets nothing more.
    const Reply gone =
        m_omar->post("/Delete_Subscription.php",
                     {{"ID", std::to_string(m_omarId)}, {"endpoint", m_service->endpoint("omar")}});
    EXPECT_EQ(gone.body, "Deleted");
    EXPECT_EQ(m_omar
                  ->post("/Delete_Subscription.php", {{"ID", std::to_string(m_omarId)},
                                                      {"endpoint", m_service->endpoint("omar")}})
                  .body,
              "Not Subscribed");
    asStaff("/Upload_Announcements.php", {{"announcement", "Again%24-12-2025"}});
    EXPECT_EQ(delivered(), (Got{{"mona", "New announcement from Teacher Alpha"}}));
}

TEST_P(PushEndpointsTest, EachChangeQueuesItsTextForTheStudentsItConcerns) {
    const std::string mona = std::to_string(m_studentId);
    const std::string omar = std::to_string(m_omarId);
    const std::string nadia = std::to_string(m_nadiaId);
    using Queued = std::vector<std::pair<std::int64_t, std::string>>;
    const std::string markText = "New mark from Teacher Alpha";
    struct Case {
        std::string path;
        Fields fields;
        Queued expected;
    };
    const auto both = [&](const std::string& text) {
        Queued q{{m_studentId, text}, {m_omarId, text}};
        std::sort(q.begin(), q.end());
        return q;
    };
    const Case cases[] = {
        {"/Upload_Answers.php",
         {{"toUpload", "https://a.example/q"}, {"quizNum", "q1_1"}},
         both("New answer key from Teacher Alpha")},
        {"/Upload_Exam_Answers.php",
         {{"toUpload", "https://a.example/e"}, {"examNum", "e1"}},
         both("New answer key from Teacher Alpha")},
        {"/Update_Resources.php",
         {{"toUpdate", "Notes@https://a.example/n"}},
         both("New resource from Teacher Alpha")},
        {"/Save_Mark_Sheet.php",
         {{"Key", "Quiz1_2"},
          {"Count", "3"},
          {"ID0", omar},
          {"ID1", nadia},
          {"ID2", mona},
          {"Mark0", "7"},
          {"Mark1", "8"},
          {"Mark2", ""}}, // a mark cleared is no news
         {{m_omarId, markText}}},
        // Two new marks of omar's are one message; a blank cell where none was is no change.
        {"/Import_Marks.php",
         {{"CSV", "id,name,Quiz1_3,Quiz1_4\r\n" + omar + ",o,5,6\r\n" + mona + ",m,,\r\n"}},
         {{m_omarId, markText}}},
        // Nothing that is no news to a student: a record column, a cleared mark, a location.
        {"/Update_Student.php",
         {{"NewValue", "Giza"}, {"UPDATEx", "Location"}, {"Location", "Location"}, {"ID", mona}},
         {}},
        {"/Update_Student.php",
         {{"NewValue", ""}, {"UPDATEx", "Quiz1_1"}, {"Quiz1_1", "Quiz1_1"}, {"ID", mona}},
         {}},
        {"/Upload_Location.php", {{"locAd", "Centre^https://maps.example/c"}}, {}},
        // A mark for a student with no subscription is no message.
        {"/Update_Student.php",
         {{"NewValue", "4"}, {"UPDATEx", "Quiz1_1"}, {"Quiz1_1", "Quiz1_1"}, {"ID", nadia}},
         {}},
    };
    for (const Case& c : cases) {
        const int wakes = server().pushWakes();
        const Reply r = asStaff(c.path, c.fields);
        EXPECT_EQ(r.status, 200) << c.path << ": " << r.body;
        EXPECT_EQ(queued(), c.expected) << c.path;
        // The sender is woken exactly when there is something to send.
        EXPECT_EQ(server().pushWakes() > wakes, !c.expected.empty()) << c.path;
    }
    // A student the staff add by name and phone who is omar already: his first quiz mark, once.
    const Fields addOmar{
        {"Name", "Student omar"}, {"Phone_Number", "01012345678"}, {"Quiz", "6"}, {"Center", "C"}};
    ASSERT_EQ(asStaff("/Add_Student.php", addOmar).body, omar);
    EXPECT_EQ(queued(), (Queued{{m_omarId, markText}}));
    ASSERT_EQ(asStaff("/Add_Student.php", addOmar).body, omar);
    EXPECT_EQ(queued(), Queued{}) << "the mark was there already";
}

// Logging out with the browser's endpoint deletes that subscription as the session ends; one
// naming another account's endpoint, or with no session, deletes nothing.
TEST_P(PushEndpointsTest, ALogOutWithItsEndpointLeavesNothingQueuedForThatBrowser) {
    using Queued = std::vector<std::pair<std::int64_t, std::string>>;
    const std::string text = "New announcement from Teacher Alpha";
    EXPECT_EQ(
        server().browser().post("/Log_Out.php", {{"endpoint", m_service->endpoint("mona")}}).body,
        "Signed out.");
    EXPECT_EQ(m_beta->post("/Log_Out.php", {{"endpoint", m_service->endpoint("mona")}}).status,
              200);
    ASSERT_EQ(asStaff("/Upload_Announcements.php", {{"announcement", "One%24-12-2025"}}).body,
              "Published.");
    EXPECT_EQ(queued(), (Queued{{m_studentId, text}, {m_omarId, text}}));

    const Reply out = m_omar->post("/Log_Out.php", {{"endpoint", m_service->endpoint("omar")}});
    EXPECT_EQ(out.body, "Signed out.");
    ASSERT_EQ(asStaff("/Upload_Announcements.php", {{"announcement", "Two%24-12-2025"}}).body,
              "Published.");
    EXPECT_EQ(queued(), (Queued{{m_studentId, text}}));
}

// However many browsers a student saves, one change sends to their five newest: one account
// cannot turn each post of a teacher's into a flood to addresses it chose.
TEST_P(PushEndpointsTest, AStudentsSixthBrowserLetsTheOldestGo) {
    server().clock().advance(1);
    for (int i = 1; i <= 5; ++i) {
        subscribe(student(), m_studentId, "mona" + std::to_string(i));
        server().clock().advance(1);
    }
    ASSERT_EQ(asStaff("/Upload_Announcements.php", {{"announcement", "One%24-12-2025"}}).body,
              "Published.");
    std::multiset<std::string> got;
    for (const auto& [name, text] : delivered())
        got.insert(name);
    EXPECT_EQ(got,
              (std::multiset<std::string>{"mona1", "mona2", "mona3", "mona4", "mona5", "omar"}));
}

TEST_P(PushEndpointsTest, ThePushKeyIsTheServersForAnySignedInAccount) {
    EXPECT_EQ(student().post("/Get_Push_Key.php", {}).body, m_vapid->publicKey());
    EXPECT_EQ(staff().post("/Get_Push_Key.php", {}).body, m_vapid->publicKey());
    EXPECT_EQ(server().browser().post("/Get_Push_Key.php", {}).status, 401);
}

SABORA_ON_EVERY_STORE(PushEndpointsTest);

// A school's server: only https push services on public addresses, and only one's own.
class SubscriptionRulesTest : public ClassTest {};

TEST_P(SubscriptionRulesTest, APrivateAddressAnotherStudentsIdOrBadKeysAreRefused) {
    const BrowserKeys keys;
    const std::string mona = std::to_string(m_studentId);
    auto [other, otherId] = server().student("omar");
    struct Case {
        Browser* who;
        std::string id;
        std::string endpoint;
        std::string p256dh;
        int status;
    };
    const std::string good = "https://push.example.net/sub/mona";
    const Case cases[] = {
        {&student(), mona, "https://192.168.1.20/sub/mona", keys.p256dh(), 400},
        {&student(), mona, "https://10.0.0.1/sub/mona", keys.p256dh(), 400},
        {&student(), mona, "http://push.example.net/sub/mona", keys.p256dh(), 400},
        {&student(), mona, good, "not-a-key", 400},
        {&other, mona, good, keys.p256dh(), 403},   // another student's ID
        {&staff(), mona, good, keys.p256dh(), 403}, // staff are no subscribers
        {&student(), mona, good, keys.p256dh(), 200},
    };
    for (const Case& c : cases) {
        const std::string before = server().snapshot();
        const Reply r = c.who->post(
            "/Save_Subscription.php",
            {{"ID", c.id}, {"endpoint", c.endpoint}, {"p256dh", c.p256dh}, {"auth", keys.auth()}});
        EXPECT_EQ(r.status, c.status) << c.endpoint << ": " << r.body;
        if (c.status != 200) {
            EXPECT_EQ(server().snapshot(), before) << c.endpoint;
        }
    }
    // Another student cannot remove it either.
    const Reply taken = other.post("/Delete_Subscription.php", {{"ID", mona}, {"endpoint", good}});
    EXPECT_EQ(taken.status, 403);
    (void)otherId;
}

SABORA_ON_EVERY_STORE(SubscriptionRulesTest);

} // namespace
} // namespace sabora::test
