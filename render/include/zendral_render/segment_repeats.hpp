// Consecutive repeats of one line on a picture. Many references of one block
// placed a hair apart put the same line on the screen thousands of times;
// once one is painted, the rest add nothing. Anything else painted in
// between starts over, so a skipped repeat never leaves on top what it
// should have covered.
//
//   SegmentRepeats repeats;
//   for each primitive:
//       if it is a line: if (repeats.take(a, b, paint, opaque)) paint it;
//       else:            repeats.reset(); paint it;
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace zendral_render {

// Empties a set of what was painted in time that follows what it held, not
// the buckets a large earlier run left behind, so that alternating paints
// stay linear.
template <class Set>
void forget(Set& seen) {
    if (seen.empty()) return;
    if (seen.bucket_count() > 4 * seen.size() + 64)
        seen = {};
    else
        seen.clear();
}

// A set of segments, each four quarter-point positions, in one flat
// open-addressed table: a band of a million lines across the sheet keeps a
// million of them, and a node apiece costs both memory and a cache miss per
// look-up. `Word` is the width a position is kept in; the smallest value of
// `Word` marks an empty slot and is never a position.
template <class Word>
class FlatSegmentSet {
  public:
    using Key = std::array<Word, 4>;

    // Whether `k` was new; it is in the set afterwards.
    bool insert(const Key& k) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(k) & mask;; i = (i + 1) & mask) {
            Key& s = slots_[i];
            if (s[0] == kEmpty) {
                s = k;
                ++size_;
                return true;
            }
            // Word by word: std::array's == becomes a call to memcmp.
            if (s[0] == k[0] && s[1] == k[1] && s[2] == k[2] && s[3] == k[3]) return false;
        }
    }

    // Empties the set. A table far larger than what it held is given back,
    // so that a long run followed by many short ones does not clear the
    // long run's table every time.
    void clear() {
        if (size_ == 0) return;
        if (slots_.size() > 4 * size_ + 64)
            slots_ = {};
        else
            std::fill(slots_.begin(), slots_.end(), empty_key());
        size_ = 0;
    }

    std::size_t size() const { return size_; }

  private:
    static constexpr Word kEmpty = std::numeric_limits<Word>::min();
    static Key empty_key() { return {kEmpty, kEmpty, kEmpty, kEmpty}; }

    static std::size_t hash(const Key& k) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (Word v : k) {
            h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        h ^= h >> 29;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }

    void grow() {
        std::vector<Key> old(std::max<std::size_t>(16, slots_.size() * 2), empty_key());
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Key& k : old) {
            if (k[0] == kEmpty) continue;
            std::size_t i = hash(k) & mask;
            while (slots_[i][0] != kEmpty) i = (i + 1) & mask;
            slots_[i] = k;
        }
    }

    std::vector<Key> slots_; // empty, or a power of two of slots
    std::size_t size_ = 0;
};

class SegmentRepeats {
  public:
    // Whether the segment from (ax, ay) to (bx, by), in output points, still
    // has to be painted; `paint` tells colour, transparency and width apart.
    // A see-through segment is always painted (repeats would darken it) and
    // counts as something else painted.
    bool take(double ax, double ay, double bx, double by, std::uint64_t paint, bool opaque) {
        if (!opaque) {
            reset();
            return true;
        }
        std::array<std::int64_t, 4> k{};
        if (!key_of(ax, ay, bx, by, k)) {
            reset();
            return true;
        }
        if (near_.size() + narrow_.size() + wide_.size() != 0 && paint != paint_) reset();
        paint_ = paint;
        // Positions on and near the sheet fit in a quarter or half the room
        // (a smaller table misses the cache less); a segment goes to one
        // table or another by its positions alone, so equal segments always
        // meet in the same one.
        const auto fits = [&]<class Word>(Word) {
            const auto in = [](std::int64_t v) {
                return v > std::numeric_limits<Word>::min() &&
                       v <= std::numeric_limits<Word>::max();
            };
            return in(k[0]) && in(k[1]) && in(k[2]) && in(k[3]);
        };
        const auto as = [&]<class Word>(Word) {
            return std::array<Word, 4>{static_cast<Word>(k[0]), static_cast<Word>(k[1]),
                                       static_cast<Word>(k[2]), static_cast<Word>(k[3])};
        };
        if (fits(std::int16_t{})) return near_.insert(as(std::int16_t{}));
        if (fits(std::int32_t{})) return narrow_.insert(as(std::int32_t{}));
        return wide_.insert(k);
    }

    // Something else was painted.
    void reset() {
        near_.clear();
        narrow_.clear();
        wide_.clear();
    }

  private:
    // The position to a quarter point; false for numbers too large to keep.
    static bool quarter(double v, std::int64_t& out) {
        const double r = std::round(v * 4.0);
        if (!(std::abs(r) < 1e15)) return false;
        out = static_cast<std::int64_t>(r);
        return true;
    }

    // The segment's four quarter positions, the same for it and its reverse
    // (they cover the same points); false when one is too large to keep.
    static bool key_of(double ax, double ay, double bx, double by, std::array<std::int64_t, 4>& k) {
        if (!quarter(ax, k[0]) || !quarter(ay, k[1]) || !quarter(bx, k[2]) || !quarter(by, k[3]))
            return false;
        if (k[2] < k[0] || (k[2] == k[0] && k[3] < k[1])) k = {k[2], k[3], k[0], k[1]};
        return true;
    }

    FlatSegmentSet<std::int16_t> near_;
    FlatSegmentSet<std::int32_t> narrow_;
    FlatSegmentSet<std::int64_t> wide_;
    std::uint64_t paint_ = 0;
};

} // namespace zendral_render
