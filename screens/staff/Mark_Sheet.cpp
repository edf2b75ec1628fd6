/*
 * Runs the mark sheet: loads the students' marks for one key, lets staff type over them, and saves
 * the changed ones in one request. Rows holds the loaded sheet, Found the indexes of the rows the
 * search matches, and Page the part of Found on screen; showPage copies that part into the widgets
 * and Typed carries edits back into Rows. Anything that replaces Rows must run Filter afterwards,
 * or Found would point at rows that are gone. After a successful save or import the loaded sheet
 * is read again, and refreshControls blocks the controls that would drop typed marks.
 */
#include "screens/staff/Mark_Sheet.h"

#include <algorithm>
#include <cctype>

#include "app/Backend.h"
#include "app/Screen.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/AssessmentKey.h"
#include "wire/Endpoints.h"
#include "wire/Marks.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// Quiz keys first, then exam keys. keyOptions and PickKey both build on this order: dropdown
// option n is element n - 1 here.
std::vector<std::string> allKeys() {
    auto keys = AssessmentKey::quizKeys();
    const auto exams = AssessmentKey::examKeys();
    keys.insert(keys.end(), exams.begin(), exams.end());
    return keys;
}

// "1 row", "2 rows".
std::string counted(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-ASCII UTF-8 letters can be where char is signed.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::vector<std::string> Mark_Sheet::keyOptions() {
    std::vector<std::string> options{kChooseKey};
    for (const auto& key : allKeys())
        options.push_back(keyCaption(key));
    return options;
}

// A key that is not an exam is taken to begin with the four letters "Quiz": "Quiz3_2" leaves
// "3_2", shown as "3.2". substr throws for a key shorter than four characters.
std::string Mark_Sheet::keyCaption(std::string_view key) {
    constexpr std::string_view kExam = "Monthly_Exam_";
    if (key.starts_with(kExam))
        return "Monthly exam " + std::string(key.substr(kExam.size()));
    std::string caption = "Quiz " + std::string(key.substr(4));
    std::replace(caption.begin(), caption.end(), '_', '.');
    return caption;
}

void Mark_Sheet::start() {
    const bool files = platform().files.available();
    ExportMarks->set_shown(files);
    ImportMarks->set_shown(files);
    Filter(); // an empty sheet until a key is picked
}

bool Mark_Sheet::anyChanged() const {
    return changedCount() > 0;
}

// Counts over all loaded rows, so changes on other pages or hidden by the search count too.
std::size_t Mark_Sheet::changedCount() const {
    return static_cast<std::size_t>(
        std::count_if(Rows.begin(), Rows.end(), [](const Row& r) { return r.changed(); }));
}

// Returning true keeps the user on the sheet. Once Leave was chosen, m_leaving lets Back through
// although the changed marks are still there.
bool Mark_Sheet::holdsBack() {
    const std::size_t changed = changedCount();
    if (m_leaving || changed == 0)
        return false;
    LeaveText->text = "Leave without saving " + counted(changed, "changed mark") + "?";
    LeavePanel->set_shown(true);
    refreshControls();
    return true;
}

void Mark_Sheet::LeaveSheet() {
    // Must be set before the click: the click goes through Back, and holdsBack would otherwise
    // open the same question again.
    m_leaving = true;
    // The screen's own Back rule decides where leaving leads.
    if (auto* back = screen().find<Button>("back"))
        back->click();
}

void Mark_Sheet::StayOnSheet() {
    LeavePanel->set_shown(false);
    refreshControls();
}

// Rounds up, and an empty sheet still has one page. 17 rows found give (17 + 7) / 8 = 3 pages;
// none give 0, raised to 1.
std::size_t Mark_Sheet::pages() const {
    return std::max<std::size_t>(1, (Found.size() + kRowsOnPage - 1) / kRowsOnPage);
}

void Mark_Sheet::update() {
    if (m_picking)
        takePicked();
    refreshControls();
}

void Mark_Sheet::refreshControls() {
    // Another key would drop what is typed: it waits until the changes are saved or undone.
    // While Back asks whether to leave, the sheet waits for the answer.
    const bool changed = anyChanged();
    // Either panel stops the whole sheet, although each covers just part of it, so nothing can
    // change beneath an open question or list of problems.
    const bool asking = LeavePanel->shown() || ImportPanel->shown();
    Keys->interactable = !changed && !asking;
    Search->interactable = !asking;
    for (TextField* mark : Marks)
        mark->interactable = !asking;
    UndoChanges->interactable = changed && !asking;
    SaveAll->interactable = changed && !asking;
    PreviousPage->interactable = Page > 0 && !asking;
    NextPage->interactable = Page + 1 < pages() && !asking;
    ExportMarks->interactable = !asking;
    // An import reloads the sheet, which would drop what is typed.
    ImportMarks->interactable = !changed && !asking;
}

void Mark_Sheet::PickKey() {
    // The placeholder gives -1, which empties the sheet below; option 1 gives the first quiz key.
    const int picked = Keys->selected - 1;
    const auto keys = allKeys();
    // The test for a negative number comes first, because the cast would turn -1 into a huge
    // index.
    if (picked < 0 || static_cast<std::size_t>(picked) >= keys.size()) {
        Rows.clear();
        SheetKey.clear();
        Filter();
        return;
    }
    // Fill_Sheet takes its key by value, so the task owns a copy that outlives the local list.
    run(Fill_Sheet(keys[static_cast<std::size_t>(picked)]));
}

// Matches a part of the name in any ASCII letter case, or a part of the id. A blank search finds
// every row. Found keeps the order of Rows.
void Mark_Sheet::Filter() {
    const std::string wanted = lowered(trimBlanks(Search->text));
    Found.clear();
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (wanted.empty() || lowered(Rows[i].name).find(wanted) != std::string::npos ||
            Rows[i].id.find(wanted) != std::string::npos)
            Found.push_back(i);
    // Back to the first page, since the old page may lie past the end of a shorter result.
    Page = 0;
    showPage();
}

void Mark_Sheet::showPage() {
    for (std::size_t slot = 0; slot < kRowsOnPage; ++slot) {
        // On page 2, counted from 0, slot 3 is entry 2 * 8 + 3 = 19 of Found. Found then gives the
        // index into Rows.
        const std::size_t at = Page * kRowsOnPage + slot;
        const bool used = at < Found.size();
        for (Widget* w : std::initializer_list<Widget*>{Names[slot], Ids[slot], Current[slot],
                                                        Marks[slot], Notes[slot]})
            w->set_shown(used);
        if (!used)
            continue;
        const Row& row = Rows[Found[at]];
        Names[slot]->text = row.name;
        Ids[slot]->text = row.id;
        Current[slot]->text = row.current;
        Marks[slot]->text = row.typed;
        // A fault outranks the changed note, so a refused mark shows its reason until it is typed
        // over, undone or checked again.
        Notes[slot]->text = !row.fault.empty() ? row.fault : row.changed() ? kChangedNote : "";
    }
    PageText->text = "Page " + std::to_string(Page + 1) + " of " + std::to_string(pages());
    refreshControls();
}

// Carries the text of one slot into its row. The old fault described the earlier text, so it goes;
// typing the stored mark again makes the row unchanged.
void Mark_Sheet::Typed(std::size_t slot) {
    const std::size_t at = Page * kRowsOnPage + slot;
    if (slot >= kRowsOnPage || at >= Found.size())
        return;
    Row& row = Rows[Found[at]];
    row.typed = Marks[slot]->text;
    row.fault.clear();
    Notes[slot]->text = row.changed() ? kChangedNote : "";
    refreshControls();
}

void Mark_Sheet::Previous() {
    // Page is unsigned: taking one from 0 would wrap to a huge page.
    if (Page > 0) {
        --Page;
        showPage();
    }
}

void Mark_Sheet::Next() {
    if (Page + 1 < pages()) {
        ++Page;
        showPage();
    }
}

// Undoes every changed row of the sheet, including those on other pages or left out by the search.
void Mark_Sheet::Undo() {
    for (Row& row : Rows) {
        row.typed = row.current;
        row.fault.clear();
    }
    showPage();
}

void Mark_Sheet::CallSave() {
    run(Save_Sheet());
}

void Mark_Sheet::CallExport() {
    run(Export_Sheet());
}

void Mark_Sheet::CallImport() {
    // This just starts the choice. The outcome is fetched by takePicked, which update runs while
    // m_picking is set.
    platform().files.pick(".csv,text/csv", kMostPickBytes);
    m_picking = true;
    Status->text = "Choose a CSV file of marks to import.";
}

void Mark_Sheet::CloseImport() {
    ImportPanel->set_shown(false);
    refreshControls();
}

void Mark_Sheet::takePicked() {
    PickedFile file = platform().files.taken();
    using State = PickedFile::State;
    // The user has not decided yet: m_picking stays set, so the next update asks again.
    if (file.state == State::Waiting)
        return;
    m_picking = false;
    switch (file.state) {
    case State::Done:
        // Marks typed while the user was choosing would be dropped by the reload.
        if (anyChanged())
            Status->text = "Not imported: save or undo the typed marks first.";
        else
            run(Import_Sheet(std::move(file.name), std::move(file.text)));
        break;
    case State::TooLarge:
        Status->text = "Not imported: the file is larger than 1 MB.";
        break;
    case State::Failed:
        Status->text = "Not imported: the file could not be read.";
        break;
    default:
        Status->text = "No file was chosen.";
        break;
    }
}

// Lists the first eight problems and counts the rest: 11 problems give eight lines and "and 3 more
// problems".
void Mark_Sheet::showImportProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i)
        text += (i > 0 ? "\n" : "") + problems[i];
    if (problems.size() > kShownProblems)
        text += "\nand " + counted(problems.size() - kShownProblems, "more problem");
    ImportText->text = std::move(text);
    ImportPanel->set_shown(true);
    refreshControls();
}

