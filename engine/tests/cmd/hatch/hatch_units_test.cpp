// The drawing's units and its hatches: a change of MEASUREMENT sizes the
// hatches made after it and leaves the ones already drawn as they are, in
// model space, layouts and blocks alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/hatch.hpp"

namespace {

using nlohmann::json;
using zendral_engine::tests::error_text;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;

// An imperial drawing with a 10 × 10 square of lines at the origin and
// another at (20, 0).
struct UnitsSheet {
    zendral_engine::testing::Harness h{false};
    zendral_engine::Session& s = h.session();

    UnitsSheet() {
        for (const Vec2 o : {Vec2{0, 0}, Vec2{20, 0}}) {
            const Vec2 c[] = {o, o + Vec2{10, 0}, o + Vec2{10, 10}, o + Vec2{0, 10}};
            for (int i = 0; i < 4; ++i) {
                const Vec2 a = c[i];
                const Vec2 b = c[(i + 1) % 4];
                EXPECT_TRUE(
                    setup().add(zendral_model::Space::model(), {},
                                EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
            }
        }
    }
    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return h.drawing(); }

    // The hatch HATCH makes around the point, with the pattern the drawing's
    // settings give (ANSI31).
    Handle hatch_at(Vec2 p) {
        auto r = s.execute("hatch", {{"points", {{p.x, p.y}}}});
        EXPECT_TRUE(r.ok()) << error_text(r);
        if (!r.ok()) return {};
        return *Handle::parse_hex(r->get().at("handles").at(0).get<std::string>());
    }
    void measurement(int value) {
        auto r = s.execute("setvar", {{"name", "MEASUREMENT"}, {"value", value}});
        ASSERT_TRUE(r.ok()) << error_text(r);
    }
    // The spacing between the lines of the hatch's only family, as drawn.
    double spacing(Handle h) const {
        const auto* e = drawing().entity(h);
        if (e == nullptr || (*e)->kind.get<Hatch>() == nullptr) return -1.0;
        const auto families = zendral_render::hatch::families(drawing(), *(*e)->kind.get<Hatch>());
        return families.size() == 1 ? families[0].spacing : -1.0;
    }
};

TEST(HatchUnits, AChangeOfMeasurementSizesOnlyTheHatchesMadeAfterIt) {
    UnitsSheet t;
    const Handle imperial = t.hatch_at({5, 5});
    EXPECT_DOUBLE_EQ(t.spacing(imperial), 0.125);

    t.measurement(1);
    EXPECT_DOUBLE_EQ(t.spacing(imperial), 0.125) << "an existing hatch keeps its spacing";
    const Handle metric = t.hatch_at({25, 5});
    EXPECT_DOUBLE_EQ(t.spacing(metric), 3.175) << "a new hatch takes the metric pattern";

    // Back to imperial: each keeps what it was drawn with.
    t.measurement(0);
    EXPECT_DOUBLE_EQ(t.spacing(imperial), 0.125);
    EXPECT_DOUBLE_EQ(t.spacing(metric), 3.175);

    // Undo takes the change of units back together with the kept lines.
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    EXPECT_EQ(t.drawing().header.i64("MEASUREMENT", -1), 1);
    EXPECT_DOUBLE_EQ(t.spacing(metric), 3.175);
}

TEST(HatchUnits, ASetThatKeepsTheUnitsChangesNoHatch) {
    UnitsSheet t;
    const Handle h = t.hatch_at({5, 5});
    const auto before = t.s.docs[t.s.current].drawing->entity(h);
    ASSERT_NE(before, nullptr);
    const zendral_model::EntityPtr kept = *before;
    // 0 stays imperial, and so does any value other than 1.
    t.measurement(0);
    t.measurement(2);
    EXPECT_EQ(*t.drawing().entity(h), kept) << "the hatch is the same shared entity";
    EXPECT_TRUE((*t.drawing().entity(h))->kind.get<Hatch>()->patternLines.empty());
}

TEST(HatchUnits, HatchesInLayoutsAndBlocksKeepTheirSpacingToo) {
    UnitsSheet t;
    Hatch plain;
    plain.pattern = "ANSI31";
    plain.loops.push_back(zendral_model::HatchLoop{});
    const auto layout =
        t.setup().add(zendral_model::Space::paper("Layout1"), {}, EntityKind{plain});
    ASSERT_TRUE(layout);
    auto block = std::make_shared<zendral_model::Block>();
    block->name = "TILE";
    zendral_model::Entity inside;
    inside.handle = Handle{0x9000};
    inside.kind = EntityKind{plain};
    block->entities.push(inside);
    t.setup().blocks["TILE"] = std::move(block);

    t.measurement(1);
    const Drawing& d = t.drawing();
    const auto* paper = d.entity(*layout);
    ASSERT_NE(paper, nullptr);
    EXPECT_DOUBLE_EQ(zendral_render::hatch::families(d, *(*paper)->kind.get<Hatch>())[0].spacing,
                     0.125);
    const auto* in_block = d.blocks.at("TILE")->entities.get(Handle{0x9000});
    ASSERT_NE(in_block, nullptr);
    EXPECT_DOUBLE_EQ(zendral_render::hatch::families(d, *(*in_block)->kind.get<Hatch>())[0].spacing,
                     0.125);
}

} // namespace
