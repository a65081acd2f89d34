#include "zendral_render/dim_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "zendral_geom/curve.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_render {

namespace {

using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::KindId;

// Arcs are flattened to a chord error of this share of their radius: fine
// enough that the exploded run looks like the arc it replaces.
constexpr double kChordShare = 1e-3;

double chord_tolerance(double radius) {
    const double r = std::fabs(radius);
    return std::isfinite(r) && r > 1e-9 ? r * kChordShare : 1e-9;
}

// Appends a path piece to a run that already ends at the piece's start.
void append_piece(const zendral_geom::Segment& s, std::vector<Vec2>& run) {
    std::vector<Vec2> pts;
    if (const auto* arc = s.as_arc()) {
        s.tessellate(chord_tolerance(arc->arc.radius), pts);
    } else {
        pts = {s.start(), s.end()};
    }
    if (run.empty()) {
        run = std::move(pts);
    } else if (!pts.empty()) {
        run.insert(run.end(), pts.begin() + 1, pts.end());
    }
}

// The corners of a 2D solid in outline order (1, 2, 4, 3), each once.
std::vector<Vec2> distinct_corners(const zendral_model::Solid& s) {
    std::vector<Vec2> out;
    for (const std::size_t i : {0u, 1u, 3u, 2u}) {
        const Vec2 c = s.corners[i].xy();
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](Vec2 o) { return o.dist(c) <= 1e-12; });
        if (!seen) out.push_back(c);
    }
    return out;
}

// Where a single-line text sits: its alignment point when it is aligned
// other than left on the baseline, else its insertion point.
Vec2 text_position(const zendral_model::Text& t) {
    const bool aligned =
        t.halign != zendral_model::HAlign::left || t.valign != zendral_model::VAlign::baseline;
    return aligned && t.alignPt ? t.alignPt->xy() : t.insert.xy();
}

} // namespace

std::optional<DimGeometry> dimension_in(const zendral_model::Drawing& drawing,
                                        const zendral_model::Dimension& dimension) {
    if (!dimension.block) return std::nullopt;
    const std::shared_ptr<const zendral_model::Block>* block = drawing.block(*dimension.block);
    if (!block) return std::nullopt;

    DimGeometry g;
    bool has_text = false;
    for (const zendral_model::EntityPtr& inner : (*block)->entities) {
        const EntityKind& kind = inner->kind;
        switch (kind.id()) {
        case KindId::Line: {
            const auto* l = kind.get<zendral_model::Line>();
            g.runs.push_back({l->a.xy(), l->b.xy()});
            break;
        }
        case KindId::LwPolyline: {
            const auto* p = kind.get<zendral_model::LwPolyline>();
            std::vector<Vec2> run;
            for (const zendral_geom::Segment& s :
                 zendral_geom::Polyline{p->vertices, p->closed}.segments())
                append_piece(s, run);
            if (run.size() >= 2) g.runs.push_back(std::move(run));
            break;
        }
        case KindId::Arc: {
            const auto* a = kind.get<zendral_model::Arc>();
            std::vector<Vec2> run;
            append_piece(
                zendral_geom::Segment::arc({a->center.xy(), a->radius, a->start, a->end}, true),
                run);
            if (run.size() >= 2) g.runs.push_back(std::move(run));
            break;
        }
        case KindId::Solid:
            g.fills.push_back(distinct_corners(*kind.get<zendral_model::Solid>()));
            break;
        case KindId::Text:
        case KindId::MText: {
            if (has_text) return std::nullopt;
            has_text = true;
            if (const auto* t = kind.get<zendral_model::Text>()) {
                g.text = {zendral_model::entity::mtext_literal(t->value), text_position(*t),
                          t->height, t->rotation};
            } else {
                const auto* m = kind.get<zendral_model::MText>();
                g.text = {m->contents, m->insert.xy(), m->height, m->rotation};
            }
            break;
        }
        case KindId::Point:
            break; // definition points mark where the dimension was measured
        default:
            return std::nullopt;
        }
    }
    return g;
}

} // namespace zendral_render
