// Duplicate removal: the objects of the current space cleaned in four steps.
// Exact duplicates are deleted; lines on one line that overlap (or meet end
// to end) become one line; circles swallow the arcs and circles on them and
// arcs of one circle are combined; lightweight polylines lose the vertices
// that repeat a neighbour or lie on the straight run through their
// neighbours. Objects that differ in a common property that is compared are
// never taken for one another.
//
//   Opts opts;                        // tolerance 1e-6, nothing ignored
//   opts.ignore[kLayer] = true;       // equal lines on two layers are duplicates
//   auto report = overkill(session, std::nullopt, opts);
//   // report->duplicates, report->overlapping, report->segments
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::overkill {

// The common properties that can be left out of the duplicate test, in this
// order: the index of each is its place in `Opts::ignore`.
enum PropertyIndex : std::size_t {
    kColor,
    kLayer,
    kLinetype,
    kLtscale,
    kLineweight,
    kThickness,
    kTransparency,
    kPlotStyle,
};
inline constexpr std::size_t kPropertyCount = 8;

// A property's word at the typed prompt (its capitals are the abbreviation)
// and its name in JSON arguments.
struct Property {
    std::string_view keyword;
    std::string_view name;
};
inline constexpr std::array<Property, kPropertyCount> kProperties{{
    {"Color", "color"},
    {"LAyer", "layer"},
    {"LType", "linetype"},
    {"LTScale", "ltscale"},
    {"LWeight", "lineweight"},
    {"THickness", "thickness"},
    {"TRansparency", "transparency"},
    {"PLotstyle", "plotStyle"},
}};

// The largest tolerance accepted.
inline constexpr double kMaxTolerance = 1000000.0;

struct Opts {
    // Properties left out of the duplicate test (they take their default).
    std::array<bool, kPropertyCount> ignore{};
    // Of every comparison, 0 to kMaxTolerance.
    double tolerance = 1e-6;
    // Remove redundant vertices of lightweight polylines.
    bool plines = true;
    // Combine collinear lines, and arcs of one circle, that partly overlap.
    bool partialOverlap = true;
    // Combine collinear lines, and arcs of one circle, whose ends meet.
    bool endToEnd = false;
    // Keep the objects that associative dimensions are attached to.
    bool associativity = true;

    // The keywords of the ignored properties in table order ("Color",
    // "LType"); empty when none is ignored.
    std::vector<std::string> ignored_names() const;
};

struct OverkillReport {
    std::uint64_t duplicates = 0;  // exact duplicates, and circles under an equal circle
    std::uint64_t overlapping = 0; // lines and arcs that another one now covers
    std::uint64_t segments = 0;    // vertices removed from lightweight polylines

    friend bool operator==(const OverkillReport&, const OverkillReport&) = default;
};

// Cleans the objects of the current space (only those listed, when a list is
// given; a given empty list looks at nothing). Objects on locked layers, and
// objects outside the working set of a reference edit in progress, are never
// deleted, changed or used as survivors. The drawing is written once, at the
// end, and either whole or not at all: when a write fails the drawing stays
// as it was and the error is returned. Fails with "no active document"
// without a drawing. Changes nothing but the current drawing.
EngineResult<OverkillReport> overkill(Session& session,
                                      std::optional<std::vector<zendral_model::Handle>> handles,
                                      const Opts& opts);

// Rounds every number inside the value, in place, to a whole multiple count
// of `step`: x becomes the real round(x / step) (halves away from zero, a
// rounded zero always positive), and a result that is not finite becomes
// null. Arrays and objects are walked; strings, booleans and null stay.
void quantize(nlohmann::json& value, double step);

} // namespace zendral_engine::cmd::overkill
