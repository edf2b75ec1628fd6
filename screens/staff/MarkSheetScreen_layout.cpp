/*
 * Builds the widgets of the mark sheet at fixed positions and hands their pointers to a Mark_Sheet
 * controller, which does all the work behind them. The top line holds the key choice, the search
 * and the CSV buttons; below it are a fixed set of row slots, the page and save buttons, and a
 * status line. The slots are made once and refilled by the controller for whichever page is shown.
 * Two panels and a loading overlay lie over parts of the sheet until they are needed.
 */
#include <string>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Mark_Sheet.h"

namespace sabora {

void buildMarkSheetScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Mark sheet");
    // The controller's widget pointers are null until the lines below fill them. Its start()
    // already uses the CSV buttons and, through Filter, the row slots and the page controls, so
    // all of them must be set before it runs.
    auto& sheet = screen.make<Mark_Sheet>(app);

    // Option 0 is the placeholder and the keys follow it. PickKey subtracts one from the selection
    // to find the key, so the options must stay in the order keyOptions gives.
    sheet.Keys =
        &dropdown(screen, nullptr, "Mark_Sheet.Keys", Mark_Sheet::keyOptions(), {40, 64, 300, 40});
    sheet.Keys->on_change.push_back([&sheet] { sheet.PickKey(); });
    sheet.Search =
        &field(screen, nullptr, "Mark_Sheet.Search", "Search by name or id", {360, 64, 340, 40});
    sheet.Search->on_change.push_back([&sheet] { sheet.Filter(); });
    // The whole sheet as a CSV file, out and in (hidden where the host has no files).
    sheet.ExportMarks = &button(screen, nullptr, "Mark_Sheet.ExportMarks", "Export CSV",
                                {716, 64, 130, 40}, [&sheet] { sheet.CallExport(); });
    sheet.ImportMarks = &button(screen, nullptr, "Mark_Sheet.ImportMarks", "Import CSV",
                                {854, 64, 130, 40}, [&sheet] { sheet.CallImport(); });

    // The columns: name, id, stored mark, the mark typed, and the row's note.
    struct Column {
        const char* caption;
        float x, w;
    };
    // Columns are 10 apart: Name ends at 340 and ID starts at 350. The last ends at 984, level
    // with the right edge of the Import and Save all buttons.
    static constexpr Column kColumns[] = {{"Name", 40, 300},
                                          {"ID", 350, 110},
                                          {"Mark", 470, 100},
                                          {"New mark", 580, 130},
                                          {"", 720, 264}};
    // Stops before the last column, the notes, which has no caption: indexes 0 to 3 get a heading.
    for (std::size_t c = 0; c + 1 < std::size(kColumns); ++c)
        label(screen, nullptr, std::string("MarkSheetScreen.Heading") + std::to_string(c),
              kColumns[c].caption, {kColumns[c].x, 112, kColumns[c].w, 28},
              TextStyle{TextStyle::Align::Start, 0.9f, true});
    // Rows are 36 high and 42 apart. The first is at 144 and the eighth at 438, ending at 474,
    // which leaves 16 above the page buttons at 490; more rows on a page would run into them.
    for (std::size_t i = 0; i < Mark_Sheet::kRowsOnPage; ++i) {
        const float y = 144 + static_cast<float>(i) * 42;
        const std::string n = "[" + std::to_string(i) + "]";
        const auto at = [&](std::size_t c) { return Rect{kColumns[c].x, y, kColumns[c].w, 36}; };
        sheet.Names[i] = &label(screen, nullptr, "Mark_Sheet.Names" + n, "", at(0));
        sheet.Ids[i] = &label(screen, nullptr, "Mark_Sheet.Ids" + n, "", at(1));
        sheet.Current[i] = &label(screen, nullptr, "Mark_Sheet.Current" + n, "", at(2));
        sheet.Marks[i] = &field(screen, nullptr, "Mark_Sheet.Marks" + n, "", at(3));
        // The slot number is captured by value because the callback outlives the loop. It is a
        // place on the page, not a student: Typed adds the current page to find the row.
        sheet.Marks[i]->on_change.push_back([&sheet, i] { sheet.Typed(i); });
        sheet.Notes[i] = &label(screen, nullptr, "Mark_Sheet.Notes" + n, "", at(4),
                                TextStyle{TextStyle::Align::Start, 0.85f, false});
    }
    sheet.PreviousPage = &button(screen, nullptr, "Mark_Sheet.PreviousPage", "Previous",
                                 {40, 490, 120, 44}, [&sheet] { sheet.Previous(); });
    sheet.PageText = &label(screen, nullptr, "Mark_Sheet.PageText", "", {170, 490, 200, 44},
                            TextStyle::centred(0.9f));
    sheet.NextPage = &button(screen, nullptr, "Mark_Sheet.NextPage", "Next", {380, 490, 120, 44},
                             [&sheet] { sheet.Next(); });
    sheet.UndoChanges = &button(screen, nullptr, "Mark_Sheet.UndoChanges", "Undo changes",
                                {580, 490, 190, 44}, [&sheet] { sheet.Undo(); });
    sheet.SaveAll = &button(screen, nullptr, "Mark_Sheet.SaveAll", "Save all", {784, 490, 200, 44},
                            [&sheet] { sheet.CallSave(); });
    sheet.Status = &label(screen, nullptr, "Mark_Sheet.Status", Mark_Sheet::kChooseKey,
                          {40, 544, 944, 40}, TextStyle::centred());
    // Over the page buttons and the status at the foot, where hosts show a message box.
    sheet.LeavePanel = &panel(screen, nullptr, "Mark_Sheet.LeavePanel", {24, 468, 976, 120}, false);
    sheet.LeavePanel->opaque = true;
    sheet.LeaveText = &label(screen, sheet.LeavePanel, "Mark_Sheet.LeaveText", "",
                             {48, 480, 560, 96}, TextStyle{TextStyle::Align::Start, 1.1f, false});
    sheet.Leave = &button(screen, sheet.LeavePanel, "Mark_Sheet.Leave", "Leave",
                          {624, 500, 170, 56}, [&sheet] { sheet.LeaveSheet(); });
    sheet.Stay = &button(screen, sheet.LeavePanel, "Mark_Sheet.Stay", "Stay", {810, 500, 170, 56},
                         [&sheet] { sheet.StayOnSheet(); });
    // Over the rows: what a refused import found wrong.
    sheet.ImportPanel =
        &panel(screen, nullptr, "Mark_Sheet.ImportPanel", {24, 112, 976, 356}, false);
    // This panel ends at 468, just where LeavePanel begins, so the two do not overlap.
    sheet.ImportPanel->opaque = true;
    sheet.ImportText = &label(screen, sheet.ImportPanel, "Mark_Sheet.ImportText", "",
                              {48, 124, 928, 268}, TextStyle{TextStyle::Align::Start, 0.9f, false});
    sheet.ImportDone = &button(screen, sheet.ImportPanel, "Mark_Sheet.ImportDone", "OK",
                               {810, 404, 170, 52}, [&sheet] { sheet.CloseImport(); });
    sheet.LoadingScreen = &loadingOverlay(screen, "Mark_Sheet.LoadingScreen");
}

} // namespace sabora
