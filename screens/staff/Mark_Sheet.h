#pragma once
// Screen 24: every student of the teacher with the mark under one quiz or exam key, marks typed
// in a column and saved at once. A page shows kRowsOnPage students of those the search finds.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"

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

    // Reads the key's sheet; `saved`, when given, is the status to show once it is read.
    Task Fill_Sheet(std::string key, std::string saved = {});
    Task Save_Sheet();

private:
    bool anyChanged() const;
    std::size_t changedCount() const;
    // Which controls may be used now; the per-frame check, also run as soon as rows change.
    void refreshControls();
    std::size_t pages() const;
    void showPage();

    bool m_leaving = false; // Leave was chosen: Back is no longer held
};

} // namespace sabora
