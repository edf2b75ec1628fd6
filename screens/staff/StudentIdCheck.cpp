/*
 * Runs the id check and the saving of one column for the record-editing screens. CheckID opens the
 * choice panel for an accepted id; the derived controller then passes a value to saveValue, which
 * starts DoneUpdating on success. The hooks idAccepted, hideSteps and afterNotice let each screen
 * react at those points.
 */
#include "screens/staff/StudentIdCheck.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// Why a save stored nothing: a connection that failed, or the server's refusal and its reason.
std::string notSavedNotice(const Reply& reply) {
    if (reply.status == 0)
        return StudentIdCheck::kNotSaved;
    if (reply.status == 401)
        return StudentIdCheck::kSessionEnded;
    // A 400's own text is shown only when its size is 1 to 160; at 161 the general refusal is used
    // instead.
    if (reply.status == 400 && !reply.body.empty() &&
        reply.body.size() <= StudentIdCheck::kMaxReasonChars)
        return StudentIdCheck::kRefusedWhy + reply.body;
    return StudentIdCheck::kRefused;
}

} // namespace

void StudentIdCheck::CallCheckID() {
    run(CheckID());
}

// The text is set at the call, and the caller must co_await the result to wait out the notice.
ShowFor StudentIdCheck::errorNotice(std::string message) {
    ERROR->text = std::move(message);
    return show_for(ErrorPanel, kNoticeSeconds);
}

Task StudentIdCheck::CheckID() {
    Form form;
    form.add(wire::field::ID, IDField->text).add(wire::field::AdminID, user().id);
    Reply reply = co_await backend().unchecked(wire::endpoint::ValidateID, form, LoadingScreen);
    const bool lost = reply.lost();
    platform().log.write(lost ? reply.error : reply.text);
    // Any text other than exactly kUnknownId counts as a known id, so a lost exchange must be
    // ruled out as well or it could open the choice.
    if (!lost && reply.text != kUnknownId) {
        ChoicePanel->set_shown(true);
        idAccepted();
        co_return;
    }
    ERROR->text = lost ? idCheckNotice(reply) : kIdNotFound;
    ErrorPanel->set_shown(true);
    hideSteps();
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    ErrorPanel->set_shown(false);
    if (!lost)
        afterNotice();
}

Task StudentIdCheck::saveValue(std::string newValue, std::string column, std::string columnValue) {
    // The id is read from the field again, so an id edited after the check is the one the save
    // goes to.
    const std::optional<std::int32_t> id = parseInt32(IDField->text);
    if (!id) {
        co_await errorNotice(kIdNotANumber);
        co_return;
    }
    Form form;
    // The column's name travels as UPDATEx and also names a field of its own. For School,
    // Update_Data sends the new text as NewValue, UPDATEx=School and School=School.
    form.add(wire::field::NewValue, newValue)
        .add(wire::field::UPDATEx, column)
        .add(column, columnValue)
        .add(wire::field::AdminID, user().id)
        .add(wire::field::ID, *id);
    Reply reply = co_await backend().unchecked(wire::endpoint::Update_Student, form, LoadingScreen);
    if (reply.lost()) {
        platform().log.write(reply.error);
        co_await errorNotice(notSavedNotice(reply));
        co_return;
    }
    platform().log.write(reply.text);
    run(DoneUpdating());
}

Task StudentIdCheck::DoneUpdating() {
    DonePanel->set_shown(true);
    hideSteps();
    ChoicePanel->set_shown(false);
    co_await wait_seconds(kNoticeSeconds);
    DonePanel->set_shown(false);
    afterNotice();
}

} // namespace sabora
