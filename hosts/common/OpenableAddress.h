#pragma once
// The external addresses every host agrees to open: web pages, the dialler, messages, mail and
// map locations (which staff may publish as a lesson location).
#include <string>
#include <string_view>

namespace sabora {

// True when the address's scheme is http, https, tel, sms, mailto or geo, in any letter case.
bool openableAddress(std::string_view address);
// The debug-log line written for an address that is not opened.
std::string refusedAddressLine(std::string_view address);

} // namespace sabora
