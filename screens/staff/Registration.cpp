#include "screens/staff/Registration.h"

#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Marks.h"
#include "wire/Text.h"

namespace sabora {

bool Registration::phoneLengthAccepted(const std::string& phone) {
    const std::size_t n = characterCount(phone);
    return n == 8 || n == 11;
}

void Registration::start() {
    Fix->click();
    if (ErrorText)
        m_connectionText = ErrorText->text;
}

void Registration::update() {
    submitbutton->interactable = phoneLengthAccepted(PhoneNumberField->text);
}

void Registration::CallRegister() {
    run(Register());
}

Task Registration::Register() {
    if (!readMark(Quiz->text)) {
        if (ErrorText)
            ErrorText->text = kQuizNotAMark;
        co_await show_for(ErrorPanel, kPanelSeconds);
        co_return;
    }
    Form form;
    form.add(wire::field::Name, NameField->text)
        .add(wire::field::Phone_Number, PhoneNumberField->text)
        .add(wire::field::Quiz, Quiz->text)
        .add(wire::field::Center, Center->text)
        .add(wire::field::AdminID, user().id);
    Reply reply = co_await backend().unchecked(wire::endpoint::Add_Student, form, LoadingScreen);
    // The reply's words are not read, but a lost connection or a refusal by status is not an
    // enrolment: say so and keep what was typed.
    if (reply.lost()) {
        platform().log.write(reply.error);
        if (ErrorText)
            ErrorText->text = m_connectionText;
        co_await show_for(ErrorPanel, kPanelSeconds);
        co_return;
    }
    // The reply is the new student's id, which staff pass on to the student.
    if (const auto id = parseInt32(reply.text); id && StudentId)
        StudentId->text = kStudentIdCaption + std::to_string(*id);
    co_await show_for(DonePanel, kPanelSeconds);
    open(LoginScreen);
}

} // namespace sabora
