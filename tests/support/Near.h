// Near: two points within a distance of each other, as a GoogleTest assertion that prints both.
//
//     EXPECT_TRUE(Near(cam->forward(), {0, 0, 1}));
//     EXPECT_TRUE(Near(member->position(), goal, 1e-3f));
#pragma once

#include <gtest/gtest.h>

#include "platform/Math.h"

namespace mobrix {

// Within `tolerance` of each other, measured as the straight distance between the points.
inline ::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

}  // namespace mobrix
