// SipHash-1-3 with both keys zero, fed in pieces: a cheap 64-bit hash that
// keeps distinct inputs apart, for keys that only need to tell within the
// program whether two things are the same (display-list keys, comparison
// signatures). Values are fed as little-endian bytes.
//
//   zendral_base::SipHasher h;
//   h.u64(count).text(name);
//   const std::uint64_t key = h.finish();
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zendral_base {

class SipHasher {
  public:
    SipHasher& bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        total_ += n;
        while (n > 0) {
            const std::size_t take = n < 8 - fill_ ? n : 8 - fill_;
            std::memcpy(buf_ + fill_, p, take);
            fill_ += take;
            p += take;
            n -= take;
            if (fill_ == 8) {
                compress(word(8));
                fill_ = 0;
            }
        }
        return *this;
    }
    SipHasher& u8(std::uint8_t v) { return bytes(&v, 1); }
    SipHasher& u64(std::uint64_t v) {
        unsigned char b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
        return bytes(b, 8);
    }
    SipHasher& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
    // A text: its bytes and then 0xFF, which no UTF-8 text holds, so that
    // consecutive texts cannot run into each other.
    SipHasher& text(std::string_view s) {
        bytes(s.data(), s.size());
        return u8(0xFF);
    }

    // The hash of everything fed so far; the hasher can go on being fed.
    std::uint64_t finish() const {
        SipHasher s = *this;
        const std::uint64_t last = (static_cast<std::uint64_t>(total_ & 0xff) << 56) | word(fill_);
        s.compress(last);
        s.v2_ ^= 0xff;
        for (int i = 0; i < 3; ++i) s.round();
        return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    }

  private:
    std::uint64_t word(std::size_t n) const {
        std::uint64_t m = 0;
        for (std::size_t k = 0; k < n; ++k) m |= std::uint64_t{buf_[k]} << (8 * k);
        return m;
    }
    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }
    void compress(std::uint64_t m) {
        v3_ ^= m;
        round();
        v0_ ^= m;
    }

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    unsigned char buf_[8] = {};
    std::size_t fill_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace zendral_base
