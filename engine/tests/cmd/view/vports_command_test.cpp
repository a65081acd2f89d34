// The -vports and vports.activate commands run with JSON: dividing, joining,
// going back to one tile, named configurations, their argument errors, and
// that a failing run leaves the drawing as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/view/vports.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine {
namespace {

using nlohmann::json;
using zendral_model::VportConfig;
using zendral_model::VportTile;
namespace vp = cmd::view::vports;

// The rectangles of the live tiles as [[x0, y0, x1, y1], ...] and the index
// of the current one.
json vpc_rects(const json& result) {
    // Starting from an array makes an answer without tiles compare as [] and not as null.
    json out = json::array();
    for (const json& t : result.at("tiles")) {
        out.push_back({t["min"][0], t["min"][1], t["max"][0], t["max"][1]});
    }
    return out;
}

// The answer numbers its tiles from 1, so one is taken off to get a position in the list. With no
// tile marked current the result is 99, which no tiling of at most 64 tiles can reach, so the
// comparison in the test fails instead of matching by chance.
std::size_t vpc_current(const json& result) {
    for (const json& t : result.at("tiles")) {
        if (t["current"].get<bool>()) return t["index"].get<std::size_t>() - 1;
    }
    return 99;
}

// Each test gets its own session with one new drawing. Commands go in through run or refused,
// while save_config and doc() reach past them into the document to set up a state or to look at
// the result.
class VportsCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        s.new_drawing(true);
        s.canvas_size = {1000.0, 500.0};
    }

    // A failing run is recorded with its arguments and error text, and null JSON goes back to the
    // caller. The braced arguments in the tests become a JSON object because each element is a
    // pair that starts with a string.
    json run(const json& args) {
        auto r = s.execute("-vports", args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }

    // The error text of a run that must fail, checking that the drawing
    // stayed the very same.
    std::string refused(const char* command, const json& args) {
        // Both copies have to be taken before the command runs, since doc() refers to the live
        // document and would show only the state afterwards. Of the tiles just the rectangles are
        // compared, not the views or the active index.
        const auto drawing = doc().drawing;
        const ModelTiles tiles = doc().tiles;
        auto r = s.execute(command, args);
        EXPECT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(doc().drawing, drawing) << args.dump();
        EXPECT_EQ(doc().tiles.rects, tiles.rects) << args.dump();
        // An unexpected success still gives a text, so the caller's comparison with the error
        // message fails too and shows what happened.
        return r.ok() ? std::string("(succeeded)") : r.error().text();
    }

    std::string refused(const json& args) { return refused("-vports", args); }

    // This writes into the drawing directly, so neither the name nor the tile count is checked;
    // one test relies on that to store a configuration with no tiles. The tiles all cover the full
    // square, as the tests that use them look at names and counts only.
    void save_config(std::string name, std::size_t tiles) {
        auto d = s.doc_mut();
        (*d)->vport_configs.push_back(
            VportConfig{std::move(name),
                        std::vector<VportTile>(tiles, VportTile{{0, 0}, {1, 1}, {0, 0}, 1, 1})});
    }

    // The names come in stored order and include "*Active", the entry that holds the live tiling
    // while model space is divided.
    std::vector<std::string> names_in_drawing() {
        std::vector<std::string> out;
        for (const VportConfig& c : doc().drawing->vport_configs) out.push_back(c.name);
        return out;
    }

    // The document is looked up through s.current at each call, so it must be a valid position in
    // s.docs.
    DocState& doc() { return s.docs[s.current]; }

    Session s = Session::empty();
};

