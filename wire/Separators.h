#pragma once
// The characters that cut replies and published values into fields, and the full-width
// look-alikes that stand in for them inside a field.
#include <string>
#include <string_view>

namespace sabora {

// Every character that some reply splits on.
inline constexpr std::string_view kReplySeparators = "%$@^`*/";

// Published values that join two texts, with no escaping.
inline constexpr char kAnnouncementDateSeparator = '%'; // announcement text % date
inline constexpr char kResourceLinkSeparator = '@';     // resource topic @ link
inline constexpr char kLocationAddressSeparator = '^';  // location name ^ address

// The text with every character of `separators` replaced by its full-width look-alike, so a
// stored "%" or "@" cannot split the reply field it is written into.
std::string clean(std::string_view text, std::string_view separators);
// The same, added to the end of out.
void appendClean(std::string& out, std::string_view text, std::string_view separators);

} // namespace sabora
