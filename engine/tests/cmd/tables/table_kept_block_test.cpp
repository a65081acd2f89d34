// A table whose cells could not be read, drawn by the block kept with it:
// cell edits are refused and leave the drawing as it was, LIST says what it
// is, the modify commands move, turn, copy and erase it with its picture,
// and purging and copying to another drawing keep its block with it.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "cmd/inquiry/report.hpp"
#include "cmd/xref/purge.hpp"
#include "table_sheet.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/extents.hpp"

namespace {

using nlohmann::json;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::block_test::ref_kind;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Table;

EntityKind kept_grid_line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

// A sheet holding "*T1", a grid of 20 by 10 below its origin, and a table at
// (5, 20) that the block draws.
struct KeptTableSheet : BlockSheet {
    Handle table;

    KeptTableSheet() {
        define("*T1", {kept_grid_line({0, 0}, {20, 0}), kept_grid_line({0, -10}, {20, -10}),
                       kept_grid_line({0, 0}, {0, -10}), kept_grid_line({20, 0}, {20, -10})});
        Table t;
        t.insert = {5, 20, 0};
        t.keptBlock = zendral_model::TableKeptBlock{"*T1", 0.0, {1, 1, 1}};
        table = add(EntityKind{std::move(t)});
    }
    const Table* kept(Handle h) const { return kind<Table>(h); }
    zendral_geom::Bounds2 box(Handle h) const {
        return zendral_model::extents::entity_bounds(drawing(), *get(h), 0);
    }
};

void expect_box(const zendral_geom::Bounds2& box, Vec2 min, Vec2 max) {
    EXPECT_NEAR(box.min.x, min.x, 1e-9);
    EXPECT_NEAR(box.min.y, min.y, 1e-9);
    EXPECT_NEAR(box.max.x, max.x, 1e-9);
    EXPECT_NEAR(box.max.y, max.y, 1e-9);
}

TEST(TableKeptBlock, CellEditsAreRefusedAndLeaveTheDrawingAsItWas) {
    zendral_engine::table_test::TableSheet t;
    Table kept;
    kept.keptBlock = zendral_model::TableKeptBlock{"*T1", 0.0, {1, 1, 1}};
    const Handle h = t.add_table(kept);
    const std::string why = "table " + h.hex() + ": its cells could not be read, so there are "
                                                 "none to edit";
    const struct {
        const char* command;
        json args;
    } cases[] = {
        {"table.set", {{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"text", "x"}}},
        {"table.insertrow", {{"handle", h.hex()}}},
        {"table.insertcol", {{"handle", h.hex()}}},
        {"table.merge", {{"handle", h.hex()}, {"row", 0}, {"col", 0}, {"rows", 1}, {"cols", 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.refused(c.command, c.args),
                  "invalid parameters for `" + std::string(c.command) + "`: " + why);
    }
    // Through the selection too.
    t.s.set_selection({h});
    EXPECT_EQ(t.refused("table.insertrow", json::object()),
              "invalid parameters for `table.insertrow`: " + why);
}

TEST(TableKeptBlock, ListingSaysItsCellsCouldNotBeRead) {
    KeptTableSheet t;
    const std::string text = zendral_engine::cmd::inquiry::list_text(t.s, t.table);
    EXPECT_TRUE(text.starts_with(std::string(18, ' ') + "ACAD_TABLE     Layer: \"0\"")) << text;
    EXPECT_NE(text.find("\n" + std::string(10, ' ') +
                        "its cells could not be read; it is drawn from its block \"*T1\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"keptBlock\":{\"block\":\"*T1\""), std::string::npos) << text;
}

TEST(TableKeptBlock, MovedTurnedCopiedAndErasedWithItsPicture) {
    KeptTableSheet t;
    // Its extents are its block's, placed at the table's corner.
    expect_box(t.box(t.table), {5, 10}, {25, 20});

    t.result("move", {{"handles", {t.table.hex()}}, {"delta", {10, -5}}});
    EXPECT_EQ(t.kept(t.table)->insert, (Vec3{15, 15, 0}));
    expect_box(t.box(t.table), {15, 5}, {35, 15});

    // A quarter turn about its corner: the grid stands above it.
    t.result("rotate", {{"handles", {t.table.hex()}}, {"base", {15, 15}}, {"angle", 90}});
    ASSERT_TRUE(t.kept(t.table)->keptBlock);
    EXPECT_NEAR(t.kept(t.table)->keptBlock->rotation, std::numbers::pi / 2, 1e-12);
    expect_box(t.box(t.table), {15, 15}, {25, 35});
    EXPECT_TRUE(t.kept(t.table)->cells.empty());

    const std::size_t before = t.count();
    t.result("copy", {{"handles", {t.table.hex()}}, {"delta", {0, -40}}});
    ASSERT_EQ(t.count(), before + 1);
    Handle copy;
    for (const auto& e : *t.drawing().space(zendral_model::Space::model()))
        if (e->handle != t.table) copy = e->handle;
    ASSERT_NE(t.kept(copy), nullptr);
    EXPECT_EQ(t.kept(copy)->keptBlock, t.kept(t.table)->keptBlock);
    expect_box(t.box(copy), {15, -25}, {25, -5});

    t.result("erase", {{"handles", {t.table.hex()}}});
    EXPECT_EQ(t.get(t.table), nullptr);
    EXPECT_NE(t.get(copy), nullptr);
}

TEST(TableKeptBlock, ItsBlockIsInUseAndTravelsWithIt) {
    KeptTableSheet t;
    t.define("Unused", {kept_grid_line({0, 0}, {1, 1})});
    namespace purge = zendral_engine::cmd::purge;
    EXPECT_EQ(purge::candidates(t.drawing(), purge::Kind::Blocks),
              std::vector<std::string>{"Unused"});

    const zendral_model::Entity table = *t.get(t.table);
    const zendral_model::Drawing defs =
        zendral_engine::cmd::clipboard::defs_for(t.drawing(), {&table, 1});
    ASSERT_NE(defs.block("*T1"), nullptr);
    EXPECT_EQ((*defs.block("*T1"))->entities.size(), 4u);
    EXPECT_EQ(defs.block("Unused"), nullptr);

    // A reference to the block counts the same way.
    t.add(ref_kind("Unused"));
    EXPECT_EQ(purge::candidates(t.drawing(), purge::Kind::Blocks), std::vector<std::string>{});
}

} // namespace