TEST_F(VportsCommand, ListsTheCurrentTilesAndTheSavedConfigurations) {
    // No option, the option true and null arguments all lead to the list. Undivided model space
    // still shows as one full tile with the number 1.
    for (const json& args : {json::object(), json{{"option", true}}, json(nullptr)}) {
        const json r = run(args);
        EXPECT_EQ(r["message"], "Current configuration:\n  1*  0.0000,0.0000  1.0000,1.0000\n"
                                "Saved configurations:\n  (none)")
            << args.dump();
        EXPECT_EQ(r["configurations"], json::array());
    }

    run({{"option", 2}});
    save_config("Plan", 3);
    save_config("Side", 2);
    save_config("Plot", 1);
    // The pattern ignores case: "p*" finds Plan and Plot and leaves out Side. It narrows only the
    // saved configurations; the live tiles are listed in full.
    const json r = run({{"option", "?"}, {"names", "p*"}});
    EXPECT_EQ(r["message"], "Current configuration:\n"
                            "  1*  0.0000,0.0000  0.5000,1.0000\n"
                            "  2   0.5000,0.0000  1.0000,1.0000\n"
                            "Saved configurations:\n"
                            "  Plan: 3 viewport(s)\n"
                            "  Plot: 1 viewport(s)");
    EXPECT_EQ(r["configurations"],
              (json{{{"name", "Plan"}, {"viewports", 3}}, {{"name", "Plot"}, {"viewports", 1}}}));
    // The size is asserted first because the next check indexes the array.
    ASSERT_EQ(r["tiles"].size(), 2u);
    EXPECT_EQ(r["tiles"][0], (json{{"index", 1},
                                   {"min", {0.0, 0.0}},
                                   {"max", {0.5, 1.0}},
                                   {"center", {210.0, 148.5}},
                                   {"height", 297.0},
                                   {"current", true}}));
}

TEST_F(VportsCommand, DividesTheCurrentTileOrTheWholeCanvas) {
    // The number 3 is the option "3", with the large tile on the right.
    json r = run({{"option", 3}});
    // The large right half leads and is current, followed by the upper and then the lower left
    // quarter.
    EXPECT_EQ(vpc_rects(r), (json{{0.5, 0, 1, 1}, {0, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5}}));
    EXPECT_EQ(vpc_current(r), 0u);

    // Dividing the current (right) tile keeps the others and puts the
    // pieces last, the first piece current.
    r = run({{"option", "2"}, {"arrangement", "h"}});
    // Cutting {0.5, 0, 1, 1} at y = 0.5 gives an upper piece, which moves to the front as the
    // current tile, and a lower piece, which stays at the end.
    EXPECT_EQ(vpc_rects(r),
              (json{{0.5, 0.5, 1, 1}, {0, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}}));
    // The drawing's stored tiling has to follow the live one, with the current tile first in both.
    EXPECT_EQ(doc().drawing->vport_configs[0].tiles[0].lowerLeft, (zendral_geom::Vec2{0.5, 0.5}));

    // "DISPLAY", read without regard to case, divides the whole canvas and drops the four tiles
    // there were. Dividing only the current tile would have left 3 + 4 = 7.
    r = run({{"option", "4"}, {"applyTo", "DISPLAY"}});
    EXPECT_EQ(vpc_rects(r),
              (json{{0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}, {0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}}));

    // " SINGLE " goes back to one tile keeping the current tile's view.
    s.docs[s.current].set_view(View{{1, 2}, 3});
    r = run({{"option", " SINGLE "}});
    EXPECT_EQ(vpc_rects(r), (json{{0, 0, 1, 1}}));
    // One full tile is not stored as a configuration: going back to it removes the "*Active"
    // entry, so an empty list stands for undivided model space.
    EXPECT_TRUE(doc().drawing->vport_configs.empty());
    EXPECT_EQ(doc().view(), (View{{1, 2}, 3}));
}

TEST_F(VportsCommand, RefusesBadOptionsAndArrangements) {
    EXPECT_EQ(refused({{"option", "5"}}),
              "invalid parameters for `-vports`: option must be single, 2, 3, 4, join, save, "
              "restore, delete or list");
    // A fraction is not cut down to the count 2; it gets the same answer as an unknown word.
    EXPECT_EQ(refused({{"option", 2.5}}),
              "invalid parameters for `-vports`: option must be single, 2, 3, 4, join, save, "
              "restore, delete or list");
    // "Left" is an arrangement of three tiles only. The message quotes the text as it was given,
    // with its leading blank.
    EXPECT_EQ(refused({{"option", 2}, {"arrangement", " Left"}}),
              "invalid parameters for `-vports`: unknown arrangement ` Left` for 2 viewports");
}

