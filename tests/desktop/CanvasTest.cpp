// The window's renderer over an in-memory SDL renderer: no display needed. Each test builds a
// screen on the fake platform, draws it as the window would, feeds ImGui a pointer or keys,
// and reads the pixels back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>

#include "app/Controller.h"
#include "app/Screen.h"
#include "app/Screens.h"
#include "hosts/common/MessagePlace.h"
#include "hosts/common/RememberingShaper.h"
#include "hosts/desktop/Canvas.h"
#include "hosts/desktop/Sdl.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "tests/desktop/Ink.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using namespace desktop;

// The tests compare what was drawn with text set in this font, so it has to be installed at this
// path.
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The score from readsAs above which a text counts as legible in the picture. Some tests also use
// it the other way, to show that a text is not what was drawn.
constexpr double kReadsAs = 0.7;

// Draws one picture wherever the test says, as a screen component's drawing pass would.
class PictureComponent : public Controller {
public:
    using Controller::Controller;
    Picture picture;
    Rect where{280, 20, 440, 440};
    // Switched off by a test to see what happens to the texture of a picture that is no longer
    // drawn.
    bool drawing = true;
    void draw(DrawPass& pass) override {
        if (drawing)
            pass.drawPicture(picture, where);
    }
};

// Counts the calls of a click or change binding. The function from bind holds a pointer to the
// counter, so the counter must stay where it is for as long as the binding can be called.
struct Counter {
    int count = 0;
    std::function<void()> bind() {
        return [this] { ++count; };
    }
};

test::Image imageOf(const Pixels& p) {
    return {p.width, p.height, p.rgba};
}

class CanvasTest : public ::testing::Test {
protected:
    // The screen every test draws: built by the test's own layout.
    std::function<void(Screen&, App&)> build = [](Screen&, App&) {};

    // The order of these members matters, since they are destroyed from the last to the first: the
    // canvas goes before the renderer and the shaper it was given, and the renderer before the
    // surface it draws into.
    SurfacePtr surface{
        SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_RGBA32)};
    // The software renderer writes straight into the surface's memory, which is why no window or
    // display is needed.
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
    // Shared by the canvas and the tests, so that the canvas can look up the logical text of a
    // label that a test shaped.
    RememberingShaper shaper;
    std::unique_ptr<test::TestApp> t;
    std::unique_ptr<Canvas> canvas;

    // Builds the app on the layout above (call after setting it), or on the real screens.
    void start(bool realScreens = false) {
        ASSERT_TRUE(renderer) << SDL_GetError();
        if (realScreens)
            t = std::make_unique<test::TestApp>();
        else
            t = std::make_unique<test::TestApp>(Settings(),
                                                [this](Screen& s, App& a) { build(s, a); });
        // The first frame follows at once, so the widgets have been laid out before a test sends
        // input; ImGui decides what lies under the pointer from the windows it already knows.
        canvas = std::make_unique<Canvas>(renderer.get(), shaper);
        frame();
    }

    // One frame as the window runs it: draw, then the input found, then the app's frame.
    void frame() {
        canvas->begin(1.0 / 60, Canvas::Input::Own);
        auto input = canvas->paint(t->app);
        canvas->render();
        // paint hands back what the input set off instead of running it, so a click that changes
        // the screen does so after the drawing is finished.
        for (auto& action : input)
            action();
        t->app.frame(1.0 / 60);
    }
    // Draws the present state and reads it back. The actions paint returns are dropped and the app
    // gets no frame, so taking a picture runs no click.
    test::Image shot() {
        canvas->begin(0, Canvas::Input::Own);
        canvas->paint(t->app);
        canvas->render();
        return imageOf(canvas->readPixels());
    }
    // Pointer down and up at one place, a frame each, as a tap.
    void tap(float x, float y) {
        // The pointer arrives a frame before the press, and press and release fall in different
        // frames. ImGui notices a click by comparing the button with the frame before, so a press
        // and release within one frame would go unseen.
        canvas->io().MousePos = ImVec2(x, y);
        frame();
        canvas->io().MouseDown[0] = true;
        frame();
        canvas->io().MouseDown[0] = false;
        frame();
    }
    void tapCentre(const Rect& r) { tap(r.x + r.w / 2, r.y + r.h / 2); }
};

