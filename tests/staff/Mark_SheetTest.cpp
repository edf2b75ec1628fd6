// The mark sheet: every student of the teacher under one key, marks typed in a column and sent
// in one request.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Screens.h"
#include "screens/staff/Mark_Sheet.h"
#include "tests/staff/StaffTest.h"

namespace sabora {
namespace {

using test::Fields;
using test::fieldsOf;

// Eleven students: more than a page.
std::string elevenStudents() {
    // Builds a reply in the sheet's format, id%name%mark@ for each student. Even indexes carry
    // their own index as the stored mark and odd ones have none: i = 0 gives "1001%Student A%0@",
    // i = 9 gives "1010%Student J%@". The tests below rely on these pairs, so changing the pattern
    // changes their expected rows.
    std::string reply;
    for (int i = 0; i < 11; ++i)
        reply += std::to_string(1001 + i) + "%Student " + static_cast<char>('A' + i) + "%" +
                 (i % 2 ? "" : std::to_string(i)) + "@";
    return reply;
}

class MarkSheet : public test::StaffScreen {
protected:
    MarkSheet() : StaffScreen(MarkSheetScreen) {}
    // Picks the key whose caption is given and answers the sheet's request.
    void load(const std::string& caption, const std::string& reply) {
        // The key is looked up by caption, so a test does not depend on its position in the list.
        // ASSERT_NE returns from this helper alone, not from the test that called it, and the
        // caption in its message names the key that was not found.
        const auto& options = dropdown("Mark_Sheet.Keys").options;
        const auto at = std::find(options.begin(), options.end(), caption);
        ASSERT_NE(at, options.end()) << caption;
        t.select("Mark_Sheet.Keys", static_cast<int>(at - options.begin()));
        // Picking a key sends the sheet's request, so the newest request is the one to answer
        // here.
        answer(t.fake.http.last(), reply);
    }
    // The slot is a position on the visible page, not a student's index in the sheet. After paging
    // or searching, the same slot belongs to another student.
    void type(int slot, const std::string& mark) {
        t.type("Mark_Sheet.Marks[" + std::to_string(slot) + "]", mark);
        t.frames(1);
    }
    // Folds one visible row into name|id|stored mark|typed mark|note, so that a single comparison
    // covers all five. "Mona|1001|8|9|" followed by a note means 8 is stored and 9 is typed. A
    // hidden slot reads "-", which keeps "no row" apart from a row with empty cells.
    std::string row(int slot) {
        const std::string n = "[" + std::to_string(slot) + "]";
        if (!shown("Mark_Sheet.Names" + n))
            return "-";
        return text("Mark_Sheet.Names" + n) + "|" + text("Mark_Sheet.Ids" + n) + "|" +
               text("Mark_Sheet.Current" + n) + "|" + field("Mark_Sheet.Marks" + n).text + "|" +
               text("Mark_Sheet.Notes" + n);
    }
    Button& button(const std::string& name) { return t.widget<Button>(name); }
};

TEST_F(MarkSheet, KeysShowAsQuizAndMonthlyExamAndPickingOneAsksForItsSheet) {
    const auto& options = dropdown("Mark_Sheet.Keys").options;
    // 51 is the prompt, 40 quizzes and 10 monthly exams. Quizzes run four to a group, so Quiz g.n
    // sits at (g - 1) * 4 + n: Quiz 3.2 at 2 * 4 + 2 = 10 and Quiz 10.4 at 40. The monthly exams
    // follow from 41 to 50.
    ASSERT_EQ(options.size(), 51u);
    EXPECT_EQ(options[0], Mark_Sheet::kChooseKey);
    EXPECT_EQ(options[1], "Quiz 1.1");
    EXPECT_EQ(options[10], "Quiz 3.2");
    EXPECT_EQ(options[40], "Quiz 10.4");
    EXPECT_EQ(options[41], "Monthly exam 1");
    EXPECT_EQ(options[50], "Monthly exam 10");
    EXPECT_EQ(row(0), "-") << "no rows before a key is picked";
    EXPECT_TRUE(t.fake.http.to(".php").empty());

    // Omar's name holds a full-width percent sign, which must show as it is and not split the row
    // as the plain % does. His empty third part means that no mark is stored.
    load("Quiz 3.2", "1001%Mona%17@1002%Omar 50\xEF\xBC\x85%@");
    // The caption and the key sent differ: "Quiz 3.2" travels as "Quiz3_2".
    EXPECT_EQ(fieldsOf(*t.fake.http.to("Get_Mark_Sheet.php").back()),
              (Fields{{"AdminID", "9001"}, {"Key", "Quiz3_2"}}));
    EXPECT_EQ(row(0), "Mona|1001|17|17|");
    EXPECT_EQ(row(1), "Omar 50\xEF\xBC\x85|1002|||");
    EXPECT_EQ(row(2), "-");
    EXPECT_EQ(text("Mark_Sheet.Status"), "2 students, Quiz 3.2");
}

TEST_F(MarkSheet, AChangedMarkIsMarkedUntilSavedAndTheKeyWaitsForIt) {
    load("Monthly exam 3", "1001%Mona%40@1002%Omar%@");
    EXPECT_FALSE(button("Mark_Sheet.SaveAll").interactable);
    // Whether a row counts as changed depends on comparing the typed text with the stored mark,
    // not on the act of typing. Omar has nothing stored, so "45" is a change and clearing the
    // field ends it. Save and the key list switch in opposite directions on that state.
    type(1, "45");
    EXPECT_EQ(row(1), "Omar|1002||45|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_TRUE(button("Mark_Sheet.SaveAll").interactable);
    EXPECT_FALSE(dropdown("Mark_Sheet.Keys").interactable) << "another key would drop the typing";
    type(1, "");
    EXPECT_EQ(row(1), "Omar|1002|||") << "typed back to what is stored: no change";
    EXPECT_TRUE(dropdown("Mark_Sheet.Keys").interactable);
    // 41 over a stored 40 is one change, and undo must put the stored mark back into the field,
    // not empty it.
    type(0, "41");
    t.click("Mark_Sheet.UndoChanges");
    t.frames(1);
    EXPECT_EQ(row(0), "Mona|1001|40|40|");
    EXPECT_FALSE(button("Mark_Sheet.SaveAll").interactable);
}

TEST_F(MarkSheet, SavingSendsEveryChangedRowInOneRequestThenReloads) {
    load("Quiz 1.1", elevenStudents());
    // An Arabic-Indic digit is accepted as a mark and, as the fields below show, is sent just as
    // typed. Turning it into 9 is left to the other side, whose reloaded sheet then shows "9".
    type(0, "\xD9\xA9"); // Student A: 0 -> ٩
    t.click("Mark_Sheet.NextPage");
    t.frames(1);
    EXPECT_EQ(text("Mark_Sheet.PageText"), "Page 2 of 2");
    // A page holds eight rows, so slot 1 of page 2 is index 8 + 1 = 9, Student J with id 1010.
    type(1, "7.5"); // Student J, the tenth
    t.click("Mark_Sheet.SaveAll");
    const auto sent = t.fake.http.to("Save_Mark_Sheet.php");
    ASSERT_EQ(sent.size(), 1u);
    // The changes on both pages go out together, although only page 2 is on view. ID0 and Mark0,
    // then ID1 and Mark1, number the changed rows in sheet order, not their slots: slot 1 of page
    // 2 becomes ID1. The nine unchanged students are left out, so Count is 2.
    EXPECT_EQ(fieldsOf(*sent[0]), (Fields{{"AdminID", "9001"},
                                          {"Key", "Quiz1_1"},
                                          {"Count", "2"},
                                          {"ID0", "1001"},
                                          {"ID1", "1010"},
                                          {"Mark0", "\xD9\xA9"},
                                          {"Mark1", "7.5"}}));
    answer(*sent[0], "Saved%2");
    // The sheet is read again, so what shows is what is stored.
    ASSERT_EQ(t.fake.http.to("Get_Mark_Sheet.php").size(), 2u);
    // This second sheet differs from the first on purpose. Row 0 must come from it, while the
    // status must still tell of the 2 saved marks although only one student is listed here. With
    // typed and stored marks equal again, Save locks and the key list opens.
    answer(t.fake.http.last(), "1001%Student A%9@");
    EXPECT_EQ(row(0), "Student A|1001|9|9|");
    EXPECT_EQ(text("Mark_Sheet.Status"), "Saved 2 marks, Quiz 1.1");
    EXPECT_FALSE(button("Mark_Sheet.SaveAll").interactable);
    EXPECT_TRUE(dropdown("Mark_Sheet.Keys").interactable);
}

TEST_F(MarkSheet, FaultyRowsAreNamedAndNothingIsSentOrSaved) {
    load("Quiz 1.1", "1001%Mona%8@1002%Omar%@1003%Sara%5@");
    // One bad row and one good one. The bad row holds back the whole request, so Omar's valid 9
    // stays a pending change and the status counts a single faulty row.
    type(0, "eight");
    type(1, "9");
    t.click("Mark_Sheet.SaveAll");
    t.frames(1);
    EXPECT_TRUE(t.fake.http.to("Save_Mark_Sheet.php").empty()) << "the app's own check first";
    EXPECT_EQ(row(0), "Mona|1001|8|eight|not a mark: a number from 0 to 100");
    EXPECT_EQ(row(1), "Omar|1002||9|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_EQ(text("Mark_Sheet.Status"), "Nothing was sent: 1 row with errors.");

    // The server's check: it names the rows it refused, and the typing stays.
    type(0, "10");
    t.click("Mark_Sheet.SaveAll");
    // A refusal lists id^reason@ for each row. The reason replaces the changed note on the row
    // with that id, while Mona's row, which was not named, keeps its note.
    answer(*t.fake.http.to("Save_Mark_Sheet.php").back(),
           "Not saved%1002^not a student of your teacher@");
    EXPECT_EQ(row(0), "Mona|1001|8|10|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_EQ(row(1), "Omar|1002||9|not a student of your teacher");
    EXPECT_EQ(text("Mark_Sheet.Status"), "Nothing was saved: 1 row with errors.");
    // The one sheet request is the one from load(). A reload after a refusal would replace the
    // typed marks with the stored ones.
    EXPECT_EQ(t.fake.http.to("Get_Mark_Sheet.php").size(), 1u);

    // A refused row does not block another try. This time the request itself fails, and the typed
    // marks must survive that as well.
    t.click("Mark_Sheet.SaveAll");
    t.fake.http.to("Save_Mark_Sheet.php").back()->failHttp(500);
    t.frames(2);
    EXPECT_EQ(row(0), "Mona|1001|8|10|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_NE(text("Mark_Sheet.Status").find("Not saved"), std::string::npos);
}

TEST_F(MarkSheet, SearchFindsByNameOrIdAndKeepsWhatIsTyped) {
    load("Quiz 1.1", elevenStudents());
    EXPECT_EQ(text("Mark_Sheet.PageText"), "Page 1 of 2");
    // Slot 2 is Student C, id 1003, with 2 stored. The search then moves that student to slot 0,
    // and clearing it moves the row back to slot 2. The typed 3 must follow the student through
    // both moves, so it cannot be tied to the slot. The lower-case query also shows that case does
    // not matter.
    type(2, "3");
    t.type("Mark_Sheet.Search", "student c");
    EXPECT_EQ(row(0), "Student C|1003|2|3|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_EQ(row(1), "-");
    // Only 1010 and 1011 contain "101"; the ids 1001 to 1009 do not. Two rows fit on one page, so
    // the page count drops from 2 to 1.
    t.type("Mark_Sheet.Search", "101");
    EXPECT_EQ(row(0), "Student J|1010|||");
    EXPECT_EQ(row(1), "Student K|1011|10|10|");
    EXPECT_EQ(text("Mark_Sheet.PageText"), "Page 1 of 1");
    t.type("Mark_Sheet.Search", "nobody");
    EXPECT_EQ(row(0), "-");
    t.type("Mark_Sheet.Search", "");
    EXPECT_EQ(row(2), "Student C|1003|2|3|" + std::string(Mark_Sheet::kChangedNote));
}

TEST_F(MarkSheet, ExportSavesTheTeachersSheetAsACsvFile) {
    // No key is picked first: the export covers the teacher's whole sheet, which is why AdminID is
    // its single field.
    t.click("Mark_Sheet.ExportMarks");
    const auto sent = t.fake.http.to("Export_Marks.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(fieldsOf(*sent[0]), (Fields{{"AdminID", "9001"}}));
    const std::string csv = "id,name,Quiz1_1\r\n1001,\"Ali, Jr\",8\r\n";
    // The reply is handed to the host byte for byte, including the quoted comma in "Ali, Jr" and
    // the CRLF line ends.
    answer(*sent[0], csv);
    ASSERT_EQ(t.fake.files.saved.size(), 1u);
    EXPECT_EQ(t.fake.files.saved[0].name, "marks.csv");
    EXPECT_EQ(t.fake.files.saved[0].mediaType, "text/csv");
    EXPECT_EQ(t.fake.files.saved[0].text, csv);
    EXPECT_EQ(text("Mark_Sheet.Status"), "Every mark was saved as marks.csv.");

    // Neither a failed export nor a host that could not save reads as saved.
    t.click("Mark_Sheet.ExportMarks");
    t.fake.http.last().failHttp(500);
    t.frames(2);
    EXPECT_EQ(text("Mark_Sheet.Status"), "The marks could not be exported.");
    // From here the server answers well but the host refuses to save. That needs its own message,
    // and the count below stays at the one file saved earlier.
    t.fake.files.saves = false;
    t.click("Mark_Sheet.ExportMarks");
    answer(t.fake.http.last(), csv);
    EXPECT_EQ(text("Mark_Sheet.Status"), "This device could not save the file.");
    EXPECT_EQ(t.fake.files.saved.size(), 1u);
}

TEST_F(MarkSheet, ImportSendsThePickedFileThenReloadsAndSaysWhatChanged) {
    load("Quiz 1.1", "1001%Mona%8@");
    t.click("Mark_Sheet.ImportMarks");
    ASSERT_EQ(t.fake.files.picks.size(), 1u);
    EXPECT_EQ(t.fake.files.picks[0].accept, ".csv,text/csv");
    t.frames(3); // the user is still choosing
    EXPECT_TRUE(t.fake.http.to("Import_Marks.php").empty());
    const std::string csv = "id,name,Quiz1_1\r\n1001,Mona,9\r\n";
    // The picker's result is polled: once it is Done, the next frame takes the file and sends it.
    // Before that, frames pass without a request.
    t.fake.files.next = {PickedFile::State::Done, "term.csv", csv};
    t.frames(1);
    const auto sent = t.fake.http.to("Import_Marks.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(fieldsOf(*sent[0]), (Fields{{"AdminID", "9001"}, {"CSV", csv}}));
    // The reply gives the number of changed marks, then id^key^old^new@ for each one: student
    // 1001's Quiz1_1 went from 8 to 9.
    answer(*sent[0], "Imported%1%1001^Quiz1_1^8^9@");
    // The sheet on view is read again, so what shows is what is stored.
    ASSERT_EQ(t.fake.http.to("Get_Mark_Sheet.php").size(), 2u);
    answer(t.fake.http.last(), "1001%Mona%9@");
    EXPECT_EQ(row(0), "Mona|1001|9|9|");
    EXPECT_EQ(text("Mark_Sheet.Status"), "Imported term.csv: 1 changed mark.");
    // Counted again after the reload, since the picker's result is read by polling and must not be
    // taken twice.
    EXPECT_EQ(t.fake.http.to("Import_Marks.php").size(), 1u) << "one pick, one upload";
}

TEST_F(MarkSheet, ARefusedImportListsItsProblemLinesUntilOk) {
    t.click("Mark_Sheet.ImportMarks");
    t.fake.files.next = {PickedFile::State::Done, "term.csv", "id,name\r\n"};
    t.frames(1);
    std::string reply = "Not imported%";
    for (int line = 2; line <= 11; ++line)
        reply += "line " + std::to_string(line) + ": no student with id 9" + "@";
    answer(t.fake.http.last(), reply);
    EXPECT_EQ(text("Mark_Sheet.Status"), "Nothing was imported: term.csv has 10 problems.");
    ASSERT_TRUE(shown("Mark_Sheet.ImportPanel"));
    const std::string& listed = text("Mark_Sheet.ImportText");
    EXPECT_EQ(listed.substr(0, listed.find('\n')), "line 2: no student with id 9");
    EXPECT_NE(listed.find("line 9: no student"), std::string::npos);
    EXPECT_EQ(listed.find("line 10: no student"), std::string::npos);
    EXPECT_NE(listed.find("and 2 more problems"), std::string::npos);
    // Import stays locked while the list is open, so a second file cannot be picked before the
    // first one's problems are acknowledged.
    EXPECT_FALSE(button("Mark_Sheet.ImportMarks").interactable);
    EXPECT_TRUE(t.fake.http.to("Get_Mark_Sheet.php").empty()) << "nothing changed to reload";
    t.click("Mark_Sheet.ImportDone");
    t.frames(1);
    EXPECT_FALSE(shown("Mark_Sheet.ImportPanel"));
    EXPECT_TRUE(button("Mark_Sheet.ImportMarks").interactable);
}

TEST_F(MarkSheet, APickThatGivesNoFileOrAnUploadRefusedWholeSaysSo) {
    using State = PickedFile::State;
    const std::pair<State, std::string> picks[] = {
        {State::Cancelled, "No file was chosen."},
        {State::TooLarge, "Not imported: the file is larger than 1 MB."},
        {State::Failed, "Not imported: the file could not be read."},
    };
    // None of these outcomes may leave the screen waiting, because each pass has to be able to
    // click Import again.
    for (const auto& [state, status] : picks) {
        t.click("Mark_Sheet.ImportMarks");
        t.fake.files.next = {state, "big.csv", {}};
        t.frames(1);
        EXPECT_EQ(text("Mark_Sheet.Status"), status);
    }
    EXPECT_TRUE(t.fake.http.to("Import_Marks.php").empty());
    // A 413 must give the same advice with or without a reason text, so the message hangs on the
    // status code and not on the server's wording. 503 has its own message, and 500 shows the
    // general one.
    const std::tuple<int, std::string, std::string> refusals[] = {
        {413, "", "Not imported: the file is too large for one upload; import its rows in parts."},
        {413, "Payload Too Large",
         "Not imported: the file is too large for one upload; import its rows in parts."},
        {503, "Service Unavailable", "Not imported: the server is busy; try again."},
        {500, "", "Not imported: the server could not be reached or refused the file."},
    };
    for (const auto& [status, reason, text_] : refusals) {
        t.click("Mark_Sheet.ImportMarks");
        t.fake.files.next = {State::Done, "m.csv", "id,name\r\n"};
        t.frames(1);
        t.fake.http.last().failHttp(status, reason);
        t.frames(2);
        EXPECT_EQ(text("Mark_Sheet.Status"), text_) << status;
    }
    // A reply may open the problem panel, which locks Import. Clicking OK after each one lets the
    // next pass start a new import. What each reply shows is not checked, just that the screen
    // survives them all.
    for (const std::string& reply : test::hostileReplies()) {
        t.click("Mark_Sheet.ImportMarks");
        t.fake.files.next = {State::Done, "m.csv", "id,name\r\n"};
        t.frames(1);
        answer(t.fake.http.last(), reply);
        t.click("Mark_Sheet.ImportDone");
    }
    EXPECT_EQ(t.app.shownScreen(), MarkSheetScreen);
}

TEST_F(MarkSheet, ImportWaitsForTypedMarksAndTheFileControlsHideWithoutFiles) {
    load("Quiz 1.1", "1001%Mona%8@");
    EXPECT_TRUE(button("Mark_Sheet.ImportMarks").interactable);
    type(0, "9");
    EXPECT_FALSE(button("Mark_Sheet.ImportMarks").interactable) << "a reload would drop it";
    EXPECT_TRUE(button("Mark_Sheet.ExportMarks").interactable);
    EXPECT_TRUE(shown("Mark_Sheet.ExportMarks"));
    // Typed while the user was choosing the file: kept, and nothing sent.
    type(0, "8");
    t.click("Mark_Sheet.ImportMarks");
    type(0, "7");
    t.fake.files.next = {PickedFile::State::Done, "m.csv", "id,name\r\n"};
    t.frames(1);
    EXPECT_TRUE(t.fake.http.to("Import_Marks.php").empty());
    EXPECT_EQ(text("Mark_Sheet.Status"), "Not imported: save or undo the typed marks first.");
    EXPECT_EQ(row(0), "Mona|1001|8|7|" + std::string(Mark_Sheet::kChangedNote));

    // The screen is opened again so that it is set up on a host without file support, where both
    // file buttons must be hidden.
    t.fake.files.has = false;
    t.openScreen(MarkSheetScreen);
    EXPECT_FALSE(shown("Mark_Sheet.ExportMarks"));
    EXPECT_FALSE(shown("Mark_Sheet.ImportMarks"));
}

TEST_F(MarkSheet, NoReplyCrashesTheSheet) {
    // Each reply meets a newly opened sheet, so nothing left by the one before can hide or cause a
    // failure. Any rows may come of it; the check is that the app still runs and still shows this
    // screen.
    for (const std::string& reply : test::hostileReplies()) {
        t.openScreen(MarkSheetScreen);
        load("Quiz 1.1", reply);
        t.frames(1);
    }
    EXPECT_EQ(t.app.shownScreen(), MarkSheetScreen);
}

TEST_F(MarkSheet, IsOpenedFromTheStaffMenuAndBackLeadsThere) {
    t.openScreen(StaffMenuScreen);
    t.click("MainMenu_Manager.MarkSheet");
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), MarkSheetScreen);
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), StaffMenuScreen);
}

TEST_F(MarkSheet, BackWithUnsavedMarksAsksBeforeLeavingAndStayKeepsThem) {
    t.openScreen(StaffMenuScreen);
    t.click("MainMenu_Manager.MarkSheet");
    t.frames(1);
    load("Quiz 2.1", "1001%Mona%8@1002%Omar%@1003%Sara%5@");
    // Mona goes from 8 to 9 and Sara from 5 to 6, while Omar is untouched: two changes, the number
    // the question must give.
    type(0, "9");
    type(2, "6");
    EXPECT_FALSE(shown("Mark_Sheet.LeavePanel"));

    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), MarkSheetScreen);
    EXPECT_TRUE(shown("Mark_Sheet.LeavePanel"));
    EXPECT_EQ(text("Mark_Sheet.LeaveText"), "Leave without saving 2 changed marks?");
    // The sheet waits for the answer.
    EXPECT_FALSE(button("Mark_Sheet.SaveAll").interactable);
    // Slot 1 is Omar's unchanged row. The question locks the whole sheet, not just the rows with
    // typed marks.
    EXPECT_FALSE(field("Mark_Sheet.Marks[1]").interactable);

    t.click("Mark_Sheet.Stay");
    t.frames(1);
    EXPECT_FALSE(shown("Mark_Sheet.LeavePanel"));
    EXPECT_EQ(row(0), "Mona|1001|8|9|" + std::string(Mark_Sheet::kChangedNote));
    EXPECT_TRUE(button("Mark_Sheet.SaveAll").interactable);
    EXPECT_TRUE(field("Mark_Sheet.Marks[1]").interactable);

    // The count is taken afresh at each Back, and the wording turns singular for one mark.
    type(2, "5"); // back to what is stored: one change left
    t.click("back");
    t.frames(1);
    EXPECT_EQ(text("Mark_Sheet.LeaveText"), "Leave without saving 1 changed mark?");
    t.click("Mark_Sheet.Leave");
    t.frames(1);
    EXPECT_EQ(t.app.shownScreen(), StaffMenuScreen);
    EXPECT_TRUE(t.fake.http.to("Save_Mark_Sheet.php").empty()) << "leaving sends nothing";
}

TEST_F(MarkSheet, BackLeavesAtOnceWhenNothingIsLeftUnsaved) {
    // Each way of ending up with nothing unsaved, from a sheet with one mark typed.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"undone", [&] { t.click("Mark_Sheet.UndoChanges"); }},
        {"typed back", [&] { type(0, "8"); }},
        {"saved",
         [&] {
             t.click("Mark_Sheet.SaveAll");
             answer(*t.fake.http.to("Save_Mark_Sheet.php").back(), "Saved%1");
             answer(t.fake.http.last(), "1001%Mona%9@");
         }},
    };
    for (const auto& [how, settle] : cases) {
        // Every pass ends on the staff menu, so each one enters the sheet anew and loads the
        // stored 8 again.
        t.openScreen(StaffMenuScreen);
        t.click("MainMenu_Manager.MarkSheet");
        t.frames(1);
        load("Quiz 2.1", "1001%Mona%8@");
        type(0, "9");
        settle();
        t.frames(1);
        t.click("back");
        t.frames(1);
        EXPECT_EQ(t.app.shownScreen(), StaffMenuScreen) << how;
    }
}

} // namespace
} // namespace sabora
