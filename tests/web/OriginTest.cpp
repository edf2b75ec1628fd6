#include "hosts/web/Origin.h"

#include <gtest/gtest.h>

namespace sabora::web {
namespace {

TEST(Origin, OnlyThePagesOwnOriginIsReached) {
    constexpr std::string_view origin = "http://127.0.0.1:8080";
    struct Case {
        const char* address;
        bool reached;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.0.0.1:8080/Verify_Credentials.php", true},
        {"http://127.0.0.1:8080?x=1", true},
        {"http://127.0.0.1:80800/", false},
        {"http://127.0.0.1:8080@elsewhere.example/", false},
        {"http://127.0.0.1:8080.elsewhere.example/", false},
        {"https://127.0.0.1:8080/", false},
        {"HTTP://127.0.0.1:8080/", false},
        {"http://127.0.0.1/", false},
        {"//127.0.0.1:8080/", false},
        {"/Verify_Credentials.php", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onOrigin(origin, c.address), c.reached) << c.address;
    EXPECT_FALSE(onOrigin("", "http://127.0.0.1:8080/"));
}

} // namespace
} // namespace sabora::web
