#pragma once
// Tests that run once on each store: a fresh server per test.
#include "PgCluster.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace sabora::test {

// Runs on each store; skipped, saying so, where PostgreSQL is not installed at all.
class EveryStore : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Postgres && !PgCluster::available())
            GTEST_SKIP() << "PostgreSQL is not installed (no " << kPgBin
                         << "/initdb): its tests are skipped";
    }
};

class StoreTest : public EveryStore {
protected:
    void SetUp() override {
        EveryStore::SetUp();
        if (IsSkipped())
            return;
        server_ = std::make_unique<TestServer>(GetParam(), settings());
    }
    virtual server::Settings settings() const { return {}; }

    TestServer& server() { return *server_; }

private:
    std::unique_ptr<TestServer> server_;
};

// On each store: Teacher_Alpha (Physics) with a linked student and a staff member, both
// signed in.
class ClassTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        server().addTeacher("Teacher_Alpha", "Physics");
        auto [s, sid] = server().student("mona");
        server().link(s, sid, "Teacher_Alpha");
        auto [a, aid] = server().staff("Teacher_Alpha", "assistant");
        student_.emplace(std::move(s));
        staff_.emplace(std::move(a));
        studentId_ = sid;
        staffId_ = aid;
    }

    Browser& student() { return *student_; }
    Browser& staff() { return *staff_; }
    std::int64_t studentId_ = 0;
    std::int64_t staffId_ = 0;

private:
    std::optional<Browser> student_, staff_;
};

#define SABORA_ON_EVERY_STORE(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Stores, Suite, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),                  \
        [](const ::testing::TestParamInfo<StoreKind>& info) { return storeName(info.param); })

} // namespace sabora::test
