#include "screens/student/LinkList.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {

Task LinkList::fill(Dropdown& names, RecordList& records, Panel* overlay) {
    Form form;
    form.add(wire::field::teacher, user().ChoosenTeacherName);
    if (m_rules.logsPieces)
        platform().log.write("ddd");
    Reply reply = co_await backend().checked(m_rules.endpoint, form, overlay);
    if (reply.failed)
        co_return;
    platform().log.write(reply.text);
    records = splitReply(reply.text, m_rules.recordSeparator);
    if (m_rules.logsPieces)
        platform().log.write(std::to_string(records->size()));
    // The names are replaced with the records, so that option k always stands for record k:
    // the layout's first option (no record) stays, and a pick whose name is gone goes back to it.
    const std::string picked = names.selected_text();
    names.options.resize(std::min<std::size_t>(names.options.size(), 1));
    // The piece after the last record separator is not a record.
    for (std::size_t i = 0; i + 1 < records->size(); ++i) {
        const std::string& piece = (*records)[i];
        names.options.push_back(piece.substr(0, piece.find(m_rules.fieldSeparator)));
    }
    if (names.selected != 0 && names.selected_text() != picked)
        names.user_select(0);
}

std::optional<std::string> LinkList::addressOf(const RecordList& records, int k) const {
    // Option 0 stands for no record, and the last piece is none either.
    if (!records || k < 1 || static_cast<std::size_t>(k) >= records->size())
        return std::nullopt;
    const auto fields =
        splitReply((*records)[static_cast<std::size_t>(k) - 1], m_rules.fieldSeparator);
    if (fields.size() < 2 || fields[1].empty())
        return std::nullopt;
    return fields[1];
}

void LinkList::openPicked(const Dropdown& names, const RecordList& records) {
    // An option past the dropdown's own list picks nothing either.
    if (names.selected >= static_cast<int>(names.options.size()))
        return;
    const auto address = addressOf(records, names.selected);
    if (!address)
        return;
    openAddress(*address);
    if (m_rules.logsOpened)
        platform().log.write(*address);
}

void LinkList::enableWhilePicked(Button& open, const Dropdown& names) {
    open.interactable = names.selected >= 1;
}

} // namespace sabora
