#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "wire/AssessmentKey.h"
#include "wire/Endpoints.h"

namespace sabora {
namespace {

using wire::Endpoint;
using wire::Field;
using wire::FieldKind;

// Letters, digits and "_": a name that goes into an address or a form without encoding.
bool plainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

TEST(Catalogue, EveryEndpointIsFoundByItsOwnNameAPlainNameEndingInPhp) {
    for (const Endpoint* e : wire::kEndpoints) {
        ASSERT_NE(e, nullptr);
        const std::string_view name = e->name();
        // A second endpoint of the same name would be found in the first one's place.
        EXPECT_EQ(wire::findEndpoint(name), e) << name;
        ASSERT_TRUE(name.ends_with(".php")) << name;
        EXPECT_TRUE(plainName(name.substr(0, name.size() - 4))) << name;
    }
    EXPECT_EQ(wire::findEndpoint("/Verify_Credentials.php"), nullptr);
    EXPECT_EQ(wire::findEndpoint(""), nullptr);
}

TEST(Catalogue, FieldsArePlainNamesThatAFormCarriesOnce) {
    for (const Endpoint* e : wire::kEndpoints) {
        std::set<std::string_view> named;
        for (const Field& f : e->fields()) {
            EXPECT_TRUE(plainName(f.name)) << e->name() << ": \"" << f.name << '"';
            if (f.kind == FieldKind::NamedByValue) {
                // It is named by the value of a field sent before it.
                EXPECT_TRUE(named.contains(f.name)) << e->name() << ": " << f.name;
                continue;
            }
            // A field read by name is read from its first copy: a second would be lost.
            EXPECT_TRUE(named.insert(f.name).second) << e->name() << ": " << f.name;
        }
        if (e->method() == wire::Method::Get) {
            EXPECT_TRUE(e->fields().empty()) << e->name() << ": a GET carries no form";
        }
    }
}

TEST(Catalogue, TheMonthsMarksAreTheMonthFieldsOfTheMarksExchangeInOrder) {
    const auto fields = wire::endpoint::Student_Mode.fields();
    ASSERT_GE(fields.size(), wire::kMonthMarks.size());
    int quiz = 0;
    std::set<std::string_view> labels;
    for (std::size_t i = 0; i < wire::kMonthMarks.size(); ++i) {
        const wire::MonthMark& row = wire::kMonthMarks[i];
        EXPECT_EQ(fields[i].name, row.name) << i;
        EXPECT_EQ(fields[i].kind, FieldKind::Optional) << row.name;
        EXPECT_FALSE(row.label.empty()) << row.name;
        EXPECT_TRUE(labels.insert(row.label).second) << row.name;
        if (row.kind == wire::MarkKind::Quiz) {
            EXPECT_EQ(row.number, ++quiz) << row.name;
        } else {
            EXPECT_EQ(i + 1, wire::kMonthMarks.size()) << "the exam is the last row";
        }
    }
    EXPECT_EQ(quiz, AssessmentKey::kQuizzesPerMonth);
    // After the month's fields, nothing more is optional.
    for (std::size_t i = wire::kMonthMarks.size(); i < fields.size(); ++i)
        EXPECT_EQ(fields[i].kind, FieldKind::Always) << fields[i].name;
}

TEST(FollowsCatalogue, TheFieldsInTheEndpointsOrderAsTheirKindsAllow) {
    using Sent = std::vector<wire::SentField>;
    struct Case {
        const char* what;
        const Endpoint& endpoint;
        Sent sent;
        bool follows;
    };
    const Case cases[] = {
        {"login", wire::endpoint::Verify_Credentials, {{"UserName", "a"}, {"Password", "b"}}, true},
        {"swapped",
         wire::endpoint::Verify_Credentials,
         {{"Password", "b"}, {"UserName", "a"}},
         false},
        {"one missing", wire::endpoint::Verify_Credentials, {{"UserName", "a"}}, false},
        {"one more",
         wire::endpoint::Verify_Credentials,
         {{"UserName", "a"}, {"Password", "b"}, {"ID", "1"}},
         false},
        {"misspelt",
         wire::endpoint::Verify_Credentials,
         {{"Username", "a"}, {"Password", "b"}},
         false},
        {"a GET", wire::endpoint::index, {}, true},
        {"a month",
         wire::endpoint::Student_Mode,
         {{"Quiz1", "Quiz2_1"},
          {"Quiz2", "Quiz2_2"},
          {"Quiz3", "Quiz2_3"},
          {"Quiz4", "Quiz2_4"},
          {"Exam", "Monthly_Exam_2"},
          {"ID", "1001"},
          {"Teacher", "T"}},
         true},
        {"no month", wire::endpoint::Student_Mode, {{"ID", "1001"}, {"Teacher", "T"}}, true},
        {"the exam after the student",
         wire::endpoint::Student_Mode,
         {{"ID", "1001"}, {"Exam", "Monthly_Exam_2"}, {"Teacher", "T"}},
         false},
        {"no candidates", wire::endpoint::GetTeachers, {{"ID", "1"}, {"NumOfTeachers", "0"}}, true},
        {"two candidates",
         wire::endpoint::GetTeachers,
         {{"ID", "1"}, {"T_List0", "A"}, {"T_List1", "B"}, {"NumOfTeachers", "2"}},
         true},
        {"candidates out of turn",
         wire::endpoint::GetTeachers,
         {{"ID", "1"}, {"T_List1", "B"}, {"T_List0", "A"}, {"NumOfTeachers", "2"}},
         false},
        {"a column",
         wire::endpoint::Update_Student,
         {{"NewValue", "x"}, {"UPDATEx", "School"}, {"School", "y"}, {"AdminID", "9"}, {"ID", "1"}},
         true},
        {"another column than the one named",
         wire::endpoint::Update_Student,
         {{"NewValue", "x"},
          {"UPDATEx", "School"},
          {"Location", "y"},
          {"AdminID", "9"},
          {"ID", "1"}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::followsCatalogue(c.endpoint, c.sent), c.follows) << c.what;
}

} // namespace
} // namespace sabora
