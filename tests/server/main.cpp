// The server tests. Besides the usual GoogleTest flags, "--pg-start FILE" and "--pg-stop FILE"
// start and stop the throw-away PostgreSQL server that ctest shares between the tests.
#include "PgCluster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>

using sabora::test::PgCluster;

namespace {

int startShared(const char* file) {
    std::remove(file);
    if (!PgCluster::available()) {
        std::cout << "PostgreSQL is not installed (no " << sabora::test::kPgBin
                  << "/initdb): the PostgreSQL tests will be skipped\n";
        return 0;
    }
    try {
        PgCluster cluster = PgCluster::start(false);
        std::ofstream(file) << cluster.dir() << "\n";
        // Left running for the tests; --pg-stop ends it.
        cluster.release();
        std::cout << "PostgreSQL started in " << cluster.dir() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "The PostgreSQL tests cannot run: " << e.what() << "\n";
        return 1;
    }
}

int stopShared(const char* file) {
    std::ifstream in(file);
    std::string dir;
    if (std::getline(in, dir) && !dir.empty())
        PgCluster::adopt(dir).stop();
    std::remove(file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--pg-start") == 0)
        return startShared(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--pg-stop") == 0)
        return stopShared(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