// The arguments are copies because the task goes on after its caller has returned. On a failed
// reply Rows and SheetKey stay as they were, so the marks on screen still belong to the key they
// would be saved under.
Task Mark_Sheet::Fill_Sheet(std::string key, std::string saved) {
    Form form;
    form.add(wire::field::AdminID, user().id).add(wire::field::Key, key);
    const Reply reply =
        co_await backend().checked(wire::endpoint::Get_Mark_Sheet, form, LoadingScreen);
    if (reply.failed) {
        Status->text = "The sheet could not be loaded.";
        co_return;
    }
    // Students each followed by "@": id, name and mark cut by "%".
    Rows.clear();
    for (const auto& entry : splitReply(reply.text, '@')) {
        const auto fields = splitReply(entry, '%');
        // Skips entries without all three fields or without an id, such as an empty piece after
        // the last "@".
        if (fields.size() < 3 || fields[0].empty())
            continue;
        // The mark goes in twice, as stored and as typed, so a freshly loaded row counts as
        // unchanged.
        Rows.push_back({fields[0], fields[1], fields[2], fields[2], {}});
    }
    SheetKey = key;
    if (!saved.empty())
        Status->text = std::move(saved);
    else if (Rows.empty())
        Status->text = "Your teacher has no students yet.";
    else
        Status->text = counted(Rows.size(), "student") + ", " + keyCaption(key);
    Filter();
}