TEST_F(CanvasTest, EveryScreenIsDrawnWithItsLabelsReadable) {
    start(true);
    for (int n = 0; n < kScreenCount; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        t->openScreen(n); // screen 14 too, which no button opens
        const auto image = shot();
        // Guards against a screen that comes out blank or nearly so, before the title is looked at
        // more closely.
        EXPECT_GT(test::drawnFraction(image), 0.005);
        const auto* title = t->app.screen().find<Label>("title");
        ASSERT_TRUE(title);
        // Titles are set in the bold face, and 20 is the body size in pixels: a title with a style
        // size of 1.5 would be looked for at 30.
        EXPECT_GT(test::readsAs(image, title->frame,
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", title->text,
                                20 * title->style.size),
                  kReadsAs)
            << title->text;
    }
}

TEST_F(CanvasTest, ATapRunsAButtonsClickOnlyWhenItIsVisibleAndInteractable) {
    Counter enabled, disabled, hidden;
    build = [&](Screen& s, App&) {
        layout::button(s, nullptr, "enabled", "Go", {100, 100, 200, 50}, enabled.bind());
        layout::button(s, nullptr, "disabled", "Wait", {100, 200, 200, 50}, disabled.bind())
            .interactable = false;
        // The panel starts out not shown, and the button inside it must be out of reach as well,
        // although nothing was set on the button itself.
        auto& box = layout::panel(s, nullptr, "box", {0, 300, 1024, 100}, false);
        layout::button(s, &box, "hidden", "Gone", {100, 320, 200, 50}, hidden.bind());
    };
    start();
    // The three taps hit the centres of the enabled, the disabled and the hidden button.
    tap(200, 125);
    tap(200, 225);
    tap(200, 345);
    EXPECT_EQ(enabled.count, 1);
    EXPECT_EQ(disabled.count, 0);
    EXPECT_EQ(hidden.count, 0);
    // A disabled button looks different from an enabled one.
    const auto image = shot();
    // Both points lie 10 pixels in from the top left corner of their button, so they compare the
    // same spot of the two.
    EXPECT_NE(image.at(110, 110), image.at(110, 210));
}

TEST_F(CanvasTest, TypingRaisesTheChangeBindingsWithTheTextAsTyped) {
    Counter changes;
    TextField* field = nullptr;
    build = [&](Screen& s, App&) {
        // The layout runs inside start, so the pointer is null until then and must not be used
        // earlier. The same holds for the other tests that keep a pointer to a widget.
        field = &layout::field(s, nullptr, "name", "Your name", {312, 100, 400, 40});
        field->on_change.push_back(changes.bind());
    };
    start();
    tapCentre(field->frame);
    // The characters wait in ImGui's queue until the next frame, which gives them to the field
    // that has the focus.
    canvas->io().AddInputCharactersUTF8("قلبي");
    frame();
    EXPECT_EQ(field->text, "قلبي"); // logical order, unjoined: what the user typed
    // All four letters arrive in one frame, so the number of changes raised may be smaller than
    // the number of letters.
    EXPECT_GE(changes.count, 1);
    tap(900, 500); // elsewhere: the field is no longer edited
    EXPECT_EQ(field->text, "قلبي");
    // Out of editing it reads joined and from the right.
    const auto image = shot();
    // The field's frame less 6 pixels at the sides and 5 above and below, which keeps its border
    // out of the comparison.
    const Rect inside{318, 105, 388, 30};
    const std::string joined = shaper.shape("قلبي", true, false);
    EXPECT_GT(test::readsAs(image, inside, kRegular, joined, 20), kReadsAs);
    // The unjoined letters must score low, otherwise the check above could pass on text that was
    // never shaped.
    EXPECT_LT(test::readsAs(image, inside, kRegular, "قلبي", 20), kReadsAs);
    const auto box = test::inkBox(test::inkOf(image, inside));
    ASSERT_TRUE(box);
    // The ink box is measured from the left edge of the rectangle, so the text has to begin past
    // 194 of its 388 pixels.
    EXPECT_GT(box->x, inside.w / 2);
}

TEST_F(CanvasTest, AFieldThatIsNotInteractableTakesNoTyping) {
    TextField* field = nullptr;
    build = [&](Screen& s, App&) {
        field = &layout::field(s, nullptr, "locked", "", {312, 100, 400, 40});
        field->text = "fixed";
        field->interactable = false;
    };
    start();
    // The tap must not give the field the focus, so the character typed next has nowhere to go.
    tapCentre(field->frame);
    canvas->io().AddInputCharactersUTF8("x");
    frame();
    EXPECT_EQ(field->text, "fixed");
}

