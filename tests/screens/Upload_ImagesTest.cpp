/*
 * Checks the screen that fetches a picture as base64 text and draws it, along with its SMS
 * shortcut. A click sends the request, the test answers it by hand, and after two frames a
 * recording pass notes what would be drawn. The fake decoder takes the picture's size from the
 * decoded text, so a width of 800 identifies the good picture and a width of 1 its one-pixel
 * replacement.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "screens/staff/Upload_Images.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

// Records what a drawing pass draws.
struct RecordingPass : DrawPass {
    // Keeps the size by value and not a reference to the picture, so a record stays valid after
    // the picture is replaced.
    struct Drawn {
        Rect where;
        int w, h;
    };
    std::vector<Drawn> drawn;
    void drawPicture(const Picture& p, const Rect& where) override {
        drawn.push_back({where, p.width, p.height});
    }
};

class PictureViewer : public ::testing::Test {
protected:
    TestApp t;
    // Each test of this fixture therefore starts on the picture screen with nothing fetched yet.
    void SetUp() override { t.openScreen(PublishScheduleScreen); }
    std::vector<RecordingPass::Drawn> drawPass() {
        RecordingPass pass;
        t.app.draw(pass);
        return pass.drawn;
    }
    // Runs one whole fetch, with the loading panel checked both before the reply and after it. A
    // failed ASSERT in here returns from this helper alone, and the calling test carries on.
    void fetch(std::string reply) {
        t.click("Upload_Images.drawImage");
        ASSERT_EQ(t.fake.http.last().method, "GET");
        ASSERT_TRUE(t.fake.http.last().address.ends_with("/index.php"));
        EXPECT_TRUE(t.widget<Panel>("Upload_Images.LoadingScreen").shown());
        // last() is the request of the click above, so the reply must be given before anything
        // else is sent.
        t.fake.http.last().reply(std::move(reply));
        t.frames(2); // the frame of the click, then the one after the reply
        EXPECT_FALSE(t.widget<Panel>("Upload_Images.LoadingScreen").shown());
    }
};

TEST_F(PictureViewer, NothingIsDrawnBeforeAFetch) {
    EXPECT_TRUE(drawPass().empty());
}

TEST_F(PictureViewer, AWidePictureIsDrawnAsTheCentredSquare) {
    fetch("ODAweDQwMA=="); // "800x400" for the fake decoder
    const auto drawn = drawPass();
    ASSERT_EQ(drawn.size(), 1u);
    // The target is a square of 440 although the picture is twice as wide as high, and the pass
    // still receives the picture at its full 800 by 400.
    EXPECT_EQ(drawn[0].where, (Rect{280, 20, 440, 440}));
    EXPECT_EQ(drawn[0].w, 800);
    EXPECT_EQ(drawn[0].h, 400);
}

TEST_F(PictureViewer, UnreadableBytesStillReplaceThePictureWithOnePixel) {
    fetch("ODAweDQwMA==");
    // Empty text is valid base64, so it gets past that step and fails as a picture, which replaces
    // the earlier one.
    fetch(""); // an empty reply decodes to no bytes
    const auto drawn = drawPass();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].w, 1);
    EXPECT_EQ(drawn[0].h, 1);
}

TEST_F(PictureViewer, TextThatIsNotBase64KeepsTheEarlierPicture) {
    fetch("ODAweDQwMA==");
    // Spaces and exclamation marks are outside the base64 alphabet, so this fails one step sooner
    // and the earlier picture stays.
    fetch("not base64 !!");
    const auto drawn = drawPass();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].w, 800);
}

TEST_F(PictureViewer, AFailedFetchKeepsTheEarlierPictureAndLogsTheErrorOnce) {
    fetch("ODAweDQwMA==");
    // The second round relies on the first having kept the picture, so it also shows that repeated
    // failures do not wear it away.
    for (bool transport : {true, false}) {
        // Cleared in each round, so the exact comparison below proves one line per failure and not
        // one in total.
        t.fake.log.lines.clear();
        t.click("Upload_Images.drawImage");
        transport ? t.fake.http.last().failTransport("Couldn't connect to server")
                  : t.fake.http.last().failHttp(502);
        t.frames(2);
        EXPECT_FALSE(t.widget<Panel>("Upload_Images.LoadingScreen").shown());
        const auto drawn = drawPass();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].w, 800);
        EXPECT_EQ(t.fake.log.lines,
                  std::vector<std::string>{transport ? "Couldn't connect to server" : "HTTP 502"});
    }
}

struct UnreadableCase {
    std::string reply;
    int drawnWidth; // 800: the earlier picture stays; 1: the one-pixel picture replaced it
};

class UnreadablePicture : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePicture, WritesOneLogLineAndNeverCrashes) {
    TestApp t;
    t.openScreen(PublishScheduleScreen);
    // The good picture comes first so that there is something to keep or replace.
    for (const std::string& reply : {std::string("ODAweDQwMA=="), GetParam().reply}) {
        t.click("Upload_Images.drawImage");
        t.fake.http.last().reply(reply);
        t.frames(2);
    }
    // Both replies are counted here, so the good one must log nothing and the unreadable one a
    // single line.
    EXPECT_EQ(t.fake.log.lines.size(), 1u);
    RecordingPass pass;
    t.app.draw(pass);
    ASSERT_EQ(pass.drawn.size(), 1u);
    EXPECT_EQ(pass.drawn[0].w, GetParam().drawnWidth);
}

// The first two replies are not base64 and keep the picture. The other three are well-formed
// base64 without a picture in it; the last has 1 << 20 = 1,048,576 letters, a multiple of four,
// and so tests size and not form.
INSTANTIATE_TEST_SUITE_P(Replies, UnreadablePicture,
                         ::testing::Values(UnreadableCase{"not base64 !!", 800},
                                           UnreadableCase{"<html>error</html>", 800},
                                           UnreadableCase{"", 1}, UnreadableCase{"AAAA", 1},
                                           UnreadableCase{std::string(1 << 20, 'A'), 1}));

TEST_F(PictureViewer, SmsShortcutAddressesTheRecipientWithTheEncodedMessage) {
    t.click("Upload_Images.RedirectMe");
    ASSERT_EQ(t.fake.opener.opened.size(), 1u);
    const std::string& address = t.fake.opener.opened[0];
    // Built from the setting, so the test holds for whichever recipient is configured.
    const std::string prefix = "sms:" + t.app.settings().SmsRecipient() + "?&body=";
    ASSERT_TRUE(address.starts_with(prefix)) << address;
    const std::string body = address.substr(prefix.size());
    EXPECT_EQ(body.find(' '), std::string::npos);
    EXPECT_NE(body.find("%20"), std::string::npos);
    // Spaces become %20, while letters and the full stop stay as they are.
    EXPECT_EQ(body, "This%20is%20a%20test%20message%20from%20Sabora.");
}

TEST_F(PictureViewer, LeavingTheScreenEndsAFetch) {
    t.click("Upload_Images.drawImage");
    // The fetch is still unanswered at this point, so its release comes from leaving the screen
    // and not from a finished reply.
    t.openScreen(StaffMenuScreen);
    EXPECT_TRUE(t.fake.http.last().released);
}

} // namespace
} // namespace sabora
