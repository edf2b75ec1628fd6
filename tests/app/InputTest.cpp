/*
 * Checks that input given to a widget takes effect just when a user could have reached that
 * widget, and that a refusal names the right reason. A small screen is built inside a TestApp, and
 * a table of cases drives one parameterised test. For a case, the test finds the widget, hides or
 * switches off what the setup asks, attaches recording callbacks and then sends a tap, text or
 * selection through the input functions. It compares the outcome, the callbacks that ran and the
 * state left in the widget.
 */
#include "app/Input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using input::Outcome;

// One screen with a widget of each kind that takes input, twice: once at the top, once inside
// a panel inside another panel, so that a hidden panel two levels up can be tried.
void buildInputScreen(Screen& screen, App&) {
    auto& outer = screen.add<Panel>(nullptr, "outer");
    auto& inner = screen.add<Panel>(&outer, "inner");
    // The null parent puts widgets at the top level and &inner puts them two panels down. The cast
    // gives both list elements the type Panel*, without which the list's type couldn't be deduced.
    for (Panel* parent : {static_cast<Panel*>(nullptr), &inner}) {
        const std::string at = parent ? "deep." : "top.";
        screen.add<Button>(parent, at + "button");
        screen.add<TextField>(parent, at + "field");
        screen.add<Dropdown>(parent, at + "list", std::vector<std::string>{"a", "b", "c"});
        screen.add<Label>(parent, at + "label");
    }
    // No options are passed, so even index 0 is out of range for this one.
    screen.add<Dropdown>(nullptr, "top.empty");
}

enum class Act { Tap, Type, Select };
// HideOuterPanel leaves the widget's own shown flag alone; the widget is out of reach just through
// its ancestor.
enum class Setup { None, HideOuterPanel, HideWidget, SwitchOff, HideAndSwitchOff };

struct Case {
    const char* what;
    Act act;
    const char* widget; // null: no widget at all
    Setup setup;
    long index; // for Select
    Outcome expected;
};

// Several rows break two conditions at once to fix which reason wins: wrong kind comes before
// hidden, a bad index before hidden, and hidden before switched off. Index 3 of three options is
// the first one past the end. The shift gives 2 to the power 40, whose low 32 bits are zero, so an
// index cut down to 32 bits would wrongly pick option 0.
const Case kCases[] = {
    {"a reachable button is tapped", Act::Tap, "top.button", Setup::None, 0, Outcome::Taken},
    {"a button under its panel's hidden panel", Act::Tap, "deep.button", Setup::HideOuterPanel, 0,
     Outcome::Hidden},
    {"a hidden button", Act::Tap, "top.button", Setup::HideWidget, 0, Outcome::Hidden},
    {"a switched-off button", Act::Tap, "top.button", Setup::SwitchOff, 0,
     Outcome::NotInteractable},
    {"hidden is said before switched off", Act::Tap, "top.button", Setup::HideAndSwitchOff, 0,
     Outcome::Hidden},
    {"a label is no button", Act::Tap, "top.label", Setup::None, 0, Outcome::WrongKind},
    {"the kind is said before hidden", Act::Tap, "deep.label", Setup::HideOuterPanel, 0,
     Outcome::WrongKind},
    {"a panel is no button", Act::Tap, "inner", Setup::None, 0, Outcome::WrongKind},
    {"no widget to tap", Act::Tap, nullptr, Setup::None, 0, Outcome::NoWidget},
    {"a reachable field deep inside is typed into", Act::Type, "deep.field", Setup::None, 0,
     Outcome::Taken},
    {"a field under a hidden panel", Act::Type, "deep.field", Setup::HideOuterPanel, 0,
     Outcome::Hidden},
    {"a switched-off field", Act::Type, "top.field", Setup::SwitchOff, 0, Outcome::NotInteractable},
    {"a button is no text field", Act::Type, "top.button", Setup::None, 0, Outcome::WrongKind},
    {"a dropdown is no text field", Act::Type, "top.list", Setup::None, 0, Outcome::WrongKind},
    {"no field to type into", Act::Type, nullptr, Setup::None, 0, Outcome::NoWidget},
    {"the last option is picked", Act::Select, "top.list", Setup::None, 2, Outcome::Taken},
    {"the first option is picked", Act::Select, "deep.list", Setup::None, 0, Outcome::Taken},
    {"one past the last option", Act::Select, "top.list", Setup::None, 3, Outcome::NoOption},
    {"a negative index", Act::Select, "top.list", Setup::None, -1, Outcome::NoOption},
    {"an index far past the end", Act::Select, "top.list", Setup::None, 1L << 40,
     Outcome::NoOption},
    {"a dropdown without options", Act::Select, "top.empty", Setup::None, 0, Outcome::NoOption},
    {"the index is said before hidden", Act::Select, "deep.list", Setup::HideOuterPanel, 5,
     Outcome::NoOption},
    {"a good index of a hidden dropdown", Act::Select, "deep.list", Setup::HideOuterPanel, 1,
     Outcome::Hidden},
    {"a switched-off dropdown", Act::Select, "top.list", Setup::SwitchOff, 1,
     Outcome::NotInteractable},
    {"a field is no dropdown", Act::Select, "top.field", Setup::None, 0, Outcome::WrongKind},
    {"no dropdown to pick in", Act::Select, nullptr, Setup::None, 0, Outcome::NoWidget},
};

