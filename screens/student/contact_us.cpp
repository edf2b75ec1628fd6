#include "screens/student/contact_us.h"

#include <array>
#include <utility>

#include "app/Backend.h"
#include "app/Settings.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {

void contact_us::start() {
    run(Get_Contacts());
}

void contact_us::GetContacts() {
    run(Get_Contacts());
}

void contact_us::Press_To_Call(const Label& phone) {
    openAddress("tel://" + phone.text);
}

void contact_us::redirectMe() {
    openAddress(settings().GroupPageAddress());
}

Task contact_us::Get_Contacts() {
    Form form;
    form.add(wire::field::teacher, kTeacherKey);
    Reply reply = co_await backend().checked(wire::endpoint::Get_Contacts, form, LoadingScreen);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    show(reply.text);
}

// The reply is a names list, "/", and a phones list, each separated by "@": position 1 is the
// teacher, 2 to 6 the assistants. Labels fill name, phone, name, phone... up to the first
// field either list lacks.
void contact_us::show(const std::string& reply) {
    const auto lists = splitReply(reply, '/');
    if (lists.size() < 2)
        return;
    const auto names = splitReply(lists[0], '@');
    const auto phones = splitReply(lists[1], '@');
    const std::array<std::pair<Label*, Label*>, 6> people{{
        {Teacher, Phone},
        {Asst1, Phone1},
        {Asst2, Phone2},
        {Asst3, Phone3},
        {Asst4, Phone4},
        {Asst5, Phone5},
    }};
    for (std::size_t i = 0; i < people.size(); ++i) {
        auto [name, phone] = people[i];
        if (i >= names.size() || !name)
            return;
        // Only the teacher's name comes in wire form.
        name->text = i == 0 ? toDisplayName(names[i]) : names[i];
        if (i >= phones.size() || !phone)
            return;
        phone->text = phones[i];
    }
}

} // namespace sabora
