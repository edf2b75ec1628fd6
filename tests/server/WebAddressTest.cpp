// Addresses staff publish for students to open: typed on a phone, often without "https://".
#include "server/endpoints/WebAddress.h"

#include <gtest/gtest.h>

namespace sabora::test {
namespace {

TEST(WebAddress, AHostTypedWithoutASchemeGetsHttpsAndAnythingElseStaysAsTyped) {
    struct Case {
        const char* typed;
        const char* opened;
    };
    const Case cases[] = {
        {"www.school.example/ch4", "https://www.school.example/ch4"},
        {"school.example", "https://school.example"},
        {"school.example:8080/x?y=1#z", "https://school.example:8080/x?y=1#z"},
        {"docs.school.example?id=3", "https://docs.school.example?id=3"},
        {"https://school.example/a", "https://school.example/a"},
        {"http://school.example/a", "http://school.example/a"},
        {"tel:0100000101", "tel:0100000101"},
        {"geo:30.0,31.2", "geo:30.0,31.2"},
        {"mailto:office@school.example", "mailto:office@school.example"},
        {"9 Road 9, Maadi", "9 Road 9, Maadi"},
        {"Hall 2", "Hall 2"},
        {"localhost/x", "localhost/x"},
        {"school..example/x", "school..example/x"},
        {".school.example", ".school.example"},
        {"school.example:port/x", "school.example:port/x"},
        {"//school.example/x", "//school.example/x"},
        {"", ""},
    };
    // The typed text is added to a failure, since the loop alone would not tell which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(server::withWebScheme(c.typed), c.opened) << c.typed;
}

} // namespace
} // namespace sabora::test
