// Multilines in DXF, both ways. An MLINE record stores per vertex a segment
// direction, a unit miter and, per element, the distance along the miter
// followed by the drawn stretches of the element along the segment; the model
// keeps the element offsets once, in the style, and the gaps per vertex. So
// reading derives the offsets from the first vertex and the gaps from the
// stretches, and writing derives the stretches from the gaps. The styles
// travel as MLINESTYLE objects listed in their own dictionary.

#include "dxf/mline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "dxf/write/state.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/named_table.hpp"
#include "zendral_geom/vec.hpp"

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

std::vector<zendral_dxf::Tag> entity_tags(const MLine& mline, std::string_view style_handle,
                                          zendral_geom::Vec3 normal) {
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
    w.p(210, normal);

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

// ---- Reading ----------------------------------------------------------------

namespace {

using zendral_dxf::Tag;
using zendral_geom::Vec3;
using zendral_model::Color;

// A scale this close to 0 does not divide the offsets.
constexpr double kScaleTolerance = 1e-12;
// A gap that opens a stretch later than this after its start is a break.
constexpr double kGapTolerance = 1e-12;
// Where a gap with no end stops: beyond any element's length.
constexpr double kOpenGapEnd = 1e12;

// Index of the first group after the first code-100 group that reads
// exactly `subclass`; 0 when there is none, so that every group is read.
std::size_t mline_part_start(std::span<const Tag> groups, std::string_view subclass) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code == 100 && groups[i].str() == subclass) return i + 1;
    }
    return 0;
}

// A colour number of a style: 0 by block, 1-255 a palette entry, anything
// else by layer (no bits are masked: 257 is no palette entry).
Color mline_color(std::int64_t n) {
    if (n == 0) return Color::ByBlock{};
    if (n >= 1 && n <= 255) return Color::Index{static_cast<std::uint8_t>(n)};
    return Color::ByLayer{};
}

// The two by-reference linetypes in the model's spelling; any other name as
// the file has it.
std::string mline_linetype_read(std::string linetype) {
    if (ascii_iequal(linetype, "BYBLOCK")) return "ByBlock";
    if (linetype.empty() || ascii_iequal(linetype, "BYLAYER")) return "ByLayer";
    return linetype;
}

// The gaps of one element at one vertex from its parameters: the first value
// is the distance along the miter, the second where the element starts to be
// drawn, then pairs of (start, end) of further stretches relative to that;
// the gaps are what lies between them. A lone value at the end opens a gap
// that runs past the element's end.
void cuts_from_parameters(const std::vector<double>& params, std::uint64_t element,
                          std::vector<zendral_model::MLineCut>& out) {
    if (params.size() < 2) return;
    const auto add = [&](double start, double end) {
        if (out.size() < kMaxCutsPerVertex && end > start) out.push_back({element, start, end});
    };
    const double g = params[1];
    if (g > kGapTolerance) add(0.0, g);
    std::size_t k = 2;
    for (; k + 1 < params.size(); k += 2) add(g + params[k], g + params[k + 1]);
    if (k < params.size()) add(g + params[k], kOpenGapEnd);
}

// The element offsets of the style copy a record gives: the first parameter
// of each list at the first vertex is the distance along its miter, scaled;
// the side of the path it lies on follows from the miter and the direction.
std::vector<zendral_model::MLineElement> offsets_from_first_vertex(
    const std::vector<RawVertex>& vertices, double scale) {
    const std::size_t count =
        vertices.empty() ? 1 : std::max<std::size_t>(1, vertices.front().parameters.size());
    std::vector<zendral_model::MLineElement> elements(count, zendral_model::MLineElement{0.0});
    if (vertices.empty()) return elements;

    const RawVertex& v0 = vertices.front();
    // Unit() gives zero for vectors 1e-9 long or shorter: those say nothing.
    Vec2 dir = v0.direction.xy().unit();
    if (dir == Vec2{})
        dir = vertices.size() >= 2 ? (vertices[1].p.xy() - v0.p.xy()).unit() : Vec2{1.0, 0.0};
    Vec2 miter = v0.miter.xy().unit();
    if (miter == Vec2{}) miter = dir.perp();
    const double side = dir.cross(miter);
    const double divisor = std::fabs(scale) > kScaleTolerance ? scale : 1.0;

    for (std::size_t i = 0; i < v0.parameters.size(); ++i) {
        const std::vector<double>& list = v0.parameters[i];
        const double along = list.empty() ? 0.0 : list.front();
        const double offset = along * side / divisor;
        elements[i].offset = std::isfinite(offset) ? offset : 0.0;
    }
    return elements;
}

} // namespace

