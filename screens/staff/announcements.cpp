#include "screens/staff/announcements.h"

#include "app/Backend.h"
#include "app/Screen.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Dates.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// What the field keeps once a publish is done: nothing if it still holds the published text,
// what was typed after it if it grew, and the whole of it if the user edited it meanwhile.
std::string typedAfterPublishing(const std::string& now, const std::string& published) {
    if (now.starts_with(published))
        return now.substr(published.size());
    return now;
}

} // namespace

void announcements::start() {
    // On the feed the linked instance waits: the feed starts the removal after its own request.
    if (screen().number() == PublishAnnouncementScreen)
        run(remove_announcement());
}

void announcements::UploadAnnouncement() {
    if (trimBlanks(textfield->text).empty())
        return;
    run(upload_announcement());
}

void announcements::RemoveAnnouncements() {
    run(remove_announcement());
}

void announcements::CheckText() {
    if (PublishButton)
        PublishButton->interactable = !trimBlanks(textfield->text).empty();
}

void announcements::AskToClear() {
    if (ConfirmPanel)
        ConfirmPanel->set_shown(true);
}

void announcements::ConfirmClear() {
    if (ConfirmPanel)
        ConfirmPanel->set_shown(false);
    RemoveAnnouncements();
}

void announcements::CancelClear() {
    if (ConfirmPanel)
        ConfirmPanel->set_shown(false);
}

std::string announcements::publishedValue(const std::string& text, const Date& date) {
    return text + "%" + formatDdMmYyyy(date);
}

Task announcements::upload_announcement() {
    const std::string published = textfield->text;
    Form form;
    form.add(wire::field::announcement, publishedValue(published, platform().calendar.today()))
        .add(wire::field::AdminID, user().id);
    const Reply reply =
        co_await backend().checked(wire::endpoint::Upload_Announcements, form, LoadingScreen);
    if (reply.failed) { // the error text is in the log already
        platform().log.write(reply.body);
        co_return;
    }
    if (reply.text == kClearOld) {
        co_await show_for(ErrorPanel, kPanelSeconds);
    } else {
        co_await show_for(DonePanel, kPanelSeconds);
        // The next announcement may have been started during the wait: only the published one
        // goes.
        textfield->text = typedAfterPublishing(textfield->text, published);
        CheckText();
    }
    platform().log.write(reply.text);
}

Task announcements::remove_announcement() {
    const Date today = platform().calendar.today();
    Form form;
    form.add(wire::field::day, today.day)
        .add(wire::field::month, today.month)
        .add(wire::field::year, today.year);
    form.add(wire::field::AdminID, user().id);
    // The reply is not read; a failure's error text goes to the log.
    co_await backend().checked(wire::endpoint::Remove_Announcement, form, LoadingScreen);
}

} // namespace sabora
