/*
 * Reports the first failed check on a new password, counting characters rather than bytes.
 */
#include "wire/PasswordRules.h"

#include <algorithm>

#include "wire/Text.h"

namespace sabora {
namespace {
constexpr std::size_t kMinimumCharacters = 6;
}

PasswordFault passwordFault(std::string_view password) {
    if (characterCount(password) < kMinimumCharacters)
        return PasswordFault::TooShort;
    if (std::none_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return PasswordFault::NoDigit;
    // Reached only with an ASCII digit present: "+12345" passes both earlier checks and stops
    // here.
    if (parseInt32(password))
        return PasswordFault::ReadsAsNumber;
    return PasswordFault::None;
}

} // namespace sabora