TEST_F(CanvasTest, AHiddenFieldShowsOneBulletACharacterAndNoneOfItsLetters) {
    build = [&](Screen& s, App&) {
        // The first two fields hold different texts of the same length and must look exactly
        // alike. The third shows the first one's text in the open, to prove that the comparison
        // can see letters at all.
        layout::passwordField(s, nullptr, "a", "", {100, 100, 300, 40}).text = "abcd";
        layout::passwordField(s, nullptr, "b", "", {100, 200, 300, 40}).text = "wxyz";
        layout::field(s, nullptr, "c", "", {100, 300, 300, 40}).text = "abcd";
    };
    start();
    const auto image = shot();
    int differs = 0, differsFromPlain = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            // Compares the same spot of two fields: the second lies 100 pixels below the first,
            // and the plain one 200.
            differs += image.at(100 + x, 100 + y) != image.at(100 + x, 200 + y);
            differsFromPlain += image.at(100 + x, 100 + y) != image.at(100 + x, 300 + y);
        }
    EXPECT_EQ(differs, 0);
    EXPECT_GT(differsFromPlain, 50);
    EXPECT_GT(test::readsAs(image, {106, 105, 288, 30}, kRegular, "\u2022\u2022\u2022\u2022", 20),
              kReadsAs);
}

TEST_F(CanvasTest, AHiddenFieldBeingEditedShowsBulletsToo) {
    TextField* secret = nullptr;
    build = [&](Screen& s, App&) {
        secret = &layout::passwordField(s, nullptr, "secret", "", {100, 100, 300, 40});
    };
    start();
    tapCentre(secret->frame);
    canvas->io().AddInputCharactersUTF8("abcd");
    frame();
    // Makes sure the typing reached the field; without that the picture below would prove nothing.
    ASSERT_EQ(secret->text, "abcd");
    const auto image = shot();
    // Left of where the cursor stands: four bullets, no letters.
    EXPECT_GT(test::readsAs(image, {106, 105, 46, 30}, kRegular, "\u2022\u2022\u2022\u2022", 20),
              kReadsAs);
    EXPECT_LT(test::readsAs(image, {106, 105, 46, 30}, kRegular, "abcd", 20), kReadsAs);
}

TEST_F(CanvasTest, TheLoadingOverlayDimsTheScreenAndTakesItsTaps) {
    Counter taps;
    Panel* overlay = nullptr;
    build = [&](Screen& s, App&) {
        layout::button(s, nullptr, "under", "Send", {100, 100, 200, 50}, taps.bind());
        overlay = &layout::loadingOverlay(s, "LoadingScreen");
    };
    start();
    const auto before = shot();
    // The overlay exists from the start but is not shown, so the picture taken before it has the
    // plain screen.
    overlay->set_shown(true);
    tap(200, 125);
    EXPECT_EQ(taps.count, 0);
    const auto dimmed = shot();
    // Adds red, green and blue, which sit in the lowest three bytes, into a brightness from 0 to
    // 765. The alpha byte is left out.
    const auto luminance = [](std::uint32_t c) {
        return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    };
    // The point lies away from the button and the caption, so it compares plain background, which
    // must lose at least 30 percent of its brightness.
    EXPECT_LT(luminance(dimmed.at(900, 500)), luminance(before.at(900, 500)) * 0.7);
    // The caption, inside the rounded corners of its card.
    EXPECT_GT(test::readsAs(dimmed, {324, 284, 376, 32}, kRegular, "Loading...", 28), kReadsAs);
    overlay->set_shown(false);
    tap(200, 125);
    // One and not two: the tap made under the overlay was swallowed and not kept for later.
    EXPECT_EQ(taps.count, 1);
}

TEST_F(CanvasTest, AShownPanelTakesTheTapsOverWhatLiesBelow) {
    Counter below, onTop;
    build = [&](Screen& s, App&) {
        layout::button(s, nullptr, "below", "Below", {100, 400, 300, 100}, below.bind());
        // The panel reaches from 388 to 588 and the button below it from 400 to 500, so the panel
        // covers that button entirely.
        auto& box = layout::panel(s, nullptr, "box", {50, 388, 400, 200}, true);
        box.opaque = true;
        layout::button(s, &box, "onTop", "Close", {300, 518, 100, 40}, onTop.bind());
    };
    start();
    tap(150, 420); // the panel covers the button below here
    // The centre of the panel's own button, which must still get its tap.
    tap(350, 538);
    EXPECT_EQ(below.count, 0);
    EXPECT_EQ(onTop.count, 1);
}

