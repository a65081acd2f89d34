#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_base/siphash.hpp"

namespace {

using zendral_base::SipHasher;

// SipHash-1-3 with zero keys of a few byte strings, as an independent
// implementation gives them.
struct Vector {
    std::string_view bytes;
    std::uint64_t hash;
};
constexpr Vector kVectors[] = {
    {"a", 0x407448d2b89b1813ULL},
    {"abcdefgh", 0x3f7b849c0b8e35eaULL},
    {"hello world, this is longer", 0xcfa8d92e81d367b9ULL},
};

TEST(SipHash, KnownValuesWhetherFedWholeOrInPieces) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(SipHasher().bytes(v.bytes.data(), v.bytes.size()).finish(), v.hash);
        // One byte at a time, and in pieces that straddle the 8-byte words.
        SipHasher single;
        for (char c : v.bytes) single.u8(static_cast<std::uint8_t>(c));
        EXPECT_EQ(single.finish(), v.hash);
        SipHasher pieces;
        for (std::size_t at = 0; at < v.bytes.size(); at += 3)
            pieces.bytes(v.bytes.data() + at, std::min<std::size_t>(3, v.bytes.size() - at));
        EXPECT_EQ(pieces.finish(), v.hash);
    }
}

TEST(SipHash, FinishingLeavesTheHasherToBeFedOn) {
    SipHasher h;
    h.bytes("abcd", 4);
    const std::uint64_t early = h.finish();
    EXPECT_EQ(h.finish(), early);
    h.bytes("efgh", 4);
    EXPECT_EQ(h.finish(), 0x3f7b849c0b8e35eaULL);
}

TEST(SipHash, TextsAndNumbersAreTheirBytes) {
    // A text ends with 0xFF so that "ab" + "c" and "a" + "bc" differ.
    EXPECT_NE(SipHasher().text("ab").text("c").finish(), SipHasher().text("a").text("bc").finish());
    const unsigned char text[] = {'a', 'b', 0xFF};
    EXPECT_EQ(SipHasher().text("ab").finish(), SipHasher().bytes(text, 3).finish());
    // Numbers are fed little-endian.
    const unsigned char le[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(SipHasher().u64(0x0807060504030201ULL).finish(), SipHasher().bytes(le, 8).finish());
    EXPECT_EQ(SipHasher().f64(1.0).finish(), SipHasher().u64(0x3FF0000000000000ULL).finish());
}

} // namespace
