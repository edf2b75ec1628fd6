// Linking codes (single use, per teacher, guessing limited) and the two teacher lists.
#include "StoreTest.h"

#include <atomic>
#include <thread>

namespace sabora::test {
namespace {

// Drives the endpoints that tie a student to a teacher: a code issued by the server is posted with
// a teacher's name, and the links that result are read back. SetUp adds three teachers, two of
// Physics and one of Chemistry, and the tests sign in their own students. useCode sends one
// attempt and linked asks which of the given candidates are linked, so a test can compare the
// answer to a code with the link it left.
class LinkingTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so without this check the
        // lines below would go on to use the server.
        if (IsSkipped())
            return;
        server().addTeacher("Teacher_Alpha", "Physics");
        server().addTeacher("Omar_Hassan", "Chemistry");
        server().addTeacher("Nour_Ibrahim", "Physics");
    }

    Reply useCode(Browser& b, std::int64_t id, const std::string& code,
                  const std::string& teacher) {
        return b.post("/Check_Code.php",
                      {{"Code", code}, {"Teacher", teacher}, {"ID", std::to_string(id)}});
    }

    Reply linked(Browser& b, std::int64_t id, const std::vector<std::string>& candidates) {
        Fields f{{"ID", std::to_string(id)}};
        for (std::size_t k = 0; k < candidates.size(); ++k)
            f.emplace_back("T_List" + std::to_string(k), candidates[k]);
        f.emplace_back("NumOfTeachers", std::to_string(candidates.size()));
        return b.post("/GetTeachers.php", f);
    }
};

TEST_P(LinkingTest, ACodeLinksOnceAndOnlyForItsTeacher) {
    auto [b, id] = server().student("mona");
    const auto codes = server().issueCodes("Teacher_Alpha", 2);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0], codes[1]);
    // The failed tries come before the good one on purpose: codes[0] still links below, so naming
    // the wrong teacher does not use a code up.
    EXPECT_EQ(useCode(b, id, codes[0], "Omar_Hassan").body, "Not Found");
    EXPECT_EQ(useCode(b, id, "NOSUCHCODE", "Teacher_Alpha").body, "Not Found");
    EXPECT_EQ(useCode(b, id, codes[0], "No_Such_Teacher").body, "Not Found");
    EXPECT_EQ(linked(b, id, {"Teacher Alpha"}).body, "");
    const Reply ok = useCode(b, id, codes[0], "Teacher_Alpha");
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.body, "Not Found");
    EXPECT_NE(ok.body, "Already Used");
    auto [other, otherId] = server().student("other");
    EXPECT_EQ(useCode(other, otherId, codes[0], "Teacher_Alpha").body, "Already Used");
    EXPECT_EQ(linked(b, id, {"Teacher Alpha"}).body, "Teacher_Alpha%");
}

// A second tap, or a retry after a reply lost on the way, sends the student's own used code
// again: they are linked, and hearing "Already Used" would tell them otherwise. Nor is it a
// guess: asked any number of times, it blocks no code of theirs.
TEST_P(LinkingTest, TheStudentsOwnUsedCodeAnswersAsItDidAndCountsNoGuess) {
    auto [b, id] = server().student("mona");
    const auto codes = server().issueCodes("Teacher_Alpha", 2);
    // The first use must succeed here, because the twelve repeats below count as the student's own
    // only once the link exists. Twelve is past the ten wrong codes that block a student.
    ASSERT_EQ(useCode(b, id, codes[0], "Teacher_Alpha").body, "Teacher linked.");
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(useCode(b, id, codes[0], "Teacher_Alpha").body, "Teacher linked.") << i;
    EXPECT_EQ(linked(b, id, {"Teacher Alpha"}).body, "Teacher_Alpha%");
    EXPECT_EQ(useCode(b, id, codes[1], "Teacher_Alpha").body, "Teacher linked.");
}