TEST_F(CanvasTest, AMessageShowsAtTheFootClearOfTheButtonItWouldCover) {
    Counter login;
    Panel* message = nullptr;
    const Rect button{312, 266, 400, 48};
    build = [&](Screen& s, App&) {
        layout::button(s, nullptr, "login.Login", "Login", button, login.bind());
        message = &layout::messagePanel(s, "login.ErrorPanel", "Wrong user name or password.");
    };
    start();
    const auto before = shot();
    message->set_shown(true);
    const auto after = shot();
    // A point on the button away from its caption, at (352, 290). It must look the same with the
    // message shown, so the message neither covers nor dims the button.
    EXPECT_EQ(after.at(button.x + 40, button.y + 24), before.at(button.x + 40, button.y + 24));
    const Rect foot{282, 600 - kMessageMargin - 140 + 50, 460, 40}; // its caption, moved down
    EXPECT_GT(test::readsAs(after, foot, kRegular, "Wrong user name or password.", 24), kReadsAs);
    // The message is still on show here, and the button under its original place has to work all
    // the same.
    tapCentre(button);
    EXPECT_EQ(login.count, 1);
}

TEST_F(CanvasTest, ADropdownPickRaisesItsChangeBindings) {
    Counter changes;
    Dropdown* months = nullptr;
    build = [&](Screen& s, App&) {
        months = &layout::dropdown(s, nullptr, "months", {"1st Month", "2nd Month", "3rd Month"},
                                   {312, 100, 400, 40});
        months->on_change.push_back(changes.bind());
    };
    start();
    tapCentre(months->frame);
    // The list opens below the box, one row per option.
    const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    // The box ends at 100 + 40 = 140. Two whole rows and a half further down is the middle of the
    // third row, which has index 2.
    tap(400, 140 + row * 2 + row / 2);
    EXPECT_EQ(months->selected, 2);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(CanvasTest, ArabicTextStartsAtTheRightAndLatinAtTheLeft) {
    build = [&](Screen& s, App&) {
        // These are joined forms already in visual order, so the side they start from has to be
        // told from the characters themselves.
        layout::label(s, nullptr, "arabic", "\uFEF2\uFE92\uFEE0\uFED7", {100, 100, 600, 40});
        layout::label(s, nullptr, "latin", "Marks", {100, 200, 600, 40});
    };
    start();
    const auto image = shot();
    const auto arabic = test::inkBox(test::inkOf(image, {100, 100, 600, 40}));
    const auto latin = test::inkBox(test::inkOf(image, {100, 200, 600, 40}));
    ASSERT_TRUE(arabic && latin);
    // Measured within a rectangle 600 wide: Arabic ink must end within 3 pixels of its right edge,
    // and Latin ink must begin within 3 of its left.
    EXPECT_NEAR(arabic->x + arabic->w, 600, 3);
    EXPECT_LT(latin->x, 3);
}

// The words of a text, and the split of them into two lines that reads best in the two rows
// of ink: how well each row reads as its own words, shaped as a line of its own.
struct TwoLines {
    // Scores from readsAs for the upper and the lower row; both stay 0 for a text of one word,
    // which cannot be split.
    double first = 0, second = 0;
    double swapped = 0; // the same two lines read the other way round
};
// Where the canvas breaks a line depends on its measuring, so this tries every place between two
// words and keeps the split whose two scores add up to the most. Four words, for example, give
// three splits: 1 + 3, 2 + 2 and 3 + 1.
TwoLines readTwoLines(const test::Image& image, const Rect& top, const Rect& below,
                      const std::string& logical, const ArabicShaper& shaper, float pixels) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= logical.size();) {
        // After the last word find gives npos, which the min turns into the end of the text; the
        // next start then lies past the end and the loop stops.
        const auto blank = std::min(logical.find(' ', at), logical.size());
        words.push_back(logical.substr(at, blank - at));
        at = blank + 1;
    }
    // The words of one line are shaped together and apart from the other line's, because visual
    // order runs within a line. Shaping the whole text first and cutting it afterwards would put
    // its last words on top.
    auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i)
            out += (i > from ? " " : "") + words[i];
        return shaper.shape(out, true, false);
    };
    TwoLines best;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const double first = test::readsAs(image, top, kRegular, join(0, k), pixels);
        const double second = test::readsAs(image, below, kRegular, join(k, words.size()), pixels);
        // The swapped score is worked out for the winning split, so it describes the same two
        // lines as the other two scores.
        if (first + second > best.first + best.second)
            best = {first, second,
                    test::readsAs(image, top, kRegular, join(k, words.size()), pixels)};
    }
    return best;
}