// Checks all changed rows before anything is sent, so each faulty one gets its own note and one
// bad mark holds back the whole save. Rows left unchanged are not sent.
Task Mark_Sheet::Save_Sheet() {
    std::vector<std::size_t> changed;
    std::size_t faulty = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        Row& row = Rows[i];
        if (!row.changed())
            continue;
        changed.push_back(i);
        row.fault = readMark(row.typed)
                        ? ""
                        : "not a mark: a number from 0 to " + std::to_string(kHighestMark);
        faulty += row.fault.empty() ? 0 : 1;
    }
    if (changed.empty() || SheetKey.empty())
        co_return;
    if (faulty > 0) {
        Status->text = "Nothing was sent: " + counted(faulty, "row") + " with errors.";
        showPage();
        co_return;
    }
    Form form;
    form.add(wire::field::AdminID, user().id)
        .add(wire::field::Key, SheetKey)
        .add(wire::field::Count, static_cast<std::int32_t>(changed.size()));
    // The suffix is the position among the changed rows, not the row's index. If rows 4 and 9
    // changed, row 4 sends its id and mark under suffix 0 and row 9 under suffix 1, so both loops
    // must walk the list in the same order.
    for (std::size_t k = 0; k < changed.size(); ++k)
        form.add(std::string(wire::field::ID) + std::to_string(k), Rows[changed[k]].id);
    for (std::size_t k = 0; k < changed.size(); ++k)
        form.add(std::string(wire::field::Mark) + std::to_string(k), Rows[changed[k]].typed);
    // Kept across the wait, so the reload and its status name the key that was sent, whatever
    // SheetKey holds by then.
    const std::string key = SheetKey;
    const Reply reply =
        co_await backend().checked(wire::endpoint::Save_Mark_Sheet, form, LoadingScreen);
    // Nothing is lost on a refusal: what was typed stays, marked as changed.
    if (reply.failed) {
        Status->text = "Not saved: the server could not be reached or refused the sheet.";
        co_return;
    }
    const auto fields = splitReply(reply.text, '%');
    if (fields[0] == "Saved") {
        // Read again, so that what shows is what is stored.
        run(Fill_Sheet(key, "Saved " + counted(changed.size(), "mark") + ", " + keyCaption(key)));
        co_return;
    }
    // "Not saved%" and each faulty row as id "^" fault, followed by "@".
    std::size_t named = 0;
    // The server's faults are matched to rows by id. A row that no longer differs from its stored
    // mark is passed over, and the status counts just the rows that got a note.
    for (const auto& entry : splitReply(fields.size() > 1 ? fields[1] : "", '@')) {
        const auto parts = splitReply(entry, '^');
        if (parts.size() < 2)
            continue;
        for (Row& row : Rows)
            if (row.id == parts[0] && row.changed()) {
                row.fault = parts[1];
                ++named;
            }
    }
    Status->text = "Nothing was saved: " + counted(named, "row") + " with errors.";
    showPage();
}

