#pragma once
// Tests that run once on each store: a fresh server per test.
#include "PgCluster.h"
#include "TestServer.h"

#include <gtest/gtest.h>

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

#define SABORA_ON_EVERY_STORE(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Stores, Suite, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),                  \
        [](const ::testing::TestParamInfo<StoreKind>& info) { return storeName(info.param); })

} // namespace sabora::test
