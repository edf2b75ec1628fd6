#pragma once
// The rules a new password must pass, in the order they are checked: at least six
// characters, at least one digit, and not readable as a whole number (a 32-bit integer with
// optional sign and surrounding blanks). The app's forms and the server apply the same rules.
#include <string_view>

namespace sabora {

enum class PasswordFault { None, TooShort, NoDigit, ReadsAsNumber };

// The first rule the password fails.
PasswordFault passwordFault(std::string_view password);

inline bool passwordAcceptable(std::string_view password) {
    return passwordFault(password) == PasswordFault::None;
}

} // namespace sabora
