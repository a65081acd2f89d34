// An edited associative array survives a save: every release written back
// reads as the same array (the same reference, layout, levels and replaced
// items, the blocks holding the same objects), and the independent reader's
// audit of each file finds nothing wrong.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "arrayedit_fixture.hpp"
#include "zendral_dxf/version.hpp"

namespace {

using namespace zendral_engine::arredit_test;
using zendral_dxf::Version;

// The parameters with the block names left out: a reader may number
// anonymous blocks anew.
ArrayParams arredit_unnamed(ArrayParams p) {
    p.source.clear();
    // Only the names are blanked; each replaced item's numbers and its position in the list still
    // take part in the comparison.
    for (zendral_model::ReplacedItem& r : p.replaced) r.block.clear();
    return p;
}

TEST(ArrayEditDxf, EditedArraysReadBackWithTheirParameters) {
    ArrEditSheet t;
    const Handle rect = t.make_array(arredit_rect(3, 2, 10, 5), arredit_ell(), {100, 0});
    const Handle polar = t.make_array(arredit_polar({-10, 0}, 6, 360), arredit_ell(), {0, 100});
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 1}});
    // The edits run in order on one drawing. Item [1, 1, 1] lies on the second level, which the
    // rectangular array only gets from `levels` in the same call, so its numbers have to be judged
    // by the new layout. The polar edit gives a fill of (4 - 1) × 30 = 90 degrees in two rings.
    for (const json& args :
         {json{{"handle", rect.hex()}, {"cols", 5}, {"levels", 2}, {"levelSpacing", 3},
               {"axisAngle", 30},
               {"replace", {{"handles", json::array({circle.hex()})},
                            {"items", json::array({json::array({1, 1, 1})})}}}},
          json{{"handle", rect.hex()}, {"base", {102, 1}}},
          json{{"handle", polar.hex()}, {"items", 4}, {"angleBetween", 30}, {"rotate", false},
               {"rows", 2}, {"rowSpacing", 4}, {"center", {-5, 100}}}}) {
        // run_edit returns the dumped JSON on success and the bare error text on failure, so the
        // opening brace tells the two apart.
        const std::string r = t.run_edit(args);
        ASSERT_TRUE(r.starts_with("{")) << r;
    }
    const ArrayParams rect_params = t.params(rect);
    const ArrayParams polar_params = t.params(polar);
    ASSERT_EQ(rect_params.replaced.size(), 1u);
    const std::size_t replacement_objects = t.block(rect_params.replaced[0].block)->entities.size();

    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "arrayedit", {Version::R2000, Version::R2018},
        [&](const zendral_model::Drawing& back) {
            // These are the handles from before the save, so the look-up also requires that
            // reading keeps them.
            for (const auto& [handle, expected] :
                 {std::pair{rect, rect_params}, std::pair{polar, polar_params}}) {
                SCOPED_TRACE(handle.hex());
                auto v = edit::array_of(back, handle);
                ASSERT_TRUE(v.ok()) << v.error().text();
                EXPECT_EQ(arredit_unnamed(v->params), arredit_unnamed(expected));
                // One reference for each item, replaced or not: 5 × 2 × 2 = 20 in the rectangular
                // array, 4 × 2 = 8 in the polar one.
                EXPECT_EQ(v->block->entities.size(), expected.item_count());
                const auto* source = back.block(v->params.source);
                ASSERT_NE(source, nullptr);
                EXPECT_EQ((*source)->entities.size(), 2u);
                const auto* ins = back.entity(handle)->get()->kind.get<zendral_model::Insert>();
                const auto* was = t.kind<zendral_model::Insert>(handle);
                EXPECT_EQ(ins->insert, was->insert);
            }
            auto v = edit::array_of(back, rect);
            ASSERT_TRUE(v.ok());
            // The name is taken from the parameters just read, as it may differ from the saved
            // one. at() throws on an empty list, which the EXPECT on the parameters would not have
            // stopped.
            const auto* replacement = back.block(v->params.replaced.at(0).block);
            ASSERT_NE(replacement, nullptr);
            EXPECT_EQ((*replacement)->entities.size(), replacement_objects);
        });
}

} // namespace
