#pragma once
// The teachers and subjects the app's layouts offer and the server's demo data loads.
// One list, so a subject picked on the student home always finds its teachers.
#include <array>
#include <string_view>

namespace sabora::catalogue {

struct Teacher {
    std::string_view displayName; // as shown; the wire form has "_" for every space
    std::string_view subject;     // one of the subject texts below
};

// Subjects of each branch, as the student home's subject dropdowns list them after their
// placeholder.
inline constexpr std::array<std::string_view, 4> kScienceSubjects{"Biology", "Chemistry", "Physics",
                                                                  "Geology"};
inline constexpr std::array<std::string_view, 3> kMathsSubjects{"Pure Mathematics",
                                                                "Applied Mathematics", "Physics"};
inline constexpr std::array<std::string_view, 4> kLiterarySubjects{"History", "Geography",
                                                                   "Psychology", "Philosophy"};

inline constexpr std::array<Teacher, 10> kTeachers{{
    {"Teacher Alpha", "Physics"},
    {"Omar Hassan", "Chemistry"},
    {"Salma Nabil", "Biology"},
    {"Karim Fawzy", "Geology"},
    {"Hany Mostafa", "Pure Mathematics"},
    {"Laila Samir", "Applied Mathematics"},
    {"Youssef Adel", "History"},
    {"Nour Ibrahim", "Geography"},
    {"Mona Tarek", "Psychology"},
    {"Tamer Said", "Philosophy"},
}};

} // namespace sabora::catalogue
