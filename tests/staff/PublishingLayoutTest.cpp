// The layouts of the staff publishing and enrolment screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

struct CaptionCase {
    int screen;
    const char* label;
};

class StaffCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(StaffCaption, IsShapedOncePerCopyOfTheScreen) {
    const CaptionCase c = GetParam();
    TestApp t;
    for (int copy = 0; copy < 2; ++copy) {
        t.openScreen(StaffMenuScreen);
        t.openScreen(c.screen);
        const std::string& text = t.widget<Label>(c.label).text;
        EXPECT_TRUE(text.starts_with("shaped[h](")) << text;
        EXPECT_EQ(text.find("shaped", 1), std::string::npos) << "shaped twice: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StaffCaption,
    ::testing::Values(CaptionCase{AddStudentScreen, "AddStudentScreen.Heading"},
                      CaptionCase{AddStudentScreen, "Registration.DonePanel.Text"},
                      CaptionCase{AddStudentScreen, "Registration.ErrorPanel.Text"},
                      CaptionCase{PublishAnswersScreen, "PublishAnswersScreen.Heading"},
                      CaptionCase{PublishAnswersScreen, "MainMenu_Manager.SecondPanel.Heading"},
                      CaptionCase{PublishAnswersScreen, "MainMenu_Manager.ThirdPanel.Heading"},
                      CaptionCase{PublishAnswersScreen, "upload_answers.DonePanel.Text"},
                      CaptionCase{PublishScheduleScreen, "PublishScheduleScreen.Caption"},
                      CaptionCase{PublishScheduleScreen, "teacher_schedule.DonePanel.Text"},
                      CaptionCase{PublishResourceScreen, "PublishResourceScreen.Heading"},
                      CaptionCase{PublishResourceScreen, "save_res.DonePanel.Text"},
                      CaptionCase{PublishLocationScreen, "PublishLocationScreen.Heading"},
                      CaptionCase{PublishLocationScreen, "upload_location.DonePanel.Text"}));

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool inPopup(const Widget& w) {
    for (const Panel* p = w.parent(); p; p = p->parent())
        if (p->opaque || p->overlay)
            return true;
    return false;
}

// No two widgets on view overlap, each lies inside the window, and a popup's widgets inside it.
void expectNoOverlap(TestApp& t, const std::string& state) {
    std::vector<const Widget*> shown;
    for (const Widget* w : t.app.screen().widgets()) {
        if (w->parent() && (w->parent()->opaque || w->parent()->overlay)) {
            EXPECT_TRUE(inside(w->frame, w->parent()->frame)) << state << ": " << w->name();
        }
        if (w->kind() == WidgetKind::Panel || !w->visible() || inPopup(*w))
            continue;
        EXPECT_TRUE(inside(w->frame, {0, 0, kCanvasWidth, kCanvasHeight}))
            << state << ": " << w->name();
        for (const Widget* other : shown) {
            EXPECT_FALSE(overlaps(w->frame, other->frame))
                << state << ": " << w->name() << " overlaps " << other->name();
        }
        shown.push_back(w);
    }
}

TEST(StaffPublishingLayout, NoWidgetsOverlapOnAnyPage) {
    TestApp t;
    for (int screen :
         {AddStudentScreen, PublishScheduleScreen, PublishResourceScreen, PublishLocationScreen}) {
        t.openScreen(screen);
        expectNoOverlap(t, std::string(screenName(screen)));
    }

    t.openScreen(PublishAnswersScreen);
    const char* pages[] = {"MainMenu_Manager.FirstPanel", "MainMenu_Manager.SecondPanel",
                           "MainMenu_Manager.ThirdPanel"};
    for (const char* page : pages) {
        for (const char* other : pages)
            t.widget<Panel>(other).set_shown(other == page);
        expectNoOverlap(t, page);
    }
}

TEST(StaffPublishingLayout, TheScheduleFormStaysClearOfThePictureArea) {
    TestApp t;
    t.openScreen(PublishScheduleScreen);
    const Rect picture{200, 20, 600, 440};
    for (const Widget* w : t.app.screen().widgets())
        if (w->kind() != WidgetKind::Panel && w->visible() && !inPopup(*w)) {
            EXPECT_FALSE(overlaps(w->frame, picture)) << w->name();
        }
}

} // namespace
} // namespace sabora
