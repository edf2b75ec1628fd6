#pragma once
// User names compare as people read them: blanks around them do not count, nor does the case
// of letters. Names that only look alike (an invisible character, a letter of another
// alphabet in the middle of a word) are refused when an account is made.
#include <optional>
#include <string>
#include <string_view>

namespace sabora::server {

// The name without the blanks around it.
std::string_view trimUserName(std::string_view name);

// What two names must share to be the same name: trimmed and case-folded.
std::string userNameKey(std::string_view name);

// Why a new account may not take this (trimmed) name, or nullopt when it may.
std::optional<std::string> userNameProblem(std::string_view name);

} // namespace sabora::server
