// What ALIGN, BLEND and NCOPY leave in a drawing survives a save: our reader
// reads every release written back with the same objects and geometry, and
// the independent reader's audit of each file finds nothing wrong.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "../../dxf_round_trip.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using nlohmann::json;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::edit_test::line_kind;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

// The kinds of model space with how many of each.
std::map<std::string, int> abn_kinds(const zendral_model::Drawing& d) {
    std::map<std::string, int> out;
    for (const zendral_model::EntityPtr& e : d.model) ++out[e->kind.tag()];
    return out;
}

// The control points of the splines of model space, in draw order.
std::vector<std::vector<Vec2>> abn_spline_controls(const zendral_model::Drawing& d) {
    std::vector<std::vector<Vec2>> out;
    for (const zendral_model::EntityPtr& e : d.model)
        if (const auto* s = e->kind.get<zendral_geom::Spline>()) out.push_back(s->control);
    return out;
}

TEST(AlignBlendNcopyDxf, ResultsAreReadBackAndAuditedClean) {
    BlockSheet t;
    // Objects to align: a line and a bulged polyline, turned and scaled.
    const Handle line = t.line({0, 0}, {1, 0});
    zendral_model::LwPolyline poly;
    poly.vertices = {zendral_geom::PolyVertex::make({0, 1}), zendral_geom::PolyVertex::make({2, 1}),
                     zendral_geom::PolyVertex::make({2, 3})};
    poly.vertices[1].bulge = 0.5;
    const Handle pline = t.add(EntityKind{poly});
    ASSERT_TRUE(t.s.execute("align", {{"handles", {line.hex(), pline.hex()}},
                                      {"s1", {0, 0}},
                                      {"d1", {40, 0}},
                                      {"s2", {1, 0}},
                                      {"d2", {40, 2}},
                                      {"scale", true}})
                    .ok());

    // Bridges: tangent between two lines, smooth from a line to an arc.
    const Handle a = t.line({0, 20}, {10, 20});
    const Handle b = t.line({20, 25}, {30, 25});
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{50, 20, 0}, 5.0, 0.0, 1.5}});
    ASSERT_TRUE(
        t.s.execute("blend", {{"h1", a.hex()}, {"p1", {9, 20}}, {"h2", b.hex()}, {"p2", {21, 25}}})
            .ok());
    ASSERT_TRUE(t.s.execute("blend", {{"h1", b.hex()},
                                      {"p1", {29, 25}},
                                      {"h2", arc.hex()},
                                      {"p2", {55, 20.5}},
                                      {"continuity", "smooth"}})
                    .ok());

    // Nested copies: a circle, a line through a second placement and a text.
    t.define("LEAF", {line_kind({0, 0}, {1, 0})});
    zendral_model::Insert leaf;
    leaf.block = "LEAF";
    leaf.insert = {2, 0, 0};
    leaf.rotation = 0.5;
    zendral_model::Text note;
    note.value = "nested";
    note.insert = {0, 2, 0};
    note.height = 0.5;
    t.define("HOLDER", {EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}, EntityKind{leaf},
                        EntityKind{zendral_model::Boxed<zendral_model::Text>(note)}});
    zendral_model::Insert holder;
    holder.block = "HOLDER";
    holder.insert = {60, 40, 0};
    holder.scale = {1.5, 1.5, 1};
    holder.rotation = 0.25;
    const Handle ref = t.add(EntityKind{holder});
    ASSERT_TRUE(t.s.execute("ncopy", {{"handle", ref.hex()}, {"delta", {5, 5}}}).ok());

    const zendral_model::Drawing& d = t.drawing();
    const std::map<std::string, int> made = abn_kinds(d);
    EXPECT_EQ(made.at("spline"), 2);
    EXPECT_EQ(made.at("circle"), 1);
    EXPECT_EQ(made.at("text"), 1);
    EXPECT_EQ(made.at("line"), 4); // the aligned one, the two bridged, the nested copy
    const auto controls = abn_spline_controls(d);

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(
        d, "align_blend_ncopy", {Version::R2000, Version::R2010, Version::R2018},
        [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            EXPECT_EQ(abn_kinds(*back), made);
            const auto read_controls = abn_spline_controls(*back);
            ASSERT_EQ(read_controls.size(), controls.size());
            for (std::size_t i = 0; i < controls.size(); ++i) {
                ASSERT_EQ(read_controls[i].size(), controls[i].size());
                for (std::size_t j = 0; j < controls[i].size(); ++j) {
                    EXPECT_NEAR(read_controls[i][j].x, controls[i][j].x, 1e-9);
                    EXPECT_NEAR(read_controls[i][j].y, controls[i][j].y, 1e-9);
                }
            }
        });
}

} // namespace