TEST_P(LinkingTest, TwoSimultaneousUsesOfOneCodeGiveExactlyOneSuccess) {
    constexpr int kStudents = 8;
    std::vector<std::pair<Browser, std::int64_t>> students;
    for (int i = 0; i < kStudents; ++i)
        students.push_back(server().student("s" + std::to_string(i)));
    const std::string code = server().issueCodes("Teacher_Alpha", 1).at(0);
    // Several threads count at once, so the counters are atomic. A reply that is neither a success
    // nor "Already Used" raises neither of them, and the two sums below then fail.
    std::atomic<int> successes{0}, used{0};
    std::vector<std::thread> threads;
    // The init captures give the lambda names of its own for the structured bindings: the browser
    // by reference into the vector, which outlives the threads, and the id by copy.
    for (auto& [b, id] : students)
        threads.emplace_back([&, &b = b, id = id] {
            const Reply r = useCode(b, id, code, "Teacher_Alpha");
            if (r.body == "Already Used")
                ++used;
            else if (r.status == 200 && r.body != "Not Found")
                ++successes;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(used, kStudents - 1);
}

TEST_P(LinkingTest, TenWrongCodesBlockTheStudentUntilTheWindowPasses) {
    auto [b, id] = server().student("mona");
    const std::string code = server().issueCodes("Teacher_Alpha", 1).at(0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(useCode(b, id, "WRONG" + std::to_string(i), "Teacher_Alpha").body, "Not Found");
    // The code is a good one, yet the answer is the same as for a wrong one, so a blocked student
    // cannot tell the two apart.
    EXPECT_EQ(useCode(b, id, code, "Teacher_Alpha").body, "Not Found");
    // Another student is not blocked by it.
    auto [other, otherId] = server().student("other");
    const std::string second = server().issueCodes("Teacher_Alpha", 1).at(0);
    EXPECT_NE(useCode(other, otherId, second, "Teacher_Alpha").body, "Not Found");
    server().clock().advance(15 * 60 + 1);
    // The same code that was turned down during the block links now, so an attempt made while
    // blocked leaves the code unused.
    EXPECT_NE(useCode(b, id, code, "Teacher_Alpha").body, "Not Found");
}

TEST_P(LinkingTest, CodesAreReadWithoutSurroundingBlanksAndInAnyCase) {
    auto [b, id] = server().student("mona");
    std::string code = server().issueCodes("Teacher_Alpha", 1).at(0);
    for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(useCode(b, id, " " + code + " ", "Teacher_Alpha").body, "Not Found");
}

TEST_P(LinkingTest, LinkedTeachersAreTheCandidatesInWireFormEachFollowedByPercent) {
    auto [b, id] = server().student("mona");
    server().link(b, id, "Teacher_Alpha");
    server().link(b, id, "Omar_Hassan");
    struct Case {
        std::vector<std::string> candidates;
        std::string expected;
    };
    // The reply follows the order of the candidates, not that of linking: Teacher_Alpha was linked
    // first but comes second in the first case. A candidate sent twice is answered once, and a
    // text that is no teacher is passed over.
    const Case cases[] = {
        {{"Omar Hassan", "Nour Ibrahim", "Teacher Alpha"}, "Omar_Hassan%Teacher_Alpha%"},
        {{"Teacher Alpha", "Teacher Alpha"}, "Teacher_Alpha%"},
        {{"Nour Ibrahim", "Select Teacher"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linked(b, id, c.candidates).body, c.expected);
    // The form announces two teachers but carries only T_List0, so it is refused instead of being
    // answered for the one that came.
    EXPECT_EQ(
        b.post("/GetTeachers.php",
               {{"ID", std::to_string(id)}, {"T_List0", "Teacher Alpha"}, {"NumOfTeachers", "2"}})
            .status,
        400);
}

TEST_P(LinkingTest, TeachersOfASubjectAreJoinedByDollar) {
    auto [b, id] = server().student("mona");
    const auto list = [&](const std::string& s) {
        return b.post("/Get_Our_Teachers.php", {{"subj", s}}).body;
    };
    // The names come in the order they were added, not by alphabet, and the dollar stands only
    // between them, unlike the percent that ends each linked teacher.
    EXPECT_EQ(list("Physics"), "Teacher_Alpha$Nour_Ibrahim");
    EXPECT_EQ(list("Chemistry"), "Omar_Hassan");
    EXPECT_EQ(list("Astronomy"), "");
}

SABORA_ON_EVERY_STORE(LinkingTest);

} // namespace
} // namespace sabora::test
