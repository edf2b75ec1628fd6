#pragma once
// The rules a new password must pass, in the order they are checked: at least six
// characters, at least one digit, and not readable as a whole number (a 32-bit integer with
// optional sign and surrounding blanks).
#include <string_view>

namespace sabora {

enum class PasswordFault { None, TooShort, NoDigit, ReadsAsNumber };

// The first rule the password fails.
PasswordFault passwordFault(std::string_view password);

} // namespace sabora