TEST_F(CanvasTest, AShapedLabelTooWideForOneLineWrapsWithItsFirstWordsOnTop) {
    // A hint the app shaped (through the Fix button) into a box narrower than its one line.
    const std::string hint = "من فضلك اكتب كل بياناتك بالحروف الإنجليزية";
    const Rect box{300, 100, 240, 40};
    build = [&](Screen& s, App&) {
        // Shaped by the fixture's shaper, the one the canvas holds, so that the canvas can find
        // the logical text again and break it in reading order.
        layout::label(s, nullptr, "hint", shaper.shape(hint, false, true), box);
    };
    start();
    const auto image = shot();
    // Twice the height of the label's box, so that a second line running below the box is seen.
    const auto ink = test::inkBox(test::inkOf(image, {box.x, box.y, box.w, 80}));
    ASSERT_TRUE(ink);
    EXPECT_GT(ink->h, 35); // two lines at the body size, not one shrunk line
    EXPECT_LE(ink->w, box.w);
    // Two rows of 24 pixels, one starting at 98 and the other at 123.
    const auto lines = readTwoLines(image, {box.x, box.y - 2, box.w, 24},
                                    {box.x, box.y + 23, box.w, 24}, hint, shaper, 20);
    EXPECT_GT(lines.first, kReadsAs);
    EXPECT_GT(lines.second, kReadsAs);
    // Guards against the lines coming out in the wrong order, with the end of the hint above its
    // beginning.
    EXPECT_LT(lines.swapped, kReadsAs);
}

TEST_F(CanvasTest, ALongAnnouncementWrapsIntoTheEmptySpaceBelowAtTheBodySize) {
    // As the feed shows one: logical text from the server, in a slot one line high, with empty
    // slots and then a button below.
    const std::string text = "تذكير مهم لكل الطلاب: امتحان الشهر القادم يوم السبت في الساعة "
                             "العاشرة صباحا في مركز مدينة نصر، من فضلكم احضروا الكتاب والآلة "
                             "الحاسبة ولا تتأخروا عن الموعد";
    const Rect slot{112, 66, 800, 44};
    build = [&](Screen& s, App&) {
        layout::label(s, nullptr, "texts[0]", text, slot);
        layout::label(s, nullptr, "texts[1]", "", {112, 118, 800, 44});
        layout::button(s, nullptr, "below", "Below", {112, 170, 200, 40}, {});
    };
    start();
    const auto image = shot();
    // The strip starts at the window's left edge and not at the slot's, so ink that spills out to
    // the left is found. It ends at 66 + 100 = 166, just above the button at 170.
    const auto ink = test::inkBox(test::inkOf(image, {0, slot.y, kCanvasWidth, 100}));
    ASSERT_TRUE(ink);
    EXPECT_GT(ink->h, 35);
    EXPECT_GE(ink->x, slot.x - 1);   // nothing cut off at the left
    EXPECT_LE(ink->y + ink->h, 100); // clear of the button
    const auto lines = readTwoLines(image, {slot.x, slot.y - 2, slot.w, 24},
                                    {slot.x, slot.y + 23, slot.w, 24}, text, shaper, 20);
    EXPECT_GT(lines.first, kReadsAs);
    EXPECT_GT(lines.second, kReadsAs);
}

