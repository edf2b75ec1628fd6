/*
 * Checks the announcements feed: the reply is split into records, which are sorted by date and
 * written into a limited number of labels. Opening the screen as the app builds it also sends a
 * removal request with today's date, whose outcome must not affect the feed. One fixture uses that
 * real screen with marked labels, so untouched slots can be recognised. The other builds a small
 * screen and keeps its controller, so that the exchange can be run twice and the records kept
 * between runs can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "screens/Layouts.h"
#include "screens/staff/announcements.h"
#include "screens/student/display_announcements.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::RecordedRequest;
using test::TestApp;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// The tests look up slots 0 to 9, so the layout must provide at least this many.
constexpr int kSlots = 10;

// Ordered pairs, so the comparison covers the order of the fields as well as their values.
Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

std::string slot(int i) {
    return "display_announcements.texts[" + std::to_string(i) + "]";
}

// The feed as the app builds it, opened on 5 March 2019 with Teacher_Alpha chosen.
class Feed : public ::testing::Test {
protected:
    // The date, the id and the teacher have to be in place before the screen opens, because both
    // requests are sent on opening and carry them. The labels are marked afterwards, when they
    // exist, and the log is cleared so that a test sees only the lines its own exchange adds.
    void SetUp() override {
        t.fake.calendar.date = {5, 3, 2019};
        t.app.user().id = 1001;
        t.app.user().ChoosenTeacherName = "Teacher_Alpha";
        t.openScreen(AnnouncementsScreen);
        for (int i = 0; i < kSlots; ++i)
            t.widget<Label>(slot(i)).text = "slot " + std::to_string(i);
        t.fake.log.lines.clear();
    }

    // The feed's first request, which in this fixture is the one sent on opening.
    RecordedRequest& feedRequest() { return *t.fake.http.to("Get_Announcements.php").at(0); }
    // The label texts from the first, up to the first that still holds its own text.
    Texts shownTexts() {
        Texts texts;
        for (int i = 0; i < kSlots; ++i) {
            const std::string& text = t.widget<Label>(slot(i)).text;
            // The list ends at the first marked slot, so it relies on the labels being filled from
            // the top without gaps.
            if (text == "slot " + std::to_string(i))
                break;
            texts.push_back(text);
        }
        return texts;
    }
    void answer(const std::string& reply) {
        feedRequest().reply(reply);
        t.frames(1);
    }

    TestApp t;
};

// Neither request has been answered when both are already recorded, so the removal does not wait
// for the feed. The date goes out as plain numbers: 5 March 2019 gives "5" and "3", without
// leading zeros.
TEST_F(Feed, OpeningAsksForTheFeedAndThenForTheRemovalInTheSameFrame) {
    const auto sent = t.fake.http.to(".php");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->address, t.app.settings().ServerBaseAddress() + "/Get_Announcements.php");
    EXPECT_EQ(fieldsOf(*sent[0]), (Fields{{"teacher", "Teacher_Alpha"}}));
    EXPECT_EQ(sent[1]->address, t.app.settings().ServerBaseAddress() + "/Remove_Announcement.php");
    EXPECT_EQ(fieldsOf(*sent[1]),
              (Fields{{"day", "5"}, {"month", "3"}, {"year", "2019"}, {"AdminID", "1001"}}));
    EXPECT_TRUE(t.widget<Panel>("display_announcements.LoadingScreen").shown());
}

// The removal fails while the feed is pending. Its error is logged, but the loading screen stays
// up until the feed's own answer, which is then shown as usual.
TEST_F(Feed, TheRemovalsOutcomeTouchesNothingOfTheFeed) {
    t.fake.http.to("Remove_Announcement.php").at(0)->failTransport("Couldn't connect to server");
    t.frames(1);
    EXPECT_EQ(t.fake.log.lines, Texts{"Couldn't connect to server"});
    EXPECT_TRUE(t.widget<Panel>("display_announcements.LoadingScreen").shown())
        << "the feed is still awaited";
    answer("Holiday%12-11-2019@");
    EXPECT_EQ(shownTexts(), Texts{"12/11/2019: Holiday"});
}

struct FeedCase {
    const char* name;
    const char* reply;
    // An empty list means that even the first label was left alone.
    Texts shown; // the first labels; the others keep their texts
};

class FeedReply : public Feed, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedReply, ShowsTheRecordsNewestFirstOrNothing) {
    const FeedCase& c = GetParam();
    answer(c.reply);
    EXPECT_FALSE(t.widget<Panel>("display_announcements.LoadingScreen").shown());
    EXPECT_EQ(shownTexts(), c.shown);
}

// A record is text, "%", a date as dd-mm-yyyy, and a closing "@"; whatever follows the last "@" is
// not read. Records on the same date keep the order of the reply. One bad record leaves the whole
// reply unshown, even when good ones precede it. In "A%B%05-03-2019@" the second part is "B",
// which is not a date, so that record is bad, whereas a third part after a valid date is ignored.
// Dates must exist in the calendar, so 31-02-2019 is refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, FeedReply,
    ::testing::Values(
        FeedCase{"TwoRecords",
                 "Exam on Sunday%05-03-2019@Holiday%12-11-2019@",
                 {"12/11/2019: Holiday", "05/03/2019: Exam on Sunday"}},
        FeedCase{"SameDayKeepsServerOrder",
                 "A%12-11-2019@B%12-11-2019@",
                 {"12/11/2019: A", "12/11/2019: B"}},
        FeedCase{"TiesAroundAnOlderOne",
                 "A%01-01-2020@Old%31-12-2019@B%01-01-2020@C%01-01-2020@",
                 {"01/01/2020: A", "01/01/2020: B", "01/01/2020: C", "31/12/2019: Old"}},
        FeedCase{"YearsBeforeMonthsBeforeDays",
                 "D%02-01-2020@M%01-02-2019@Y%31-12-2021@",
                 {"31/12/2021: Y", "02/01/2020: D", "01/02/2019: M"}},
        FeedCase{"OnlyTwoPartsRead", "A%05-03-2019%extra@", {"05/03/2019: A"}},
        FeedCase{"EmptyText", "%05-03-2019@", {"05/03/2019: "}},
        FeedCase{"NoSeparatorAfterTheRecord", "A%05-03-2019", {}},
        FeedCase{"UnreadTail", "A%05-03-2019@B%junk", {"05/03/2019: A"}},
        FeedCase{"DateWithoutLeadingZeros", "A%5-3-2019@", {}},
        FeedCase{"PercentInTheText", "A%B%05-03-2019@", {}},
        FeedCase{"NoDateAtAll", "Holiday@", {}},
        FeedCase{"BadRecordAfterGoodOnes", "A%05-03-2019@Broken@B%12-11-2019@", {}},
        FeedCase{"NoSuchDay", "A%31-02-2019@", {}}, FeedCase{"MonthThirteen", "A%01-13-2019@", {}},
        FeedCase{"BlankAroundTheDate", "A% 05-03-2019@", {}},
        FeedCase{"SlashedDate", "A%05/03/2019@", {}},
        FeedCase{"ArabicIndicDigits", "A%٠٥-٠٣-٢٠١٩@", {}}, FeedCase{"Empty", "", {}},
        FeedCase{"OnlySeparators", "@@@", {}},
        FeedCase{"LineBreakAfterTheLastRecord", "A%05-03-2019@\n", {"05/03/2019: A"}}),
    [](const ::testing::TestParamInfo<FeedCase>& row) { return std::string(row.param.name); });

// Logging happens during reading, before the sort, so the order is that of the reply: A, then B,
// although B is newer. Reading ends at the broken record, which is why C is not logged.
TEST_F(Feed, EachRecordsTextIsLoggedAsItIsRead) {
    answer("A%05-03-2019@B%12-11-2019@Broken@C%01-01-2020@");
    EXPECT_EQ(t.fake.log.lines, (Texts{"A", "B"}));
}

TEST_F(Feed, TheNewestFillTheSlotsAndOlderOnesAreLeftOut) {
    std::string reply;
    // Days below 10 are padded because a date without its leading zero would make the whole reply
    // unreadable.
    for (int day = 1; day <= 28; ++day) // oldest first
        reply += "Day " + std::to_string(day) + "%" + (day < 10 ? "0" : "") + std::to_string(day) +
                 "-02-2019@";
    answer(reply);
    Texts expected;
    // With 28 records and ten slots, days 28 down to 19 are shown. All of these have two digits,
    // so no padding is needed here.
    for (int day = 28; day > 28 - kSlots; --day)
        expected.push_back(std::to_string(day) + "/02/2019: Day " + std::to_string(day));
    EXPECT_EQ(shownTexts(), expected);
}

// The newest record stands at the very end, so it reaches the first slot only if the whole reply
// was read. The others share one date, and "Note 0" in the second slot shows that equal dates keep
// their order at this length too.
TEST_F(Feed, AVeryLongReplyIsReadWhole) {
    std::string reply;
    for (int i = 0; i < 100000; ++i)
        reply += "Note " + std::to_string(i) + "%05-03-2019@";
    reply += "Last%06-03-2019@";
    answer(reply);
    const Texts shown = shownTexts();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kSlots));
    EXPECT_EQ(shown[0], "06/03/2019: Last");
    EXPECT_EQ(shown[1], "05/03/2019: Note 0");
}

TEST_F(Feed, AFailureIsLoggedAndChangesNoLabel) {
    struct Case {
        void (*fail)(RecordedRequest&);
        const char* logged;
    };
    const Case cases[] = {
        {[](RecordedRequest& r) { r.failTransport("Couldn't connect to server"); },
         "Couldn't connect to server"},
        {[](RecordedRequest& r) {
             // The body is a valid record, so an unchanged label shows that the content of a
             // failed response is not displayed.
             r.body = "A%05-03-2019@";
             r.failHttp(403);
         },
         "HTTP 403"},
    };
    for (const Case& c : cases) {
        // A new app for each case gives an exchange not yet answered and the layout's own label
        // text, not the marks the fixture writes.
        TestApp fresh;
        fresh.openScreen(AnnouncementsScreen);
        const std::string before = fresh.widget<Label>(slot(0)).text;
        fresh.fake.log.lines.clear();
        c.fail(*fresh.fake.http.to("Get_Announcements.php").at(0));
        fresh.frames(1);
        EXPECT_EQ(fresh.fake.log.lines, Texts{c.logged});
        EXPECT_EQ(fresh.widget<Label>(slot(0)).text, before);
        EXPECT_FALSE(fresh.widget<Panel>("display_announcements.LoadingScreen").shown());
    }
}

// Without the feed fixture the labels keep their layout texts, so the notice in the first slot can
// be read before any answer arrives.
TEST(FeedLayout, HasAtLeastTenSlotsAndSaysSoWhenThereIsNothingYet) {
    TestApp t;
    t.openScreen(AnnouncementsScreen);
    for (int i = 0; i < kSlots; ++i)
        EXPECT_NE(t.app.screen().find<Label>(slot(i)), nullptr) << i;
    EXPECT_EQ(t.widget<Label>(slot(0)).text, "No announcements yet.");
}

// A feed with three slots whose controller the test holds, to run the exchange again.
class HeldFeed : public ::testing::Test {
protected:
    HeldFeed()
        : t(Settings(), [this](Screen& screen, App& app) {
              // Only the announcements screen is replaced; the others are built as usual. The
              // controller gets three labels and nothing else, and its address is kept so that a
              // test can call it directly.
              if (screen.number() != AnnouncementsScreen)
                  return buildScreen(screen, app);
              feed = &screen.make<display_announcements>(app);
              for (int i = 0; i < 3; ++i)
                  feed->texts.push_back(&screen.add<Label>(nullptr, slot(i), "-"));
          }) {
        t.openScreen(AnnouncementsScreen);
    }
    Texts texts() {
        Texts out;
        for (const Label* label : feed->texts)
            out.push_back(label->text);
        return out;
    }
    // Answers the newest feed request, because a second run adds another one after that of the
    // opening.
    void answerLast(const std::string& reply) {
        t.fake.http.to("Get_Announcements.php").back()->reply(reply);
        t.frames(2);
    }

    // Members are initialised in the order they are declared, so this pointer is already null when
    // the app below receives a builder that writes to it.
    display_announcements* feed = nullptr;
    TestApp t;
};

// The builder above links no other controller to the feed, so the removal request that accompanies
// the normal screen is not sent.
TEST_F(HeldFeed, WithoutALinkedInstanceOnlyTheFeedIsAsked) {
    EXPECT_EQ(t.fake.http.to(".php").size(), 1u);
}

// The records of the first run are kept, so after the second there are four: two of B and two of
// A. Sorted newest first, three slots show B, B and A, and the fourth record finds no slot.
TEST_F(HeldFeed, RunningTheExchangeAgainShowsEveryAnnouncementTwice) {
    answerLast("A%05-03-2019@B%12-11-2019@");
    feed->DisplayAnnouncements();
    answerLast("A%05-03-2019@B%12-11-2019@");
    EXPECT_EQ(texts(), (Texts{"12/11/2019: B", "12/11/2019: B", "05/03/2019: A"}));
    EXPECT_EQ(feed->MyTxts.size(), 4u);
}

// The broken record keeps the first run from showing anything, but A was already stored. The next
// run adds B, sorts both and fills two of the three slots.
TEST_F(HeldFeed, RecordsReadBeforeABrokenOneStayForTheNextRun) {
    answerLast("A%05-03-2019@Broken@");
    EXPECT_EQ(texts(), (Texts{"-", "-", "-"}));
    feed->DisplayAnnouncements();
    answerLast("B%12-11-2019@");
    EXPECT_EQ(texts(), (Texts{"12/11/2019: B", "05/03/2019: A", "-"}));
}

} // namespace
} // namespace sabora
