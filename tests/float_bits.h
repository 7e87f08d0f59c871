// Floats that must be the same to the bit. gtest prints a float with six digits, so a
// last-bit difference would read "0.390066 vs 0.390066": these show nine digits and
// the bits, and for a run of floats the first index that differs.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace zimbrel::test {

inline std::string floatWithBits(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(value), std::bit_cast<std::uint32_t>(value));
    return text;
}

inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (std::bit_cast<std::uint32_t>(actual) == std::bit_cast<std::uint32_t>(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << floatWithBits(actual) << ", not " << floatWithBits(expected);
}

inline ::testing::AssertionResult sameBits(std::span<const float> actual, std::span<const float> expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " floats, not " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(actual[i]) != std::bit_cast<std::uint32_t>(expected[i]))
            return ::testing::AssertionFailure()
                   << "float " << i << ": " << floatWithBits(actual[i]) << ", not " << floatWithBits(expected[i]);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zimbrel::test
