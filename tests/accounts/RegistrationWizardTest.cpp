/*
 * Checks how the three registration pages react to their fields: which values enable each Next
 * button, which fields change others, and how Next and back move between pages. The usual pattern
 * is to set fields, run one frame and then read the widgets, since the screen works out its state
 * on a frame and not while typing. Only the page on show is checked, so a test for a later page
 * first clicks its way there. Tables of cases drive the rules that have many inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "screens/accounts/GovernorateAreaCodes.h"
#include "tests/accounts/RegistrationFixture.h"

namespace sabora {
namespace {

using test::RegistrationFixture;

// --- Page 1 ---

struct FirstPageCase {
    const char* name;
    // Eleven characters are needed, digits or not: 10 and 12 fail while "abcdefghijk" passes. The
    // Arabic digits take 22 bytes in UTF-8 and still pass, so the count is of characters, not
    // bytes.
    const char* student;
    // May be short or empty if the home number can stand in for it: 0111234567 has 10 characters,
    // but 23456789 beside it still enables Next1.
    const char* parent;
    // Eight characters when it replaces the parent's mobile; 7 and 9 fail. Empty is accepted
    // beside a full parent number.
    const char* home;
    const char* governorate;
    bool next;
};

class FirstPageRule : public RegistrationFixture,
                      public ::testing::WithParamInterface<FirstPageCase> {};

TEST_P(FirstPageRule, Next1FollowsTheFields) {
    const FirstPageCase c = GetParam();
    t.type("register.Name", c.name);
    t.type("register.Student_Mobile", c.student);
    t.type("register.Parent_Mobile", c.parent);
    t.type("register.Home_Number", c.home);
    choose("register.Government", c.governorate);
    t.frames(1);
    EXPECT_EQ(enabled("register.Next1"), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPageRule,
    ::testing::Values(
        FirstPageCase{"Mona", "01001234567", "01112345678", "", "Cairo", true},
        FirstPageCase{"Mona", "01001234567", "0111234567", "23456789", "Cairo", true},
        FirstPageCase{"Mona", "01001234567", "", "23456789", "Aswan", true},
        FirstPageCase{"Mona", "0100123456", "01112345678", "23456789", "Cairo", false},
        FirstPageCase{"Mona", "010012345678", "01112345678", "", "Cairo", false},
        FirstPageCase{"Mona", "abcdefghijk", "lmnopqrstuv", "", "Cairo", true},
        FirstPageCase{"Mona", "٠١٠٠١٢٣٤٥٦٧", "٠١١١٢٣٤٥٦٧٨", "", "Cairo", true},
        FirstPageCase{"", "01001234567", "01112345678", "23456789", "Cairo", false},
        FirstPageCase{"Mona", "01001234567", "01112345678", "", "Select Governorate", false},
        FirstPageCase{"Mona", "01001234567", "0111234567", "2345678", "Cairo", false},
        FirstPageCase{"Mona", "01001234567", "0111234567", "234567890", "Cairo", false}));

// Every row of the governorate table is an option of the list, in the table's order, and
// picking it shows that row's code over whatever was typed: a row the list leaves out, a name
// repeated (whose later code could never show) or a pick that does not reach the field fails.
TEST_F(RegistrationFixture, EveryGovernorateOfTheListShowsTheCodeOfItsRow) {
    const auto& options = t.widget<Dropdown>("register.Government").options;
    // The loop uses one index for both lists, so a difference in size has to end the test before
    // it reads past the table.
    ASSERT_EQ(options.size(), GovernorateAreaCodes.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        const GovernorateAreaCode& row = GovernorateAreaCodes[i];
        EXPECT_EQ(options[i], row.governorate);
        // A text that no row has as its code, so a code left over from the previous row cannot
        // pass for this one.
        t.type("register.Country_Code", "typed");
        t.select("register.Government", static_cast<int>(i));
        t.frames(1);
        EXPECT_EQ(text("register.Country_Code"), row.code) << row.governorate;
    }
}

// Only the placeholder has no code; every other is a landline area code: "0" and one to
// three more digits.
TEST(GovernorateAreaCodesTest, EveryGovernorateButThePlaceholderHasAnAreaCode) {
    ASSERT_FALSE(GovernorateAreaCodes.empty());
    EXPECT_EQ(GovernorateAreaCodes.front().code, "");
    for (std::size_t i = 1; i < GovernorateAreaCodes.size(); ++i) {
        const std::string_view code = GovernorateAreaCodes[i].code;
        const bool digits =
            std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The size comes first because front() must not be called on an empty code, and because
        // all_of is true for an empty range. "02" passes with two characters and "055" would with
        // three.
        EXPECT_TRUE(code.size() >= 2 && code.size() <= 4 && code.front() == '0' && digits)
            << GovernorateAreaCodes[i].governorate << ": \"" << code << "\"";
    }
}

TEST_F(RegistrationFixture, TheCodeFollowsTheGovernorateEveryFrame) {
    choose("register.Government", "Cairo");
    t.frames(1);
    // The governorate is not picked again, yet the next frame puts 02 back: the code is derived
    // from the choice on each frame, so a typed one does not last.
    t.type("register.Country_Code", "055");
    t.frames(1);
    EXPECT_EQ(text("register.Country_Code"), "02");
    choose("register.Government", "Select Governorate");
    t.frames(1);
    EXPECT_EQ(text("register.Country_Code"), "");
}

TEST_F(RegistrationFixture, AGovernorateOutsideTheTableLeavesTheCodeAlone) {
    auto& government = t.widget<Dropdown>("register.Government");
    government.options.push_back("Cairo "); // matching is exact
    t.type("register.Country_Code", "0123");
    t.select("register.Government", static_cast<int>(government.options.size()) - 1);
    t.frames(1);
    // No row matches "Cairo ", so nothing is written. The placeholder differs: it is a row with an
    // empty code and therefore clears the field.
    EXPECT_EQ(text("register.Country_Code"), "0123");
}

// --- Page 2 ---

struct BranchCase {
    const char* year;
    std::vector<std::string> branches;
};

class BranchRebuild : public RegistrationFixture,
                      public ::testing::WithParamInterface<BranchCase> {};

TEST_P(BranchRebuild, TheYearDecidesTheBranches) {
    t.click("register.Next1");
    choose("register.Year", GetParam().year);
    t.frames(1);
    const auto& branch = t.widget<Dropdown>("register.Branch");
    EXPECT_EQ(branch.options, GetParam().branches);
    EXPECT_EQ(branch.interactable, !GetParam().branches.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Years, BranchRebuild,
    ::testing::Values(BranchCase{"Select Year", {}}, BranchCase{"1st Secondary", {}},
                      BranchCase{"2nd Secondary", {"Select Branch", "Scientific", "Literature"}},
                      BranchCase{"3rd Secondary",
                                 {"Select Branch", "Scientific Maths", "Scientific Sciences",
                                  "Literature"}}));

TEST_F(RegistrationFixture, TheBranchChoiceStaysInsideTheList) {
    t.click("register.Next1");
    auto& branch = t.widget<Dropdown>("register.Branch");
    choose("register.Year", "3rd Secondary");
    t.frames(1);
    choose("register.Branch", "Scientific Sciences");
    // Index 2 is Scientific Sciences in the list of four and Literature in the list of three, so
    // keeping the index changes the chosen text.
    choose("register.Year", "2nd Secondary");
    t.frames(1);
    EXPECT_EQ(branch.selected, 2); // inside the shorter list: the index is kept
    choose("register.Year", "3rd Secondary");
    t.frames(1);
    // Literature is index 3 here, past the last index of the shorter list, so it is pulled back to
    // 2.
    choose("register.Branch", "Literature");
    choose("register.Year", "2nd Secondary");
    t.frames(1);
    EXPECT_EQ(branch.selected, 2);
    EXPECT_EQ(branch.selected_text(), "Literature");
    choose("register.Year", "1st Secondary");
    t.frames(1);
    // With no branches left the index falls to 0, which names no entry, so code that reads the
    // branch has to allow for an empty list.
    EXPECT_EQ(branch.selected, 0);
}

struct SecondPageCase {
    const char* school;
    const char* year;
    // An index and not a text, because 1st Secondary has no branch to name; 0 is the placeholder
    // or, in an empty list, nothing.
    int branch;
    const char* location;
    const char* other;
    bool next;
};

class SecondPageRule : public RegistrationFixture,
                       public ::testing::WithParamInterface<SecondPageCase> {};

TEST_P(SecondPageRule, Next2FollowsTheFields) {
    const SecondPageCase c = GetParam();
    t.click("register.Next1");
    t.type("register.School", c.school);
    choose("register.Year", c.year);
    // The branches are rebuilt on this frame; selecting earlier would apply to the old list.
    t.frames(1);
    t.select("register.Branch", c.branch);
    choose("register.Location", c.location);
    t.type("register.OtherLocation", c.other);
    t.frames(1);
    EXPECT_EQ(enabled("register.Next2"), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondPageRule,
    ::testing::Values(SecondPageCase{"Giza School", "1st Secondary", 0, "Maadi", "", true},
                      SecondPageCase{"", "1st Secondary", 0, "Maadi", "", false},
                      SecondPageCase{"Giza School", "Select Year", 0, "Maadi", "", false},
                      SecondPageCase{"Giza School", "2nd Secondary", 0, "Maadi", "", false},
                      SecondPageCase{"Giza School", "2nd Secondary", 1, "Maadi", "", true},
                      SecondPageCase{"Giza School", "3rd Secondary", 3, "Maadi", "", true},
                      SecondPageCase{"Giza School", "1st Secondary", 0, "Select Location", "",
                                     false},
                      SecondPageCase{"Giza School", "1st Secondary", 0, "Other", "", false},
                      SecondPageCase{"Giza School", "1st Secondary", 0, "Other", "Zamalek", true}));

TEST_F(RegistrationFixture, OtherLocationIsShownOnlyForOther) {
    t.click("register.Next1");
    const auto& locations = t.widget<Dropdown>("register.Location").options;
    ASSERT_EQ(locations.back(), "Other");
    for (const auto& location : locations) {
        choose("register.Location", location);
        t.frames(1);
        EXPECT_EQ(shown("register.OtherLocation"), location == "Other") << location;
    }
}

// --- Page 3 ---

struct PasswordCase {
    const char* password;
    const char* confirmation;
    bool passwordError;
    // In these cases it is set only for a password that passes its own rules: the confirmation is
    // compared after them.
    bool confirmationError;
    bool next;
};

class PasswordRule : public RegistrationFixture,
                     public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordRule, ThePasswordRulesInTheirOrder) {
    const PasswordCase c = GetParam();
    t.click("register.Next1");
    t.click("register.Next2");
    fillThirdPage();
    t.type("register.Password", c.password);
    t.type("register.Confirm_Password", c.confirmation);
    t.frames(1);
    EXPECT_EQ(shown("register.PasswordError"), c.passwordError);
    EXPECT_EQ(shown("register.ConfirmationError"), c.confirmationError);
    EXPECT_EQ(enabled("register.Next3"), c.next);
}

// Six characters are the minimum, one of them 0-9, and a text that reads as a 32-bit whole number
// is refused, with a sign or outer spaces making no difference. 12345678901 is above 2147483647,
// so it does not read as one and passes. The last row shows that a trailing space counts in the
// comparison.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordRule,
    ::testing::Values(PasswordCase{"abc12", "abc12", true, false, false},   // five characters
                      PasswordCase{"abcdef", "abcdef", true, false, false}, // no digit
                      PasswordCase{"٠١٢٣٤٥", "٠١٢٣٤٥", true, false, false}, // no digit 0-9
                      PasswordCase{"123456", "123456", true, false, false}, // a number
                      PasswordCase{"-123456", "-123456", true, false, false},
                      PasswordCase{"+123456", "+123456", true, false, false},
                      PasswordCase{" 123456 ", " 123456 ", true, false, false},
                      PasswordCase{"12345678901", "12345678901", false, false, true}, // > int32
                      PasswordCase{"abc123", "abc123", false, false, true},
                      PasswordCase{"أحمد123", "أحمد123", false, false, true},
                      PasswordCase{"abc123", "abc124", false, true, false},
                      PasswordCase{"abc123", "abc123 ", false, true, false}));

TEST_F(RegistrationFixture, AFixedPasswordKeepsItsOldErrorUntilTheConfirmationMatches) {
    t.click("register.Next1");
    t.click("register.Next2");
    fillThirdPage();
    t.type("register.Password", "ab1");
    t.type("register.Confirm_Password", "x");
    t.frames(1);
    EXPECT_TRUE(shown("register.PasswordError"));
    // This password passes, so the check moves on to the confirmation, finds "x" and shows the
    // second error. It does not hide the first one; only a match clears both.
    t.type("register.Password", "abc123");
    t.frames(1);
    EXPECT_TRUE(shown("register.PasswordError"));
    EXPECT_TRUE(shown("register.ConfirmationError"));
    t.type("register.Confirm_Password", "abc123");
    t.frames(1);
    EXPECT_FALSE(shown("register.PasswordError"));
    EXPECT_FALSE(shown("register.ConfirmationError"));
    EXPECT_TRUE(enabled("register.Next3"));
}

// An empty field or no question chosen disables Next3 and leaves both error lines as they were.
struct MissingCase {
    const char* field; // emptied, or the question dropdown set back to its placeholder
};

class ThirdPageMissing : public RegistrationFixture,
                         public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ThirdPageMissing, DisablesNext3AndTouchesNoErrorLine) {
    t.click("register.Next1");
    t.click("register.Next2");
    // "abcdef" has no digit, so the password error is showing and the confirmation error is not.
    // Starting with one line on and one off lets the test see a change in either direction.
    fillThirdPage("abcdef");
    t.type("register.Confirm_Password", "other1");
    t.frames(1);
    ASSERT_TRUE(shown("register.PasswordError"));
    ASSERT_FALSE(shown("register.ConfirmationError"));
    const std::string field = GetParam().field;
    if (field == "register.SecurityQuestions") {
        t.select(field, 0);
    } else {
        t.type(field, "");
    }
    t.type("register.Password", "abc123"); // would pass, and differ from the confirmation
    t.frames(1);
    // A full check would now accept abc123 and report the confirmation instead. Both lines staying
    // put shows that the missing field stops the check before the password rules.
    EXPECT_FALSE(enabled("register.Next3"));
    EXPECT_TRUE(shown("register.PasswordError"));
    EXPECT_FALSE(shown("register.ConfirmationError"));
}

INSTANTIATE_TEST_SUITE_P(Fields, ThirdPageMissing,
                         ::testing::Values(MissingCase{"register.UserName"},
                                           MissingCase{"register.Confirm_Password"},
                                           MissingCase{"register.SecurityQuestionAnswer"},
                                           MissingCase{"register.SecurityQuestions"}));

// --- Pages ---

TEST_F(RegistrationFixture, OnlyThePageShownIsChecked) {
    t.click("register.Next1");
    choose("register.Government", "Cairo"); // on the hidden first page
    t.frames(1);
    EXPECT_EQ(text("register.Country_Code"), "");
    // Hides the panel directly, without Next or back, so none of the three pages is showing and
    // the year picked next has no effect on the branches.
    t.widget<Panel>("register.SecondPanel").set_shown(false); // no page at all
    choose("register.Year", "2nd Secondary");
    t.frames(1);
    EXPECT_TRUE(t.widget<Dropdown>("register.Branch").options.empty());
}

TEST_F(RegistrationFixture, NextMovesForwardAndBackWalksBackKeepingEveryField) {
    fillFirstPage();
    t.click("register.Next1");
    // Read straight after the click: Next swaps the panels at once, while the back presses below
    // are given a frame first.
    EXPECT_FALSE(shown("register.FirstPanel"));
    EXPECT_TRUE(shown("register.SecondPanel"));
    fillSecondPage();
    t.click("register.Next2");
    EXPECT_FALSE(shown("register.SecondPanel"));
    EXPECT_TRUE(shown("register.ThirdPanel"));
    fillThirdPage();

    t.click("back");
    t.frames(1);
    EXPECT_TRUE(shown("register.SecondPanel"));
    EXPECT_FALSE(shown("register.ThirdPanel"));
    EXPECT_EQ(text("register.School"), "Giza Language School");
    t.click("back");
    t.frames(1);
    EXPECT_TRUE(shown("register.FirstPanel"));
    EXPECT_EQ(text("register.Name"), "Mona Adel");
    // Fields on hidden pages keep their text, so even page three is intact after walking back to
    // page one.
    EXPECT_EQ(text("register.Password"), "abc123");
    EXPECT_EQ(t.screen(), RegistrationScreen);
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StartScreen);
}

TEST_F(RegistrationFixture, TheWarningHidesFiveSecondsAfterShowWarning) {
    t.click("register.ShowWarning");
    EXPECT_TRUE(shown("register.EngPanel"));
    // The click belongs to the next frame, and the wait counts that frame: 300 frames in all.
    t.frames(299);
    EXPECT_TRUE(shown("register.EngPanel"));
    // Five seconds at 60 frames a second make 300: the panel is still up after 299 and goes on the
    // last one.
    t.frames(1);
    EXPECT_FALSE(shown("register.EngPanel"));
}

} // namespace
} // namespace sabora