TEST_F(VportsCommand, ACountInALayoutOrWithLayoutGoesToThePaperViewportCommand) {
    json forwarded;
    // The lambda captures nothing and reaches the local JSON through this static pointer. It is
    // set back to null at the end of the test, because the object it points to ends there.
    static json* seen = nullptr;
    seen = &forwarded;
    CommandSpec mview;
    mview.name = "mview";
    mview.title = "Viewports";
    mview.run = [](Session&, const json& args) -> EngineResult<JsonValue> {
        *seen = args;
        return JsonValue(json{{"forwarded", true}});
    };
    // An entry here is taken ahead of the command table's own row of the same name, so the test
    // can see exactly what is passed on.
    s.extra_commands.push_back(mview);

    // The Model tab is current here, so the presence of "layout" alone, even as null, decides
    // where the count goes. "option" is turned into "count" and the other keys pass through
    // unchanged.
    const json r = run({{"option", 2}, {"layout", nullptr}, {"arrangement", "h"}});
    EXPECT_EQ(r, (json{{"forwarded", true}}));
    EXPECT_EQ(forwarded, (json{{"count", 2}, {"layout", nullptr}, {"arrangement", "h"}}));
    EXPECT_TRUE(doc().drawing->vport_configs.empty());

    doc().layout = "Layout1";
    // With a layout current no "layout" key is needed, and none is added; "single" is passed on as
    // the count 1.
    run({{"option", "single"}});
    EXPECT_EQ(forwarded, (json{{"count", 1}}));

    // The command table's own row makes the three paper viewports over the
    // layout's printable area.
    s.extra_commands.clear();
    auto made = vp::run_vports(s, {{"option", "3"}});
    ASSERT_TRUE(made) << made.error().text();
    const json& handles = made->get()["viewports"];
    ASSERT_EQ(handles.size(), 3u);
    const auto* paper = doc().drawing->space(zendral_model::Space::paper("Layout1"));
    ASSERT_NE(paper, nullptr);
    // The answer gives handles as hexadecimal text. Each must parse, be found in the space of that
    // very layout and be a viewport entity, so a handle to something in model space would not
    // pass.
    for (const json& h : handles) {
        const auto handle = zendral_model::Handle::parse_hex(h.get<std::string>());
        ASSERT_TRUE(handle);
        const auto* e = paper->get(*handle);
        ASSERT_NE(e, nullptr);
        EXPECT_NE((*e)->kind.get<zendral_model::Viewport>(), nullptr);
    }
    // Making paper viewports leaves the model tiling alone.
    EXPECT_TRUE(doc().drawing->vport_configs.empty());
    seen = nullptr;
}

TEST_F(VportsCommand, ATileTooSmallOrTooManyTilesIsRefused) {
    // A current tile 0.03 wide gives halves of 0.015, under 0.015624.
    auto narrow = [this](double width) {
        // The left tile, of the given width, is current. ASSERT_TRUE returns from the function it
        // stands in, so the lambda has to return void, and a failure leaves the lambda but not the
        // test.
        ASSERT_TRUE(vp::apply(s,
                              {VportTile{{0, 0}, {width, 1}, {0, 0}, 10, 1},
                               VportTile{{width, 0}, {1, 1}, {0, 0}, 10, 1}},
                              0));
    };
    narrow(0.03);
    EXPECT_EQ(refused({{"option", 2}}), "The current viewport is too small to divide.");
    // Half of 0.03125 is 0.015625, just over the limit, so the division goes through: one
    // untouched tile and two halves make three.
    narrow(0.03125);
    EXPECT_EQ(run({{"option", 2}})["tiles"].size(), 3u);

    // 63 columns; dividing one more into two makes 64, into three 65.
    std::vector<VportTile> columns;
    // The right edge of one column and the left edge of the next come from the same division, so
    // neighbours meet without a rounding gap.
    for (int i = 0; i < 63; ++i) {
        columns.push_back(VportTile{{i / 63.0, 0}, {(i + 1) / 63.0, 1}, {0, 0}, 10, 1});
    }
    ASSERT_TRUE(vp::apply(s, columns, 0));
    // The cut has to be horizontal. It keeps the column width of 1/63, about 0.01587, which is
    // over the size limit, while a vertical cut would make the pieces too narrow and bring the
    // other error.
    EXPECT_EQ(refused({{"option", 3}, {"arrangement", "h"}}), "At most 64 viewports can be shown.");
    EXPECT_EQ(run({{"option", 2}, {"arrangement", "h"}})["tiles"].size(), 64u);
}

