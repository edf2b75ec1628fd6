/*
 * Drives the announcement publishing screen against a fake server, calendar and log, and checks
 * both what is sent and what the staff member sees. Opening the screen sends a removal request, so
 * each test starts with that request waiting; publishing and confirmed clearing add more. A test
 * answers or fails a request by hand, then steps frames so that the screen can react, and the
 * panels are timed by counting those frames. Since a request stays pending until the test settles
 * it, typing, clicking or leaving can be tried in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// Two seconds are stepped as 120 frames, which takes one frame as 1/60 s. Tests add a frame or two
// on top for the reply to be picked up before the wait runs.
constexpr int kFramesOf2s = 120;

Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    // Keeps the sending order, so one comparison checks names, values, their order and that no
    // extra field went out.
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

class Publishing : public ::testing::Test {
protected:
    void SetUp() override {
        // The date (day, month, year) and the staff id must be in place before the screen opens,
        // because opening already sends both in the removal request.
        t.fake.calendar.date = {5, 3, 2019};
        t.app.user().id = 9001;
        t.openScreen(PublishAnnouncementScreen);
    }

    bool shown(const char* name) { return t.widget<Widget>(name).shown(); }
    // Oldest first: index 0 is the request made on opening, and confirmed clears follow it.
    std::vector<RecordedRequest*> removals() { return t.fake.http.to("Remove_Announcement.php"); }
    // Returns the newest upload still unanswered, so the caller chooses its reply or failure. The
    // text must be one the screen sends: with no upload made yet the list is empty, and back() on
    // it is undefined.
    RecordedRequest& publish(const std::string& text) {
        t.type("announcements.textfield", text);
        t.click("announcements.UploadAnnouncement");
        return *t.fake.http.to("Upload_Announcements.php").back();
    }
    const std::string& typed() { return t.widget<TextField>("announcements.textfield").text; }

    TestApp t;
};

TEST_F(Publishing, OpeningAsksOnceForTheRemovalOfOldAnnouncements) {
    ASSERT_EQ(removals().size(), 1u);
    RecordedRequest& removal = *removals()[0];
    EXPECT_EQ(removal.address, t.app.settings().ServerBaseAddress() + "/Remove_Announcement.php");
    // Day and month go out as plain numbers here, "5" and "3", unlike the zero-padded date inside
    // a published announcement.
    EXPECT_EQ(fieldsOf(removal),
              (Fields{{"day", "5"}, {"month", "3"}, {"year", "2019"}, {"AdminID", "9001"}}));
    EXPECT_TRUE(shown("announcements.LoadingScreen"));
    removal.reply("Removed 0.");
    t.frames(1);
    EXPECT_FALSE(shown("announcements.LoadingScreen"));
    EXPECT_TRUE(t.fake.log.lines.empty()) << "the removal's reply is not read";
    EXPECT_EQ(t.fake.http.to(".php").size(), 1u);
}

// Clearing cannot be undone: the clear button asks, and each confirmation asks the server again.
TEST_F(Publishing, TheClearButtonAsksFirstAndEachConfirmationClears) {
    // Opening has already sent 5/3/2019. Finding 12/11/2019 in the last removal shows that the
    // date is read again for a confirmed clear.
    t.fake.calendar.date = {12, 11, 2019};
    EXPECT_FALSE(shown("announcements.ConfirmPanel"));
    t.click("announcements.ClearAnnouncements");
    EXPECT_TRUE(shown("announcements.ConfirmPanel"));
    EXPECT_EQ(removals().size(), 1u) << "nothing cleared before the confirmation";
    t.click("announcements.CancelClear");
    EXPECT_FALSE(shown("announcements.ConfirmPanel"));
    EXPECT_EQ(removals().size(), 1u);
    for (int i = 0; i < 2; ++i) {
        t.click("announcements.ClearAnnouncements");
        t.click("announcements.ConfirmClear");
        EXPECT_FALSE(shown("announcements.ConfirmPanel"));
    }
    // One removal from opening plus two confirmations makes 3. None of them has been answered, so
    // a pending removal does not hold back the next.
    ASSERT_EQ(removals().size(), 3u);
    EXPECT_EQ(fieldsOf(*removals()[2]),
              (Fields{{"day", "12"}, {"month", "11"}, {"year", "2019"}, {"AdminID", "9001"}}));
}

TEST_F(Publishing, AnAnnouncementOfNothingOrBlanksIsNotSent) {
    const auto& publishButton = t.widget<Button>("announcements.UploadAnnouncement");
    EXPECT_FALSE(publishButton.interactable);
    // The disabled button is not the whole guard: the click below reaches the handler anyway,
    // which must itself refuse empty text, spaces, tabs and line breaks.
    for (const char* blank : {"", "   ", " \t\n "}) {
        t.type("announcements.textfield", blank);
        EXPECT_FALSE(publishButton.interactable) << '"' << blank << '"';
        t.click("announcements.UploadAnnouncement"); // raised by code all the same
        EXPECT_TRUE(t.fake.http.to("Upload_Announcements.php").empty()) << '"' << blank << '"';
    }
    // Blanks around a letter do not make the text blank. The button is still enabled after the
    // reply because the field keeps its text until the wait ends.
    publish(" a ").reply("Published.");
    EXPECT_TRUE(publishButton.interactable);
    t.frames(kFramesOf2s + 2);
    EXPECT_EQ(typed(), "");
    EXPECT_FALSE(publishButton.interactable) << "the emptied field sends nothing either";
}

TEST_F(Publishing, AFailedRemovalIsOneLogLine) {
    // The body is set to show that it stays out of the log: a failed removal logs the error alone,
    // while a failed publish logs the body as well.
    removals()[0]->body = "Not signed in.";
    removals()[0]->failHttp(403);
    t.frames(1);
    EXPECT_EQ(t.fake.log.lines, Lines{"HTTP 403"});
    EXPECT_FALSE(shown("announcements.LoadingScreen"));
}

TEST_F(Publishing, ThePublishedValueIsTheTextPercentAndTheDate) {
    struct Case {
        Date date;
        std::string text;
        std::string value;
    };
    // The date is written as DD-MM-YYYY, so {5, 3, 2019} gives 05-03-2019. The text goes in
    // unchanged: outer blanks stay and its own percent sign is not escaped, so the third value
    // holds two percent signs and the date follows the last.
    const Case cases[] = {
        {{5, 3, 2019}, "abc", "abc%05-03-2019"},
        {{12, 11, 2019}, "abc", "abc%12-11-2019"},
        {{1, 1, 2020}, " spaced, 50% off @ noon ", " spaced, 50% off @ noon %01-01-2020"},
        {{9, 10, 2021}, "موعد الامتحان", "موعد الامتحان%09-10-2021"},
    };
    for (const Case& c : cases) {
        t.fake.calendar.date = c.date;
        RecordedRequest& request = publish(c.text);
        EXPECT_EQ(request.address,
                  t.app.settings().ServerBaseAddress() + "/Upload_Announcements.php");
        EXPECT_EQ(fieldsOf(request), (Fields{{"announcement", c.value}, {"AdminID", "9001"}}));
    }
}

struct ReplyCase {
    const char* name;
    const char* body;
    bool accepted;
};

class PublishReply : public Publishing, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PublishReply, ShowsItsPanelForTwoSecondsThenLogsTheBody) {
    const ReplyCase& c = GetParam();
    const char* panel = c.accepted ? "announcements.DonePanel" : "announcements.ErrorPanel";
    const char* other = c.accepted ? "announcements.ErrorPanel" : "announcements.DonePanel";
    publish("Exam on Sunday").reply(c.body);
    // Two frames bring the panel up, 119 more still show it and the next one hides it. The log
    // line and the emptying of the field belong to that last moment, so both are checked as not
    // yet done while the panel shows.
    t.frames(2);
    EXPECT_TRUE(shown(panel));
    EXPECT_FALSE(shown(other));
    EXPECT_EQ(typed(), "Exam on Sunday");
    EXPECT_TRUE(t.fake.log.lines.empty());
    t.frames(kFramesOf2s - 1);
    EXPECT_TRUE(shown(panel));
    t.frames(1);
    EXPECT_FALSE(shown(panel));
    EXPECT_EQ(typed(), c.accepted ? "" : "Exam on Sunday");
    EXPECT_EQ(t.fake.log.lines, Lines{c.body});
}

// Of these replies just the exact "Clear Old" is a refusal; another case, a trailing blank, a line
// break or an empty body counts as published. The name column labels the tests because GoogleTest
// does not accept names with spaces or punctuation such as these bodies have.
INSTANTIATE_TEST_SUITE_P(Replies, PublishReply,
                         ::testing::Values(ReplyCase{"ClearOld", "Clear Old", false},
                                           ReplyCase{"Published", "Published.", true},
                                           ReplyCase{"Empty", "", true},
                                           ReplyCase{"OtherCase", "clear old", true},
                                           ReplyCase{"TrailingBlank", "Clear Old ", true},
                                           ReplyCase{"LineBreak", "Clear Old\n", true}),
                         [](const ::testing::TestParamInfo<ReplyCase>& row) {
                             return std::string(row.param.name);
                         });

// Staff may start the next announcement while the done panel shows: the end of the wait takes
// away only what was published.
TEST_F(Publishing, TheEndOfTheDoneWaitRemovesOnlyThePublishedText) {
    struct Case {
        const char* typedDuringWait;
        const char* left;
    };
    // The published text is cut off where the field still begins with it, and the line break
    // before "Bring a pen" stays. "Exam on Sunda" is one letter short of a match, so it is kept
    // whole.
    const Case cases[] = {
        {"Exam on Sunday", ""},
        {"Exam on SundayRoom 4 too", "Room 4 too"},
        {"Exam on Sunday\nBring a pen", "\nBring a pen"},
        {"Exam on Monday", "Exam on Monday"},
        {"Exam on Sunda", "Exam on Sunda"},
        {"Trip on Friday", "Trip on Friday"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedDuringWait);
        publish("Exam on Sunday").reply("Published.");
        t.frames(2);
        ASSERT_TRUE(shown("announcements.DonePanel"));
        // 60 + 60 frames make up the full wait, with the typing in its middle.
        t.frames(kFramesOf2s / 2);
        t.type("announcements.textfield", c.typedDuringWait);
        t.frames(kFramesOf2s / 2);
        ASSERT_FALSE(shown("announcements.DonePanel"));
        EXPECT_EQ(typed(), c.left);
        EXPECT_EQ(t.widget<Button>("announcements.UploadAnnouncement").interactable,
                  !std::string(c.left).empty());
    }
}

// What is typed while the publish is on its way counts as typed during the wait.
TEST_F(Publishing, TypingBeforeTheAnswerCameIsKeptToo) {
    RecordedRequest& request = publish("Exam on Sunday");
    t.type("announcements.textfield", "Exam on Sunday, room 4");
    request.reply("Published.");
    t.frames(kFramesOf2s + 2);
    // The request holds the text as it was at the click; later typing changes the field alone.
    EXPECT_EQ(request.field("announcement"), "Exam on Sunday%05-03-2019");
    EXPECT_EQ(typed(), ", room 4");
}

TEST_F(Publishing, AFailedPublishLogsTheErrorAndWhatCameAndKeepsTheText) {
    struct Case {
        void (*fail)(RecordedRequest&);
        Lines logged;
    };
    // A transport failure brings no body, so its second log line is empty rather than left out.
    const Case cases[] = {
        {[](RecordedRequest& r) { r.failTransport("Couldn't connect to server"); },
         {"Couldn't connect to server", ""}},
        {[](RecordedRequest& r) {
             r.body = "Not allowed.";
             r.failHttp(403);
         },
         {"HTTP 403", "Not allowed."}},
    };
    for (const Case& c : cases) {
        t.fake.log.lines.clear();
        c.fail(publish("Exam on Sunday"));
        t.frames(2);
        EXPECT_EQ(t.fake.log.lines, c.logged);
        EXPECT_FALSE(shown("announcements.LoadingScreen"));
        EXPECT_FALSE(shown("announcements.DonePanel"));
        EXPECT_FALSE(shown("announcements.ErrorPanel"));
        EXPECT_EQ(typed(), "Exam on Sunday");
    }
}

TEST_F(Publishing, LeavingTheScreenReleasesWhatItAwaits) {
    // Neither this upload nor the removal from opening has been answered, so their release comes
    // from leaving the screen and not from a finished reply.
    RecordedRequest& request = publish("x");
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
    EXPECT_TRUE(request.released);
    EXPECT_TRUE(removals()[0]->released);
}

} // namespace
} // namespace sabora
