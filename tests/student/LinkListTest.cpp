// The resources, videos and locations screens: one pattern, run over each screen's row of
// differences.
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

struct ListScreen {
    const char* name;
    int number;
    const char* endpoint;
    char record;
    char field;
    const char* dropdown;
    const char* overlay;
    const char* open;   // the control that runs redirectMe
    const char* refill; // the control that starts the fill again
    bool logsPieces;    // "ddd" before the request, the piece count after the reply
    bool logsOpened;    // the opened address after each open
};

// clang-format off
constexpr ListScreen kResources{"Resources", ResourcesScreen, "Get_Resources.php", '`', '@',
    "load_res.resourcesList", "load_res.LoadingScreen", "load_res.btn", "load_res.FillList",
    true, false};
constexpr ListScreen kVideos{"Videos", VideosScreen, "Get_Videos.php", '`', '@',
    "load_videos.VidsList", "load_videos.LoadingScreen", "load_videos.redirectMe",
    "load_videos.FillVideos", true, false};
constexpr ListScreen kLocations{"Locations", LocationsScreen, "Get_Locations.php", '*', '^',
    "get_locations.dd", "get_locations.LoadingScreen", "get_locations.btn",
    "get_locations.FillList", false, true};
// clang-format on

void PrintTo(const ListScreen& s, std::ostream* out) {
    *out << s.name;
}

// Writes a reply in the screen's separators: "|" ends a record, "~" parts name and address.
std::string inGrammar(const ListScreen& s, std::string generic) {
    for (char& c : generic)
        c = c == '|' ? s.record : c == '~' ? s.field : c;
    return generic;
}

class LinkListScreen : public StudentScreenTest, public ::testing::WithParamInterface<ListScreen> {
protected:
    void SetUp() override { open(GetParam().number); }
    const ListScreen& s() { return GetParam(); }
    void answerList(const std::string& generic) { answerLast(inGrammar(s(), generic)); }
    // Picks an option and opens it as the student would.
    void pickAndOpen(int index) {
        t.select(s().dropdown, index);
        t.click(s().open);
    }
    std::vector<std::string> names() {
        auto all = options(s().dropdown);
        return {all.begin() + 1, all.end()}; // after the layout's first option
    }
};

TEST_P(LinkListScreen, OpeningPostsTheChosenTeacherUnderTheOverlay) {
    ASSERT_EQ(sent(s().endpoint).size(), 1u);
    test::expectPost(t, t.fake.http.last(), s().endpoint, {"teacher"});
    EXPECT_EQ(t.fake.http.last().field("teacher"), "Teacher_Alpha");
    EXPECT_TRUE(t.widget<Panel>(s().overlay).shown());
    EXPECT_EQ(options(s().dropdown).size(), 1u);
    const std::string reply = inGrammar(s(), "A~https://a|B~https://b|");
    answerLast(reply);
    EXPECT_FALSE(t.widget<Panel>(s().overlay).shown());
    if (s().logsPieces)
        EXPECT_EQ(logged(), (std::vector<std::string>{"ddd", reply, "3"}));
    else
        EXPECT_EQ(logged(), std::vector<std::string>{reply});
}

// A reply in the screen's grammar and the names it lists.
struct ReplyCase {
    const char* reply;
    std::vector<std::string> names;
};

class LinkListReply : public StudentScreenTest,
                      public ::testing::WithParamInterface<std::tuple<ListScreen, ReplyCase>> {};

TEST_P(LinkListReply, ListsTheNameOfEveryRecordFollowedByTheRecordSeparator) {
    const auto& [screen, c] = GetParam();
    open(screen.number);
    answerLast(inGrammar(screen, c.reply));
    const auto& all = options(screen.dropdown);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, LinkListReply,
    ::testing::Combine(
        ::testing::Values(kResources, kVideos, kLocations),
        ::testing::Values(
            ReplyCase{"Mechanics notes~https://x/m.pdf|Past papers~https://x/p|",
                      {"Mechanics notes", "Past papers"}},
            // The text after the last record separator is never listed.
            ReplyCase{"A~https://a|B~https://b", {"A"}}, ReplyCase{"A~https://a", {}},
            ReplyCase{"", {}}, ReplyCase{"Not Found", {}},
            // A record without a field separator is listed whole; a name ends at the first.
            ReplyCase{"Plain|Two~parts~more|", {"Plain", "Two"}},
            ReplyCase{"||~https://c|", {"", "", ""}})));

TEST_P(LinkListScreen, ThePickedRecordOpensItsAddress) {
    answerList("A~https://a|B~https://b|");
    logged().clear();
    pickAndOpen(2);
    pickAndOpen(1);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://b", "https://a"}));
    if (s().logsOpened)
        EXPECT_EQ(logged(), (std::vector<std::string>{"https://b", "https://a"}));
    else
        EXPECT_TRUE(logged().empty());
}

// An address the host does not open says so on the screen, for two seconds.
TEST_P(LinkListScreen, ARefusedAddressSaysSoOnTheScreen) {
    answerList("A~file:///etc/passwd|B~https://b|");
    t.fake.opener.refuses = true;
    EXPECT_FALSE(t.widget<Panel>("RefusedAddressPanel").shown());
    pickAndOpen(1);
    EXPECT_EQ(t.fake.opener.refused, std::vector<std::string>{"file:///etc/passwd"});
    EXPECT_TRUE(t.widget<Panel>("RefusedAddressPanel").shown());
    EXPECT_EQ(text("RefusedAddressPanel.Text"), "This address cannot be opened here.");
    t.run(1.9);
    EXPECT_TRUE(t.widget<Panel>("RefusedAddressPanel").shown());
    t.run(0.2);
    EXPECT_FALSE(t.widget<Panel>("RefusedAddressPanel").shown());
    t.fake.opener.refuses = false;
    pickAndOpen(2);
    EXPECT_FALSE(t.widget<Panel>("RefusedAddressPanel").shown()) << "an opened one says nothing";
}

