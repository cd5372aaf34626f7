/*
 * Checks the little-endian helpers. Each Put appends the least significant byte first, and PutU8
 * keeps only the low byte. The matching Get reads the value back from a byte pointer. GetU64 takes
 * the first four bytes as the low word. Floats round-trip bit for bit, including signed zero, a
 * subnormal, infinity and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "record/LittleEndian.h"

namespace mivora {
namespace {

TEST(LittleEndian, WritesLowByteFirstAndReadsBack) {
    std::vector<std::uint8_t> out;
    le::PutU8(out, 0x1FFu);  // only the low byte
    le::PutU16(out, 0xBEEFu);
    le::PutU32(out, 0x12345678u);
    le::PutFloat(out, -1.5f);
    // -1.5f is 0xBFC00000 in IEEE 754 single precision, so it lands as 00 00 C0 BF.
    const std::vector<std::uint8_t> expected = {0xFF, 0xEF, 0xBE, 0x78, 0x56, 0x34,
                                                0x12, 0x00, 0x00, 0xC0, 0xBF};
    ASSERT_EQ(out, expected);
    EXPECT_EQ(le::GetU16(&out[1]), 0xBEEFu);
    EXPECT_EQ(le::GetU32(&out[3]), 0x12345678u);
    EXPECT_EQ(le::GetFloat(&out[7]), -1.5f);
}

TEST(LittleEndian, SixtyFourBitsAreTwoWordsLowFirst) {
    std::vector<std::uint8_t> out;
    le::PutU32(out, 0xFFFFFFFFu);
    le::PutU32(out, 0x80000001u);
    // The first word written is the low half, the second the high half.
    EXPECT_EQ(le::GetU64(out.data()), 0x80000001FFFFFFFFull);
}

TEST(LittleEndian, FloatBitsSurviveUnchanged) {
    for (float f : {0.0f, -0.0f, 3000.0f, 1e-40f, INFINITY, NAN}) {
        std::vector<std::uint8_t> out;
        le::PutFloat(out, f);
        const float back = le::GetFloat(out.data());
        // Compared separately because -0.0 == 0.0 and NaN equals nothing.
        EXPECT_EQ(std::signbit(back), std::signbit(f));
        if (std::isnan(f))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, f);
    }
}

}  // namespace
}  // namespace mivora
