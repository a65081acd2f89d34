// What the steps of duplicate removal share: the candidates of one run, the
// removal flags and replacement geometry they build up, the counts, and the
// working values derived from the tolerance.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cmd/overkill/overkill.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::overkill::detail {

// One object taking part, in the order the candidates were collected.
struct Cand {
    zendral_model::EntityPtr entity; // shared, never written through
    std::uint32_t prop = 0;          // equal common properties, equal numbers
    bool associated = false;         // an associative dimension is attached to it

    const zendral_model::EntityKind& kind() const { return entity->kind; }
};

struct Work {
    Opts opts;
    double w = 1e-12;    // the working tolerance of rounding and distance tests
    double step = 1e-9;  // the grid of the circle key
    std::vector<Cand> cands;
    std::vector<char> removed; // one flag per candidate
    // Replacement geometry by candidate index; a later entry replaces an
    // earlier one.
    std::unordered_map<std::size_t, zendral_model::EntityKind> replaced;
    OverkillReport report;

    explicit Work(const Opts& o);
    bool live(std::size_t i) const { return !removed[i] && !cands[i].associated; }
};

// A key whose order is the total order of doubles (-0 before +0, NaNs at the
// ends), so that sorting by it cannot fail on any input.
inline std::int64_t total_key(double x) {
    auto k = std::bit_cast<std::int64_t>(x);
    return k ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(k >> 63) >> 1);
}

// The steps after the exact duplicates, in order.
void merge_lines(Work& work);
void merge_circles(Work& work);
void reduce_polylines(Work& work);

} // namespace zendral_engine::cmd::overkill::detail
