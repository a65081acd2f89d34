// TABLE.BREAK: the arguments checked in order, the settings built from the
// table's own or the base ones (and dropped when they come back to the
// base), the parts counted after the edit, one undo step per change, and the
// typed TABLEBREAK.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/tables/table_breaks.hpp"
#include "table_io_fixture.hpp"
#include "zendral_model/table_geometry.hpp"

namespace zendral_engine::table_io_test {
namespace {

using zendral_model::BreakDirection;
using zendral_model::TableBreak;

// Thirty rows 1 high, the first two a title and a header.
Table long_table() {
    Texts texts;
    for (int r = 0; r < 30; ++r) texts.push_back({"r" + std::to_string(r), "x"});
    Table t = table_of(texts);
    t.title = true;
    t.header = true;
    return t;
}

struct BreakSheet : TableSheet {
    Handle tall = table(long_table());
    std::string hex = tall.hex();

    json brk(json args) {
        args["handle"] = hex;
        return ok("table.break", args);
    }
    const std::optional<TableBreak>& breaks() const { return tab(tall).breaks; }
};

TEST(TableBreak, ValuesAreCheckedInOrder) {
    BreakSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    const DrawingPtr before = t.drawing_ptr();
    const std::pair<json, const char*> cases[] = {
        {{{"height", -1}}, "invalid height: -1"},
        {{{"height", "10"}}, "invalid height: \"10\""},
        {{{"height", 2e12}}, "invalid height: 2000000000000.0"},
        {{{"height", true}}, "invalid height: true"},
        {{{"spacing", -0.5}}, "invalid spacing: -0.5"},
        {{{"spacing", json::array()}}, "invalid spacing: []"},
        {{{"heights", 5}}, "invalid heights: 5"},
        {{{"heights", {{"a", 1}}}}, "invalid heights: {\"a\":1}"},
        {{{"heights", {5, -2}}}, "`heights` must be non-negative numbers"},
        {{{"heights", {5, "8"}}}, "`heights` must be non-negative numbers"},
        {{{"direction", " Up "}}, "invalid direction up (right, left, down)"},
        // The first failing value decides.
        {{{"direction", "up"}, {"heights", 1}, {"height", -2}}, "invalid height: -2"},
        {{{"direction", "up"}, {"heights", 1}}, "invalid heights: 1"},
    };
    for (const auto& [args, message] : cases) {
        json a = args;
        a["handle"] = t.hex;
        EXPECT_EQ(error_text(t.exec("table.break", a)),
                  std::string("invalid parameters for `table.break`: ") + message)
            << args.dump();
    }
    EXPECT_EQ(error_text(t.exec("table.break", {{"height", 10}})),
              "invalid parameters for `table.break`: `handle` of a table is required");
    EXPECT_EQ(error_text(t.exec("table.break", {{"handle", line.hex()}})),
              "invalid parameters for `table.break`: object is not a table");
    EXPECT_EQ(t.undo_steps(), 0u);
    EXPECT_EQ(t.drawing_ptr(), before);
}

TEST(TableBreak, AHeightTurnsBreaksOnAndPartsAreCounted) {
    BreakSheet t;
    // Only a handle: nothing is stored.
    EXPECT_EQ(t.brk(json::object()), (json{{"handle", t.hex}, {"parts", 1}}));
    EXPECT_EQ(t.breaks(), std::nullopt);

    // Title and header (2) plus eight rows fit a height of 10: 28 body rows
    // make four parts.
    EXPECT_EQ(t.brk({{"height", 10}})["parts"], 4);
    TableBreak want;
    want.enabled = true;
    want.height = 10;
    EXPECT_EQ(t.breaks(), want);

    // Off keeps the height; on again by the flag.
    EXPECT_EQ(t.brk({{"enabled", false}})["parts"], 1);
    EXPECT_EQ(t.breaks()->height, 10);
    EXPECT_FALSE(t.breaks()->enabled);
    EXPECT_EQ(t.brk({{"enabled", true}})["parts"], 4);

    // A height of 0 leaves them on, and one part.
    EXPECT_EQ(t.brk({{"height", 0}})["parts"], 1);
    EXPECT_TRUE(t.breaks()->enabled);

    // Back to the base in every field: the record goes.
    t.brk({{"enabled", false}});
    EXPECT_EQ(t.breaks(), std::nullopt);

    // A height given with the breaks off is stored, off.
    EXPECT_EQ(t.brk({{"height", 10}, {"enabled", false}})["parts"], 1);
    EXPECT_EQ(t.breaks()->height, 10);
    EXPECT_FALSE(t.breaks()->enabled);
}

TEST(TableBreak, EverySettingAndWhatLeavesItAlone) {
    BreakSheet t;
    t.brk({{"height", 10},
           {"spacing", 2},
           {"direction", " Down "},
           {"repeatTop", false},
           {"repeatBottom", true}});
    TableBreak want;
    want.enabled = true;
    want.height = 10;
    want.spacing = 2;
    want.direction = BreakDirection::down;
    want.repeatTop = false;
    want.repeatBottom = true;
    EXPECT_EQ(t.breaks(), want);

    // Values of other types count as absent; so does null.
    t.brk({{"direction", 5},
           {"repeatTop", "yes"},
           {"repeatBottom", 1},
           {"enabled", "no"},
           {"height", nullptr},
           {"spacing", nullptr},
           {"heights", nullptr}});
    EXPECT_EQ(t.breaks(), want);

    for (const auto& [word, dir] : {std::pair{"l", BreakDirection::left},
                                    std::pair{"RIGHT", BreakDirection::right},
                                    std::pair{"d", BreakDirection::down}}) {
        t.brk({{"direction", word}});
        EXPECT_EQ(t.breaks()->direction, dir) << word;
    }
}

TEST(TableBreak, PartHeightsAndPositions) {
    BreakSheet t;
    // Alone, on a table without breaks, part heights do not turn them on.
    t.brk({{"heights", {5, 8, 12}}});
    ASSERT_TRUE(t.breaks().has_value());
    EXPECT_FALSE(t.breaks()->enabled);
    EXPECT_EQ(t.breaks()->heights, (std::vector<double>{5, 8, 12}));

    // On, with a height of 10 for the later parts: 3, 6, 10, 8 and the last 1 body rows.
    EXPECT_EQ(t.brk({{"height", 10}})["parts"], 5);
    const std::vector<zendral_model::TablePart> parts = t.tab(t.tall).parts();
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].rows.size(), 5u);
    EXPECT_EQ(parts[1].rows.size(), 8u);
    EXPECT_EQ(parts[2].rows.size(), 12u);
    EXPECT_EQ(parts[3].rows.size(), 10u);

