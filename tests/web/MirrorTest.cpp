/*
 * Checks which calls the mirror makes on its sink when it is given a screen or a list of pictures.
 * A test builds widgets, runs update and compares the recorded lines, such as "text 1 bye", where
 * 1 is the widget's place in the order it was added. The mirror remembers what it sent, so a first
 * update describes the whole screen and later ones only the differences. Tests therefore take the
 * recorded calls between updates, to judge each update alone.
 */
#include "hosts/web/Mirror.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/web/RecordingSink.h"

namespace sabora::web {
namespace {

using test::RecordingSink;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A small screen: a panel holding a label, and beside it a password field, a dropdown and a
// button.
struct Tree {
    explicit Tree(int number = 1) : screen(number, {}) {
        // The order of the adds fixes the indexes that the expected calls use: box 0, box.Text 1,
        // login.pwField 2, pick 3 and go 4.
        panel = &screen.add<Panel>(nullptr, "box");
        panel->frame = {100, 200, 400, 100};
        panel->opaque = true;
        label = &screen.add<Label>(panel, "box.Text", "hello");
        label->frame = {110, 210, 300, 40};
        field = &screen.add<TextField>(nullptr, "login.pwField");
        field->masked = true;
        field->placeholder = "Password";
        field->frame = {312, 90, 400, 40};
        choice = &screen.add<Dropdown>(nullptr, "pick", std::vector<std::string>{"a", "b"});
        choice->frame = {312, 140, 400, 40};
        go = &screen.add<Button>(nullptr, "go", "Go");
        go->frame = {312, 190, 190, 40};
    }
    Screen screen;
    // These point at widgets the screen holds, so they must not be used once the tree is gone.
    Panel* panel;
    Label* label;
    TextField* field;
    Dropdown* choice;
    Button* go;
};

TEST(Mirror, BuildsEveryElementOnceWithItsParentFirst) {
    Tree tree;
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(tree.screen);
    const auto calls = sink.take();
    // Keeps only the reset and create calls, in order, so the exact comparison below does not
    // depend on the frames, texts and other calls sent in between.
    const std::vector<std::string> creates = [&] {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.starts_with("create") || c.starts_with("reset"))
                out.push_back(c);
        return out;
    }();
    // A create line reads index, kind, parent index (-1 for none), name and flags. The kinds seen
    // in these tests are 0 label, 1 text field, 2 dropdown, 3 button, 4 panel and 5 chart. The 1
    // after reset is the generation, not the screen's number: a later test gets "reset 2" for
    // another screen numbered 1.
    EXPECT_THAT(creates, ElementsAre("reset 1 LoginScreen", "create 0 4 -1 box opaque",
                                     "create 1 0 0 box.Text", "create 2 1 -1 login.pwField masked",
                                     "create 3 2 -1 pick", "create 4 3 -1 go"));
    // A child's frame is relative to its panel; the order ranks rows, then columns.
    EXPECT_THAT(calls,
                ::testing::Contains("frame 1 10,10,300,40 #" + std::to_string(210 * 2048 + 110)));
    EXPECT_THAT(calls, ::testing::Contains("options 3 [a][b]"));
    EXPECT_THAT(calls, ::testing::Contains("placeholder 2 Password"));
    EXPECT_EQ(mirror.widget(mirror.generation(), 4), tree.go);
}

TEST(Mirror, SendsOnlyWhatChanged) {
    Tree tree;
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(tree.screen);
    // Drops the calls of the first, complete update, so the next check sees only what the second
    // one sends.
    sink.take();

    mirror.update(tree.screen);
    EXPECT_THAT(sink.take(), IsEmpty());

    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        std::vector<std::string> sent;
    };
    // The cases share one tree and one mirror, so each starts from the state the previous one
    // left, and their order matters. Appending an option sends "selected 3 1" because the
    // selection case had just chosen index 1, and "focus kept" expects silence because the focus
    // set before it is still on. Moving the button to x 0 gives the order 190 * 2048 + 0 = 389120.
    const Case cases[] = {
        {"label text", [](Tree& t) { t.label->text = "bye"; }, {"text 1 bye"}},
        {"panel hidden", [](Tree& t) { t.panel->set_shown(false); }, {"shown 0 0"}},
        {"button disabled", [](Tree& t) { t.go->interactable = false; }, {"enabled 4 0"}},
        {"field typed by the app", [](Tree& t) { t.field->text = "x"; }, {"text 2 x"}},
        {"selection", [](Tree& t) { t.choice->selected = 1; }, {"selected 3 1"}},
        // New options reset a select's choice in the page, so the index follows them.
        {"options appended",
         [](Tree& t) { t.choice->options.push_back("c"); },
         {"options 3 [a][b][c]", "selected 3 1"}},
        {"moved", [](Tree& t) { t.go->frame.x = 0; }, {"frame 4 0,190,190,40 #389120"}},
        {"focus given", [](Tree& t) { t.field->focus = true; }, {"focus 2"}},
        {"focus kept", [](Tree&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(tree);
        mirror.update(tree.screen);
        EXPECT_EQ(sink.take(), c.sent);
    }
}

TEST(Mirror, ANewScreenStartsAFreshGenerationAndOldInputFindsNothing) {
    RecordingSink sink;
    Mirror mirror(sink);
    auto first = std::make_unique<Tree>(1);
    mirror.update(first->screen);
    const auto old = mirror.generation();
    ASSERT_EQ(mirror.widget(old, 4), first->go);

    // The same number with other widgets is another copy of the screen too.
    Screen reloaded(1, {});
    reloaded.add<Button>(nullptr, "other", "Other");
    mirror.update(reloaded);
    EXPECT_THAT(sink.calls, ::testing::Contains("reset 2 LoginScreen"));
    // Index 0 exists in the new copy too, so the null result depends on the old generation being
    // refused, not on the index.
    EXPECT_EQ(mirror.widget(old, 0), nullptr);
    EXPECT_NE(mirror.widget(mirror.generation(), 0), nullptr);
    // With a single widget only index 0 is valid; one past the end and a negative index must both
    // yield null rather than read outside the list.
    EXPECT_EQ(mirror.widget(mirror.generation(), 1), nullptr);
    EXPECT_EQ(mirror.widget(mirror.generation(), -1), nullptr);
}

// The calls the mirror made for one element, of one kind ("text 3 ", "describe 3 ").
std::vector<std::string> callsFor(const std::vector<std::string>& calls, const std::string& start) {
    // Callers end the prefix with a space, so that "text 1 " does not also match a call for
    // element 10. The calls keep the order in which they were made.
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with(start))
            out.push_back(c);
    return out;
}

TEST(Mirror, ShapedTextGoesToThePageAsItsLogicalTextRightToLeft) {
    RememberingShaper shaper;
    const std::string hint = "من فضلك اكتب كل بياناتك بالحروف الإنجليزية";
    // The shaper that made the texts is also handed to the mirror, which can then send the logical
    // text for a string it finds whole. With a value appended the string no longer matches, so it
    // goes out as it stands, marked "as-laid-out". For unshaped text the expected reading follows
    // the first letter, past digits and punctuation: the date before Arabic reads "rtl", while
    // "Teacher: " before an Arabic name reads "ltr".
    struct Case {
        const char* what;
        std::string text;
        std::string sent;
        const char* reading;
    } cases[] = {
        {"shaped by the app", shaper.shape(hint, false, true), hint, "rtl"},
        {"shaped, digits too", shaper.shape("الصف 3", false, true), "الصف \u0663", "rtl"},
        // Shaped, then a value added: it reads right only as the one line it lies in.
        {"shaped and added to", shaper.shape(":الاسم", false, true) + "Demo Student",
         shaper.shape(":الاسم", false, true) + "Demo Student", "as-laid-out"},
        {"logical, from the server", "25/12/2026: " + hint, "25/12/2026: " + hint, "rtl"},
        {"Latin", "25/12/2026: Exam on Sunday", "25/12/2026: Exam on Sunday", "ltr"},
        {"Latin with an Arabic name", "Teacher: أحمد", "Teacher: أحمد", "ltr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen, sink and mirror for each case keep the label at index 0 and make its text
        // and reading go out in full.
        Screen screen(1, {});
        screen.add<Label>(nullptr, "hint", c.text);
        RecordingSink sink;
        Mirror mirror(sink, &shaper);
        mirror.update(screen);
        const auto calls = sink.take();
        EXPECT_THAT(callsFor(calls, "text 0 "), ElementsAre("text 0 " + c.sent));
        EXPECT_THAT(callsFor(calls, "reading 0 "),
                    ElementsAre(std::string("reading 0 ") + c.reading));
    }
}

// The mark sheet's column: Enter moves down to the mark below and never taps the page buttons
// that follow the column in reading order; the last mark has nowhere to go.
TEST(Mirror, EnterInAColumnOfMarksMovesToTheMarkBelow) {
    Screen screen(24, {});
    // The three marks share x and width and lie at y 144, 186 and 228, which makes them a column
    // with indexes 0 to 2. The button becomes 3 and the search field 4.
    for (int i = 0; i < 3; ++i)
        screen.add<TextField>(nullptr, "Mark_Sheet.Marks[" + std::to_string(i) + "]").frame = {
            580, 144 + 42.0f * static_cast<float>(i), 130, 36};
    screen.add<Button>(nullptr, "Mark_Sheet.PreviousPage", "Previous").frame = {40, 490, 120, 44};
    screen.add<TextField>(nullptr, "Mark_Sheet.Search").frame = {360, 64, 340, 40};
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(screen);
    // "enter" names the button that Enter taps and "next" the field it moves to, with -1 for none.
    // The search field was added after the button but lies above it, at y 64 against 490, and is
    // still expected to tap it: position counts, not the order of adding.
    EXPECT_THAT(
        callsFor(sink.take(), "describe "),
        ElementsAre(
            "describe 0 label=Marks autocomplete=off inputmode=decimal enter=-1 column next=1",
            "describe 1 label=Marks autocomplete=off inputmode=decimal enter=-1 column next=2",
            "describe 2 label=Marks autocomplete=off inputmode=decimal enter=-1 column next=-1",
            "describe 3 label= autocomplete= inputmode= enter=-1",
            "describe 4 label=Search autocomplete=off inputmode= enter=3"));
}

TEST(Mirror, FieldsAreDescribedFromTheirNamesAndEnterTapsTheMainButtonAfterThem) {
    Screen screen(1, {});
    // Returns the widget so that its placeholder or mask can be set in the same statement. The
    // trailing auto& matters: without it the lambda would return by value, and the settings would
    // be made on a copy.
    auto add = [&](auto& widget, Rect frame) -> auto& {
        widget.frame = frame;
        return widget;
    };
    add(screen.add<Button>(nullptr, "back", "Back"), {16, 12, 110, 40});
    add(screen.add<TextField>(nullptr, "login.usernameField"), {312, 152, 400, 40}).placeholder =
        "User name";
    auto& pw = add(screen.add<TextField>(nullptr, "login.pwField"), {312, 206, 400, 40});
    pw.masked = true;
    pw.placeholder = "Password";
    add(screen.add<Button>(nullptr, "login.Login", "Login"), {312, 266, 400, 48});
    add(screen.add<Button>(nullptr, "login.Forgot_Password", "Forgot?"), {312, 328, 400, 40});
    // The panel takes index 5, which is why the expected descriptions go from 4 to 6. Its fields
    // share the area of the login fields: by height alone Next3 at y 250 would come before Login
    // at y 266, yet the login fields must tap button 3 and the panel's fields button 9.
    auto& page = screen.add<Panel>(nullptr, "register.FirstPanel");
    add(screen.add<TextField>(&page, "register.Student_Mobile"), {312, 100, 400, 40});
    add(screen.add<Dropdown>(&page, "register.SecurityQuestions"), {312, 150, 400, 40});
    add(screen.add<TextField>(&page, "register.Confirm_Password"), {312, 200, 400, 40}).masked =
        true;
    add(screen.add<Button>(&page, "register.Next3", "Register"), {312, 250, 400, 40});
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(screen);
    EXPECT_THAT(callsFor(sink.take(), "describe "),
                ElementsAre("describe 0 label= autocomplete= inputmode= enter=-1",
                            "describe 1 label=User name autocomplete=username inputmode= enter=3",
                            "describe 2 label=Password autocomplete=current-password inputmode= "
                            "enter=3",
                            "describe 3 label= autocomplete= inputmode= enter=-1",
                            "describe 4 label= autocomplete= inputmode= link enter=-1",
                            // Enter on a page taps its own button, not one outside it.
                            "describe 6 label=Student mobile autocomplete=tel-national "
                            "inputmode=tel enter=9",
                            "describe 7 label=Security question autocomplete= inputmode= enter=-1",
                            "describe 8 label=Confirm password autocomplete=new-password "
                            "inputmode= enter=9",
                            "describe 9 label= autocomplete= inputmode= enter=-1"));
}

TEST(Mirror, ALabelMayGrowOverTheEmptyRoomBelowItAndNoFurther) {
    Screen screen(11, {});
    auto& first = screen.add<Label>(nullptr, "texts[0]", "a long announcement");
    first.frame = {112, 66, 800, 44};
    // An empty label does not limit the one above it. The room runs from the first label's top to
    // the next obstacle less 4: 170 - 66 - 4 = 100 to the button, and 118 - 66 - 4 = 48 once this
    // label has text.
    auto& second = screen.add<Label>(nullptr, "texts[1]", "");
    second.frame = {112, 118, 800, 44};
    screen.add<Button>(nullptr, "more", "More").frame = {112, 170, 200, 40};
    // The first label ends at x 912, so this button at x 950 shares no column with it and must not
    // cut its room, although its y of 80 is below the label's top.
    screen.add<Button>(nullptr, "aside", "Aside").frame = {950, 80, 60, 40}; // not below it
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(screen);
    EXPECT_THAT(callsFor(sink.take(), "room 0 "), ElementsAre("room 0 100")); // to the button
    second.text = "another";
    mirror.update(screen);
    EXPECT_THAT(callsFor(sink.take(), "room 0 "), ElementsAre("room 0 48")); // to the next one
}

TEST(Mirror, LabelsAndOptionsShowTheLookAlikesOfSeparatorsAsTypedAndFieldsKeepTheirText) {
    const std::string sent = "50\uFF05 \uFF20 the centre"; // as the server wrote "50% @ ..."
    Tree tree;
    tree.label->text = sent;
    tree.choice->options = {sent, "b"};
    tree.field->masked = false;
    tree.field->text = sent;
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(tree.screen);
    const auto calls = sink.take();
    EXPECT_THAT(callsFor(calls, "text 1 "), ElementsAre("text 1 50% @ the centre"));
    EXPECT_THAT(callsFor(calls, "options 3 "), ElementsAre("options 3 [50% @ the centre][b]"));
    EXPECT_THAT(callsFor(calls, "text 2 "), ElementsAre("text 2 " + sent));
    // The widgets keep what the server sent, and nothing goes again while it stays.
    EXPECT_EQ(tree.label->text, sent);
    // The widget's text still differs from the text sent for it. A mirror that compared those two
    // directly would send the label and the options again on every update.
    mirror.update(tree.screen);
    EXPECT_THAT(sink.take(), IsEmpty());
}

TEST(Mirror, AFeedTellsThePageItFlowsWithTheGapOfItsLayout) {
    Screen screen(11, {});
    auto& feed = screen.add<Panel>(nullptr, "feed");
    feed.frame = {112, 66, 824, 524};
    feed.flows = true;
    // Card 0 covers y 66 to 110 and card 1 starts at 118, so the expected gap is 118 - 110 = 8.
    // The plain panel added afterwards does not flow and must produce no such call.
    for (int i = 0; i < 2; ++i)
        screen.add<Panel>(&feed, "card" + std::to_string(i)).frame = {112, 66 + 52.0f * i, 800, 44};
    screen.add<Panel>(nullptr, "plain").frame = {0, 0, 10, 10};
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(screen);
    EXPECT_THAT(callsFor(sink.take(), "flows "), ElementsAre("flows 0 8"));
}

TEST(Mirror, PicturesGoOnlyWhenNewOrChanged) {
    RecordingSink sink;
    Mirror mirror(sink);
    Picture picture;
    picture.width = 2;
    picture.height = 1;
    // Four bytes for each of the 2 * 1 pixels.
    picture.rgba.assign(8, 255);
    const Rect where{280, 20, 440, 440};

    mirror.pictures({{&picture, where}});
    EXPECT_THAT(sink.take(), ElementsAre("picture 0 2x1 changed at 280,20"));
    mirror.pictures({{&picture, where}});
    EXPECT_THAT(sink.take(), IsEmpty());
    // The pixels stay the same here; the higher generation alone makes the picture count as
    // changed. Code that alters pixels must therefore raise it, or the page keeps the old ones.
    ++picture.generation;
    mirror.pictures({{&picture, where}});
    EXPECT_THAT(sink.take(), ElementsAre("picture 0 2x1 changed at 280,20"));
    // A new place sends the call without "changed", so a move does not cost another transfer of
    // the pixels.
    mirror.pictures({{&picture, {0, 0, 10, 10}}});
    EXPECT_THAT(sink.take(), ElementsAre("picture 0 2x1 at 0,0"));
    // Going from one picture to none is reported once; a second empty list is no change and sends
    // nothing.
    mirror.pictures({});
    EXPECT_THAT(sink.take(), ElementsAre("picturesEnd 0"));
    mirror.pictures({});
    EXPECT_THAT(sink.take(), IsEmpty());
}

} // namespace
} // namespace sabora::web

