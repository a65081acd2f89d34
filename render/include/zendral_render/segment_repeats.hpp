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

#include <cmath>
#include <cstdint>
#include <unordered_set>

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
        Key k{};
        if (!quarter(ax, k.ax) || !quarter(ay, k.ay) || !quarter(bx, k.bx) || !quarter(by, k.by)) {
            reset();
            return true;
        }
        if (!seen_.empty() && paint != paint_) reset();
        paint_ = paint;
        // A segment and its reverse cover the same points.
        if (k.bx < k.ax || (k.bx == k.ax && k.by < k.ay)) k = {k.bx, k.by, k.ax, k.ay};
        return seen_.insert(k).second;
    }

    // Something else was painted.
    void reset() { forget(seen_); }

  private:
    struct Key {
        std::int64_t ax, ay, bx, by;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = 1469598103934665603ull;
            for (std::int64_t v : {k.ax, k.ay, k.bx, k.by})
                h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
            return static_cast<std::size_t>(h);
        }
    };

    // The position to a quarter point; false for numbers too large to keep.
    static bool quarter(double v, std::int64_t& out) {
        const double r = std::round(v * 4.0);
        if (!(std::abs(r) < 1e15)) return false;
        out = static_cast<std::int64_t>(r);
        return true;
    }

    std::unordered_set<Key, KeyHash> seen_;
    std::uint64_t paint_ = 0;
};

} // namespace zendral_render
