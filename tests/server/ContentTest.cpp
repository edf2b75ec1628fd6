// A teacher's content as staff publish it and the feeds read it back, in each feed's grammar.
#include "RawClient.h"
#include "StoreTest.h"

namespace sabora::test {
namespace {

// Drives the server over HTTP: content is published through staff() and read back through
// student(), and whole reply bodies are compared with exact strings, so a lost separator or a
// changed order fails. Content that these tests publish by admin command goes in through
// server().admin(), and the schedule link is also read straight from its table. The helpers below
// build the form posts the tests share. The clock and the limit on announcements are fixed, so the
// dates and counts in the tests depend on both. PictureTest, at the end, uses none of this and
// starts its own SQLite servers.
class ContentTest : public ClassTest {
protected:
    // A limit of three lets PastTheLimitTheReplyIsClearOld reach it with its fourth post. Other
    // tests here publish up to three announcements, so a lower limit would refuse some of theirs.
    server::Settings settings() const override {
        server::Settings s;
        s.announcementLimit = 3;
        return s;
    }

    std::string admin() const { return std::to_string(m_staffId); }
    // The field name is a parameter because /Read_Schedule.php takes the teacher in "Teacher",
    // while the feeds take it in "teacher".
    Reply read(const std::string& path, const char* field = "teacher") {
        return student().post(path, {{field, "Teacher_Alpha"}});
    }
    // The value goes out as it is, text and date already joined by a percent sign, so a test can
    // also send one that is malformed.
    Reply announce(const std::string& value) {
        return staff().post("/Upload_Announcements.php",
                            {{"announcement", value}, {"AdminID", admin()}});
    }
    // The browser and the id are passed in so that a student, the staff member or a later session
    // can send the same request. The numbers go without leading zeros, unlike the dates inside
    // announcements.
    Reply removeOld(Browser& b, std::int64_t id, int day, int month, int year) {
        return b.post("/Remove_Announcement.php", {{"day", std::to_string(day)},
                                                   {"month", std::to_string(month)},
                                                   {"year", std::to_string(year)},
                                                   {"AdminID", std::to_string(id)}});
    }
};

TEST_P(ContentTest, AnnouncementsComeBackAsTextPercentDateEachFollowedByAt) {
    EXPECT_EQ(read("/Get_Announcements.php").body, "");
    ASSERT_EQ(announce("Exam on Sunday%05-03-2019").status, 200);
    ASSERT_EQ(announce("Holiday%12-11-2019").status, 200);
    EXPECT_EQ(read("/Get_Announcements.php").body, "Holiday%12-11-2019@Exam on Sunday%05-03-2019@");
}

// The feed shows its first slots' worth and keeps the order of equal dates: the newest must
// come first, the last published of a day before the earlier ones.
TEST_P(ContentTest, AnnouncementsComeNewestFirstAndTheLastPublishedOfADayFirst) {
    ASSERT_EQ(announce("first%01-01-2025").status, 200);
    // Published between the two of equal date, and its text sorts after theirs: neither plain
    // reverse order of publishing nor comparing the dates as strings would give the order expected
    // below.
    ASSERT_EQ(announce("older%31-12-2024").status, 200);
    ASSERT_EQ(announce("second%01-01-2025").status, 200);
    EXPECT_EQ(read("/Get_Announcements.php").body,
              "second%01-01-2025@first%01-01-2025@older%31-12-2024@");
}

TEST_P(ContentTest, SeparatorsTypedIntoAnAnnouncementComeBackAsLookAlikes) {
    ASSERT_EQ(announce("50% off @ the centre%01-02-2020").status, 200);
    // Only the percent sign before the date stays a separator. The one in the text comes back as
    // U+FF05 and the at sign as U+FF20, so a reader that splits on the ASCII characters still
    // finds one text and one date.
    EXPECT_EQ(read("/Get_Announcements.php").body,
              "50\xEF\xBC\x85 off \xEF\xBC\xA0 the centre%01-02-2020@");
}

TEST_P(ContentTest, AnnouncementWithoutADateIsRefused) {
    // In turn: no separator at all, a day and month without leading zeros, a day that February
    // does not have, and a space after the date.
    for (const char* bad : {"no date", "text%5-3-2019", "text%31-02-2020", "text%05-03-2019 "})
        EXPECT_EQ(announce(bad).status, 400) << bad;
}

TEST_P(ContentTest, PastTheLimitTheReplyIsClearOld) {
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(announce("n" + std::to_string(i) + "%01-01-2025").body, "Clear Old");
    EXPECT_EQ(announce("one more%01-01-2025").body, "Clear Old");
    // The refused post left nothing behind: the feed holds the first three, latest first as their
    // dates are equal.
    EXPECT_EQ(read("/Get_Announcements.php").body, "n2%01-01-2025@n1%01-01-2025@n0%01-01-2025@");
}

TEST_P(ContentTest, RemovalDropsAnnouncementsOlderThanTheAgeFromTheDateSent) {
    // The test clock stands at 23-12-2025; the age is 30 days.
    ASSERT_EQ(announce("old%22-11-2025").status, 200);
    // Thirty days before 23-12-2025 is 23-11-2025. The announcement of 22-11 is 31 days old and
    // goes; this one is 29 days old and stays.
    ASSERT_EQ(announce("recent%24-11-2025").status, 200);
    ASSERT_EQ(announce("today%23-12-2025").status, 200);
    // The student's removal is answered with 200 as well, so the status cannot show that nothing
    // was removed; comparing snapshots does.
    const std::string before = server().snapshot();
    EXPECT_EQ(removeOld(student(), m_studentId, 23, 12, 2025).status, 200);
    EXPECT_EQ(server().snapshot(), before);
    EXPECT_EQ(removeOld(staff(), m_staffId, 23, 12, 2025).status, 200);
    EXPECT_EQ(read("/Get_Announcements.php").body, "today%23-12-2025@recent%24-11-2025@");
    // A phone dated years ahead removes no more than the server's own date allows.
    EXPECT_EQ(removeOld(staff(), m_staffId, 1, 1, 2030).status, 200);
    // Counted from 01-01-2030, both would be far older than 30 days; that they are still here
    // shows the date sent was not used as it stood.
    EXPECT_EQ(read("/Get_Announcements.php").body, "today%23-12-2025@recent%24-11-2025@");
    EXPECT_EQ(removeOld(staff(), m_staffId, 31, 2, 2025).status, 400);
}

// An announcement dated past anything a removal reaches would head the feed and count against
// the limit for good; it takes the server's latest date instead, and ages out like the rest.
TEST_P(ContentTest, AnAnnouncementDatedFarAheadTakesTheServersLatestDateAndAgesOut) {
    // The test clock stands at 23-12-2025.
    ASSERT_EQ(announce("ahead%01-01-9999").body, "Published.");
    // One day ahead of the clock is still accepted as sent. The announcement before it is brought
    // back to this same date, so the two then sort as equals, the last published first.
    ASSERT_EQ(announce("tomorrow%24-12-2025").body, "Published.");
    EXPECT_EQ(read("/Get_Announcements.php").body, "tomorrow%24-12-2025@ahead%24-12-2025@");
    // Forty days on, the sessions of the morning have lapsed: a new one removes.
    server().clock().advance(40 * 24 * 3600);
    auto [later, laterId] = server().staff("Teacher_Alpha", "next.term");
    // Forty days after 23-12-2025 is 01-02-2026, so the date sent agrees with the server's. Both
    // announcements, dated 24-12-2025, are then 39 days old and past the age of 30.
    EXPECT_EQ(removeOld(later, laterId, 1, 2, 2026).body, "Removed 2.");
    EXPECT_EQ(later.post("/Get_Announcements.php", {{"teacher", "Teacher_Alpha"}}).body, "");
}

TEST_P(ContentTest, AnswerKeysListEveryPositionUpToTheLastPublishedWithEmptyGaps) {
    EXPECT_EQ(read("/Get_Guide_Answers.php").body, "");
    const auto publish = [&](const char* path, const char* field, const std::string& id,
                             const std::string& url) {
        // Quiz and exam pages differ in the name of the field that carries the id, so the caller
        // passes path and field together.
        return staff().post(path, {{"toUpload", url}, {"AdminID", admin()}, {field, id}});
    };
    ASSERT_EQ(publish("/Upload_Answers.php", "quizNum", "q1_1", "https://a").status, 200);
    ASSERT_EQ(publish("/Upload_Answers.php", "quizNum", "q2_1", "https://e").status, 200);
    // The backtick stands in the host here and in the path in the next one: the first comes back
    // as a look-alike, the second as %60.
    ASSERT_EQ(publish("/Upload_Answers.php", "quizNum", "q1_3", "https://c`x").status, 200);
    ASSERT_EQ(publish("/Upload_Answers.php", "quizNum", "q1_4", "https://d/k`1").status, 200);
    // Each quiz group has four positions, so q2_1 is the fifth. The second, q1_2, was not
    // published and leaves an empty entry, hence the two backticks in a row. The place comes from
    // the id, not from the order of publishing.
    EXPECT_EQ(read("/Get_Guide_Answers.php").body,
              "https://a``https://c\xEF\xBD\x80x`https://d/k%601`https://e`");
    ASSERT_EQ(publish("/Upload_Exam_Answers.php", "examNum", "e2", "https://two").status, 200);
    // Publishing the same id again replaces its address, and e1, never published, shows as the
    // empty entry in front.
    ASSERT_EQ(publish("/Upload_Exam_Answers.php", "examNum", "e2", "https://2").status, 200);
    EXPECT_EQ(read("/Get_Exams_Answers.php").body, "`https://2`");
    // A group number and a position out of range, a wrong prefix, and an exam's id sent to the
    // quiz page.
    for (const char* bad : {"q11_1", "q1_5", "Quiz1_1", "e1"})
        EXPECT_EQ(publish("/Upload_Answers.php", "quizNum", bad, "u").status, 400) << bad;
    EXPECT_EQ(publish("/Upload_Exam_Answers.php", "examNum", "e11", "u").status, 400);
}

TEST_P(ContentTest, ResourcesAndLocationsReadBackInTheirGrammar) {
    ASSERT_EQ(staff()
                  .post("/Update_Resources.php",
                        {{"toUpdate", "Algebra@https://x/a"}, {"AdminID", admin()}})
                  .status,
              200);
    ASSERT_EQ(
        staff()
            .post("/Update_Resources.php",
                  {{"toUpdate", "Notes`1@https://youtube.com/@channel"}, {"AdminID", admin()}})
            .status,
        200);
    // The first at sign ends the name; the rest belong to the address. This one puts separators in
    // the host, path, query and fragment, to show that each part is treated by its own rule while
    // the ? and # between them stay.
    ASSERT_EQ(staff()
                  .post("/Update_Resources.php",
                        {{"toUpdate", "Odd@https://a@b`c/p@q?r=`#s@"}, {"AdminID", admin()}})
                  .status,
              200);
    // Typed on a phone without its scheme: opened as the browser would have.
    ASSERT_EQ(staff()
                  .post("/Update_Resources.php",
                        {{"toUpdate", "Ch4@www.school.example/ch4@x"}, {"AdminID", admin()}})
                  .status,
              200);
    // In an address's path, query and fragment a separator goes percent-encoded, so the link
    // still leads where it did; in its host, as a look-alike.
    EXPECT_EQ(read("/Get_Resources.php").body, "Algebra@https://x/a`Notes\xEF\xBD\x80"
                                               "1@https://youtube.com/%40channel`"
                                               "Odd@https://a\xEF\xBC\xA0"
                                               "b\xEF\xBD\x80"
                                               "c/p%40q?r=%60#s%40`"
                                               "Ch4@https://www.school.example/ch4%40x`");
    ASSERT_EQ(
        staff()
            .post("/Upload_Location.php", {{"AdminID", admin()}, {"locAd", "Hall 2^Main Street 5"}})
            .status,
        200);
    // The first caret ends the name, so "A*B" is the name and "C^D" the place; the star and the
    // second caret come back as look-alikes.
    ASSERT_EQ(
        staff().post("/Upload_Location.php", {{"AdminID", admin()}, {"locAd", "A*B^C^D"}}).status,
        200);
    ASSERT_EQ(staff()
                  .post("/Upload_Location.php",
                        {{"AdminID", admin()}, {"locAd", "Map^https://maps.example/?q=a*b^c"}})
                  .status,
              200);
    // The literal is split after each look-alike because a hex escape takes in every hex digit
    // that follows, and B and D are such digits.
    EXPECT_EQ(read("/Get_Locations.php").body, "Hall 2^Main Street 5*A\xEF\xBC\x8A"
                                               "B^C\xEF\xBC\xBE"
                                               "D*Map^https://maps.example/?q=a%2Ab%5Ec*");
    EXPECT_EQ(staff()
                  .post("/Update_Resources.php", {{"toUpdate", "no link"}, {"AdminID", admin()}})
                  .status,
              400);
}

TEST_P(ContentTest, VideosTimetableAndContactsComeFromTheAdminCommands) {
    ASSERT_EQ(server()
                  .admin({"add-video", "--teacher", "Teacher_Alpha", "--name", "Newton", "--url",
                          "https://v/1"})
                  .status,
              0);
    EXPECT_EQ(read("/Get_Videos.php").body, "Newton@https://v/1`");
    // Six stars part the text into seven days: two lessons joined by a caret on the first, one on
    // the third, and none on the others.
    const std::string week = "Math@10:00@12:00@^Physics@13:00@14:00@**A@1@2@****";
    // The newline that ends the input must not be stored: the page is expected to return the text
    // without it.
    ASSERT_EQ(server().admin({"set-timetable", "--teacher", "Teacher_Alpha"}, week + "\n").status,
              0);
    EXPECT_EQ(read("/Read_Schedule.php", "Teacher").body, week);
    const std::string contacts = "Teacher_Alpha@B1@B2@B3@B4@B5/100@101@102@103@104@105";
    ASSERT_EQ(server().admin({"set-contacts", "--teacher", "Teacher_Alpha"}, contacts).status, 0);
    // The contact page is public.
    EXPECT_EQ(server().browser().post("/Get_Contacts.php", {{"teacher", "Teacher_Alpha"}}).body,
              contacts);
    EXPECT_EQ(server().browser().post("/Get_Contacts.php", {{"teacher", "Nobody"}}).status, 404);
}

TEST_P(ContentTest, ScheduleAddressIsStoredForTheTeacher) {
    ASSERT_EQ(staff()
                  .post("/Update_Schedule.php",
                        {{"AdminID", admin()}, {"ScheduleLink", "https://s/1.png"}})
                  .status,
              200);
    const std::string stored = server().db().read([](server::Connection& c) {
        return c.exec("SELECT schedule_link FROM teachers WHERE name = 'Teacher_Alpha'").text(0, 0);
    });
    EXPECT_EQ(stored, "https://s/1.png");
}

TEST_P(ContentTest, OpenScheduleLeadsAReaderToThePublishedSchedule) {
    const auto publish = [&](const std::string& link) {
        return staff().post("/Update_Schedule.php", {{"AdminID", admin()}, {"ScheduleLink", link}});
    };
    const std::string path = "/Open_Schedule.php?teacher=Teacher_Alpha";
    EXPECT_EQ(student().get(path).status, 404) << "nothing published yet";
    ASSERT_EQ(publish("https://school.example/week.png?v=2").status, 200);
    // The redirect is checked for a student and for staff; the query in the link has to arrive
    // unchanged.
    for (Browser* reader : {&student(), &staff()}) {
        const Reply r = reader->get(path);
        EXPECT_EQ(r.status, 302);
        EXPECT_EQ(r.location, "https://school.example/week.png?v=2");
    }
    Browser stranger(server().port());
    EXPECT_EQ(stranger.get(path).status, 401);
    EXPECT_EQ(student().get("/Open_Schedule.php").status, 400);
    EXPECT_EQ(student().get("/Open_Schedule.php?teacher=Nobody").status, 404);
    EXPECT_EQ(student().post("/Open_Schedule.php", {{"teacher", "Teacher_Alpha"}}).status, 404)
        << "a GET only";
}

TEST_P(ContentTest, OpenScheduleRedirectsOnlyToAWebAddress) {
    struct Case {
        const char* published;
        const char* location; // nullptr: refused, no redirect
    };
    const Case cases[] = {
        {"http://s/1.png", "http://s/1.png"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"tel:+20100", nullptr},
        {"//s/1.png", nullptr},
        {"https://", nullptr},
        {"https:///x", nullptr},
        {"https://s/1.png\r\nSet-Cookie: x=1", nullptr},
        {"https://s/a b.png", nullptr},
        {"HTTPS://s/1.png", nullptr},
        {"schedule.school.example/week.png", "https://schedule.school.example/week.png"},
        {"s/1.png", nullptr},
    };
    for (const Case& c : cases) {
        // Publishing accepts every one of these; the choice is made when the schedule is opened.
        // Each pass replaces the link of the one before, so a refused link gives 404 and not the
        // earlier address.
        ASSERT_EQ(
            staff()
                .post("/Update_Schedule.php", {{"AdminID", admin()}, {"ScheduleLink", c.published}})
                .status,
            200)
            << c.published;
        const Reply r = student().get("/Open_Schedule.php?teacher=Teacher_Alpha");
        EXPECT_EQ(r.status, c.location ? 302 : 404) << c.published;
        EXPECT_EQ(r.location, c.location ? c.location : "") << c.published;
    }
    // Bytes outside ASCII go percent-encoded; the client library would decode them, so the raw
    // reply is read.
    ASSERT_EQ(staff()
                  .post("/Update_Schedule.php",
                        {{"AdminID", admin()}, {"ScheduleLink", "https://s/\xD8\xAC.png"}})
                  .status,
              200);
    RawClient raw(server().port());
    raw.send("GET /Open_Schedule.php?teacher=Teacher_Alpha HTTP/1.1\r\nHost: s\r\nCookie: " +
             student().cookie() + "\r\n\r\n");
    const auto replies = raw.replies(1);
    // Stops here if no reply came, since the lines below index the first one.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 302);
    EXPECT_NE(replies[0].head.find("\r\nLocation: https://s/%D8%AC.png\r\n"), std::string::npos)
        << replies[0].head;
}

// TEST_P only defines the tests; they run once they are instantiated with parameters, here the
// stores.
SABORA_ON_EVERY_STORE(ContentTest);

class PictureTest : public ::testing::Test {};

TEST_F(PictureTest, IndexServesTheConfiguredPictureAsBase64) {
    // The third argument is the picture, already in base64, and the page returns that text
    // unchanged.
    TestServer with(StoreKind::Sqlite, {}, "iVBORw0KGgo=");
    EXPECT_EQ(with.browser().get("/index.php").body, "iVBORw0KGgo=");
    TestServer without(StoreKind::Sqlite);
    EXPECT_EQ(without.browser().get("/index.php").status, 404);
}

TEST_F(PictureTest, TheRootAnswersTheAppsProbeWithoutASession) {
    TestServer server(StoreKind::Sqlite);
    const auto reply = server.browser().get("/");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "ok");
}

} // namespace
} // namespace sabora::test
