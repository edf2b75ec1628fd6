/*
 * Shows the student's marks from one teacher as a table and a chart, both drawn from Months. start
 * draws empty months first, so the screen has content while the request waits, and a good reply
 * replaces Months and draws again.
 */
#include "screens/student/All_Marks.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "wire/AssessmentKey.h"
#include "wire/Endpoints.h"
#include "wire/Text.h"

namespace sabora {

void All_Marks::start() {
    Welcome->text += toDisplayName(user().ChoosenTeacherName);
    Months.assign(AssessmentKey::kMonths, {});
    showMonths();
    run(Get_All_Marks());
}

Task All_Marks::Get_All_Marks() {
    Form form;
    form.add(wire::field::ID, user().id).add(wire::field::Teacher, user().ChoosenTeacherName);
    const Reply reply =
        co_await backend().checked(wire::endpoint::Get_All_Marks, form, LoadingScreen);
    // A refusal or a lost connection leaves the empty months on view, with a word why.
    if (reply.failed) {
        Status->text = kNotLoaded;
        co_return;
    }
    Months = marks::parseAllMarks(reply.text);
    showMonths();
    // all_of is also true for an empty list, so a reply that yields no months counts as no marks
    // yet.
    const bool none = std::all_of(Months.begin(), Months.end(),
                                  [](const marks::MonthMarks& m) { return m.empty(); });
    Status->text = none ? kNoMarksYet : "";
}

// Shapes are computed for the current frame sizes, so call this again after Months changes.
void All_Marks::showMonths() {
    Table->set_shapes(marks::tableShapes(Months, Table->frame.w, Table->frame.h));
    Table->description = marks::tableDescription(Months);
    MarksChart->set_shapes(marks::chartShapes(Months, MarksChart->frame.w, MarksChart->frame.h));
    MarksChart->description = marks::chartDescription(Months);
}

} // namespace sabora