namespace sabora::web {
namespace {

TEST(Mirror, AChartsShapesGoToItsCanvasWhenTheyChangeOnly) {
    Screen screen(23, {});
    auto& chart = screen.add<Chart>(nullptr, "All_Marks.MarksChart");
    chart.frame = {520, 96, 480, 460};
    chart.description = "No marks yet.";
    // The text carries the byte 0x1e, which also ends a record in the sent form. Its literal is
    // split because a hex escape takes in every hex digit after it, so "\x1e1" would be read as a
    // single escape; the expected string below is split for the same reason.
    chart.set_shapes({FilledRect{{0, 0, 10.5f, 20}, {1, 2, 3}},
                      Line{{1, 2}, {3, 4}, 2.5f, {0xEA, 0x58, 0x0C, 0x80}},
                      TextAt{{5, 6},
                             "Q\x1e"
                             "1",
                             16,
                             {0, 0, 0},
                             TextAt::Align::Centre}});
    RecordingSink sink;
    Mirror mirror(sink);
    mirror.update(screen);
    // A shape goes out as a letter (r, l or t) and its values, parted by 0x1f and closed by 0x1e.
    // Colours become eight hex digits: {1, 2, 3} has no alpha given and ends in ff, while the
    // line's 0x80 is kept as 80. In the text record, 16 is the size and the 1 after it the centred
    // alignment.
    const auto calls = sink.take();
    EXPECT_THAT(calls, ::testing::Contains("create 0 5 -1 All_Marks.MarksChart"));
    EXPECT_THAT(calls, ::testing::Contains("text 0 No marks yet."));
    // The record cut inside the text is dropped, so the text cannot end its record early.
    EXPECT_THAT(calls, ::testing::Contains("shapes 0 480x460 r\x1f"
                                           "0\x1f"
                                           "0\x1f"
                                           "10.5\x1f"
                                           "20\x1f#010203ff\x1el\x1f"
                                           "1\x1f"
                                           "2\x1f"
                                           "3\x1f"
                                           "4\x1f"
                                           "2.5\x1f#ea580c80\x1et\x1f"
                                           "5\x1f"
                                           "6\x1f"
                                           "16\x1f"
                                           "1\x1f#000000ff\x1fQ1\x1e"));
    mirror.update(screen);
    EXPECT_THAT(sink.take(), IsEmpty());
    // Clearing the shapes must still send a call, with an empty list, or the canvas would go on
    // showing the old drawing.
    chart.set_shapes({});
    mirror.update(screen);
    EXPECT_THAT(sink.take(), ElementsAre("shapes 0 480x460 "));
}

} // namespace
} // namespace sabora::web
