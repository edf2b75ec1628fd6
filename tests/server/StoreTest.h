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
        m_server = std::make_unique<TestServer>(GetParam(), settings());
    }
    virtual server::Settings settings() const { return {}; }

    TestServer& server() { return *m_server; }

private:
    std::unique_ptr<TestServer> m_server;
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
        m_student.emplace(std::move(s));
        m_staff.emplace(std::move(a));
        m_studentId = sid;
        m_staffId = aid;
    }

    Browser& student() { return *m_student; }
    Browser& staff() { return *m_staff; }
    std::int64_t m_studentId = 0;
    std::int64_t m_staffId = 0;

private:
    std::optional<Browser> m_student, m_staff;
};

#define SABORA_ON_EVERY_STORE(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Stores, Suite, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),                  \
        [](const ::testing::TestParamInfo<StoreKind>& param) { return storeName(param.param); })

} // namespace sabora::test
