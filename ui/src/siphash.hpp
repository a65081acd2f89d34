// SipHash-1-3 with both keys zero, for keys that only tell within one run
// whether something changed (display-list and mesh keys). Values are fed in
// order as little-endian bytes; each key starts with the number of values.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zendral_ui::detail {

// Values only gather in bytes_ until finish() hashes them. finish() is const and changes nothing,
// so it can be called again, and values appended after it simply make a longer input.
class SipHasher {
  public:
    explicit SipHasher(std::uint64_t count) { u64(count); }

    SipHasher& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The bit pattern is hashed, so 0.0 and -0.0 give different keys although they compare equal.
    SipHasher& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
    SipHasher& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }

    std::uint64_t finish() const {
        std::uint64_t v0 = 0x736f6d6570736575ULL;
        std::uint64_t v1 = 0x646f72616e646f6dULL;
        std::uint64_t v2 = 0x6c7967656e657261ULL;
        std::uint64_t v3 = 0x7465646279746573ULL;
        const auto round = [&] {
            v0 += v1;
            v1 = std::rotl(v1, 13);
            v1 ^= v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = std::rotl(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = std::rotl(v1, 17);
            v1 ^= v2;
            v2 = std::rotl(v2, 32);
        };
        const std::size_t n = bytes_.size();
        std::size_t i = 0;
        // Whole 8-byte words go first, one round each. With n = 17 the loop takes the words at 0
        // and 8 and leaves i at 16, with one byte over.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t m = 0;
            for (int k = 0; k < 8; ++k) m |= static_cast<std::uint64_t>(bytes_[i + k]) << (8 * k);
            v3 ^= m;
            round();
            v0 ^= m;
        }
        // The top byte holds the length modulo 256 and the low bytes the zero to seven left over.
        // This word is mixed in even when nothing is left over.
        std::uint64_t last = static_cast<std::uint64_t>(n & 0xff) << 56;
        for (std::size_t k = 0; i + k < n; ++k) {
            last |= static_cast<std::uint64_t>(bytes_[i + k]) << (8 * k);
        }
        v3 ^= last;
        round();
        v0 ^= last;
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace zendral_ui::detail