// The form carries no key, search or typed marks, so what is chosen or unsaved on the sheet has no
// effect on the file.
Task Mark_Sheet::Export_Sheet() {
    Form form;
    form.add(wire::field::AdminID, user().id);
    const Reply reply =
        co_await backend().checked(wire::endpoint::Export_Marks, form, LoadingScreen);
    if (reply.failed) {
        Status->text = "The marks could not be exported.";
        co_return;
    }
    Status->text = platform().files.save(kCsvFileName, "text/csv", reply.text)
                       ? std::string("Every mark was saved as ") + kCsvFileName + "."
                       : std::string("This device could not save the file.");
}

// The file's text goes to the server as it is; its name serves only the status messages.
Task Mark_Sheet::Import_Sheet(std::string fileName, std::string csv) {
    Form form;
    form.add(wire::field::AdminID, user().id).add(wire::field::CSV, std::move(csv));
    const Reply reply =
        co_await backend().checked(wire::endpoint::Import_Marks, form, LoadingScreen);
    if (reply.failed) {
        // The server's limit on one request: the rows may go in parts, each checked whole. Past
        // its budget of large uploads at once the server takes none for now.
        if (reply.status == 413)
            Status->text =
                "Not imported: the file is too large for one upload; import its rows in parts.";
        else if (reply.status == 503)
            Status->text = "Not imported: the server is busy; try again.";
        else
            Status->text = "Not imported: the server could not be reached or refused the file.";
        co_return;
    }
    // "Imported%" count "%" changes, or "Not imported%" and each problem followed by "@".
    const auto fields = splitReply(reply.text, '%');
    if (fields[0] == "Imported" && fields.size() > 1) {
        // A count that cannot be read or is negative becomes 0 before the cast, which would turn
        // -1 into a huge number.
        const auto changes =
            static_cast<std::size_t>(std::max(0, parseInt32(fields[1]).value_or(0)));
        const std::string done =
            "Imported " + fileName + ": " + counted(changes, "changed mark") + ".";
        if (SheetKey.empty())
            Status->text = done;
        else // read again, so that what shows is what is stored
            run(Fill_Sheet(SheetKey, done));
        co_return;
    }
    // Neither known answer: whether the marks were stored is unknown, so the status claims
    // neither.
    if (fields[0] != "Not imported") {
        Status->text = "The server's answer could not be read: reload the sheet to see what is "
                       "stored.";
        co_return;
    }
    std::vector<std::string> problems;
    for (const auto& problem : splitReply(fields.size() > 1 ? fields[1] : "", '@'))
        if (!problem.empty())
            problems.emplace_back(problem);
    Status->text =
        "Nothing was imported: " + fileName + " has " + counted(problems.size(), "problem") + ".";
    showImportProblems(problems);
}

} // namespace sabora
