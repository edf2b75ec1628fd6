#pragma once
// Screen 21: the names and phone numbers of a teacher and up to five assistants, a call button
// for each number, and the teachers' group page.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class contact_us : public Controller {
public:
    using Controller::Controller;

    Label* Teacher{};
    Label* Asst1{};
    Label* Asst2{};
    Label* Asst3{};
    Label* Asst4{};
    Label* Asst5{};
    Label* Phone{};
    Label* Phone1{};
    Label* Phone2{};
    Label* Phone3{};
    Label* Phone4{};
    Label* Phone5{};
    Panel* LoadingScreen{};

    // The page always shows this teacher's contacts, whoever the chosen teacher is.
    static constexpr const char* kTeacherKey = "Teacher_Alpha";

    void start() override;

    void GetContacts();
    void Press_To_Call(const Label& phone);
    void redirectMe();

    Task Get_Contacts();

private:
    void show(const std::string& reply);
};

} // namespace sabora