MLine read_entity(std::span<const Tag> groups) {
    std::string style;
    double scale = 1.0;
    std::int64_t justification = 0;
    std::int64_t flags = 0;
    std::vector<RawVertex> vertices;
    // A 41 belongs to the list the last accepted 74 opened at this vertex.
    bool taking = false;

    for (std::size_t i = mline_part_start(groups, "AcDbMline"); i < groups.size(); ++i) {
        const Tag& t = groups[i];
        RawVertex* last = vertices.empty() ? nullptr : &vertices.back();
        switch (t.code) {
        case 2:
            style = t.str();
            break;
        case 40:
            scale = t.f64();
            break;
        case 70:
            justification = t.value.as_i64();
            break;
        case 71:
            flags = t.value.as_i64();
            break;
        case 11:
            // The vertex cap ends the record: nothing after it is read.
            if (vertices.size() >= kMaxVertices) i = groups.size();
            else vertices.push_back(RawVertex{Vec3{t.f64(), 0.0, 0.0}, {}, {}, {}});
            taking = false;
            break;
        case 21:
            if (last) last->p.y = t.f64();
            break;
        case 31:
            if (last) last->p.z = t.f64();
            break;
        case 12:
            if (last) last->direction.x = t.f64();
            break;
        case 22:
            if (last) last->direction.y = t.f64();
            break;
        case 32:
            if (last) last->direction.z = t.f64();
            break;
        case 13:
            if (last) last->miter.x = t.f64();
            break;
        case 23:
            if (last) last->miter.y = t.f64();
            break;
        case 33:
            if (last) last->miter.z = t.f64();
            break;
        case 74:
            if (!last) break;
            taking = last->parameters.size() < kMaxParameterLists;
            if (taking) last->parameters.emplace_back();
            break;
        case 41:
            if (last && taking && last->parameters.back().size() < kMaxParameters)
                last->parameters.back().push_back(t.f64());
            break;
        default:
            break;
        }
    }

    MLine ml;
    ml.style = style.empty() ? std::string("STANDARD") : std::move(style);
    ml.def = MLineStyle::default_style();
    ml.def.name = ml.style;
    ml.def.elements = offsets_from_first_vertex(vertices, scale);
    ml.scale = scale;
    ml.justification = justification == 1   ? zendral_model::MLineJust::zero
                       : justification == 2 ? zendral_model::MLineJust::bottom
                                            : zendral_model::MLineJust::top;
    ml.closed = (flags & 2) != 0;
    ml.noStartCaps = (flags & 4) != 0;
    ml.noEndCaps = (flags & 8) != 0;
    ml.vertices.reserve(vertices.size());
    for (const RawVertex& v : vertices) {
        zendral_model::MLineVertex out{v.p, {}};
        for (std::size_t k = 0; k < v.parameters.size(); ++k)
            cuts_from_parameters(v.parameters[k], k, out.cuts);
        ml.vertices.push_back(std::move(out));
    }
    return ml;
}

std::optional<MLineStyle> read_style(std::span<const Tag> groups) {
    MLineStyle style = MLineStyle::default_style();
    style.elements.clear();
    Color fill = Color::ByLayer{};
    std::int64_t flags = 0;
    const double to_radians = zendral_geom::kPi / 180.0;

    for (std::size_t i = mline_part_start(groups, "AcDbMlineStyle"); i < groups.size(); ++i) {
        const Tag& t = groups[i];
        switch (t.code) {
        case 2:
            style.name = t.str();
            break;
        case 3:
            style.description = t.str();
            break;
        case 70:
            flags = t.value.as_i64();
            break;
        case 62:
            // Before the first element the colour is the fill's.
            if (style.elements.empty()) fill = mline_color(t.value.as_i64());
            else style.elements.back().color = mline_color(t.value.as_i64());
            break;
        case 51:
            style.startCaps.angle = t.f64() * to_radians;
            break;
        case 52:
            style.endCaps.angle = t.f64() * to_radians;
            break;
        case 49:
            if (style.elements.size() < kMaxStyleElements)
                style.elements.push_back(zendral_model::MLineElement{t.f64()});
            break;
        case 6:
            if (!style.elements.empty()) style.elements.back().linetype = t.str();
            break;
        default:
            break;
        }
    }
    if (trim(style.name).empty()) return std::nullopt;

    if (flags & 1) style.fill = fill;
    style.joints = (flags & 2) != 0;
    style.startCaps.line = (flags & 16) != 0;
    style.startCaps.innerArcs = (flags & 32) != 0;
    style.startCaps.outerArc = (flags & 64) != 0;
    style.endCaps.line = (flags & 256) != 0;
    style.endCaps.innerArcs = (flags & 512) != 0;
    style.endCaps.outerArc = (flags & 1024) != 0;
    for (zendral_model::MLineElement& el : style.elements)
        el.linetype = mline_linetype_read(std::move(el.linetype));
    return style.sanitized();
}