// GoogleTest finds this function by argument lookup and prints the case's description in place of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// The interactable flag belongs to the three concrete classes and not to Widget, hence the casts.
// Another kind, such as a Label, is left unchanged.
void switchOff(Widget& w) {
    if (auto* b = dynamic_cast<Button*>(&w))
        b->interactable = false;
    if (auto* f = dynamic_cast<TextField*>(&w))
        f->interactable = false;
    if (auto* d = dynamic_cast<Dropdown*>(&w))
        d->interactable = false;
}

// The widget may be null for None and HideOuterPanel, as those don't touch it. The other setups
// dereference it, so a table row that uses them must name a widget.
void prepare(Screen& screen, Widget* w, Setup setup) {
    if (setup == Setup::HideOuterPanel)
        screen.find("outer")->set_shown(false);
    if (setup == Setup::HideWidget || setup == Setup::HideAndSwitchOff)
        w->set_shown(false);
    if (setup == Setup::SwitchOff || setup == Setup::HideAndSwitchOff)
        switchOff(*w);
}

class InputDoorTest : public ::testing::TestWithParam<Case> {
protected:
    test::TestApp t{Settings(), buildInputScreen};
    std::vector<std::string> m_runs;

    // Every binding of the screen records the widget it belongs to, so a refused input is seen
    // to run none.
    void recordBindings() {
        for (Widget* w : t.app.screen().widgets()) {
            // The name is copied into the callback, so a record doesn't depend on the widget
            // pointer of the loop. Capturing this ties the callbacks to the fixture that holds
            // m_runs.
            auto record = [this, name = w->name()] { m_runs.push_back(name); };
            if (auto* b = dynamic_cast<Button*>(w))
                b->on_click.push_back(record);
            if (auto* f = dynamic_cast<TextField*>(w))
                f->on_change.push_back(record);
            if (auto* d = dynamic_cast<Dropdown*>(w))
                d->on_change.push_back(record);
        }
    }
};

TEST_P(InputDoorTest, TakesInputOnlyForAWidgetTheUserCanReach) {
    const Case& c = GetParam();
    Screen& screen = t.app.screen();
    Widget* w = c.widget ? screen.find(c.widget) : nullptr;
    // A misspelt name in the table stops the test here; otherwise the null would go on as if the
    // case had asked for no widget.
    ASSERT_TRUE(!c.widget || w) << c.widget;
    prepare(screen, w, c.setup);
    recordBindings();

    Outcome outcome = Outcome::Taken;
    switch (c.act) {
    case Act::Tap:
        outcome = input::tap(w);
        break;
    case Act::Type:
        outcome = input::type(w, "typed");
        break;
    case Act::Select:
        outcome = input::select(w, c.index);
        break;
    }
    EXPECT_EQ(outcome, c.expected) << c.what;

    const bool taken = c.expected == Outcome::Taken;
    // A taken input must run exactly one binding, that of the target itself. This includes picking
    // index 0 in "deep.list", which is already selected: its on_change is still expected to run.
    const std::vector<std::string> ran =
        taken ? std::vector<std::string>{c.widget} : std::vector<std::string>{};
    EXPECT_EQ(m_runs, ran) << c.what;
    // A refused input leaves the widget as it was.
    if (auto* f = dynamic_cast<TextField*>(w)) {
        EXPECT_EQ(f->text, taken ? "typed" : "") << c.what;
    }
    // The act is checked too, because a dropdown is also the target of a Type row, where the index
    // means nothing.
    if (auto* d = dynamic_cast<Dropdown*>(w); d && c.act == Act::Select) {
        EXPECT_EQ(d->selected, taken ? c.index : 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputDoorTest, ::testing::ValuesIn(kCases));

} // namespace
} // namespace sabora
