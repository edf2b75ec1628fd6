/*
 * Builds the sign-in form: one column of fields and buttons, three hidden message boxes for the
 * ways a sign-in can be turned down, and a loading overlay. The login controller gets the address
 * of each widget it works with, and the clicks call back into it. The Arabic heading is shaped
 * through the Fix button, so it is built first.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/accounts/login.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildLoginScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Log in");

    auto& c = screen.make<login>(app);
    const TextStyle heading = TextStyle::centred(1.3f);
    // A width of 400 from x = 312 ends at 712, which leaves 312 on the right as well.
    Column column(312, 90, 400, 14);
    auto& welcome =
        label(screen, nullptr, "LoginScreen.Heading", "مرحباً بعودتك", column.row(48), heading);
    c.usernameField = &field(screen, nullptr, "login.usernameField", "User name", column.row());
    c.pwField = &passwordField(screen, nullptr, "login.pwField", "Password", column.row());
    c.StaySignedIn = &dropdown(
        screen, nullptr, "login.StaySignedIn",
        {"Stay signed in on this device: no", "Stay signed in on this device: yes"}, column.row());
    column.skip(6);
    c.Login = &button(screen, nullptr, "login.Login", "Login", column.row(48),
                      [&c] { c.Check_Credits(); });
    button(screen, nullptr, "login.Forgot_Password", "Forgot your password?", column.row(),
           [&c] { c.Forgot_Password(); });

    c.ErrorPanel = &messagePanel(screen, "login.ErrorPanel", "Wrong user name or password.");
    c.SlowedPanel = &messagePanel(screen, "login.SlowedPanel",
                                  "Sign-in for this name is slowed. Try again later.");
    c.BusyPanel = &messagePanel(screen, "login.BusyPanel", "Server busy, try again.");
    c.LoadingScreen = &loadingOverlay(screen, "login.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    // Only the heading is listed, since the other texts here are not Arabic.
    c.Fix = &fixButton(screen, "login.Fix", fixer, {&welcome});
}

} // namespace sabora
