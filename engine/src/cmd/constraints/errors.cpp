// Kind names, the kind of a dimensional family, and the solver's errors as
// engine errors.
#include "cmd/constraints/errors.hpp"

#include <array>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_constraints/driver.hpp"

namespace zendral_engine::cmd::constraints {

using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;

namespace {

// Trimmed, lowered, and without every leading copy of the prefix. Lowering
// first lets "GCFIX" lose its prefix like "gcfix".
std::string bare_word(std::string_view text, std::string_view prefix) {
    std::string word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    // Counts the characters stripped so far; for "gcgc" it goes 0, 2, 4 and the result is empty.
    // It cannot pass the end of the word, since it grows only after a full match, so compare and
    // substr stay in range. The prefix must not be empty, or the loop would not end.
    std::size_t at = 0;
    while (word.compare(at, prefix.size(), prefix) == 0) at += prefix.size();
    return word.substr(at);
}

} // namespace

// The stripped word must equal a table entry, so "perp" gives none. The table holds geometric
// kinds only; distances and their axes come from dc_kind.
std::optional<ConstraintKind> kind_from_name(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, ConstraintType>, 12> kNames{{
        {"coincident", ConstraintType::coincident},
        {"collinear", ConstraintType::collinear},
        {"concentric", ConstraintType::concentric},
        {"fix", ConstraintType::fix},
        {"parallel", ConstraintType::parallel},
        {"perpendicular", ConstraintType::perpendicular},
        {"horizontal", ConstraintType::horizontal},
        {"vertical", ConstraintType::vertical},
        {"tangent", ConstraintType::tangent},
        {"smooth", ConstraintType::smooth},
        {"symmetric", ConstraintType::symmetric},
        {"equal", ConstraintType::equal},
    }};
    const std::string word = bare_word(text, "gc");
    for (const auto& [name, type] : kNames)
        if (word == name) return ConstraintKind{type};
    return std::nullopt;
}

// Several names may lead to one family: "distance" and "aligned" both give Aligned. "linear" is
// returned as Linear, and its axis stays open until dc_kind sees the references.
std::optional<DcKind> dc_from_name(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, DcKind>, 10> kNames{{
        {"linear", DcKind::Linear},
        {"aligned", DcKind::Aligned},
        {"distance", DcKind::Aligned},
        {"horizontal", DcKind::Horizontal},
        {"vertical", DcKind::Vertical},
        {"angular", DcKind::Angular},
        {"angle", DcKind::Angular},
        {"radius", DcKind::Radius},
        {"radial", DcKind::Radius},
        {"diameter", DcKind::Diameter},
    }};
    const std::string word = bare_word(text, "dc");
    for (const auto& [name, family] : kNames)
        if (word == name) return family;
    return std::nullopt;
}

// Families other than Linear map straight to a kind without reading the drawing or the references.
// Linear measures, so it needs the complete list.
ConstraintKind dc_kind(const zendral_model::Drawing& drawing, DcKind family,
                       const std::vector<zendral_model::GeomRef>& refs) {
    switch (family) {
    case DcKind::Aligned:
        return {ConstraintType::distance, DistAxis::aligned};
    case DcKind::Horizontal:
        return {ConstraintType::distance, DistAxis::horizontal};
    case DcKind::Vertical:
        return {ConstraintType::distance, DistAxis::vertical};
    case DcKind::Angular:
        return {ConstraintType::angular};
    case DcKind::Radius:
        return {ConstraintType::radius};
    case DcKind::Diameter:
        return {ConstraintType::diameter};
    // Leaves the switch for the measuring below. With no default label, compilers can warn when a
    // new family is left out.
    case DcKind::Linear:
        break;
    }
    const ConstraintKind across{ConstraintType::distance, DistAxis::horizontal};
    const ConstraintKind up{ConstraintType::distance, DistAxis::vertical};
    // If the measures are 3 across and 4 up, the test 3 >= 4 fails and the vertical distance is
    // taken. Equal measures give the horizontal one, and so do two failed ones, as 0 >= 0.
    const auto h = zendral_constraints::measure(drawing, across, refs);
    const auto v = zendral_constraints::measure(drawing, up, refs);
    // A comparison with a NaN is false, which gives the vertical distance.
    return (h.ok() ? *h : 0.0) >= (v.ok() ? *v : 0.0) ? across : up;
}

// Carries over the sentence alone, so callers of the engine error can show it but cannot branch on
// the solver's error value.
EngineError err(const zendral_constraints::SolveError& error) {
    return EngineError::message(error.message());
}

} // namespace zendral_engine::cmd::constraints
