/*
 * Builds the widgets that the record-editing screens share and stores them in the controller's
 * pointers. studentIdStep adds the id field and its check button to the caller's column, and
 * studentIdNotices adds the two notices and the loading overlay. Both must have run before an id
 * is checked, since CheckID uses these pointers without a null test; ChoicePanel has to be set
 * elsewhere.
 */
#include "screens/staff/StudentIdCheck_layout.h"

#include "screens/staff/StudentIdCheck.h"

namespace sabora::layout {
namespace {

// A message box with room for two lines, below the steps, so that what was typed stays in view.
Panel& notice(Screen& screen, std::string name, std::string textName, std::string text,
              Label** message) {
    auto& box = panel(screen, nullptr, std::move(name), {262, 390, 500, 140}, false);
    box.opaque = true;
    // The text is inset by 20 at each side and 10 above and below: 262 + 20 = 282, and 500 - 40 =
    // 460.
    auto& words = label(screen, &box, std::move(textName), std::move(text), {282, 400, 460, 120},
                        TextStyle::centred(1.2f));
    // A notice whose words stay fixed passes null here, as the saved notice does.
    if (message)
        *message = &words;
    return box;
}

} // namespace

void studentIdStep(Screen& screen, StudentIdCheck& c, Column& column, const std::string& hintName,
                   const std::string& prefix) {
    label(screen, nullptr, hintName, "Type the student's id, then check it.", column.row(36),
          TextStyle::centred(1.1f));
    auto [id, check] = column.split(0.6f);
    c.IDField = &field(screen, nullptr, prefix + ".IDField", "Student id", id);
    button(screen, nullptr, prefix + ".CallCheckID", "Check the id", check,
           [&c] { c.CallCheckID(); });
}

void studentIdNotices(Screen& screen, StudentIdCheck& c, const std::string& prefix,
                      std::string savedText) {
    c.DonePanel = &notice(screen, prefix + ".DonePanel", prefix + ".DonePanel.Text",
                          std::move(savedText), nullptr);
    // The label goes to ERROR so that later messages can replace this first text. The box has the
    // same frame as the saved notice.
    c.ErrorPanel = &notice(screen, prefix + ".ErrorPanel", prefix + ".ERROR",
                           StudentIdCheck::kIdNotFound, &c.ERROR);
    c.LoadingScreen = &loadingOverlay(screen, prefix + ".LoadingScreen");
}

} // namespace sabora::layout
