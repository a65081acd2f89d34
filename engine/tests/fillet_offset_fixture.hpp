// A drawing to fillet, chamfer and offset in: entities added straight to a
// space with a layer and colour, and short ways to read them back.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error_text.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"
#include "near.hpp"

namespace zendral_engine::edit_test {

using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;

inline EntityKind line_kind(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

using zendral_engine::test::near;

struct Sheet {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // The current drawing for setting up; changes made here are not commands.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& drawing() const { return h.drawing(); }

    Handle add(EntityKind kind, const Space& space = Space::model(), std::string layer = "0",
               zendral_model::Color color = zendral_model::Color::ByLayer{}) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        common.color = color;
        auto added = setup().add(space, common, std::move(kind));
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    Handle line(Vec2 a, Vec2 b, const Space& space = Space::model(), std::string layer = "0") {
        return add(line_kind(a, b), space, std::move(layer));
    }
    // Lines typed one after another at the command line; "" is Enter.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    // Whether this line was echoed since the last look at the history.
    bool said(const std::string& line) {
        for (const std::string& l : h.echoed())
            if (l == line) return true;
        return false;
    }
    void set(std::string_view name, HVal value) { setup().header.set(name, std::move(value)); }
    void lock(const std::string& layer) {
        setup().ensure_layer(layer);
        setup().layer_mut(layer)->locked = true;
    }

    const zendral_model::Entity* get(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? e->get() : nullptr;
    }
    template <class T>
    const T* kind(Handle h) const {
        const zendral_model::Entity* e = get(h);
        return e ? e->kind.get<T>() : nullptr;
    }
    // The line's start and end, in the xy plane.
    std::pair<Vec2, Vec2> ends(Handle h) const {
        const auto* l = kind<zendral_model::Line>(h);
        EXPECT_NE(l, nullptr) << h.hex();
        return l ? std::pair{l->a.xy(), l->b.xy()} : std::pair<Vec2, Vec2>{};
    }
    double real(std::string_view name) const { return drawing().header.f64(name, -999.0); }
    std::int64_t integer(std::string_view name) const { return drawing().header.i64(name, -999); }
    std::size_t count(const Space& space = Space::model()) const {
        return drawing().space(space)->size();
    }
};

// A sheet that keeps every line echoed after its set-up, for the tests of
// typed dialogues: `run` types lines ("" is Enter), `click` clicks, and
// `echoed` looks through all that was said since.
struct EchoSheet : Sheet {
    std::vector<std::string> echoes;

    void collect() {
        for (std::string& l : h.echoed()) echoes.push_back(std::move(l));
    }
    void run(const std::vector<std::string>& lines) {
        type(lines);
        collect();
    }
    void click(Vec2 p) {
        ASSERT_TRUE(h.click(p).ok());
        collect();
    }
    bool echoed(const std::string& line) const {
        return std::find(echoes.begin(), echoes.end(), line) != echoes.end();
    }
};

using tests::error_text;

// Equal kinds: lines, arcs and light polylines with their numbers within
// 1e-9, every other kind exactly.
inline ::testing::AssertionResult kinds_near(const EntityKind& got, const EntityKind& want) {
    const auto num = [](double a, double b) { return std::abs(a - b) <= 1e-9; };
    const auto pt = [&](zendral_model::Vec3 a, zendral_model::Vec3 b) {
        return num(a.x, b.x) && num(a.y, b.y) && num(a.z, b.z);
    };
    bool ok = got.id() == want.id();
    if (!ok) {
    } else if (const auto* w = want.get<zendral_model::Line>()) {
        const auto* g = got.get<zendral_model::Line>();
        ok = pt(g->a, w->a) && pt(g->b, w->b);
    } else if (const auto* wa = want.get<zendral_model::Arc>()) {
        const auto* g = got.get<zendral_model::Arc>();
        ok = pt(g->center, wa->center) && num(g->radius, wa->radius) && num(g->start, wa->start) &&
             num(g->end, wa->end);
    } else if (const auto* wp = want.get<zendral_model::LwPolyline>()) {
        const auto* g = got.get<zendral_model::LwPolyline>();
        ok = g->vertices.size() == wp->vertices.size() && g->closed == wp->closed &&
             g->const_width == wp->const_width && g->elevation == wp->elevation &&
             g->plinegen == wp->plinegen;
        for (std::size_t i = 0; ok && i < g->vertices.size(); ++i) {
            const zendral_geom::PolyVertex &a = g->vertices[i], &b = wp->vertices[i];
            ok = num(a.p.x, b.p.x) && num(a.p.y, b.p.y) && num(a.bulge, b.bulge) &&
                 a.start_width == b.start_width && a.end_width == b.end_width;
        }
    } else {
        ok = got == want;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << zendral_model::to_json_value(got).dump() << "\nexpected "
           << zendral_model::to_json_value(want).dump();
}

} // namespace zendral_engine::edit_test
