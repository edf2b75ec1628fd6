/*
 * Derives input hints, accessible names, link looks and Enter targets from a widget's name, kind
 * and place. The lookups reduce the name with rolePart() and compare it with the tables here, so
 * renaming a widget can change its behaviour without any error. No state is kept; enterButton()
 * and nextInColumn() return pointers to widgets from the caller's list, or null when none fits.
 */
#include "hosts/common/WidgetRoles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace sabora {
namespace {

// The part is compared whole and with its letter case, so "ID" and "IDField" need a row each.
struct FieldRow {
    std::string_view part;
    FieldRole role;
};

// The student's own user name, password and mobile are the ones autofill may offer; numbers of
// someone else (a parent, a student a staff member types in) are not. Marks are sent as typed
// (a letter or a word among them), so they keep the usual keyboard; the mark sheet's column
// takes numbers only.
constexpr FieldRow kFields[] = {
    {"Marks", {"off", "decimal"}},
    {"usernameField", {"username", ""}},
    {"UserName", {"username", ""}},
    {"pwField", {"current-password", ""}},
    {"Password", {"new-password", ""}},
    {"Confirm_Password", {"new-password", ""}},
    {"NewPassword", {"new-password", ""}},
    {"ConfirmPassword", {"new-password", ""}},
    {"Name", {"name", ""}},
    {"Student_Mobile", {"tel-national", "tel"}},
    {"sPhoneNumber", {"tel-national", "tel"}},
    {"Parent_Mobile", {"off", "tel"}},
    {"pPhoneNumber", {"off", "tel"}},
    {"PhoneNumberField", {"off", "tel"}},
    {"Home_Number", {"off", "tel"}},
    {"Country_Code", {"off", "tel"}},
    {"IDField", {"off", "numeric"}},
    {"ID", {"off", "numeric"}},
    {"StudentPhoneField", {"off", "tel"}},
    {"ParentPhoneField", {"off", "tel"}},
    {"HomePhoneField", {"off", "tel"}},
    {"ScheduleAddress", {"off", "url"}},
    {"resLink", {"off", "url"}},
    {"quizField", {"off", "url"}},
    {"examField", {"off", "url"}},
};

// A row here takes the place of the words inWords() would make; "quizDD" would otherwise read
// "quiz dd".
struct NameRow {
    std::string_view part;
    std::string_view name;
};

// Lists whose name does not say in words what they hold.
constexpr NameRow kListNames[] = {
    {"Government", "Governorate"},
    {"Year", "School year"},
    {"SecurityQuestions", "Security question"},
    {"SecurityQuestion", "Security question"},
    {"ChoosenTeacher_ADD", "Teacher to link"},
    {"TeachersDD", "Teacher"},
    {"Choices", "Month"},
    {"Rows", "What to change"},
    {"quizDD", "Quiz"},
    {"examDD", "Exam"},
    {"ChooseExamOrQuiz", "Quiz or exam"},
    {"examsDropdown", "Exam"},
    {"quizesDropdown", "Quiz"},
    {"dd", "Location"},
    {"resourcesList", "Resource"},
    {"VidsList", "Video"},
};

// Buttons listed here are also passed over by enterButton(), so Enter does not press them.
constexpr std::string_view kLinks[] = {"Forgot_Password", "ShowWarning"};

// Lists of fields typed one under another, where Enter moves down the column.
constexpr std::string_view kColumns[] = {"Marks"};

// "SecurityQuestions" -> "Security questions", "Other_Location" -> "Other location".
std::string inWords(std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        const bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(part[i - 1]));
        // A capital starts a new word only after a lower-case letter. In "Other_Location" the
        // underscore gives the space and the L adds no second one; in "IDField" no space arises,
        // giving "Idfield".
        if (c == '_' || (std::isupper(c) && afterLower))
            out += ' ';
        if (c != '_')
            out += static_cast<char>(i > 0 ? std::tolower(c) : c);
    }
    return out;
}

