#pragma once
// The security questions of registration and of password recovery. The server compares the
// question's text, so both screens must offer exactly the same texts; the first is the
// placeholder that means no choice.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {

inline constexpr std::array<std::string_view, 6> kSecurityQuestions{
    "Select a security question",
    "What is the name of your first school?",
    "What is your favourite teacher's name?",
    "In which city were you born?",
    "What is your best friend's name?",
    "What was the name of your first pet?",
};

inline std::vector<std::string> securityQuestionOptions() {
    return {kSecurityQuestions.begin(), kSecurityQuestions.end()};
}

} // namespace sabora
