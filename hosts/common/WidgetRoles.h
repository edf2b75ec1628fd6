#pragma once
// What a host tells its user beyond a widget's text, read off the widget tree: the name a
// screen reader says for a field or a list, what a field asks for (so password managers and
// autofill know it, and a phone shows the right keyboard), and which buttons are side errands
// that look like links beside a screen's main button. One table serves every screen: it is
// keyed by the last part of a widget's name (`login.pwField` -> `pwField`), which names the
// field's role wherever it appears.
#include <string>
#include <string_view>
#include <vector>

#include "app/Widgets.h"

namespace sabora {

struct FieldRole {
    std::string_view autocomplete = "off"; // the HTML autocomplete token
    std::string_view inputMode;            // the HTML inputmode; empty for the usual keyboard
};

// A masked field not in the table is a password being asked for.
FieldRole fieldRole(const TextField& field);

// A field's placeholder; a dropdown's name from the table, or its name's last part in words
// ("SecurityQuestions" -> "Security questions"). Empty for other widgets, whose text names them.
std::string accessibleName(const Widget& widget);

// A button that leads aside (a forgotten password, why a form asks for English) rather than
// doing the screen's work.
bool looksLikeLink(const Widget& widget);

// The button that Enter in `field` taps, as Enter sends a form: the first button after the field
// in reading order (rows, then columns) in the same panel that is shown, is not a side errand
// and is not Back. Null when there is none.
const Button* enterButton(const TextField& field, const std::vector<Widget*>& widgets);

// A field of a column (the mark sheet's `Mark_Sheet.Marks[i]`): Enter moves to the field below
// it, as a phone keyboard's next key does, and taps no button.
bool inColumn(const TextField& field);
// The field below a field of a column, shown or not; null for the last one and for any other
// field.
const TextField* nextInColumn(const TextField& field, const std::vector<Widget*>& widgets);

// The last part of a widget's name, after its class: `register.Password` -> `Password`.
std::string_view rolePart(std::string_view name);

} // namespace sabora