// Rows top to bottom, then left to right; canvas coordinates stay below 2048.
long readingOrder(const Rect& frame) {
    // The row outweighs the column: y 100 and x 30 give 204830, less than 206848 for y 101 and x
    // 0. An x of 2048 or more would spill into the next row.
    return std::lround(frame.y) * 2048 + std::lround(frame.x);
}

} // namespace

std::string_view rolePart(std::string_view name) {
    // A list element (`texts[2]`) is named by its list.
    name = name.substr(0, name.find('['));
    // The index is cut off first, then the path: "Sheet.Marks[2]" becomes "Sheet.Marks" and then
    // "Marks".
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

FieldRole fieldRole(const TextField& field) {
    const std::string_view part = rolePart(field.name());
    for (const auto& row : kFields)
        if (row.part == part)
            return row.role;
    // The table wins over masking, so a masked "Password" stays a new password; only an unlisted
    // masked field is taken for the current one.
    return field.masked ? FieldRole{"current-password", ""} : FieldRole{};
}

std::string accessibleName(const Widget& widget) {
    const std::string_view part = rolePart(widget.name());
    switch (widget.kind()) {
    case WidgetKind::TextField: {
        const auto& field = static_cast<const TextField&>(widget);
        // The placeholder is used as it stands; the widget's name serves only when there is none.
        return field.placeholder.empty() ? inWords(part) : field.placeholder;
    }
    case WidgetKind::Dropdown:
        for (const auto& row : kListNames)
            if (row.part == part)
                return std::string(row.name);
        return inWords(part);
    // Other kinds get no name from here, so an empty result is normal.
    default:
        return {};
    }
}

bool looksLikeLink(const Widget& widget) {
    return widget.kind() == WidgetKind::Button &&
           std::find(std::begin(kLinks), std::end(kLinks), rolePart(widget.name())) !=
               std::end(kLinks);
}

// Picks the first shown button after the field in reading order, among those with the same parent.
// For a field at y 200, x 50, a button at y 200, x 300 beats one at y 240, while one above is
// ignored. Links and "back" are left out so that Enter neither follows a side path nor leaves.
const Button* enterButton(const TextField& field, const std::vector<Widget*>& widgets) {
    const long after = readingOrder(field.frame);
    const Button* best = nullptr;
    for (const Widget* w : widgets) {
        if (w->kind() != WidgetKind::Button || w->parent() != field.parent() || !w->shown() ||
            looksLikeLink(*w) || w->name() == "back" || readingOrder(w->frame) <= after)
            continue;
        // Strictly less, so of two buttons at the same place the earlier in the list stays.
        if (!best || readingOrder(w->frame) < readingOrder(best->frame))
            best = static_cast<const Button*>(w);
    }
    return best;
}

bool inColumn(const TextField& field) {
    const std::string_view name = field.name();
    // The bracket is required as well: a single field named "Marks" is no column.
    return name.find('[') != std::string_view::npos &&
           std::find(std::begin(kColumns), std::end(kColumns), rolePart(name)) !=
               std::end(kColumns);
}

const TextField* nextInColumn(const TextField& field, const std::vector<Widget*>& widgets) {
    if (!inColumn(field))
        return nullptr;
    const std::string_view name = field.name();
    const std::size_t open = name.find('[');
    std::size_t index = 0;
    for (std::size_t i = open + 1; i < name.size() && name[i] != ']'; ++i) {
        // An index that is not a plain number has no successor, so the search gives up.
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return nullptr;
        index = index * 10 + static_cast<std::size_t>(name[i] - '0');
    }
    // The path before the bracket is kept, so the search stays in the same list: "Sheet.Marks[9]"
    // leads to "Sheet.Marks[10]". Counting as a number is what carries 9 over to 10.
    const std::string next =
        std::string(name.substr(0, open)) + "[" + std::to_string(index + 1) + "]";
    // The last field finds no successor and yields null, which ends the column. Visibility is not
    // checked here, unlike in enterButton().
    for (const Widget* w : widgets)
        if (w->kind() == WidgetKind::TextField && w->name() == next)
            return static_cast<const TextField*>(w);
    return nullptr;
}

} // namespace sabora
