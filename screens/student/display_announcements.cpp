#include "screens/student/display_announcements.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "screens/staff/announcements.h"
#include "wire/Dates.h"
#include "wire/Text.h"

namespace sabora {

void display_announcements::start() {
    MyTxts.clear();
    run(Display_Announcements());
    // The feed's request goes first, then the removal of old announcements, in the same frame.
    if (obj)
        obj->RemoveAnnouncements();
}

void display_announcements::DisplayAnnouncements() {
    run(Display_Announcements());
}

Task display_announcements::Display_Announcements() {
    Form form;
    form.add(wire::field::teacher, user().ChoosenTeacherName);
    const Reply reply =
        co_await backend().checked(wire::endpoint::Get_Announcements, form, LoadingScreen);
    if (reply.failed)
        co_return;
    if (!readRecords(reply.text))
        co_return;
    // Newest first; announcements of one day keep the order the server sent them in.
    std::stable_sort(
        MyTxts.begin(), MyTxts.end(),
        [](const TextsWithDates& a, const TextsWithDates& b) { return a.MyDate > b.MyDate; });
    showRecords();
}

bool display_announcements::readRecords(const std::string& reply) {
    const auto records = splitReply(reply, '@');
    // Every record is followed by "@": the part after the last one is not read.
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const auto parts = splitReply(records[i], '%');
        if (parts.size() < 2)
            return false;
        const auto date = parseDdMmYyyy(parts[1]);
        if (!date)
            return false;
        temp = TextsWithDates{*date, parts[0]};
        MyTxts.push_back(temp);
        platform().log.write(temp.txt);
    }
    return true;
}

void display_announcements::showRecords() {
    const auto& calendar = platform().calendar;
    for (std::size_t i = 0; i < MyTxts.size() && i < texts.size(); ++i)
        texts[i]->text = calendar.shortDate(MyTxts[i].MyDate) + ": " + MyTxts[i].txt;
}

} // namespace sabora
