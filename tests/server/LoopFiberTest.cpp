// A handler's stack of its own: it runs until it waits, the loop goes on, and it comes back
// with its registers, its floating-point state and its frames as they were; stacks are kept
// for the next fibers of a loop.
#include "server/LoopFiber.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sabora::test {
namespace {

using server::LoopFiber;

// Deep enough to use a good part of the stack; each frame keeps something to check.
int depth(int n, LoopFiber& fiber) {
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    if (n == 0) {
        fiber.wait();
        return 0;
    }
    const int below = depth(n - 1, fiber);
    return below + (frame[0] == static_cast<char>(n) ? 1 : 1000);
}

TEST(LoopFiberTest, ABodyComesBackFromEachWaitWithItsStateAndEndsOnce) {
    std::vector<std::string> seen;
    std::unique_ptr<LoopFiber> fiber;
    fiber = std::make_unique<LoopFiber>(
        [&] {
            double sum = 0.25; // kept in a register across the switches, as often as not
            for (int i = 0; i < 3; ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "%d:%.2f", i, sum); // needs an aligned stack
                seen.emplace_back(text);
                fiber->wait();
                sum *= 2;
            }
            try {
                fiber->wait();
                throw std::runtime_error("thrown after a wait");
            } catch (const std::exception& e) {
                seen.emplace_back(e.what());
            }
            seen.emplace_back("depth " + std::to_string(depth(200, *fiber)));
        },
        std::make_shared<LoopFiber::Stacks>());
    int resumes = 0;
    while (!fiber->resume())
        ++resumes;
    EXPECT_EQ(resumes, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"0:0.25", "1:0.50", "2:1.00", "thrown after a wait",
                                              "depth 200"}));
    EXPECT_TRUE(fiber->resume()); // ended stays ended
}

TEST(LoopFiberTest, FibersTakeTurnsOnKeptStacksAndOneLeftWaitingSpoilsNoOther) {
    auto stacks = std::make_shared<LoopFiber::Stacks>();
    std::string order;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<LoopFiber>> fibers;
        fibers.reserve(3); // the slots stay where they are
        for (char name : std::string("abc")) {
            auto* slot = &fibers.emplace_back();
            *slot = std::make_unique<LoopFiber>(
                [&order, slot, name] {
                    const std::string mine(1, name); // a frame's own, kept across the wait
                    order += name;
                    (*slot)->wait();
                    order += mine.substr(0, 1);
                },
                stacks);
        }
        for (auto& f : fibers)
            EXPECT_FALSE(f->resume());
        // b is left waiting for good, as a read is when its loop stops: its stack goes back.
        EXPECT_TRUE(fibers[2]->resume());
        EXPECT_TRUE(fibers[0]->resume());
    }
    EXPECT_EQ(order, "abccaabccaabcca");
}

} // namespace
} // namespace sabora::test
