/*
 * Ties a screen number to the function that builds its layout and to the cases that decide its
 * Back. The builders come from expanding the screen table, so each row there needs a matching
 * build function. The panel cases are written by hand, checked at compile time to stand in one run
 * per screen, and handed out as a view of that run.
 */
#include "screens/ScreenTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/Screen.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

using Builder = void (*)(Screen&, App&);

// The builder column of the screen table.
constexpr Builder kBuilders[] = {
#define SABORA_SCREEN_BUILDER(number, name, back, button) build##name,
    SABORA_SCREEN_TABLE(SABORA_SCREEN_BUILDER)
#undef SABORA_SCREEN_BUILDER
};

// The bits are 1, 2, 4 and 8, so Second | Third is 6 and matches when either panel is shown.
constexpr unsigned First = slotBit(Slot::First), Second = slotBit(Slot::Second),
                   Third = slotBit(Slot::Third), Fourth = slotBit(Slot::Fourth);
constexpr SlotStep show(Slot slot) {
    return {slot, true};
}
constexpr SlotStep hide(Slot slot) {
    return {slot, false};
}

// The first case that holds wins, so the kAnySlot row of registration must stay behind its page
// steps. Steps left out are Slot::None; the last row fills all three and has no such end mark.
constexpr PanelCase kPanelCases[] = {
    // The registration wizard walks back page by page, then leaves.
    {RegistrationScreen, Third, kNoScreenToOpen, {hide(Slot::Third), show(Slot::Second)}},
    {RegistrationScreen, Second, kNoScreenToOpen, {hide(Slot::Second), show(Slot::First)}},
    {RegistrationScreen, kAnySlot, StartScreen},
    // Student lookup: from a result, a fresh copy of the screen.
    {ViewStudentScreen, First, StaffMenuScreen},
    {ViewStudentScreen, Second | Third, ViewStudentScreen},
    {StudentHomeScreen, First, StartScreen},
    {StudentHomeScreen, Second, StudentHomeScreen},
    {StudentHomeScreen, Third, kNoScreenToOpen, {show(Slot::First), hide(Slot::Third)}},
    {StudentHomeScreen, Fourth, kNoScreenToOpen, {show(Slot::Third), hide(Slot::Fourth)}},
    {PublishAnswersScreen, First, StaffMenuScreen},
    {PublishAnswersScreen,
     Second | Third,
     kNoScreenToOpen,
     {hide(Slot::Second), hide(Slot::Third), show(Slot::First)}},
};

// A screen's cases are one run of rows, so a span covers them.
constexpr bool casesGrouped() {
    const std::size_t count = std::size(kPanelCases);
    // Rows A, B, A fail at i = 0, j = 2. Neighbours cannot be split, so j starts at i + 2.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 2; j < count; ++j)
            if (kPanelCases[i].screen == kPanelCases[j].screen &&
                kPanelCases[j - 1].screen != kPanelCases[i].screen)
                return false;
    return true;
}
static_assert(casesGrouped(), "the panel cases of a screen must stand together");

} // namespace

std::span<const PanelCase> panelCasesOf(int screen) {
    const auto first = std::find_if(std::begin(kPanelCases), std::end(kPanelCases),
                                    [screen](const PanelCase& c) { return c.screen == screen; });
    // For a screen without cases, first is already the end and the span is empty.
    const auto last = std::find_if(first, std::end(kPanelCases),
                                   [screen](const PanelCase& c) { return c.screen != screen; });
    return {first, last};
}

void buildScreen(Screen& screen, App& app) {
    if (!isScreenNumber(screen.number()))
        throw std::out_of_range("no screen " + std::to_string(screen.number()));
    // The number is the index, so the screen table must list its rows by number from 0 without
    // gaps.
    kBuilders[screen.number()](screen, app);
}

} // namespace sabora
