#pragma once
// The one table of the screens: a row per screen with its number, its name, the builder of its
// layout and where its Back button leads; beside it, the panel cases of the screens whose Back
// depends on which of the navigation controller's four slot panels are shown.
#include <array>
#include <span>
#include <string_view>

#include "app/Screens.h"

namespace sabora {

class App;
class Screen;

// Back on a screen with this target runs the screen's panel cases.
inline constexpr int kBackByPanels = -1;

struct ScreenRow {
    ScreenNumber number;
    std::string_view name;
    void (*build)(Screen&, App&);
    int backTo; // a screen number, or kBackByPanels
};

// The row of a screen number; null outside 0 .. kScreenCount - 1.
const ScreenRow* screenRow(int number);

enum class Slot { None, First, Second, Third, Fourth };

// A bit per slot, for the tests of the panel cases.
inline constexpr unsigned slotBit(Slot slot) {
    return slot == Slot::None ? 0u : 1u << (static_cast<unsigned>(slot) - 1);
}
inline constexpr unsigned kAnySlot = ~0u;

struct SlotStep {
    Slot slot = Slot::None; // None ends the steps
    bool shown = false;
};

// One case of a screen's Back: it holds when any of the slots in `whenShown` is shown (kAnySlot:
// always); it then opens `open`, or, when that is kNoScreenToOpen, takes its steps in order.
inline constexpr int kNoScreenToOpen = -1;
struct PanelCase {
    ScreenNumber screen;
    unsigned whenShown;
    int open;
    std::array<SlotStep, 3> steps{};
};

// The cases of one screen, in the order they are tested; the first that holds decides, and
// when none holds Back does nothing.
std::span<const PanelCase> panelCasesOf(int screen);

} // namespace sabora