TEST_F(CanvasTest, EveryAnnouncementOfTheFeedIsShownWholeAtTheBodySizeAndTheFeedScrolls) {
    // Two of the longest announcements, single words that no line holds, between two short
    // ones: the feed grows past the window and scrolls.
    std::string digits, letters;
    // Every number is padded to four digits and ends in a semicolon, as in 0007; or 0042; or
    // 0199;. That makes 200 * 5 = 1000 characters without a blank, as many as the letters below.
    for (int i = 0; i < 200; ++i)
        digits += (i < 10 ? "000" : i < 100 ? "00" : "0") + std::to_string(i) + ";";
    for (int i = 0; i < 100; ++i)
        letters += "ABCDEFGHIJ";
    start(true);
    t->openScreen(AnnouncementsScreen);
    // Answers the first request for this page. The reply goes from the oldest announcement to the
    // newest; the screen shows them the other way round, with the date in front and slashes in it.
    t->fake.http.to("Get_Announcements.php")
        .at(0)
        ->reply("Welcome to Physics!%04-03-2019@" + letters + "%05-03-2019@" + digits +
                "%06-03-2019@Newest%07-03-2019@");
    frame();
    frame();
    const auto* list = t->app.screen().find<Panel>("AnnouncementsScreen.Feed");
    ASSERT_TRUE(list);
    const Rect feed = list->frame;
    const Rect first = t->app.screen().find<Label>("display_announcements.texts[0]")->frame;

    auto image = shot();
    EXPECT_GT(test::readsAs(image, first, kRegular, "07/03/2019: Newest", 20), kReadsAs);
    // The next one starts below it with its date alone on a line, at the size of the first.
    const Rect dateLine{first.x, first.y + first.h + 6, first.w, 24};
    EXPECT_GT(test::readsAs(image, dateLine, kRegular, "06/03/2019:", 20), kReadsAs);
    const auto date = test::inkBox(test::inkOf(image, dateLine));
    ASSERT_TRUE(date);
    // Ink at least 14 pixels high shows that the long word was broken over lines and the text not
    // shrunk to fit.
    EXPECT_GE(date->h, 14);
    // Its digits fill the feed's lines below, clear of the window's foot.
    EXPECT_TRUE(test::inkBox(test::inkOf(image, {feed.x, 500, first.w, 80})));
    EXPECT_FALSE(test::inkBox(test::inkOf(image, {feed.x, feed.y + feed.h, first.w, 8}), 0.05f));

    // The wheel over the feed scrolls it to its end, the oldest last and whole.
    canvas->io().MousePos = ImVec2(feed.x + feed.w / 2, feed.y + feed.h / 2);
    // ImGui clears the wheel after a frame, so it is set anew each time. Sixty rounds are meant to
    // be more than the feed needs; at its end further turns change nothing.
    for (int i = 0; i < 60; ++i) {
        canvas->io().MouseWheel = -5;
        frame();
    }
    image = shot();
    // Scrolled to the end, the last card stands on the feed's lower edge. It is as high as the
    // first card, since both hold a single line.
    const Rect last{first.x, feed.y + feed.h - first.h, first.w, first.h};
    EXPECT_GT(test::readsAs(image, last, kRegular, "04/03/2019: Welcome to Physics!", 20),
              kReadsAs);
}

TEST_F(CanvasTest, TheLookAlikesOfSeparatorsAreDrawnAsTheCharactersTyped) {
    // As the server writes "%" and "@" typed into an announcement; the window's font has no
    // glyph for either look-alike.
    const Rect box{112, 66, 800, 44};
    Label* label = nullptr;
    build = [&](Screen& s, App&) {
        label = &layout::label(s, nullptr, "texts[0]", "50\uFF05 \uFF20 5\uFF0F6", box);
    };
    start();
    EXPECT_GT(test::readsAs(shot(), box, kRegular, "50% @ 5/6", 20), kReadsAs);
    // The replacement is made for drawing alone; the label keeps the text the server sent.
    EXPECT_EQ(label->text, "50\uFF05 \uFF20 5\uFF0F6");
}

TEST_F(CanvasTest, EnterInAFieldTapsTheMainButtonAfterIt) {
    Counter login, forgot;
    TextField* password = nullptr;
    build = [&](Screen& s, App&) {
        password = &layout::passwordField(s, nullptr, "login.pwField", "", {312, 100, 400, 40});
        // The main button comes right after the field and the side errand behind it, so Enter has
        // two buttons to choose from and must pick this one.
        layout::button(s, nullptr, "login.Login", "Login", {312, 160, 400, 48}, login.bind());
        layout::button(s, nullptr, "login.Forgot_Password", "Forgot?", {312, 220, 400, 40},
                       forgot.bind());
    };
    start();
    tapCentre(password->frame);
    canvas->io().AddInputCharactersUTF8("secret1");
    frame();
    // Without the window's backend the test names the key as the backend would.
    constexpr int kEnterKey = 40;
    // ImGui looks up Enter through this map, so the number matters only in being the same here and
    // in KeysDown.
    canvas->io().KeyMap[ImGuiKey_Enter] = kEnterKey;
    canvas->io().KeysDown[kEnterKey] = true;
    frame();
    // The key is held for one frame and let go in the next, so it counts as a single press.
    canvas->io().KeysDown[kEnterKey] = false;
    frame();
    EXPECT_EQ(password->text, "secret1");
    EXPECT_EQ(login.count, 1);
    EXPECT_EQ(forgot.count, 0);
}

