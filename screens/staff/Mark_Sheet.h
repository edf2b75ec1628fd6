#pragma once
// Screen 24: every student of the teacher with the mark under one quiz or exam key, marks typed
// in a column and saved at once. A page shows kRowsOnPage students of those the search finds.
// Where the host has files, the whole sheet (every student, every key) goes out as a CSV file
// and comes back in from one the user picks, checked whole by the server.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"

namespace sabora {

class Mark_Sheet : public Controller {
public:
    using Controller::Controller;

    static constexpr std::size_t kRowsOnPage = 8;

    Dropdown* Keys{}; // a placeholder, then every key as "Quiz 3.2" or "Monthly exam 3"
    TextField* Search{};
    std::array<Label*, kRowsOnPage> Names{};
    std::array<Label*, kRowsOnPage> Ids{};
    std::array<Label*, kRowsOnPage> Current{};
    std::array<TextField*, kRowsOnPage> Marks{};
    std::array<Label*, kRowsOnPage> Notes{}; // changed and not saved yet, or what is wrong
    Button* PreviousPage{};
    Button* NextPage{};
    Label* PageText{};
    Button* UndoChanges{};
    Button* SaveAll{};
    Label* Status{};
    Panel* LoadingScreen{};
    // Asked on Back while typed marks are not saved yet.
    Panel* LeavePanel{};
    Label* LeaveText{};
    Button* Leave{};
    Button* Stay{};
    // The CSV file of the whole sheet; left out where the host has no files.
    Button* ExportMarks{};
    Button* ImportMarks{};
    // What a refused import found wrong, line by line, until OK.
    Panel* ImportPanel{};
    Label* ImportText{};
    Button* ImportDone{};

    struct Row {
        std::string id;
        std::string name;
        std::string current; // as stored
        std::string typed;   // in the mark column
        std::string fault;   // why the last save refused it
        bool changed() const { return typed != current; }
    };
    std::vector<Row> Rows;          // the loaded sheet, by name
    std::vector<std::size_t> Found; // the rows the search finds, in order
    std::size_t Page = 0;
    std::string SheetKey; // the key of the loaded sheet

    static constexpr const char* kChooseKey = "Choose a quiz or exam";
    static constexpr const char* kChangedNote = "\xE2\x80\xA2 changed";
    static constexpr const char* kCsvFileName = "marks.csv";
    // A picked file larger than this is not read; the server takes any smaller one in one upload.
    static constexpr std::size_t kMostPickBytes = wire::kMostMarksFileBytes;
    // The problems of a refused import the panel lists; more are counted.
    static constexpr std::size_t kShownProblems = 8;

    // The options of Keys: kChooseKey, then the quiz keys, then the exam keys.
    static std::vector<std::string> keyOptions();
    // "Quiz3_2" as "Quiz 3.2", "Monthly_Exam_3" as "Monthly exam 3".
    static std::string keyCaption(std::string_view key);

    void start() override;
    void update() override;
    // Back with changed, unsaved marks asks first (LeavePanel) instead of leaving.
    bool holdsBack() override;

    void PickKey();
    void Filter();
    void Typed(std::size_t slot);
    void Previous();
    void Next();
    void Undo();
    void CallSave();
    void LeaveSheet(); // leaves through Back, dropping what was typed
    void StayOnSheet();
    void CallExport();
    void CallImport(); // asks the host for a file; the import starts once one is picked
    void CloseImport();

    // Reads the key's sheet; `saved`, when given, is the status to show once it is read.
    Task Fill_Sheet(std::string key, std::string saved = {});
    Task Save_Sheet();
    Task Export_Sheet();
    Task Import_Sheet(std::string fileName, std::string csv);

private:
    bool anyChanged() const;
    std::size_t changedCount() const;
    // Which controls may be used now; the per-frame check, also run as soon as rows change.
    void refreshControls();
    std::size_t pages() const;
    void showPage();
    // The outcome of a pick the user is making, once a frame.
    void takePicked();
    void showImportProblems(const std::vector<std::string>& problems);

    bool m_leaving = false; // Leave was chosen: Back is no longer held
    bool m_picking = false; // a file was asked for and its outcome not yet taken
};

} // namespace sabora