TEST_F(VportsCommand, JoinsTwoTilesIntoTheDominantOne) {
    // Undivided model space counts as one tile, which is also the current one, so the number 1 is
    // in range and fails for being the same tile.
    EXPECT_EQ(refused({{"option", "join"}, {"join", 1}}), "Select a different viewport to join.");

    // The tiles are now 1 top left, 2 top right, 3 bottom left and 4 bottom right.
    run({{"option", 4}}); // top left current
    const std::string wrong = "invalid parameters for `-vports`: `join` must be a viewport number "
                              "from 1 to 4";
    EXPECT_EQ(refused({{"option", "j"}, {"join", 0}}), wrong);
    EXPECT_EQ(refused({{"option", "j"}, {"join", "-1"}}), wrong);
    EXPECT_EQ(refused({{"option", "j"}, {"join", "5"}}), wrong);
    EXPECT_EQ(refused({{"option", "j"}}),
              "invalid parameters for `-vports`: `join` (the viewport to join) is required");
    // "+1" is read as 1, the current tile, which is the dominant one when none is named.
    EXPECT_EQ(refused({{"option", "j"}, {"join", "+1"}}), "Select a different viewport to join.");
    // Tiles 1 and 4 lie diagonally and touch only at the corner (0.5, 0.5).
    EXPECT_EQ(refused({{"option", "j"}, {"join", 4}}),
              "The selected viewports do not form a rectangle.");

    // Tile 2 (top right) joined to the dominant tile 4 (bottom right), which
    // gives the merged tile its view.
    ASSERT_TRUE(vp::apply(s,
                          {VportTile{{0, 0.5}, {0.5, 1}, {1, 1}, 10, 1},
                           VportTile{{0.5, 0.5}, {1, 1}, {2, 2}, 20, 1},
                           VportTile{{0, 0}, {0.5, 0.5}, {3, 3}, 30, 1},
                           VportTile{{0.5, 0}, {1, 0.5}, {4, 4}, 40, 1}},
                          0));
    // "dominant" replaces the current tile 1 as the partner in the join. Each tile has its own
    // centre and height, so the view 4, 4 with height 40 afterwards can only be that of tile 4.
    const json r = run({{"option", "join"}, {"join", " +2 "}, {"dominant", " 4"}});
    // The merged tile is current, and so first.
    EXPECT_EQ(vpc_rects(r), (json{{0.5, 0, 1, 1}, {0, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5}}));
    EXPECT_EQ(vpc_current(r), 0u);
    EXPECT_EQ(doc().view(), (View{{4, 4}, 40}));

    doc().layout = "Layout1";
    // Tile 1 is the merged, current tile, so the Model tab would answer that a different one is
    // needed. The layout is therefore checked before the tile number.
    EXPECT_EQ(refused({{"option", "join"}, {"join", 1}}),
              "Tiled viewports are for the Model tab; use MVIEW in a layout.");
}

