/*
 * Builds the start screen's widgets and then the controllers that work on them. The navigation
 * controller comes first because the buttons call into it and its pointers are filled in as they
 * are made.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/LoginOrRegister.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/shell/NotificationController.h"
#include "screens/shell/SessionCheck.h"

namespace sabora {

void buildStartScreen(Screen& screen, App& app) {
    using namespace layout;
    auto& nav = navigation(screen, app);
    title(screen, "Sabora");

    const TextStyle big = TextStyle::centred(1.6f);
    const TextStyle centred = TextStyle::centred();
    // Both columns are centred on x = 512: 262 + 500 / 2 here and 362 + 300 / 2 for the buttons,
    // which start at the height this column has reached.
    Column column(262, 90, 500);
    auto& welcome =
        label(screen, nullptr, "StartScreen.Welcome", "أهلاً بك في سبورة", column.row(56), big);
    auto& tagline = label(screen, nullptr, "StartScreen.Tagline",
                          "مدرسك ومساعدوه ودرجاتك في مكان واحد", column.row(), centred);
    column.skip(20);

    Column buttons(362, column.y(), 300, 16);
    nav.LoginX = &button(screen, nullptr, "MainMenu_Manager.LoginX", "Login", buttons.row(48),
                         [&nav] { nav.Login(); });
    nav.RegisterX = &button(screen, nullptr, "MainMenu_Manager.RegisterX", "Register",
                            buttons.row(48), [&nav] { nav.Register(); });
    // Until the first probe answers, there is nothing to log in to.
    nav.LoginX->interactable = false;
    nav.RegisterX->interactable = false;
    nav.InternetError =
        &label(screen, nullptr, "MainMenu_Manager.InternetError", "", buttons.row(), centred);

    auto& version =
        label(screen, nullptr, "StartScreen.Version", "الإصدار 1.0", {312, 520, 400, 32}, centred);

    auto& fixer = screen.make<ArabicTextFixer>(app);
    auto& opener = screen.make<LoginOrRegister>(app);
    // Only the labels with Arabic text are listed. They must exist before this button is made, and
    // without the assignment the opener's start() would have nothing to click.
    opener.Fix = &fixButton(screen, "LoginOrRegister.Fix", fixer, {&welcome, &tagline, &version});
    screen.make<NotificationController>(app);
    screen.make<SessionCheck>(app);
}

} // namespace sabora
