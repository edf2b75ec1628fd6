#pragma once
// The few values that outlive a screen change, held in memory for the whole run and never
// cleared: a later login overwrites the five login fields, and the chosen teacher stays until
// another is chosen.
#include <cstdint>
#include <string>

namespace sabora {

struct UserContext {
    std::int32_t id = 0;
    std::string Name;
    std::string state; // account kind; "a" marks staff
    std::string Phone_Number;
    std::string Center;
    std::string ChoosenTeacherName; // wire form
};

} // namespace sabora