namespace {

// The style a multiline is bound to, by its name trimmed and in upper case.
using StyleKeys = std::unordered_map<std::string, std::size_t>;

std::string style_key(std::string_view name) {
    return zendral_base::utf8::ascii_upper(trim(name));
}

// The style the multiline should carry: the named one when it has as many
// elements as the multiline's own copy; null when the copy stays (also when
// it already equals that style).
const MLineStyle* binding_for(const zendral_model::Entity& e, const StyleKeys& keys,
                              const std::vector<MLineStyle>& styles) {
    const MLine* ml = e.kind.get<MLine>();
    if (ml == nullptr) return nullptr;
    const auto it = keys.find(style_key(ml->style));
    if (it == keys.end()) return nullptr;
    const MLineStyle& style = styles[it->second];
    if (style.elements.size() != ml->def.elements.size() || style == ml->def) return nullptr;
    return &style;
}

// Gives the multilines of one store their styles through the store's
// copy-on-write update, so that chunks without a change stay shared. False
// when nothing needed a change.
bool bind_store(zendral_model::EntityStore& store, const StyleKeys& keys,
                const std::vector<MLineStyle>& styles) {
    std::vector<std::pair<zendral_model::Handle, const MLineStyle*>> changes;
    for (const zendral_model::EntityPtr& e : store) {
        if (const MLineStyle* style = binding_for(*e, keys, styles))
            changes.emplace_back(e->handle, style);
    }
    for (const auto& [handle, style] : changes) {
        store.modify(handle, [style = style](zendral_model::Entity& e) {
            if (MLine* ml = e.kind.get<MLine>()) ml->def = *style;
        });
    }
    return !changes.empty();
}

// Whether a store holds a multiline that `bind_store` would change.
bool needs_binding(const zendral_model::EntityStore& store, const StyleKeys& keys,
                   const std::vector<MLineStyle>& styles) {
    for (const zendral_model::EntityPtr& e : store) {
        if (binding_for(*e, keys, styles) != nullptr) return true;
    }
    return false;
}

} // namespace

void resolve(const std::vector<std::vector<Tag>>& style_records, zendral_model::Drawing& d) {
    // Each style read takes the place of the first drawing style with its
    // name (letter case aside, blanks kept) or joins the list.
    if (!style_records.empty()) {
        std::vector<MLineStyle>& list = d.mline_styles.records_mut();
        zendral_model::FoldedMap<std::size_t> first_of;
        for (std::size_t i = 0; i < list.size(); ++i) first_of.try_emplace(list[i].name, i);
        for (std::size_t r = 0; r < style_records.size() && r < kMaxStyleRecords; ++r) {
            std::optional<MLineStyle> style = read_style(style_records[r]);
            if (!style) continue;
            if (const auto it = first_of.find(style->name); it != first_of.end()) {
                list[it->second] = std::move(*style);
            } else {
                first_of.try_emplace(style->name, list.size());
                list.push_back(std::move(*style));
            }
        }
    }

    // Of two styles with one key the later wins.
    const std::vector<MLineStyle>& styles = d.mline_styles.records();
    StyleKeys keys;
    keys.reserve(styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i)
        keys.insert_or_assign(style_key(styles[i].name), i);

    bind_store(d.model, keys, styles);
    for (zendral_model::Layout& layout : d.layouts) bind_store(layout.entities, keys, styles);
    // A block definition is shared with every copy of the drawing: only one
    // whose multilines change is copied.
    for (auto& [name, block] : d.blocks) {
        if (!block || !needs_binding(block->entities, keys, styles)) continue;
        auto copy = std::make_shared<zendral_model::Block>(*block);
        bind_store(copy->entities, keys, styles);
        block = std::move(copy);
    }
}

} // namespace zendral_io::dxf_mline