// A record with no address is nothing published yet, not an address that failed; the next
// refusal says its own words again.
TEST_P(LinkListScreen, ARecordWithNoAddressSaysNothingIsPublishedYet) {
    answerList("A~ |B~file:///x|");
    t.fake.opener.refuses = true;
    pickAndOpen(1);
    EXPECT_TRUE(t.widget<Panel>("RefusedAddressPanel").shown());
    EXPECT_EQ(text("RefusedAddressPanel.Text"), "Nothing has been published here yet.");
    t.run(2.1);
    pickAndOpen(2);
    EXPECT_EQ(text("RefusedAddressPanel.Text"), "This address cannot be opened here.");
}

TEST_P(LinkListScreen, OnlyTheFirstTwoFieldsOfARecordAreRead) {
    answerList("A~https://a~extra|");
    pickAndOpen(1);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://a"});
}

// Options that stand for no record with an address open nothing.
TEST_P(LinkListScreen, AnOptionWithoutARecordOpensNothing) {
    t.click(s().open); // before any reply
    answerList("NoAddress|Empty~|A~https://a|");
    pickAndOpen(0); // the layout's first option
    pickAndOpen(1); // a record without a field separator
    pickAndOpen(2); // an empty address
    EXPECT_TRUE(opened().empty());

    // An option past the list stands for no record either.
    t.click(s().refill);
    answerList("B~https://b|");
    ASSERT_EQ(names(), (std::vector<std::string>{"B"}));
    pickAndOpen(2);
    pickAndOpen(1);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://b"});
}

// Load again lists the new reply's names in place of the old ones, so every name opens its own
// record's address; a pick whose name is gone goes back to the first option.
TEST_P(LinkListScreen, LoadAgainListsTheNewRecordsInPlaceOfTheOld) {
    answerList("A~https://a|B~https://b|");
    t.select(s().dropdown, 2);
    t.click(s().refill);
    answerList("A~https://a|B~https://b2|");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(t.widget<Dropdown>(s().dropdown).selected, 2) << "the same name stays picked";
    t.click(s().open);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://b2"});

    t.click(s().refill);
    answerList("C~https://c|");
    EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(t.widget<Dropdown>(s().dropdown).selected, 0);
    if (std::string(s().open).ends_with(".btn")) {
        EXPECT_FALSE(t.widget<Button>(s().open).interactable);
    }
    pickAndOpen(1);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://b2", "https://c"}));
}

TEST_P(LinkListScreen, AFailedFillKeepsTheListAndTheRecords) {
    failLast();
    EXPECT_EQ(options(s().dropdown).size(), 1u);
    EXPECT_FALSE(t.widget<Panel>(s().overlay).shown());
    if (s().logsPieces)
        EXPECT_EQ(logged(), (std::vector<std::string>{"ddd", "HTTP 500"}));
    else
        EXPECT_EQ(logged(), std::vector<std::string>{"HTTP 500"});

    t.click(s().refill);
    answerList("A~https://a|");
    t.click(s().refill);
    failLast();
    EXPECT_EQ(names(), std::vector<std::string>{"A"});
    pickAndOpen(1);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://a"});
}

TEST_P(LinkListScreen, OfTwoFillsTheReplyReadLastHoldsTheNamesAndTheRecords) {
    t.click(s().refill);
    auto requests = sent(s().endpoint);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]->field("teacher"), "Teacher_Alpha");
    requests[1]->reply(inGrammar(s(), "Second~https://2|"));
    t.frames(2);
    // The first reply hides the overlay they share.
    EXPECT_FALSE(t.widget<Panel>(s().overlay).shown());
    answer(*requests[0], inGrammar(s(), "First~https://1|Other~https://o|"));
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Other"}));
    pickAndOpen(1);
    pickAndOpen(2);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://1", "https://o"}));
}

// The resources and locations screens: their open button `btn`.
class OpenButton : public LinkListScreen {};

TEST_P(OpenButton, IsUsableOnlyWhileARecordIsPicked) {
    auto& open = t.widget<Button>(s().open);
    EXPECT_FALSE(open.interactable);
    answerList("A~https://a|B~https://b|");
    EXPECT_FALSE(open.interactable);
    t.select(s().dropdown, 2);
    EXPECT_TRUE(open.interactable);
    t.select(s().dropdown, 0);
    EXPECT_FALSE(open.interactable);
}

TEST_P(LinkListScreen, ALongMalformedReplyIsListedWithoutFault) {
    std::string reply;
    for (int i = 0; i < 30000; ++i)
        reply += "|~`*^@"[i % 6];
    answerList(reply);
    const int last = static_cast<int>(options(s().dropdown).size()) - 1;
    pickAndOpen(last);
    pickAndOpen(last + 1);
    EXPECT_EQ(t.screen(), s().number);
}

TEST_P(LinkListScreen, BackOpensTheStudentHomeAndDropsTheFill) {
    auto& request = t.fake.http.last();
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StudentHomeScreen);
    EXPECT_TRUE(request.released);
}

INSTANTIATE_TEST_SUITE_P(Screens, OpenButton, ::testing::Values(kResources, kLocations),
                         [](const auto& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Screens, LinkListScreen,
                         ::testing::Values(kResources, kVideos, kLocations),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace sabora
