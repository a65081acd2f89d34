// A drawing to trim and extend in: a harness session with a view that puts
// 40 units on the canvas, and helpers that add lines, arcs, circles and
// polylines and read entities back.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace trim_fixture {

using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

struct TrimSheet {
    zendral_engine::testing::Harness h;
    zendral_engine::Session& s = h.session();

    TrimSheet() {
        // 0.05 units a pixel on an 800-pixel-high canvas.
        EXPECT_TRUE(s.execute("view.set", {{"center", {10.0, 0.0}}, {"height", 40.0}}).ok());
    }

    zendral_model::Drawing& drawing() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& view() const { return *s.docs[s.current].drawing; }

    Handle add(EntityKind kind, const Space& space = Space::model(), std::string layer = "0") {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto h = drawing().add(space, common, std::move(kind));
        EXPECT_TRUE(h.ok());
        return *h;
    }
    Handle line(Vec2 a, Vec2 b, const Space& space = Space::model(), std::string layer = "0") {
        return add(EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}}, space,
                   std::move(layer));
    }
    Handle circle(Vec2 c, double r) {
        return add(EntityKind{zendral_model::Circle{{c.x, c.y, 0.0}, r}});
    }
    Handle arc(Vec2 c, double r, double start, double end) {
        return add(EntityKind{zendral_model::Arc{{c.x, c.y, 0.0}, r, start, end}});
    }
    Handle polyline(const std::vector<Vec2>& points, bool closed) {
        zendral_model::LwPolyline p;
        for (Vec2 v : points) p.vertices.push_back(PolyVertex::make(v));
        p.closed = closed;
        return add(EntityKind{std::move(p)});
    }

    // The geometry stored under the handle, or null; valid until the drawing
    // changes.
    const EntityKind* kind(Handle h) const {
        const zendral_model::EntityPtr* e = view().entity(h);
        return e ? &(*e)->kind : nullptr;
    }
    std::size_t count(const Space& space = Space::model()) const {
        return view().space(space)->size();
    }
    // Every line of the space as (start, end).
    std::vector<std::pair<Vec2, Vec2>> lines(const Space& space = Space::model()) const {
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const zendral_model::EntityPtr& e : *view().space(space))
            if (const auto* l = e->kind.get<zendral_model::Line>())
                out.push_back({l->a.xy(), l->b.xy()});
        return out;
    }
};

// Within eps of each other: points by their distance.
inline bool close_to(Vec2 a, Vec2 b, double eps = 1e-9) {
    return a.dist(b) <= eps;
}
inline bool close_to(double a, double b, double eps = 1e-9) {
    return std::fabs(a - b) <= eps;
}

// Whether the space holds a line from a to b (either direction not allowed:
// pieces keep the source's direction).
inline bool has_line(const std::vector<std::pair<Vec2, Vec2>>& lines, Vec2 a, Vec2 b) {
    for (const auto& [p, q] : lines)
        if (close_to(p, a, 1e-7) && close_to(q, b, 1e-7)) return true;
    return false;
}

} // namespace trim_fixture