TEST_F(VportsCommand, SavesAndRestoresNamedConfigurations) {
    for (const std::string& bad :
         std::vector<std::string>{"*x", "a;b", std::string(256, 'n'), "", "  ", "tab\there"}) {
        // The message quotes the trimmed name, so both "" and two blanks appear as an empty pair
        // of quotes. The tab stands inside its name, where trimming does not reach it.
        EXPECT_EQ(refused({{"option", "save"}, {"name", bad}}),
                  "\"" + std::string(zendral_base::utf8::trim(bad)) +
                      "\" is not a valid viewport configuration name.");
    }
    save_config("LEFT", 1);
    save_config("Other", 1);
    run({{"option", 2}}); // left half current, showing the model view
    // The view changes after the division. Finding 5, 6 in the saved tile shows that saving takes
    // the view of that moment, not the one the tiles had when they were made.
    s.docs[s.current].set_view(View{{5, 6}, 7});
    const json saved = run({{"option", "s"}, {"name", " Left "}});
    EXPECT_EQ(saved,
              (json{{"name", "Left"}, {"message", "Viewport configuration \"Left\" saved."}}));
    // Saving as "Left" removes "LEFT", which differs only in case, and appends the new entry at
    // the end. "*Active" leads because the division put it in front of the two entries already
    // there.
    EXPECT_EQ(names_in_drawing(), (std::vector<std::string>{"*Active", "Other", "Left"}));
    // The reference is used only until the next command, which may change the list it points into.
    const VportConfig& left = doc().drawing->vport_configs.back();
    ASSERT_EQ(left.tiles.size(), 2u);
    EXPECT_EQ(left.tiles[0].upperRight, (zendral_geom::Vec2{0.5, 1})); // the current tile first
    EXPECT_EQ(left.tiles[0].center, (zendral_geom::Vec2{5, 6}));
    // 255 characters is the longest name allowed; the 256 in the list above is one too many.
    EXPECT_TRUE(run({{"option", "save"}, {"name", std::string(255, 'n')}}).contains("name"));

    run({{"option", "single"}});
    // The lookup ignores case. The restored first tile becomes current and brings back its saved
    // view.
    const json r = run({{"option", "restore"}, {"name", "left"}});
    EXPECT_EQ(vpc_rects(r), (json{{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}));
    EXPECT_EQ(doc().view(), (View{{5, 6}, 7}));

    // A configuration without tiles (as a damaged file may bring) is refused
    // by the installation, and nothing changes.
    save_config("Empty", 0);
    EXPECT_EQ(refused({{"option", "restore"}, {"name", "empty"}}),
              "A viewport configuration needs a viewport.");
    // Restore reads "name" alone.
    EXPECT_EQ(refused({{"option", "restore"}, {"names", "Left"}}),
              "Could not find viewport configuration \"\".");
    doc().layout = "Layout1";
    EXPECT_EQ(refused({{"option", "save"}, {"name", "X"}}),
              "Tiled viewports are for the Model tab; use MVIEW in a layout.");
}

TEST_F(VportsCommand, DeletesTheConfigurationsThePatternsMatch) {
    save_config("apple", 1);
    save_config("Banana", 2);
    save_config("b", 1);
    save_config("cherry", 1);
    run({{"option", 2}});
    // The blank between the commas is dropped. "b" has no star and must match a whole name, so
    // Banana stays, and "a*" does not reach "*Active", whose name starts with the star.
    const json r = run({{"option", "delete"}, {"names", "a*, ,b"}});
    EXPECT_EQ(r, (json{{"deleted", {"apple", "b"}},
                       {"message", "2 viewport configuration(s) deleted."}}));
    EXPECT_EQ(names_in_drawing(), (std::vector<std::string>{"*Active", "Banana", "cherry"}));

    // An empty list counts as no names at all and is an error, not a deletion of nothing.
    EXPECT_EQ(refused({{"option", "d"}, {"names", json::array()}}),
              "invalid parameters for `-vports`: `names` is required");
    EXPECT_EQ(refused({{"option", "d"}, {"names", "zzz"}}),
              "No matching viewport configurations found.");
    // "*" never deletes the tiling itself; a layout is no obstacle.
    doc().layout = "Layout1";
    EXPECT_EQ(run({{"option", "d"}, {"name", "*"}})["deleted"], (json{"Banana", "cherry"}));
    EXPECT_EQ(names_in_drawing(), (std::vector<std::string>{"*Active"}));
}

TEST_F(VportsCommand, EachChangeIsOneUndoStepAndActivatingIsNone) {
    run({{"option", 2}});
    run({{"option", "save"}, {"name", "Two"}});
    // Activating comes after the save, so if it made an undo step of its own, the first "u" would
    // take that back and "Two" would still be there.
    ASSERT_TRUE(s.execute("vports.activate", {{"index", 2}}).ok());
    ASSERT_TRUE(s.execute("u", json::object()).ok()); // the save
    EXPECT_EQ(names_in_drawing(), (std::vector<std::string>{"*Active"}));
    EXPECT_EQ(s.model_tiles().size(), 2u);
    ASSERT_TRUE(s.execute("u", json::object()).ok()); // the division
    EXPECT_TRUE(doc().drawing->vport_configs.empty());
    EXPECT_TRUE(s.model_tiles().empty());
}

TEST_F(VportsCommand, ActivateMakesAnotherTileCurrent) {
    // Without a division there is nothing to activate, not even number 1, although -vports lists
    // the full tile under that number.
    EXPECT_EQ(refused("vports.activate", {{"index", 1}}), "No such viewport.");
    run({{"option", 2}});
    EXPECT_EQ(refused("vports.activate", {{"index", 3}}),
              "invalid parameters for `-vports`: `index` must be a viewport number from 1 to 2");
    EXPECT_EQ(refused("vports.activate", json::object()),
              "invalid parameters for `vports.activate`: `index` is required");
    auto r = s.execute("vports.activate", {{"index", "2"}});
    ASSERT_TRUE(r.ok());
    // Activating marks the second tile where it stands. The order does not change, unlike after an
    // installation, which puts the current tile first.
    EXPECT_EQ(vpc_current(r->get()), 1u);
}

TEST(VportsArgs, TileNumbers) {
    struct Case {
        json value;
        std::optional<std::size_t> index; // none: an error
    };
    // Numbers count from 1 and the expected indexes from 0, with three tiles to choose from. A
    // whole value passes as 3.0 too, and text may have blanks around it and one plus sign. A
    // number too large for the integer type is an error like any other out of range.
    const Case cases[] = {
        {1, 0},
        {3, 2},
        {"2", 1},
        {" +2 ", 1},
        {3.0, 2},
        {0, {}},
        {4, {}},
        {-1, {}},
        {1.5, {}},
        {"", {}},
        {"+", {}},
        {"-1", {}},
        {"2x", {}},
        {"++2", {}},
        {true, {}},
        {json::array({1}), {}},
        {json::object(), {}},
        {"99999999999999999999999", {}},
    };
    for (const Case& c : cases) {
        const auto got = vp::tile_param(json{{"tile", c.value}}, "tile", 3);
        if (c.index) {
            ASSERT_TRUE(got) << c.value.dump();
            EXPECT_EQ(*got, c.index) << c.value.dump();
        } else {
            ASSERT_FALSE(got) << c.value.dump();
            EXPECT_EQ(
                got.error().text(),
                "invalid parameters for `-vports`: `tile` must be a viewport number from 1 to 3");
        }
    }
    // A null, an absent key and arguments that are no object succeed without a value. That differs
    // from an error, and leaves it to the caller whether the tile is required.
    EXPECT_EQ(*vp::tile_param(json{{"tile", nullptr}}, "tile", 3), std::nullopt);
    EXPECT_EQ(*vp::tile_param(json::object(), "tile", 3), std::nullopt);
    EXPECT_EQ(*vp::tile_param(json::array(), "tile", 3), std::nullopt);
}

TEST(VportsArgs, NamePatterns) {
    using V = std::vector<std::string>;
    EXPECT_EQ(vp::names({{"names", " a*, ,b "}}), (V{"a*", "b"}));
    // Elements that are not text are skipped, the others trimmed, and blank ones dropped.
    EXPECT_EQ(vp::names({{"names", {"x", 1, " y ", ""}}}), (V{"x", "y"}));
    EXPECT_EQ(vp::names({{"name", "p,q"}}), (V{"p", "q"}));
    // "names" wins over "name" as soon as it is present, even when it is empty.
    EXPECT_EQ(vp::names({{"names", json::array()}, {"name", "p"}}), V{});
    EXPECT_EQ(vp::names({{"names", 3}}), V{});
    EXPECT_EQ(vp::names(json("a")), V{});
    std::string many;
    for (int i = 0; i < 1200; ++i) many += "n" + std::to_string(i) + ",";
    // The text holds 1200 names, n0 to n1199. The first 1000 are kept, so the last one is n999.
    const V capped = vp::names({{"names", many}});
    ASSERT_EQ(capped.size(), 1000u);
    EXPECT_EQ(capped.back(), "n999");
}

TEST(VportsArgs, ConfigurationNames) {
    for (const char* good : {"Plan", "two words", "a#b", "é ü", "x!@#$%^&()[]{}"}) {
        EXPECT_TRUE(vp::valid_name(good)) << good;
    }
    for (const char* bad : {"", "*Plan", "a<b", "a>b", "a/b", "a\\b", "a\"b", "a:b", "a;b", "a?b",
                            "a|b", "a,b", "a=b", "a`b", "line\nbreak", "bell\x07"}) {
        EXPECT_FALSE(vp::valid_name(bad)) << bad;
    }
    // The length counts characters, not bytes.
    std::string long_name;
    // In UTF-8 "é" takes two bytes, so the name has 510 bytes but 255 characters and is still
    // allowed; one more letter makes 256.
    for (int i = 0; i < 255; ++i) long_name += "é";
    EXPECT_TRUE(vp::valid_name(long_name));
    EXPECT_FALSE(vp::valid_name(long_name + "e"));
}

TEST(VportsArgs, TileModelSetsTheOptionFromTheCount) {
    Session s = Session::empty();
    s.new_drawing(true);
    // Arguments that are no object are replaced, and an "option" already there is overwritten, as
    // the next call shows: "save" gives way to the count, and 0 stands for a single tile.
    auto four = vp::tile_model(s, json("ignored"), 4);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->get()["tiles"].size(), 4u);
    auto one = vp::tile_model(s, {{"option", "save"}}, 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->get()["tiles"].size(), 1u);

    // An index one past the last document means that none is active.
    s.current = s.docs.size();
    auto none = vp::run_vports(s, {{"option", "list"}});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "no active document");
    EXPECT_FALSE(vp::summary(s));
    // Without a document there is no layout to object to, so model_only passes. It cannot serve as
    // the check for an open document.
    EXPECT_TRUE(vp::model_only(s));
}

} // namespace
} // namespace zendral_engine
