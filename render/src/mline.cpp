/*
 * Draws a multiline in three steps: the fill, the element lines, then the cross segments. Each
 * element gets a pen resolved from the entity's common properties with the element's own colour
 * and linetype laid over them, while cross segments use the ink and width passed in. All lines go
 * through `stroke`, which has `linetype::apply` cut them into dashes and dots. A plot style may
 * replace a linetype, and the replacing record must then outlive the strokes made with it.
 */
#include "mline.hpp"

#include <optional>
#include <variant>
#include <vector>

#include "fill.hpp"
#include "linetype.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/plotstyle.hpp"

namespace zendral_render::mline {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_model::Linetype;

bool is_by(const Color& c) {
    return std::holds_alternative<Color::ByLayer>(c.value) ||
           std::holds_alternative<Color::ByBlock>(c.value);
}

// The ink of the fill: the entity's own for a "by" colour, else the fill colour.
Ink fill_ink(const Color& fill, const Ink& entity_ink) {
    // Both "by" kinds are treated alike; neither is looked up here.
    if (is_by(fill)) return entity_ink;
    Ink ink;
    if (const auto* i = std::get_if<Color::Index>(&fill.value)) {
        ink.rgb = zendral_color::PALETTE[i->index];
        ink.aci = i->index;
        ink.fg = i->index == 7;
    } else {
        // `std::get` throws on any other alternative, so a new colour kind needs its own branch
        // before this.
        ink.rgb = std::get<Color::True>(fill.value).rgb;
    }
    return ink;
}

// A stroke's linetype: the resolved one, unless a plot style replaces it.
// `held` keeps a replacing record alive while it is drawn with.
const Linetype* styled_linetype(const Builder& b, const Ink& ink, const Linetype* resolved,
                                std::optional<Linetype>& held) {
    if (!b.styler) return resolved;
    const plotstyle::LinetypeOverride o = b.styler->linetype(ink, b.named);
    if (std::holds_alternative<plotstyle::KeepLinetype>(o)) return resolved;
    // Null means continuous to `stroke`, so no linetype record is needed.
    if (std::holds_alternative<plotstyle::Continuous>(o)) return nullptr;
    // Copied out because `o` dies on return; a pointer into it would dangle.
    held = std::get<Linetype>(o);
    return &*held;
}

// How one element is drawn.
struct ElementPen {
    Ink ink;
    float width = 0.0f;
    // May point into this pen's own `held`, so a pen must stay where it was filled: a copy or move
    // would leave the pointer aimed at the old object.
    const Linetype* linetype = nullptr;
    std::optional<Linetype> held;
    double ltscale = 1.0;
};

} // namespace

void stroke(Builder& b, const Ctx& ctx, const Ink& ink, const Linetype* linetype,
            std::span<const Vec2> points, float width, double ltscale, double min_pattern) {
    if (!linetype) {
        b.polyline(ctx, ink, points, width);
        return;
    }
    const std::vector<Vec2> pts(points.begin(), points.end());
    for (const std::vector<Vec2>& piece : linetype::apply(pts, *linetype, ltscale, min_pattern)) {
        // A pattern of 0.5, -0.25, 0, -0.25 along a line of length 2 gives dashes 0–0.5 and 1–1.5,
        // with dots at 0.75 and 1.75.
        if (piece.size() == 1) {
            b.point(ctx, ink, piece.front());
        } else {
            b.polyline(ctx, ink, piece, width);
        }
    }
}

void draw(Builder& b, const Ctx& ctx, const zendral_model::Entity& e, const zendral_model::MLine& ml,
          const Ink& ink, float width, double tolerance) {
    const zendral_model::MLineGeometry g = ml.geometry();

    // The definition, the options and the geometry must all allow a fill.
    if (ml.def.fill && b.opts.fill && !g.fill_polygons.empty()) {
        const std::vector<Vec2> tris = fill::triangulate_evenodd(g.fill_polygons);
        b.tris_at(ctx.handle, fill_ink(*ml.def.fill, ink), tris, ctx.transform);
    }

    // Each element is drawn as the entity would be with the element's colour
    // and linetype; "by" values keep the entity's own (an element set to
    // ByLayer follows the multiline, not its layer).
    std::vector<ElementPen> pens(ml.def.elements.size());
    for (std::size_t i = 0; i < pens.size(); ++i) {
        const zendral_model::MLineElement& el = ml.def.elements[i];
        Common c = e.common;
        if (!is_by(el.color)) c.color = el.color;
        const std::string_view lt = utf8::trim(el.linetype);
        // Compared without case after trimming, so " bylayer " or a blank name leaves the entity's
        // linetype in `c`.
        if (!lt.empty() && !utf8::ascii_iequal(lt, "ByLayer") &&
            !utf8::ascii_iequal(lt, "ByBlock")) {
            c.linetype = std::string(lt);
        }
        const Resolved r = resolve_common(ctx, c, b.plot);
        ElementPen& p = pens[i];
        p.ink = r.ink;
        p.width = b.opts.lineweights ? r.width : 0.0f;
        // Fills `held` inside the vector's element, which was sized beforehand and does not grow,
        // so the pointer holds through the strokes below.
        p.linetype = styled_linetype(b, r.ink, r.linetype, p.held);
        p.ltscale = r.ltscale;
    }

    // Turns the limit into the points' own units: 0.5 at a scale of 10 becomes 0.05.
    const double min_pattern = b.opts.min_pattern / ctx.scale();
    for (const zendral_model::MLineElementLine& l : g.element_lines) {
        // A line naming an element the definition lacks is skipped, as it has no pen.
        if (l.element >= pens.size()) continue;
        const ElementPen& p = pens[l.element];
        const Vec2 pts[2] = {l.start, l.end};
        stroke(b, ctx, p.ink, p.linetype, pts, p.width, p.ltscale, min_pattern);
    }

    if (g.cross_segments.empty()) return;
    // Only the linetype and its scale are taken from here.
    const Resolved own = resolve_common(ctx, e.common, b.plot);
    std::optional<Linetype> held;
    const Linetype* lt = styled_linetype(b, ink, own.linetype, held);
    std::vector<Vec2> pts;
    for (const zendral_geom::Segment& s : g.cross_segments) {
        pts.clear();
        s.tessellate(tolerance, pts);
        stroke(b, ctx, ink, lt, pts, width, own.ltscale, min_pattern);
    }
}

} // namespace zendral_render::mline