    t.brk({{"heights", json::array()}});
    EXPECT_TRUE(t.breaks()->heights.empty());

    // Only the first thousand entries are read, the rest not even checked.
    json many = json::array();
    for (int i = 0; i < 1500; ++i) many.push_back(i < 1000 ? 20.0 : -1.0);
    t.brk({{"heights", many}});
    EXPECT_EQ(t.breaks()->heights.size(), 1000u);

    // Offsets of moved parts go only when asked to with true.
    Table moved = t.tab(t.tall);
    moved.breaks->offsets = {{1, 2}, {3, 4}};
    t.replace(t.tall, moved);
    t.brk({{"resetPositions", "true"}});
    t.brk({{"resetPositions", 1}});
    EXPECT_EQ(t.breaks()->offsets.size(), 2u);
    t.brk({{"resetPositions", true}});
    EXPECT_TRUE(t.breaks()->offsets.empty());
}

TEST(TableBreak, EachChangeIsOneUndoStep) {
    BreakSheet t;
    t.brk({{"height", 10}});
    t.brk({{"direction", "left"}});
    EXPECT_EQ(t.undo_steps(), 2u);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.breaks()->direction, BreakDirection::right);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.breaks(), std::nullopt);
}

TEST(TableBreak, TypedHeightOrOff) {
    BreakSheet t;
    t.run({"table.break"});
    t.click({100, 100});
    EXPECT_TRUE(t.echoed("No table there."));
    const Handle line = t.line({50, 50}, {60, 60});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line}}}).ok());
    t.collect();
    EXPECT_TRUE(t.echoed("The object is not a table."));
    t.click({1, -3.5}); // a cell of row 3
    EXPECT_EQ(t.asking(), "Enter maximum part height or [Off]:");
    for (const char* wrong : {"0", "-5", "abc"}) {
        t.run({wrong});
        EXPECT_TRUE(t.echoed("Requires a positive number or Off.")) << wrong;
        t.echoes.clear();
    }
    EXPECT_EQ(t.breaks(), std::nullopt);
    t.run({"10"});
    EXPECT_TRUE(t.echoed("Table in 4 part(s)."));
    EXPECT_EQ(t.asking(), "Command:");
    EXPECT_TRUE(t.breaks()->enabled);
    EXPECT_EQ(t.breaks()->height, 10);
    EXPECT_EQ(t.undo_steps(), 1u);

    for (const char* off : {"OFF", "off", "o"}) {
        t.brk({{"enabled", true}});
        t.run({"table.break"});
        ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.tall}}}).ok());
        t.run({off});
        EXPECT_TRUE(t.echoed("Table in 1 part(s).")) << off;
        EXPECT_FALSE(t.breaks()->enabled) << off;
    }
}

TEST(TableBreak, TypedEnterEndsWithoutAChange) {
    BreakSheet t;
    t.run({"table.break", ""});
    EXPECT_TRUE(t.echoed("*Cancel*"));
    t.echoes.clear();
    t.run({"table.break"});
    t.click({1, -0.5});
    t.run({""});
    EXPECT_FALSE(t.echoed("*Cancel*"));
    EXPECT_EQ(t.asking(), "Command:");
    EXPECT_EQ(t.breaks(), std::nullopt);
    EXPECT_EQ(t.undo_steps(), 0u);
}

} // namespace
} // namespace zendral_engine::table_io_test