TEST_F(CanvasTest, EnterInAColumnOfMarksMovesToTheMarkBelowAndTapsNothing) {
    Counter previous;
    std::vector<TextField*> marks;
    build = [&](Screen& s, App&) {
        // Two fields one under the other, at 144 and 144 + 42 = 186, with names that differ in the
        // index alone.
        for (int i = 0; i < 2; ++i)
            marks.push_back(&layout::field(s, nullptr,
                                           "Mark_Sheet.Marks[" + std::to_string(i) + "]", "",
                                           {580, 144 + 42.0f * static_cast<float>(i), 130, 36}));
        layout::button(s, nullptr, "Mark_Sheet.PreviousPage", "Previous", {40, 490, 120, 44},
                       previous.bind());
    };
    start();
    tapCentre(marks[0]->frame);
    canvas->io().AddInputCharactersUTF8("7");
    frame();
    constexpr int kEnterKey = 40;
    canvas->io().KeyMap[ImGuiKey_Enter] = kEnterKey;
    canvas->io().KeysDown[kEnterKey] = true;
    frame();
    canvas->io().KeysDown[kEnterKey] = false;
    frame();
    // One frame more, to let the focus reach the lower mark before the next character is typed.
    frame();
    canvas->io().AddInputCharactersUTF8("9");
    frame();
    EXPECT_EQ(marks[0]->text, "7");
    EXPECT_EQ(marks[1]->text, "9") << "the typing went on in the mark below";
    // Here too a button follows the fields, but Enter in the marks must not tap it, or the teacher
    // would leave the page while typing.
    EXPECT_EQ(previous.count, 0);
}

TEST_F(CanvasTest, ASideErrandLooksLikeALinkBesideTheMainButton) {
    const Rect main{312, 100, 400, 48}, side{312, 170, 400, 40};
    build = [&](Screen& s, App&) {
        layout::button(s, nullptr, "login.Login", "Login", main, {});
        layout::button(s, nullptr, "login.Forgot_Password", "Forgot your password?", side, {});
    };
    start();
    const auto image = shot();
    // A point far from both buttons, taken as the plain background.
    const std::uint32_t background = image.at(100, 500);
    EXPECT_NE(image.at(main.x + 20, main.y + 4), background); // a filled button
    EXPECT_EQ(image.at(side.x + 20, side.y + 4), background); // words on nothing
    EXPECT_GT(test::readsAs(image, {side.x, side.y, side.w, side.h / 2 + 10}, kRegular,
                            "Forgot your password?", 20),
              kReadsAs);
}

