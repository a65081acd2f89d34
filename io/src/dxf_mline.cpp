// The writing side of multilines: which multiline styles a file carries and
// their handles, the style dictionary with its MLINESTYLE objects, and the
// body of an MLINE record. The record stores per vertex a segment direction,
// a unit miter and, per element, the distance along the miter followed by the
// drawn stretches of the element along the segment; the model keeps the gaps
// instead, so the stretches are derived here from the gaps.

#include "zendral_io/dxf_mline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io::dxf_mline {

namespace {

using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;
using zendral_model::MLine;
using zendral_model::MLineStyle;
using zendral_geom::Vec2;

// The longest style name an MLINE record carries.
constexpr std::size_t kMlineStyleChars = 32;

// Stretches shorter than this are not drawn.
constexpr double kPieceTolerance = 1e-12;
// A stretch ending this close to the element's end runs to the end.
constexpr double kEndTolerance = 1e-9;

double degrees(double radians) {
    return radians * 180.0 / zendral_geom::kPi;
}

std::int64_t style_flags(const MLineStyle& s) {
    std::int64_t flags = 0;
    if (s.fill) flags |= 1;
    if (s.joints) flags |= 2;
    if (s.startCaps.line) flags |= 16;
    if (s.startCaps.innerArcs) flags |= 32;
    if (s.startCaps.outerArc) flags |= 64;
    if (s.endCaps.line) flags |= 256;
    if (s.endCaps.innerArcs) flags |= 512;
    if (s.endCaps.outerArc) flags |= 1024;
    return flags;
}

// Files spell the two by-reference linetypes in upper case; any other name
// stays as the user typed it.
std::string element_linetype(const std::string& linetype) {
    const std::string_view t = trim(linetype);
    if (t.empty() || ascii_iequal(linetype, "BYLAYER")) return "BYLAYER";
    if (ascii_iequal(linetype, "BYBLOCK")) return "BYBLOCK";
    return linetype;
}

struct Piece {
    double start = 0.0;
    double end = 0.0;
};

// The stretches of element `e` drawn along a segment of length `c`: the
// complement of the vertex's gaps for that element, gaps clamped to [0, c].
std::vector<Piece> drawn_pieces(const std::vector<zendral_model::MLineCut>& cuts, std::uint64_t e,
                                double c) {
    std::vector<Piece> gaps;
    for (const zendral_model::MLineCut& cut : cuts) {
        if (cut.element != e || !std::isfinite(cut.start) || !std::isfinite(cut.end)) continue;
        const double lo = std::max(0.0, std::min(cut.start, cut.end));
        const double hi = std::min(std::max(cut.start, cut.end), c);
        if (lo < hi) gaps.push_back({lo, hi});
    }
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });
    std::vector<Piece> pieces;
    double w = 0.0;
    for (const Piece& g : gaps) {
        if (g.start > w + kPieceTolerance) pieces.push_back({w, g.start});
        w = std::max(w, g.end);
    }
    if (c > w + kPieceTolerance) pieces.push_back({w, c});
    return pieces;
}

// The parameters of one element at one vertex: the distance along the miter,
// then where the element is drawn along the segment relative to the first
// drawn stretch. A stretch that runs to the element's end leaves its end out.
std::vector<double> element_parameters(double along_miter, bool starts_segment, double c,
                                       const std::vector<Piece>& pieces) {
    std::vector<double> out{along_miter};
    if (!starts_segment) {
        out.push_back(0.0);
        return out;
    }
    if (pieces.empty()) {
        out.push_back(c);
        return out;
    }
    const double s0 = pieces.front().start;
    out.push_back(s0);
    const double e0 = pieces.front().end;
    if (!(pieces.size() == 1 && std::fabs(e0 - c) <= kEndTolerance)) out.push_back(e0 - s0);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        out.push_back(pieces[k].start - s0);
        const bool last = k + 1 == pieces.size();
        if (!(last && std::fabs(pieces[k].end - c) <= kEndTolerance))
            out.push_back(pieces[k].end - s0);
    }
    return out;
}

} // namespace

Plan plan(const zendral_model::Drawing& drawing,
          const std::vector<const zendral_model::Entity*>& entities, dxf_write::W& w) {
    zendral_model::NamedTable<MLineStyle, zendral_model::TrimmedAsciiFold> list =
        drawing.mline_styles;
    if (!list.find("STANDARD")) list.insert(list.begin(), MLineStyle::default_style());

    // A multiline whose style the drawing lacks still needs a style record to
    // point at: the copy it carries stands in for it.
    for (const zendral_model::Entity* e : entities) {
        const MLine* ml = e->kind.get<MLine>();
        if (ml == nullptr) continue;
        const std::string_view name = trim(ml->style);
        if (list.find(name)) continue;
        MLineStyle added = ml->def;
        added.name = std::string(name);
        list.push_back(std::move(added));
    }

    Plan p;
    p.dictionary = w.allocate_hex();
    for (MLineStyle& s : list) {
        if (trim(s.name).empty()) continue;
        std::string handle = w.allocate_hex();
        p.styles.emplace_back(std::move(s), std::move(handle));
    }
    return p;
}

