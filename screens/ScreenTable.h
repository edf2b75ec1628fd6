#pragma once
// Beside the screen table (app/Screens.h): the panel cases of the screens whose Back depends on
// which of the navigation controller's four slot panels are shown.
#include <array>
#include <span>

#include "app/Screens.h"

namespace sabora {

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