TEST(Theme, TheWindowFollowsTheSchemeAskedForAndIsLightOtherwise) {
    struct Case {
        const char* sabora;
        const char* gtk;
        // Compared by address: chosenPalette returns a reference to one of the two palettes.
        const theme::Palette* chosen;
    } cases[] = {
        {"dark", nullptr, &theme::kDark},
        {"light", "Adwaita:dark", &theme::kLight}, // asked for by name: that wins
        {nullptr, "Adwaita:dark", &theme::kDark},
        {"", "Adwaita", &theme::kLight},
        {nullptr, nullptr, &theme::kLight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(&theme::chosenPalette(c.sabora, c.gtk), c.chosen)
            << (c.sabora ? c.sabora : "-") << " " << (c.gtk ? c.gtk : "-");
}

TEST(Theme, ADarkWindowDrawsLightTextOnADarkGround) {
    SurfacePtr surface{
        SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_RGBA32)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
    RememberingShaper shaper;
    test::TestApp t(Settings(), [](Screen& s, App&) {
        layout::label(s, nullptr, "words", "Marks", {100, 100, 400, 40});
    });
    // The test makes its own canvas because the fixture's is built without naming a palette.
    Canvas canvas(renderer.get(), shaper, theme::kDark);
    canvas.begin(0, Canvas::Input::Own);
    canvas.paint(t.app);
    canvas.render();
    const auto image = imageOf(canvas.readPixels());
    const auto luminance = [](std::uint32_t c) {
        return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    };
    // At most 191 of 765, which is a mean below 64 for each of the three colours.
    EXPECT_LT(luminance(image.at(700, 500)), 3 * 64);
    EXPECT_GT(test::readsAs(image, {100, 100, 400, 40}, kRegular, "Marks", 20), kReadsAs);
}

TEST_F(CanvasTest, APictureIsBlendedIntoItsRectangleAndItsTextureLastsWhileItIsDrawn) {
    PictureComponent* component = nullptr;
    build = [&](Screen& s, App& a) {
        component = &s.make<PictureComponent>(a);
        // 2 x 1: an opaque blue pixel and a half-transparent one.
        component->picture.width = 2;
        component->picture.height = 1;
        component->picture.rgba = {0, 0, 255, 255, 0, 0, 255, 128};
        component->picture.generation = 1;
    };
    start();
    // The two pixels are stretched over 440 x 440, so each fills a half 220 wide. The points read
    // below, x = 390 and x = 610, are the centres of the halves, away from the seam where scaling
    // may mix the colours.
    const auto image = shot();
    const std::uint32_t background = image.at(100, 500);
    // Red is the lowest byte and blue the third, so pure blue reads as 0xFF0000; the mask drops
    // alpha.
    EXPECT_EQ(image.at(390, 240) & 0xFFFFFF, 0xFF0000u); // blue, in RGBA byte order
    const auto blue = (image.at(610, 240) >> 16) & 0xFF;
    const auto red = image.at(610, 240) & 0xFF;
    // An alpha of 128 is about half, so blue lies midway between 255 and the background's, and red
    // is half the background's. The 3 allows for rounding.
    EXPECT_NEAR(blue, (255 + ((background >> 16) & 0xFF)) / 2.0, 3);
    EXPECT_NEAR(red, (background & 0xFF) / 2.0, 3);
    // Ten pixels left of the rectangle nothing may have changed.
    EXPECT_EQ(image.at(270, 240), background);
    ASSERT_EQ(canvas->drawn().size(), 1u);
    EXPECT_EQ(canvas->drawn()[0].where, (Rect{280, 20, 440, 440}));

    frame();
    frame();
    // Still one after several frames: the texture is reused and not made again for each.
    EXPECT_EQ(canvas->pictures().cachedTextures(), 1u);
    // A new content gets a new texture.
    component->picture.rgba = {255, 0, 0, 255, 255, 0, 0, 255};
    // Raised together with the pixels, because the generation marks the content as new; whoever
    // changes rgba has to do the same.
    ++component->picture.generation;
    EXPECT_EQ(shot().at(390, 240) & 0xFFFFFF, 0x0000FFu);
    component->drawing = false;
    frame();
    // A single frame in which the picture is not drawn is enough for its texture to be dropped.
    EXPECT_EQ(canvas->pictures().cachedTextures(), 0u);
}

TEST_F(CanvasTest, HugeOddAndBrokenTextsAreDrawnWithoutHarm) {
    Dropdown* many = nullptr;
    build = [&](Screen& s, App&) {
        // Twenty thousand pieces with a line break at every fiftieth make 400 lines of mixed
        // Arabic and Latin, used both as a label and as a field's text.
        std::string huge;
        for (int i = 0; i < 20000; ++i)
            huge += i % 50 == 49 ? "\n" : "قلبي ab ";
        layout::label(s, nullptr, "huge", huge, {100, 100, 400, 40});
        // Bytes that are not UTF-8, the ## that ImGui reads as the start of an identifier, and
        // signs that printf would take as conversions.
        layout::label(s, nullptr, "broken", "\xFF\xC3 ## %s %n \xE2\x80", {100, 150, 400, 40});
        layout::field(s, nullptr, "long", "", {100, 200, 400, 40}).text = huge;
        layout::button(s, nullptr, "odd", "###", {100, 250, 400, 40}, {});
        std::vector<std::string> options(2000, "## option");
        many = &layout::dropdown(s, nullptr, "many", options, {100, 300, 400, 40});
        // The list has 2000 options, so this index points past its end; opening the list below
        // makes the canvas deal with it.
        many->selected = 5000; // outside the list
        // Far outside the window, without width and with a negative height.
        layout::label(s, nullptr, "nowhere", "x", {-5000, 1e9f, 0, -3});
    };
    start();
    tapCentre(many->frame);
    frame();
    const auto image = shot();
    EXPECT_GT(test::drawnFraction(image), 0.005);
}

TEST_F(CanvasTest, AMalformedPictureIsSkippedWithoutHarm) {
    build = [&](Screen& s, App& a) {
        auto& c = s.make<PictureComponent>(a);
        c.picture.width = 4000;
        c.picture.height = 4000;
        // A picture of that size needs 4000 * 4000 * 4 = 64,000,000 bytes, and there are 4.
        c.picture.rgba = {1, 2, 3, 4}; // far fewer pixels than it claims
    };
    start();
    const auto image = shot();
    // The middle of the rectangle shows the plain background, so the picture was left out and the
    // rest of the frame was drawn.
    EXPECT_EQ(image.at(500, 240), image.at(100, 500));
}

} // namespace
} // namespace sabora
