// The dimension lists of the system's own extended data: associations, the
// arc-length marker and the extra marks. Each list starts with its name; the
// caller writes 1001 "ZENDRAL" before it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "dxf/ext/write.hpp"
#include "zendral_base/overloaded.hpp"

namespace zendral_io::dxf_ext {

using zendral_dxf::Tag;

namespace {

// Breaks beyond this many stay out of a file: the reader looks at a bounded
// window of the list anyway.
constexpr std::size_t kMaxBreaks = 512;
constexpr std::uint64_t kMaxIndex = 2147483647;

void open_list(dxf_write::W& w, std::string_view name) {
    w.s(1000, name);
    w.s(1002, "{");
}

} // namespace

std::vector<Tag> assoc_xdata(const std::vector<zendral_model::DimAssoc>& assoc) {
    dxf_write::W w;
    open_list(w, "ASSOC");
    for (const zendral_model::DimAssoc& a : assoc) {
        w.s(1002, "{");
        w.s(1000, a.point);
        w.s(1005, a.handle.hex());
        // The snap's number is its place in the variant.
        w.i(1070, static_cast<std::int64_t>(a.snap.v.index()));
        std::visit(
            zendral_base::Overloaded{
                [&](const zendral_model::AssocSnap::OnCircle& s) { w.f(1040, s.angle); },
                [&](const zendral_model::AssocSnap::Intersection& s) { w.s(1005, s.other.hex()); },
                [&](const zendral_model::AssocSnap::Vertex& s) {
                    w.i(1071, static_cast<std::int64_t>(std::min(s.index, kMaxIndex)));
                },
                [](const auto&) {},
            },
            a.snap.v);
        w.s(1002, "}");
    }
    w.s(1002, "}");
    return std::move(w.tags);
}

std::vector<Tag> arclen_xdata(const zendral_geom::Vec3& point) {
    dxf_write::W w;
    open_list(w, "ARCLEN");
    w.p(1010, point);
    w.s(1002, "}");
    return std::move(w.tags);
}

std::vector<Tag> marks_xdata(const zendral_model::Dimension& dim) {
    const zendral_model::DimMarks& m = dim.marks;
    // The oblique angle travels in the record's own groups, not here.
    if (!m.jogLine && !m.jogged && m.breaks.empty() && !m.inspect) return {};

    dxf_write::W w;
    open_list(w, "MARKS");
    if (m.jogLine) {
        w.s(1000, "JOGLINE");
        w.p(1010, *m.jogLine);
    }
    if (m.jogged) {
        w.s(1000, "JOGGED");
        w.p(1010, m.jogged->center);
        w.p(1010, m.jogged->jog);
    }
    const std::size_t breaks = std::min(m.breaks.size(), kMaxBreaks);
    for (std::size_t k = 0; k < breaks; ++k) {
        const zendral_model::DimBreak& b = m.breaks[k];
        w.s(1000, "BREAK");
        w.p(1010, b.at);
        w.f(1040, b.size);
        w.i(1070, b.auto_ ? 1 : 0);
    }
    if (m.inspect) {
        w.s(1000, "INSPECT");
        w.i(1070, m.inspect->shape);
        w.s(1000, m.inspect->label);
        w.s(1000, m.inspect->rate);
    }
    w.s(1002, "}");
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_ext
