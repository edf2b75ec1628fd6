#pragma once
// Helpers shared by the accounts suites.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/TestApp.h"

namespace sabora::test {

// Frames of a 1.5 s and a 3 s wait at 60 frames a second.
inline constexpr int kFramesOf1_5s = 90;
inline constexpr int kFramesOf2s = 120;
inline constexpr int kFramesOf3s = 180;

// Runs frames until `done` holds, at most `limit`; the number of frames run, or -1.
inline int framesUntil(TestApp& t, const std::function<bool()>& done, int limit = 10) {
    for (int n = 1; n <= limit; ++n) {
        t.frames(1);
        if (done())
            return n;
    }
    return -1;
}

// True when no line of the debug log holds `secret`.
inline ::testing::AssertionResult neverLogged(const TestApp& t, const std::string& secret) {
    for (const auto& line : t.fake.log.lines)
        if (line.find(secret) != std::string::npos)
            return ::testing::AssertionFailure() << "logged: " << line;
    return ::testing::AssertionSuccess();
}

} // namespace sabora::test
