/*
 * Tests the screen that changes one column of a student's record in steps: check the id, choose a
 * column, type the value, send the update. The fixture's helpers walk these steps and hand back
 * the recorded request, which a test answers or fails before stepping frames. An unknown id and a
 * stored update both end in a reload of the screen, while a failed request keeps the copy and its
 * text. Tests tell the two apart by marking a field's placeholder, which a fresh copy does not
 * carry.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/Update_Data.h"
#include "tests/staff/StaffTest.h"

namespace sabora {
namespace {

using test::Fields;
using test::fieldsOf;
using test::RecordedRequest;
using Lines = std::vector<std::string>;

// The editable columns by their index in Rows, with the names of their panel and field.
struct ColumnNames {
    const char* column;
    const char* panel;
    const char* field;
};

// The order must match the dropdown, whose entry 0 is a placeholder: entry n there is element n -
// 1 here, so entry 1 is Name and entry 6 is Location.
constexpr std::array<ColumnNames, 6> kColumns{{
    {"Name", "Update_Data.NamePanel", "Update_Data.NameField"},
    {"Student_Mobile_Number", "Update_Data.StudentPhonePanel", "Update_Data.StudentPhoneField"},
    {"Parent_Mobile_Number", "Update_Data.ParentPhonePanel", "Update_Data.ParentPhoneField"},
    {"Home_Phone_Number", "Update_Data.HomePhonePanel", "Update_Data.HomePhoneField"},
    {"School", "Update_Data.SchoolPanel", "Update_Data.SchoolField"},
    {"Location", "Update_Data.LocationPanel", "Update_Data.LocationField"},
}};
// An index in the dropdown, not in kColumns: School is entry 5 and element 4.
constexpr int kSchool = 5;

class EditRecord : public test::StaffScreen {
protected:
    EditRecord() : StaffScreen(EditStudentScreen) {}

    // Sends the id check and returns its request unanswered. The choice opens only after the test
    // passes the request to answer().
    RecordedRequest& check(const std::string& typed) {
        t.type("Update_Data.IDField", typed);
        t.click("Update_Data.CallCheckID");
        return t.fake.http.last();
    }
    // The id confirmed and a column chosen, its new value typed.
    void reachFieldStep(const std::string& id, int index, const std::string& value) {
        // Needs an index from 1 to 6, as the field is looked up at index - 1. The value is typed
        // after the selection, because choosing a column empties its field.
        answer(check(id), "OK");
        t.select("Update_Data.Rows", index);
        t.type(kColumns[index - 1].field, value);
        // Drops the line that the id check logged, so a test can compare the whole log with what
        // its own request adds.
        t.fake.log.lines.clear();
    }
    // Clicks the update button of the given column and returns the new request, or null when the
    // click sent nothing. Comparing the counts keeps the earlier id check from being taken for an
    // update.
    RecordedRequest* update(const std::string& choice = "School") {
        const std::size_t before = t.fake.http.count();
        t.click("Update_Data.CallUpdate(" + choice + ")");
        return t.fake.http.count() > before ? &t.fake.http.last() : nullptr;
    }
    // The column panels shown, as their indices in Rows.
    std::string columnsShown() {
        // Gives "5" when only the School panel is up and an empty string when none is. Two panels
        // left on together would show as two digits.
        std::string out;
        for (std::size_t i = 0; i < kColumns.size(); ++i)
            if (shown(kColumns[i].panel))
                out += std::to_string(i + 1);
        return out;
    }
};

TEST_F(EditRecord, OpensAtTheIdStepWithTheColumnsAfterAPlaceholder) {
    EXPECT_TRUE(t.fake.http.to(".php").empty());
    EXPECT_FALSE(shown("Update_Data.ChoicePanel"));
    EXPECT_EQ(columnsShown(), "");
    const auto& options = dropdown("Update_Data.Rows").options;
    // One placeholder and six columns. It is an ASSERT because the loop below reads up to
    // options[6].
    ASSERT_EQ(options.size(), 7u);
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        EXPECT_EQ(options[i + 1], kColumns[i].column);
}

TEST_F(EditRecord, TheCheckSendsTheIdAsTypedAndAnyReplyButErrorOpensTheChoice) {
    // Only the exact text ERROR refuses an id. A different case, a trailing space and an empty
    // reply all count as confirmation.
    for (const char* reply : {"OK", "", "Error", "ERROR "}) {
        SCOPED_TRACE(reply);
        // Starts from a fresh copy, or the choice opened by the reply before would satisfy the
        // check on its own.
        t.openScreen(EditStudentScreen);
        t.fake.log.lines.clear();
        RecordedRequest& request = check("00315");
        EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/ValidateID.php");
        // The leading zeros are kept here, unlike in the update, which sends the same id as 315.
        EXPECT_EQ(fieldsOf(request), (Fields{{"ID", "00315"}, {"AdminID", "9001"}}));
        answer(request, reply);
        EXPECT_TRUE(shown("Update_Data.ChoicePanel"));
        EXPECT_EQ(t.fake.log.lines, Lines{reply});
    }
}

TEST_F(EditRecord, AnUnknownIdShowsTheNoticeForOneSecondThenAFreshScreen) {
    // Opens the choice and a column panel first, so that the refusal has something to hide.
    reachFieldStep("315", kSchool, "Nasr");
    markCopy("Update_Data.IDField");
    answer(check("316"), "ERROR");
    EXPECT_TRUE(shown("Update_Data.ErrorPanel"));
    EXPECT_EQ(text("Update_Data.ERROR"), "ID Not found !");
    EXPECT_FALSE(shown("Update_Data.ChoicePanel"));
    EXPECT_EQ(columnsShown(), "");
    // After 59 frames the marked copy is still on view. The 60th reloads the screen, which takes
    // the mark, the typed id and the notice with it.
    t.frames(test::kFramesOf1s - 1);
    EXPECT_TRUE(sameCopy("Update_Data.IDField"));
    t.frames(1);
    EXPECT_EQ(t.screen(), EditStudentScreen);
    EXPECT_FALSE(sameCopy("Update_Data.IDField"));
    EXPECT_EQ(field("Update_Data.IDField").text, "");
    EXPECT_FALSE(shown("Update_Data.ErrorPanel"));
}

TEST_F(EditRecord, ALostCheckConfirmsNothingAndKeepsTheScreen) {
    markCopy("Update_Data.IDField");
    RecordedRequest& request = check("0315");
    request.failTransport("Could not resolve host");
    t.frames(2);
    EXPECT_TRUE(shown("Update_Data.ErrorPanel"));
    EXPECT_EQ(text("Update_Data.ERROR"), Update_Data::kNoAnswer);
    EXPECT_FALSE(shown("Update_Data.ChoicePanel"));
    EXPECT_EQ(t.fake.log.lines, Lines{"Could not resolve host"});
    // A few frames beyond the second, so that a reload arriving just after the notice would be
    // noticed too.
    t.frames(test::kFramesOf1s + 5);
    EXPECT_FALSE(shown("Update_Data.ErrorPanel"));
    EXPECT_TRUE(sameCopy("Update_Data.IDField")) << "no reload";
    EXPECT_EQ(field("Update_Data.IDField").text, "0315");
}

class EditColumn : public EditRecord, public ::testing::WithParamInterface<int> {};

TEST_P(EditColumn, ChoosingShowsItsPanelAloneAndTheUpdateNamesIt) {
    const int index = GetParam();
    const ColumnNames& column = kColumns[index - 1];
    answer(check("00315"), "OK");
    // Picks the next column and wraps at the end: 1 gives 2, 5 gives 6 and 6 gives 1, so it is
    // never the column under test.
    t.select("Update_Data.Rows", 1 + index % 6); // another column first
    // Typed while the panel of this column is hidden. Choosing the column must remove the text, or
    // an old value could be sent for it.
    t.type(column.field, "typed before");
    t.select("Update_Data.Rows", index);
    EXPECT_EQ(columnsShown(), std::to_string(index));
    EXPECT_EQ(field(column.field).text, "") << "emptied when chosen";
    t.type(column.field, "Al Nasr 2");
    RecordedRequest* request = update(column.column);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->address, t.app.settings().ServerBaseAddress() + "/Update_Student.php");
    // The column is named twice, as the value of UPDATEx and as a field that carries its own name.
    // The id was typed as 00315 and goes out as the number 315.
    EXPECT_EQ(fieldsOf(*request), (Fields{{"NewValue", "Al Nasr 2"},
                                          {"UPDATEx", column.column},
                                          {column.column, column.column},
                                          {"AdminID", "9001"},
                                          {"ID", "315"}}));
}

// Range leaves out its end, so the indices are 1 to 6.
INSTANTIATE_TEST_SUITE_P(Columns, EditColumn, ::testing::Range(1, 7));

TEST_F(EditRecord, TheColumnComesFromRowsWhateverButtonIsUsed) {
    reachFieldStep("315", kSchool, "Nasr");
    // Clicks the button made for Name while School is chosen. The request must follow the
    // dropdown, and the value must come from the School field.
    RecordedRequest* request = update("Name");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("UPDATEx"), "School");
    EXPECT_EQ(request->field("NewValue"), "Nasr");
}

TEST_F(EditRecord, ThePlaceholderStillSendsAnUpdateWithoutAColumn) {
    reachFieldStep("315", kSchool, "Nasr");
    // Entry 0 hides the column panels but not the choice, and a click still posts. The value and
    // the column are then empty, and the text of the entry travels under an empty field name.
    t.select("Update_Data.Rows", 0);
    EXPECT_EQ(columnsShown(), "");
    EXPECT_TRUE(shown("Update_Data.ChoicePanel"));
    RecordedRequest* request = update();
    ASSERT_TRUE(request);
    EXPECT_EQ(fieldsOf(*request), (Fields{{"NewValue", ""},
                                          {"UPDATEx", ""},
                                          {"", "Choose what to change"},
                                          {"AdminID", "9001"},
                                          {"ID", "315"}}));
}

TEST_F(EditRecord, AnIndexOutsideTheTableChangesNothing) {
    reachFieldStep("315", kSchool, "Nasr");
    // The entries run from 0 to 6, so 7 is the first index past them. The School panel and its
    // text must stay as they were.
    t.select("Update_Data.Rows", 7);
    EXPECT_EQ(columnsShown(), "5");
    EXPECT_EQ(field("Update_Data.SchoolField").text, "Nasr");
}

TEST_F(EditRecord, TheIdIsReadAtTheUpdateWithoutANewCheck) {
    reachFieldStep("315", kSchool, "Nasr");
    // The spaces around the number are dropped and the new id is used, though only 315 was ever
    // checked: the count of checks stays at one.
    t.type("Update_Data.IDField", " 1001 ");
    EXPECT_EQ(update()->field("ID"), "1001");
    EXPECT_EQ(t.fake.http.to("ValidateID.php").size(), 1u);
}

TEST_F(EditRecord, DoneShowsForOneSecondThenAFreshScreen) {
    reachFieldStep("315", kSchool, "Nasr");
    markCopy("Update_Data.IDField");
    answer(*update(), "Saved.");
    EXPECT_TRUE(shown("Update_Data.DonePanel"));
    EXPECT_FALSE(shown("Update_Data.ChoicePanel"));
    EXPECT_EQ(columnsShown(), "");
    // The helper had cleared the log, so the reply to the update is the only line in it.
    EXPECT_EQ(t.fake.log.lines, Lines{"Saved."});
    t.frames(test::kFramesOf1s - 1);
    EXPECT_TRUE(sameCopy("Update_Data.IDField"));
    t.frames(1);
    EXPECT_EQ(t.screen(), EditStudentScreen);
    EXPECT_FALSE(sameCopy("Update_Data.IDField"));
    EXPECT_FALSE(shown("Update_Data.DonePanel"));
}

TEST_F(EditRecord, AnUpdateThatStoredNothingSaysWhyAndKeepsWhatWasTyped) {
    reachFieldStep("315", kSchool, "Nasr");
    markCopy("Update_Data.IDField");
    // The step is not walked again between rounds: each failure has to leave the id, the column
    // and the value in place for the next update.
    for (const test::NotSavedCase& c : test::notSavedCases()) {
        SCOPED_TRACE(c.what);
        t.fake.log.lines.clear();
        RecordedRequest* request = update();
        ASSERT_TRUE(request);
        c.fail(*request);
        t.frames(2);
        EXPECT_FALSE(shown("Update_Data.DonePanel"));
        EXPECT_TRUE(shown("Update_Data.ErrorPanel"));
        EXPECT_EQ(text("Update_Data.ERROR"), c.notice);
        EXPECT_EQ(t.fake.log.lines, Lines{c.logged});
        t.frames(test::kFramesOf1s + 5);
        EXPECT_TRUE(sameCopy("Update_Data.IDField")) << "no reload";
        EXPECT_FALSE(shown("Update_Data.ErrorPanel"));
        EXPECT_EQ(columnsShown(), "5");
        EXPECT_EQ(field("Update_Data.SchoolField").text, "Nasr");
    }
}

TEST_F(EditRecord, ABadIdSendsNothing) {
    // Nothing, no number, and one more than 2147483647, the largest 32-bit signed value. All three
    // must be stopped before a request exists.
    for (const char* id : {"", "abc", "2147483648"}) {
        SCOPED_TRACE(id);
        reachFieldStep("315", kSchool, "Nasr");
        t.type("Update_Data.IDField", id);
        EXPECT_EQ(update(), nullptr);
        EXPECT_EQ(text("Update_Data.ERROR"), Update_Data::kIdNotANumber);
        EXPECT_EQ(columnsShown(), "5");
        // Lets the notice run out, so that the next round begins without it.
        t.frames(test::kFramesOf1s + 1);
    }
}

TEST_F(EditRecord, ClearingControls) {
    reachFieldStep("315", kSchool, "Nasr");
    // The Name panel is hidden at this point, so the loop below shows that fields out of view are
    // emptied as well.
    t.type("Update_Data.NameField", "kept until cleared");
    t.click("Update_Data.ClearFieldsOnly");
    EXPECT_EQ(columnsShown(), "");
    EXPECT_TRUE(shown("Update_Data.ChoicePanel"));
    for (const ColumnNames& column : kColumns)
        EXPECT_EQ(field(column.field).text, "") << column.field;

    t.select("Update_Data.Rows", kSchool);
    t.type("Update_Data.SchoolField", "Nasr");
    // Goes further than the first button: the choice is hidden and the dropdown returns to its
    // placeholder. The id is still left in its field.
    t.click("Update_Data.ClearAllFields");
    EXPECT_FALSE(shown("Update_Data.ChoicePanel"));
    EXPECT_EQ(dropdown("Update_Data.Rows").selected, 0);
    EXPECT_EQ(columnsShown(), "") << "no column panel left behind the hidden choice";
    EXPECT_EQ(field("Update_Data.IDField").text, "315");
}

TEST_F(EditRecord, LeavingDuringTheNoticeEndsIt) {
    reachFieldStep("315", kSchool, "Nasr");
    answer(*update(), "Saved.");
    t.click("back");
    // The notice would have ended in a reload of this screen. Had it outlived the click, the menu
    // would be replaced by the edit screen within these frames.
    t.frames(test::kFramesOf1s + 5);
    EXPECT_EQ(t.screen(), StaffMenuScreen);
}

TEST_F(EditRecord, NoReplyCrashesTheScreen) {
    // Each reply is used twice, for an update and then for an id check on the copy that the
    // update's notice has reloaded.
    for (const std::string& reply : test::hostileReplies()) {
        t.openScreen(EditStudentScreen);
        reachFieldStep("315", kSchool, "Nasr");
        answer(*update(), reply);
        t.frames(test::kFramesOf1s + 1);
        EXPECT_EQ(t.screen(), EditStudentScreen);
        answer(check("315"), reply);
        t.frames(test::kFramesOf1s + 1);
    }
    // After the last round the overlay must be gone, or the screen would stay covered.
    EXPECT_FALSE(shown("Update_Data.LoadingScreen"));
}

} // namespace
} // namespace sabora
