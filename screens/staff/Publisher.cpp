/*
 * Sends a published value to the endpoint named by a PublishRule and gives the confirmation the
 * rule asks for. publish builds the form through publishForm, waits for the checked exchange and,
 * if it failed, stops without a confirmation. The helpers join two texts, test fields for text and
 * move the input focus.
 */
#include "screens/staff/Publisher.h"

#include "app/Backend.h"
#include "app/Screen.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"

namespace sabora {

namespace publishing {

std::string joined(std::string_view first, char separator, std::string_view second) {
    std::string value(first);
    value += separator;
    value += second;
    return value;
}

bool allFilled(std::initializer_list<const TextField*> fields) {
    for (const TextField* field : fields)
        if (field->text.empty())
            return false;
    return true;
}

} // namespace publishing

Form Publisher::publishForm(const PublishRule& rule, const std::string& value,
                            const std::string& choice) {
    Form form;
    // A field that matches none of the three names is not added. With an empty choiceField, as in
    // kSchedule, the choice matches no named field and is not sent.
    for (const wire::Field& field : rule.endpoint.fields()) {
        if (field.name == wire::field::AdminID)
            form.add(field.name, user().id);
        else if (field.name == rule.valueField)
            form.add(field.name, value);
        else if (field.name == rule.choiceField)
            form.add(field.name, choice);
    }
    return form;
}

// The rule is held by reference across the waits, so it must outlive the task, as the namespace's
// constexpr rules do. The two strings are the task's own copies.
Task Publisher::publish(const PublishRule& rule, std::string value, std::string choice,
                        Panel* loadingScreen, Panel* donePanel) {
    const Form form = publishForm(rule, value, choice);
    Reply reply = co_await backend().checked(rule.endpoint, form, loadingScreen);
    if (reply.failed)
        co_return; // the exchange logged the error text; the form stays as typed
    switch (rule.after) {
    case AfterSave::ConfirmAndReload:
        donePanel->set_shown(true);
        co_await wait_seconds(publishing::kConfirmSeconds);
        open(shown_screen());
        break;
    case AfterSave::LogAndConfirm:
        platform().log.write(reply.text);
        co_await show_for(donePanel, publishing::kConfirmSeconds);
        break;
    }
}

void Publisher::giveFocus(TextField& field) {
    // Each text field loses the focus first, the wanted one included if it is on this screen, so
    // setting it has to come last.
    for (Widget* w : screen().widgets())
        if (auto* other = dynamic_cast<TextField*>(w))
            other->focus = false;
    field.focus = true;
}

} // namespace sabora
