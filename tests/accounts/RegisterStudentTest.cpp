/*
 * Drives the registration screen to a press of Next3, then checks the request that leaves and how
 * the screen reacts to its outcome. The tests fill the pages through the fixture, call submit to
 * get the recorded request, and may then complete it with answer or make it fail by hand. An empty
 * reply leads to the start screen, other text goes back to page one after three seconds, and the
 * failures tried here keep the third page. Time is counted in frames, so delayed changes appear
 * only after enough frames have run.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/accounts/RegistrationFixture.h"

namespace sabora {
namespace {

using test::framesUntil;
using test::neverLogged;
using test::RecordedRequest;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Flattens the request into name and value pairs, so a single comparison covers names, values and
// order, and an added or missing field fails too.
Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

class Submission : public test::RegistrationFixture {
protected:
    RecordedRequest& submit() {
        // No frame runs between the click and last(), so the request has to be recorded by the
        // time click returns.
        t.click("register.Next3");
        return t.fake.http.last();
    }
    // Answers and runs frames until the reply has been read.
    void answer(RecordedRequest& request, const std::string& text) {
        request.reply(text);
        // A result of zero or less fails here. ASSERT_GT returns from answer only, so the calling
        // test still goes on to its own checks.
        ASSERT_GT(framesUntil(t, [&] { return !shown("register.LoadingScreen"); }), 0);
    }
};

TEST_F(Submission, SendsTheFifteenFieldsInOrder) {
    fillFirstPage();
    // Cairo's code 02 is joined to this number, which gives the Home_Phone value 0223456789 below.
    t.type("register.Home_Number", "23456789");
    t.frames(1);
    t.click("register.Next1");
    fillSecondPage();
    t.click("register.Next2");
    fillThirdPage("s3cret9");
    // Must be set before submit, which draws the number that becomes the ID field's text.
    t.fake.random.next = {417};

    RecordedRequest& request = submit();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/registration.php");
    // Other_Location is sent even when empty, while the area code and the password confirmation
    // have no fields of their own.
    EXPECT_EQ(fieldsOf(request), (Fields{
                                     {"Name", "Mona Adel"},
                                     {"Student_Mobile", "01001234567"},
                                     {"Parent_Mobile", "01112345678"},
                                     {"Government", "Cairo"},
                                     {"Home_Phone", "0223456789"},
                                     {"School", "Giza Language School"},
                                     {"Year", "3rd Secondary"},
                                     {"Branch", "Scientific Sciences"},
                                     {"Location", "Nasr City"},
                                     {"Other_Location", ""},
                                     {"User_Name", "mona_adel"},
                                     {"Password", "s3cret9"},
                                     {"Security_Question", "In which city were you born?"},
                                     {"Security_Question_Answer", "Giza"},
                                     {"ID", "417"},
                                 }));
    EXPECT_EQ(t.fake.random.ranges, (std::vector<std::pair<int, int>>{{1, 999}}));
    EXPECT_TRUE(shown("register.LoadingScreen"));
    EXPECT_TRUE(shown("register.ThirdPanel")); // under the overlay while the exchange runs
}

// Fourteen names are left because 1st Secondary has no branches: Branch is dropped, not sent empty
// as Other_Location is in the test above.
TEST_F(Submission, AYearWithoutBranchesSendsNoBranchAndNoHomeNumberSendsNA) {
    fillFirstPage();
    t.click("register.Next1");
    t.type("register.School", "Giza Language School");
    choose("register.Year", "1st Secondary");
    choose("register.Location", "Other");
    t.type("register.OtherLocation", "Zamalek");
    t.frames(1);
    choose("register.Location", "Maadi"); // the text typed for "Other" still goes
    t.frames(1);
    ASSERT_TRUE(enabled("register.Next2"));
    t.click("register.Next2");
    fillThirdPage();

    const RecordedRequest& request = submit();
    EXPECT_EQ(request.fieldNames(),
              (std::vector<std::string>{"Name", "Student_Mobile", "Parent_Mobile", "Government",
                                        "Home_Phone", "School", "Year", "Location",
                                        "Other_Location", "User_Name", "Password",
                                        "Security_Question", "Security_Question_Answer", "ID"}));
    // Cairo has already put 02 in the code field, but a code without a number counts as no phone.
    EXPECT_EQ(request.field("Home_Phone"), "N/A");
    EXPECT_EQ(request.field("Year"), "1st Secondary");
    EXPECT_EQ(request.field("Location"), "Maadi");
    EXPECT_EQ(request.field("Other_Location"), "Zamalek");
}

TEST_F(Submission, LogsTheUserNameWhenBuildingAndNeverThePassword) {
    reachThirdPage();
    RecordedRequest& request = submit();
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{"mona_adel"});
    answer(request, "User name already taken");
    EXPECT_EQ(t.fake.log.lines, (std::vector<std::string>{"mona_adel", "User name already taken"}));
    EXPECT_TRUE(neverLogged(t, "abc123"));
}

TEST_F(Submission, AnEmptyReplyShowsTheDonePanelForThreeSecondsThenTheStartScreen) {
    reachThirdPage();
    answer(submit(), "");
    EXPECT_TRUE(shown("register.DonePanel"));
    EXPECT_FALSE(shown("register.ThirdPanel"));
    // Stopping one frame short and then adding one pins the change to an exact frame, counted from
    // where answer stopped.
    t.frames(test::kFramesOf3s - 1);
    EXPECT_EQ(t.screen(), RegistrationScreen);
    t.frames(1);
    EXPECT_EQ(t.screen(), StartScreen);
}

class Refusal : public Submission, public ::testing::WithParamInterface<const char*> {};

TEST_P(Refusal, ShowsTheServersWordsForThreeSecondsThenPageOneWithEveryField) {
    reachThirdPage();
    answer(submit(), GetParam());
    EXPECT_EQ(t.widget<Label>("register.Errors").text, GetParam());
    EXPECT_TRUE(shown("register.ErrorsPanel"));
    EXPECT_FALSE(shown("register.ThirdPanel"));
    t.frames(test::kFramesOf3s - 1);
    EXPECT_TRUE(shown("register.ErrorsPanel"));
    // During the wait neither page one nor page three is shown; page one comes back with the frame
    // that closes the panel.
    EXPECT_FALSE(shown("register.FirstPanel"));
    t.frames(1);
    EXPECT_FALSE(shown("register.ErrorsPanel"));
    EXPECT_TRUE(shown("register.FirstPanel"));
    EXPECT_FALSE(shown("register.SecondPanel"));
    EXPECT_FALSE(shown("register.ThirdPanel"));
    EXPECT_EQ(t.screen(), RegistrationScreen);

    EXPECT_EQ(text("register.Name"), "Mona Adel");
    EXPECT_EQ(text("register.Country_Code"), "02");
    EXPECT_EQ(text("register.School"), "Giza Language School");
    EXPECT_EQ(t.widget<Dropdown>("register.Branch").selected_text(), "Scientific Sciences");
    EXPECT_EQ(text("register.UserName"), "mona_adel");
    EXPECT_EQ(text("register.Password"), "abc123");
    EXPECT_EQ(text("register.SecurityQuestionAnswer"), "Giza");
}

// Only a reply of length 0 is success; a lone line break is a message like any other.
INSTANTIATE_TEST_SUITE_P(Replies, Refusal, ::testing::Values("User name already taken", "\n", " "));

TEST_F(Submission, AfterARefusalTheStudentCanSendAgainWithAFreshId) {
    reachThirdPage();
    // The first submission takes 417 and the retry takes 23, so a reused ID would show up as 417
    // twice.
    t.fake.random.next = {417, 23};
    answer(submit(), "Already Used");
    t.frames(test::kFramesOf3s);
    // The fields still hold their values, so pressing Next is enough; the frame after each click
    // lets the newly shown page check itself and set its button.
    t.click("register.Next1");
    t.frames(1);
    t.click("register.Next2");
    t.frames(1);
    ASSERT_TRUE(enabled("register.Next3"));
    const RecordedRequest& again = submit();
    EXPECT_EQ(again.field("ID"), "23");
    EXPECT_EQ(t.fake.http.to("registration.php").front()->field("ID"), "417");
}

TEST_F(Submission, BackOnPageOneAfterARefusalLeavesForTheStartScreen) {
    reachThirdPage();
    answer(submit(), "Already Used");
    t.frames(test::kFramesOf3s);
    t.click("back");
    t.frames(1);
    EXPECT_EQ(t.screen(), StartScreen);
}

TEST_F(Submission, TransportAndHttpFailuresAreLoggedAndKeepThePage) {
    reachThirdPage();
    for (bool transport : {true, false}) {
        // The second pass submits again from the same screen without refilling it, so the log is
        // emptied to let each pass compare its own two lines.
        t.fake.log.lines.clear();
        RecordedRequest& request = submit();
        transport ? request.failTransport("Connection timed out") : request.failHttp(403);
        t.frames(test::kFramesOf3s + 10);
        EXPECT_EQ(t.fake.log.lines,
                  (std::vector<std::string>{"mona_adel",
                                            transport ? "Connection timed out" : "HTTP 403"}));
        EXPECT_FALSE(shown("register.LoadingScreen"));
        EXPECT_TRUE(shown("register.ThirdPanel"));
        EXPECT_FALSE(shown("register.ErrorsPanel"));
        EXPECT_FALSE(shown("register.DonePanel"));
        EXPECT_EQ(t.screen(), RegistrationScreen);
    }
}

TEST_F(Submission, ABusyServerIsSaidForThreeSecondsAndThePageStays) {
    reachThirdPage();
    RecordedRequest& request = submit();
    request.body = "Server busy, try again.";
    request.failHttp(503);
    t.frames(2);
    EXPECT_TRUE(shown("register.ErrorsPanel"));
    EXPECT_EQ(t.widget<Label>("register.Errors").text, "Server busy, try again.");
    // The panel opened within the two frames above, so its three seconds are over by the end of
    // these. A refusal would now show page one; a busy server keeps page three.
    t.frames(test::kFramesOf3s);
    EXPECT_FALSE(shown("register.ErrorsPanel"));
    EXPECT_TRUE(shown("register.ThirdPanel"));
    EXPECT_FALSE(shown("register.FirstPanel"));
    EXPECT_EQ(text("register.UserName"), "mona_adel");
}

} // namespace
} // namespace sabora
