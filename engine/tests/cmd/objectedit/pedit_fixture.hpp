// A drawing to edit polylines in: polylines, arcs and lines added straight to
// a space, PEDIT run through the session as a JSON call, and the checks the
// PEDIT tests share.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::pedit_test {

using namespace zendral_engine::edit_test;
using zendral_geom::PolyVertex;
using zendral_model::LwPolyline;

// The bulge of a quarter circle, tan(π/8).
inline const double kPeditQuarterBulge = std::tan(zendral_geom::kPi / 8);

inline EntityKind pedit_arc(Vec2 c, double r, double start, double end) {
    return EntityKind{zendral_model::Arc{{c.x, c.y, 0}, r, start, end}};
}

inline LwPolyline pedit_poly(const std::vector<PolyVertex>& vertices, bool closed = false) {
    LwPolyline pl;
    pl.vertices = vertices;
    pl.closed = closed;
    return pl;
}

// A polyline through the points, straight and without widths.
inline LwPolyline pedit_points(const std::vector<Vec2>& points, bool closed = false) {
    LwPolyline pl;
    for (Vec2 p : points) pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = closed;
    return pl;
}

inline std::string pedit_text(const std::vector<PolyVertex>& vertices) {
    std::string out;
    for (const PolyVertex& v : vertices)
        out += "(" + std::to_string(v.p.x) + "," + std::to_string(v.p.y) + " b" +
               std::to_string(v.bulge) + " w" + std::to_string(v.start_width) + "/" +
               std::to_string(v.end_width) + ")";
    return out;
}

// The vertices agree within 1e-9: points, bulges and widths.
inline ::testing::AssertionResult pedit_same(const std::vector<PolyVertex>& got,
                                             const std::vector<PolyVertex>& want) {
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i) {
        const PolyVertex& a = got[i];
        const PolyVertex& b = want[i];
        ok = near(a.p, b.p) && std::abs(a.bulge - b.bulge) <= 1e-9 &&
             std::abs(a.start_width - b.start_width) <= 1e-9 &&
             std::abs(a.end_width - b.end_width) <= 1e-9;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << pedit_text(got) << "\n want " << pedit_text(want);
}

struct PeditSheet : Sheet {
    Handle poly(LwPolyline pl, const Space& space = Space::model(), std::string layer = "0") {
        return add(EntityKind{std::move(pl)}, space, std::move(layer));
    }
    EngineResult<JsonValue> pedit(nlohmann::json args) { return s.execute("pedit", args); }
    // PEDIT on one handle with an option and further arguments.
    EngineResult<JsonValue> pedit(Handle h, std::string option, nlohmann::json more = {}) {
        nlohmann::json args = more.is_object() ? more : nlohmann::json::object();
        args["handle"] = h.hex();
        args["option"] = std::move(option);
        return pedit(args);
    }
    const LwPolyline* pl(Handle h) const { return kind<LwPolyline>(h); }
    // Every entity of model space and the first layout, in draw order.
    std::vector<zendral_model::Entity> everything() const {
        std::vector<zendral_model::Entity> out;
        for (const auto& e : *drawing().space(Space::model())) out.push_back(*e);
        if (const auto* paper = drawing().space(Space::paper("Layout1")))
            for (const auto& e : *paper) out.push_back(*e);
        return out;
    }
};

} // namespace zendral_engine::pedit_test
