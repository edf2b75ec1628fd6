#pragma once
// The registration screen, with helpers that fill its pages with data that passes their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Screens.h"
#include "tests/accounts/AccountsTest.h"

namespace sabora::test {

class RegistrationFixture : public ::testing::Test {
protected:
    void SetUp() override { t.openScreen(RegistrationScreen); }

    // Picks an option by its text, as a student would.
    void choose(const std::string& dropdown, const std::string& text) {
        auto& options = t.widget<Dropdown>(dropdown).options;
        auto at = std::find(options.begin(), options.end(), text);
        ASSERT_NE(at, options.end()) << dropdown << " offers no " << text;
        t.select(dropdown, static_cast<int>(at - options.begin()));
    }
    bool shown(const std::string& name) { return t.widget<Widget>(name).shown(); }
    bool enabled(const std::string& button) { return t.widget<Button>(button).interactable; }
    std::string text(const std::string& field) { return t.widget<TextField>(field).text; }

    void fillFirstPage() {
        t.type("register.Name", "Mona Adel");
        t.type("register.Student_Mobile", "01001234567");
        t.type("register.Parent_Mobile", "01112345678");
        choose("register.Government", "Cairo");
        t.frames(1);
    }
    void fillSecondPage() {
        t.type("register.School", "Giza Language School");
        choose("register.Year", "3rd Secondary");
        t.frames(1); // the branches of the year come with the next check
        choose("register.Branch", "Scientific Sciences");
        choose("register.Location", "Nasr City");
        t.frames(1);
    }
    void fillThirdPage(const std::string& password = "abc123") {
        t.type("register.UserName", "mona_adel");
        t.type("register.Password", password);
        t.type("register.Confirm_Password", password);
        choose("register.SecurityQuestions", "In which city were you born?");
        t.type("register.SecurityQuestionAnswer", "Giza");
        t.frames(1);
    }
    // Fills every page and arrives on the third one with Next3 enabled.
    void reachThirdPage() {
        fillFirstPage();
        ASSERT_TRUE(enabled("register.Next1"));
        t.click("register.Next1");
        fillSecondPage();
        ASSERT_TRUE(enabled("register.Next2"));
        t.click("register.Next2");
        fillThirdPage();
        ASSERT_TRUE(enabled("register.Next3"));
    }

    TestApp t;
};

} // namespace sabora::test
