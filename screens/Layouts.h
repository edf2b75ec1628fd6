#pragma once
// The layout of every screen: its widgets, their texts and option lists, and the bindings of
// handlers to controls. Each lives in <ScreenName>_layout.cpp beside its controller.
#include "app/Screens.h"

namespace sabora {

class App;
class Screen;

// build<Name> for every row of the screen table: buildStartScreen, buildLoginScreen, ...
#define SABORA_SCREEN_BUILDER(number, name, back, button) void build##name(Screen& screen, App& app);
SABORA_SCREEN_TABLE(SABORA_SCREEN_BUILDER)
#undef SABORA_SCREEN_BUILDER

// Builds the layout of the screen's number: the app's screen builder.
void buildScreen(Screen& screen, App& app);

} // namespace sabora
