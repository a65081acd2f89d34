// A drawing to constrain: a harness session zoomed so that one pixel is 0.1
// units (a pick tolerance of 0.45 with the default pick box), and helpers that
// add the objects constraints bind and run the commands.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace constraint_fixture {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

// Gives the constraint tests a live session and short builders for the objects they constrain. The
// builders write straight into the current drawing and return a handle, while `ok` and `error`
// send commands through the session and hand back the result or the error text. Tests then read
// the outcome through `now()`, which looks at the same drawing the commands changed. Failures in
// the helpers are reported without stopping the test.
struct SolverSheet {
    zendral_engine::testing::Harness h;
    // Bound from `h`, so `h` has to stay declared above it: members are initialised in declaration
    // order.
    zendral_engine::Session& s = h.session();

    SolverSheet() {
        // 80 units of view height over the 800 pixels of canvas height below give the 0.1 units
        // per pixel.
        s.docs[s.current].set_zoom_frame(zendral_engine::View{{0, 0}, 80});
        s.canvas_size = {1200, 800};
    }

    zendral_model::Drawing& drawing() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& now() const { return h.drawing(); }

    Handle add(EntityKind kind) {
        auto added = drawing().add(zendral_model::Space::model(), {}, std::move(kind));
        EXPECT_TRUE(added);
        // A refused entity yields a default handle, so the caller runs on after the recorded
        // failure.
        return added ? *added : Handle{};
    }
    Handle line(Vec2 a, Vec2 b) {
        return add(EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    }
    Handle circle(Vec2 c, double r) {
        return add(EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}});
    }
    Handle arc(Vec2 c, double r, double start, double end) {
        return add(EntityKind{zendral_model::Arc{{c.x, c.y, 0}, r, start, end}});
    }
    Handle ellipse(Vec2 c, Vec2 major, double ratio) {
        zendral_model::Ellipse e;
        e.center = {c.x, c.y, 0};
        e.major = {major.x, major.y, 0};
        e.ratio = ratio;
        e.start = 0;
        e.end = 2 * 3.141592653589793;
        return add(EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(std::move(e))});
    }
    Handle polyline(std::vector<Vec2> points, bool closed) {
        zendral_model::LwPolyline p;
        for (Vec2 q : points) p.vertices.push_back(zendral_geom::PolyVertex{q});
        p.closed = closed;
        return add(EntityKind{std::move(p)});
    }
    Handle text(Vec2 at) {
        zendral_model::Text t;
        t.insert = {at.x, at.y, 0};
        t.height = 1;
        t.value = "note";
        t.style = "Standard";
        return add(EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(t))});
    }

    const zendral_model::Line& line_of(Handle h) const {
        // Dereferences both lookups unchecked: the handle must name an existing object, and that
        // object must be a line.
        return *(*now().entity(h))->kind.get<zendral_model::Line>();
    }

    // A command run through the session, with its hooks and undo step.
    json ok(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        // A failed command gives a null JSON value, so comparisons made by the caller still run
        // and fail in turn.
        return r.ok() ? r->get() : json();
    }
    std::string error(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_FALSE(r.ok()) << name << " " << args.dump();
        return r.ok() ? std::string() : r.error().text();
    }
};

} // namespace constraint_fixture
