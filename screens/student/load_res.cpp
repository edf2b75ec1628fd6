#include "screens/student/load_res.h"

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {

void load_res::start() {
    run(Fill_List());
    if (Fix)
        Fix->click();
}

void load_res::FillList() {
    run(Fill_List());
}

void load_res::redirectMe() {
    openPicked(*resourcesList, rec);
}

void load_res::Check_Interactability() {
    enableWhilePicked(*btn, *resourcesList);
}

void load_res::ReadSchedule() {
    run(Read_Schedule());
}

Task load_res::Fill_List() {
    return fill(*resourcesList, rec, LoadingScreen);
}

// Reads the list as the fill does, but keeps nothing of it: only the first record's address
// is opened, when there is one.
Task load_res::Read_Schedule() {
    Form form;
    form.add(wire::field::teacher, user().ChoosenTeacherName);
    Reply reply = co_await backend().checked(kResourceRules.endpoint, form, LoadingScreen);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    const RecordList pieces = splitReply(reply.text, kResourceRules.recordSeparator);
    if (const auto address = addressOf(pieces, 1))
        openAddress(*address);
}

} // namespace sabora
