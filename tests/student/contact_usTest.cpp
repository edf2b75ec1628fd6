/*
 * Checks the contact screen, which asks for one teacher's contacts on opening and fills twelve
 * labels with names and phones in turn. A reply holds a list of names and a list of phones,
 * separated by "/", each list split at "@". The tests first fix the request, then the filling with
 * complete, short and malformed replies, then the call and group page buttons, whose addresses are
 * caught by a fake opener. A new exchange can be started from the screen, and the answer that
 * arrives last is the one that stays.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/student/StudentScreenTest.h"

namespace sabora {
namespace {

using test::StudentScreenTest;

// The labels in the order the reply fills them.
const std::vector<std::string> kFillOrder{"Teacher", "Phone",  "Asst1", "Phone1",
                                          "Asst2",   "Phone2", "Asst3", "Phone3",
                                          "Asst4",   "Phone4", "Asst5", "Phone5"};

// Opening the screen already sends the first request, so each test starts with one exchange
// waiting for its answer.
class ContactTest : public StudentScreenTest {
protected:
    // The teacher chosen here differs from the one the request must name, so a screen that sent
    // the user's choice would fail the test.
    void SetUp() override { open(ContactScreen, "Some_Other_Teacher"); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& name : kFillOrder)
            out.push_back(text("contact_us." + name));
        return out;
    }
};

// The chosen teacher does not reach the request: the field holds "Teacher_Alpha" although another
// one was set. The loading screen covers the time from opening to the answer, and the reply is
// logged unchanged.
TEST_F(ContactTest, AsksForTheFixedTeacherWhoeverIsChosen) {
    ASSERT_EQ(sent("Get_Contacts.php").size(), 1u);
    test::expectPost(t, t.fake.http.last(), "Get_Contacts.php", {"teacher"});
    EXPECT_EQ(t.fake.http.last().field("teacher"), "Teacher_Alpha");
    EXPECT_TRUE(t.widget<Panel>("contact_us.LoadingScreen").shown());
    answerLast("T@B/1@2");
    EXPECT_FALSE(t.widget<Panel>("contact_us.LoadingScreen").shown());
    EXPECT_EQ(logged(), std::vector<std::string>{"T@B/1@2"});
}

// A reply and the twelve labels after it; "=" stands for a label's layout text.
struct ContactCase {
    // The expected list needs all twelve entries, in fill order, because it is compared with the
    // labels as a whole.
    const char* reply;
    std::vector<std::string> labels;
};

class ContactReply : public ContactTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactReply, FillsNamePhonePairsUpToTheFirstMissingField) {
    answerLast(GetParam().reply);
    // A second app whose request is never answered supplies the layout texts for the "=" entries,
    // so the cases need no change when the layout's wording does.
    test::TestApp fresh;
    fresh.openScreen(ContactScreen);
    std::vector<std::string> expected = GetParam().labels;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] == "=")
            expected[i] = fresh.widget<Label>("contact_us." + kFillOrder[i]).text;
    EXPECT_EQ(labels(), expected);
}

// Name k and phone k are written as a pair before pair k + 1 begins, and filling stops at the
// first field that is missing. An empty field is not a missing one: "/" gives two lists of one
// empty field each, so the first two labels are blanked and the rest stay.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ContactReply,
    ::testing::Values(
        ContactCase{
            "T_One@B1@B2@B3@B4@B5/100@101@102@103@104@105",
            {"T One", "100", "B1", "101", "B2", "102", "B3", "103", "B4", "104", "B5", "105"}},
        // Only the teacher's name turns into display form.
        ContactCase{"A_B_C@Asst_One@@@@/1@2@3@4@5@6",
                    {"A B C", "1", "Asst_One", "2", "", "3", "", "4", "", "5", "", "6"}},
        // Three names and a full phones list: stops before the third assistant.
        ContactCase{"T@B1@B2/100@101@102@103@104@105",
                    {"T", "100", "B1", "101", "B2", "102", "=", "=", "=", "=", "=", "="}},
        // Two phones: the third name is written, its phone is the first missing field.
        ContactCase{"T@B1@B2@B3/100@101",
                    {"T", "100", "B1", "101", "B2", "=", "=", "=", "=", "=", "=", "="}},
        // Fields after the sixth, and "/"-fields after the second, are not read.
        ContactCase{"T@B1@B2@B3@B4@B5@B6/0@1@2@3@4@5@6/x@y",
                    {"T", "0", "B1", "1", "B2", "2", "B3", "3", "B4", "4", "B5", "5"}},
        // An empty phones list is one empty field.
        ContactCase{"T@B1/", {"T", "", "B1", "=", "=", "=", "=", "=", "=", "=", "=", "="}},
        ContactCase{"/", {"", "", "=", "=", "=", "=", "=", "=", "=", "=", "=", "="}},
        // Without "/" there is no phones list and nothing changes.
        ContactCase{"T_One@B1@B2@B3@B4@B5",
                    {"=", "=", "=", "=", "=", "=", "=", "=", "=", "=", "=", "="}},
        ContactCase{"", {"=", "=", "=", "=", "=", "=", "=", "=", "=", "=", "=", "="}}));

TEST_F(ContactTest, AFailureChangesNoLabel) {
    // Taken while the request is pending, so these are the layout's own texts.
    const auto before = labels();
    failLast();
    EXPECT_EQ(labels(), before);
    EXPECT_EQ(logged(), std::vector<std::string>{"HTTP 500"});
    EXPECT_FALSE(t.widget<Panel>("contact_us.LoadingScreen").shown());
}

// The pattern "x@_/" repeats, so the first two parts between slashes are both "x@_". Each list
// then has the two fields "x" and "_", which fill two pairs. There is no third name, so the second
// assistant's label keeps its layout text however much input follows.
TEST_F(ContactTest, ALongMalformedReplyIsReadWithoutFault) {
    std::string reply;
    for (int i = 0; i < 30000; ++i)
        reply += "x@_/"[i % 4];
    answerLast(reply);
    EXPECT_EQ(text("contact_us.Teacher"), "x");
    EXPECT_EQ(text("contact_us.Phone"), "x");
    EXPECT_EQ(text("contact_us.Asst1"), "_");
    EXPECT_EQ(text("contact_us.Phone1"), "_");
    EXPECT_EQ(text("contact_us.Asst2"), "Assistant 2");
}

TEST_F(ContactTest, EachCallButtonDialsTheNumberItsLabelShows) {
    answerLast("T@B1@B2@B3@B4@B5/0123@101@102@103@104@");
    for (const char* phone : {"Phone", "Phone1", "Phone2", "Phone3", "Phone4", "Phone5"})
        t.click(std::string("contact_us.Press_To_Call(") + phone + ")");
    EXPECT_EQ(opened(), (std::vector<std::string>{"tel://0123", "tel://101", "tel://102",
                                                  "tel://103", "tel://104", "tel://"}));
}

// The refusal is set before the click, as the opener is asked during it.
TEST_F(ContactTest, ARefusedAddressSaysSoOnTheScreen) {
    t.fake.opener.refuses = true;
    t.click("contact_us.redirectMe");
    EXPECT_TRUE(t.widget<Panel>("RefusedAddressPanel").shown());
}

TEST_F(ContactTest, TheGroupPageButtonOpensTheSetting) {
    t.click("contact_us.redirectMe");
    EXPECT_EQ(opened(), std::vector<std::string>{t.app.settings().GroupPageAddress()});
}

// The opening request and the one from the click are both pending. Answering the newer one first
// makes the older answer the last to arrive, and it replaces "Second" and "2".
TEST_F(ContactTest, TheAnswerThatArrivesLastStays) {
    t.click("contact_us.GetContacts");
    auto requests = sent("Get_Contacts.php");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]->field("teacher"), "Teacher_Alpha");
    answer(*requests[1], "Second/2");
    answer(*requests[0], "First/1");
    EXPECT_EQ(text("contact_us.Teacher"), "First");
    EXPECT_EQ(text("contact_us.Phone"), "1");
}

} // namespace
} // namespace sabora
