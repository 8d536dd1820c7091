#include <gtest/gtest.h>

#include "util/Random.h"

namespace {

TEST(Random, SequenceFromAKnownState) {
    Utility::CRandom random(0);
    EXPECT_EQ(random.Next(), 38);
    EXPECT_EQ(random.State(), 2531011u);
    // Further values of the same recurrence, worked out apart from this code.
    EXPECT_EQ(random.Next(), 7719);
    EXPECT_EQ(random.Next(), 21238);
    random.SetState(0);
    EXPECT_EQ(random.Choose(3), 2);
}

}  // namespace
