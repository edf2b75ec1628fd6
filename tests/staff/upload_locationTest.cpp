// Screen 18: what only the location screen does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

TEST(LocationScreen, KeepsAndLogsTheValueBeforeTheRequestGoesOut) {
    TestApp t;
    t.openScreen(PublishLocationScreen);
    t.type("upload_location.nameField", "Hall 2");
    t.type("upload_location.locField", "Main Street 5");
    t.click("upload_location.btn");
    ASSERT_EQ(t.fake.http.to("Upload_Location.php").size(), 1u);
    EXPECT_EQ(t.fake.log.lines, std::vector<std::string>{"Hall 2^Main Street 5"});
    t.fake.http.last().reply("Saved.");
    t.frames(2); // the frame of the click, then the one that reads the answer
    EXPECT_EQ(t.fake.log.lines.size(), 1u) << "the reply is not read";
}

} // namespace
} // namespace sabora