std::string Plan::handle(std::string_view name) const {
    const std::string_view wanted = trim(name);
    for (const auto& [style, h] : styles)
        if (ascii_iequal(style.name, wanted)) return h;
    for (const auto& [style, h] : styles)
        if (ascii_iequal(style.name, "STANDARD")) return h;
    return "0";
}

std::vector<zendral_dxf::Tag> objects(const dxf_write::Ctx& ctx, std::string_view root) {
    const Plan& p = ctx.mline_plan;
    dxf_write::W w;
    w.s(0, "DICTIONARY");
    w.s(5, p.dictionary);
    w.s(330, root);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    for (const auto& [style, h] : p.styles) {
        w.s(3, trim(style.name));
        w.s(350, h);
    }

    for (const auto& [style, h] : p.styles) {
        w.s(0, "MLINESTYLE");
        w.s(5, h);
        w.group("ACAD_REACTORS", 330, {p.dictionary});
        w.s(330, p.dictionary);
        w.s(100, "AcDbMlineStyle");
        w.s(2, trim(style.name));
        w.i(70, style_flags(style));
        w.s(3, style.description);
        w.i(62, style.fill ? style.fill->to_aci() : 256);
        w.f(51, degrees(style.startCaps.angle));
        w.f(52, degrees(style.endCaps.angle));
        w.i(71, static_cast<std::int64_t>(style.elements.size()));
        for (const zendral_model::MLineElement& el : style.elements) {
            w.f(49, el.offset);
            w.i(62, el.color.to_aci());
            w.s(6, element_linetype(el.linetype));
        }
    }
    return std::move(w.tags);
}

std::vector<zendral_dxf::Tag> entity_tags(const MLine& mline, std::string_view style_handle) {
    const std::size_t n = mline.vertices.size();
    dxf_write::W w;
    w.s(2, zendral_base::utf8::first_chars(mline.style, kMlineStyleChars));
    w.s(340, style_handle);
    w.f(40, mline.scale);
    w.i(70, static_cast<std::int64_t>(mline.justification));
    std::int64_t flags = n > 0 ? 1 : 0;
    if (mline.closed) flags += 2;
    if (mline.noStartCaps) flags += 4;
    if (mline.noEndCaps) flags += 8;
    w.i(71, flags);
    w.i(72, static_cast<std::int64_t>(n));
    w.i(73, static_cast<std::int64_t>(mline.def.elements.size()));
    w.p(10, n > 0 ? mline.vertices.front().p : zendral_geom::Vec3{});
    w.p(210, zendral_geom::Vec3{0.0, 0.0, 1.0});

    const std::vector<Vec2> dirs = mline.directions();
    const std::vector<Vec2> miters = mline.miters();
    const std::vector<double> offsets = mline.offsets();
    const std::size_t segs = dirs.size();

    for (std::size_t i = 0; i < n; ++i) {
        const zendral_model::MLineVertex& v = mline.vertices[i];
        w.p(11, v.p);
        const Vec2 dir = segs == 0 ? Vec2{1.0, 0.0} : dirs[std::min(i, segs - 1)];
        w.p(12, zendral_geom::Vec3{dir.x, dir.y, 0.0});
        const Vec2 m = miters[i];
        const double len = m.len();
        const Vec2 unit = len > 1e-9 ? m / len : Vec2{};
        w.p(13, zendral_geom::Vec3{unit.x, unit.y, 0.0});

        const bool starts_segment = i < segs;
        for (std::size_t e = 0; e < offsets.size(); ++e) {
            const double d = offsets[e];
            double c = 0.0;
            if (starts_segment) {
                const std::size_t j = (i + 1) % n;
                const Vec2 a = v.p.xy() + m * d;
                const Vec2 b = mline.vertices[j].p.xy() + miters[j] * d;
                c = (b - a).len();
            }
            const std::vector<double> params = element_parameters(
                d * len, starts_segment, c,
                starts_segment ? drawn_pieces(v.cuts, e, c) : std::vector<Piece>{});
            w.i(74, static_cast<std::int64_t>(params.size()));
            for (double value : params) w.f(41, value);
            w.i(75, 0);
        }
    }
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_mline
