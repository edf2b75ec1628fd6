#pragma once
// What the resources, videos and locations screens share: a list of named links of the chosen
// teacher, filled from one exchange and opened one at a time. Each screen's controller keeps
// its own widget fields and hands them to these steps; the rules table says how the screens
// differ.
#include <optional>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"
#include "wire/Separators.h"

namespace sabora {

// The pieces of the last reply read, the text after the last record separator included;
// absent until a reply has been read.
using RecordList = std::optional<std::vector<std::string>>;

struct LinkListRules {
    const wire::Endpoint& endpoint;
    char recordSeparator;
    char fieldSeparator;
    bool logsPieces; // "ddd" before each request and the number of pieces after each reply
    bool logsOpened; // the address after each open
};

// The differences between the three screens, one row each.
inline constexpr LinkListRules kResourceRules{wire::endpoint::Get_Resources, '`',
                                              kResourceLinkSeparator, true, false};
inline constexpr LinkListRules kVideoRules{wire::endpoint::Get_Videos, '`', kResourceLinkSeparator,
                                           true, false};
inline constexpr LinkListRules kLocationRules{wire::endpoint::Get_Locations, '*',
                                              kLocationAddressSeparator, false, true};

class LinkList : public Controller {
protected:
    LinkList(App& app, Screen& screen, const LinkListRules& rules)
        : Controller(app, screen), m_rules(rules) {}

    // The fill task: asks for the chosen teacher's list, keeps its pieces as the record list
    // and lists the records' names after the dropdown's first option, in place of those of an
    // earlier fill.
    Task fill(Dropdown& names, RecordList& records, Panel* overlay);
    // Opens the address of the record that the dropdown's selection stands for, if it stands
    // for one that has an address.
    void openPicked(const Dropdown& names, const RecordList& records);
    // The open button is usable only while a record is picked.
    static void enableWhilePicked(Button& open, const Dropdown& names);

    // The address of piece k (from 1) when it is a record with an address.
    std::optional<std::string> addressOf(const RecordList& records, int k) const;

private:
    const LinkListRules& m_rules;
};

} // namespace sabora
