/*
 * Publishes the typed schedule address through the inherited publish, passing no second value;
 * UploadSchedule starts that task, and the save button follows whether the address is filled.
 */
#include "screens/staff/teacher_schedule.h"

namespace sabora {

void teacher_schedule::start() {
    Fix->click();
}

void teacher_schedule::Check_Interactability() {
    saveBtn->interactable = publishing::allFilled({ScheduleAddress});
}

void teacher_schedule::UploadSchedule() {
    run(Update_Schedule());
}

void teacher_schedule::ShowPanel(Panel* MyPanel) {
    MyPanel->set_shown(true);
}

Task teacher_schedule::Update_Schedule() {
    return publish(publishing::kSchedule, ScheduleAddress->text, {}, LoadingScreen, DonePanel);
}

} // namespace sabora
