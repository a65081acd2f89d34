// Layer states: saving, restoring, listing, deleting and renaming them, and
// the states and the layer-previous snapshot travelling through a DXF file,
// long names and long snapshot texts included, in a form an independent
// reader audits clean.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../independent_audit.hpp"
#include "layer_cmd_fixture.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::layer_test {

using zendral_color::Color;
using zendral_model::LayerState;

namespace {

// The names keep their stored order and repeats, so comparing this list checks the order of the
// states too.
std::vector<std::string> state_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const LayerState& s : d.layer_states) out.push_back(s.name);
    return out;
}

// The one version fills both version arguments of `tags_for`, and text is written as UTF-8 from
// R2007 on. An R2000 call takes the other text path, which matters for names with letters outside
// ASCII.
std::string dxf_bytes(const Drawing& d, zendral_dxf::Version v, bool binary) {
    const auto tags = zendral_io::dxf_write::tags_for(d, v, v);
    const bool utf8 = v >= zendral_dxf::Version::R2007;
    return binary ? zendral_dxf::write_binary(tags, utf8) : zendral_dxf::write_ascii_as(tags, utf8);
}

} // namespace

// The first two saves give Plan, Elevation, with the second name trimmed. Saving Plan again after
// Walls changes colour drops the old entry and appends the new one, which gives Elevation, Plan.
TEST(LayerStates, SavingUnderANameInUseReplacesItAndMovesItLast) {
    LayerSheet sh;
    sh.add_layer("Walls");
    sh.run("layerstate.save", {{"name", "Plan"}});
    sh.run("layerstate.save", {{"name", "  Elevation "}});
    sh.setup().layer_mut("Walls")->color = Color::Index{2};
    sh.run("layerstate.save", {{"name", "Plan"}});
    EXPECT_EQ(state_names(sh.drawing()), (std::vector<std::string>{"Elevation", "Plan"}));
    // Index 1 is the Plan just saved again. Matching the live table proves it holds colour 2 for
    // Walls, not the earlier colour.
    EXPECT_EQ(sh.drawing().layer_states[1].layers, sh.drawing().layers.records());
    EXPECT_EQ(sh.last_undo_label(), "Save Layer State");

    // Names that differ in case are different states.
    sh.run("layerstate.save", {{"name", "plan"}});
    EXPECT_EQ(state_names(sh.drawing()), (std::vector<std::string>{"Elevation", "Plan", "plan"}));
}

TEST(LayerStates, NamesFollowTheLayerNameRule) {
    LayerSheet sh;
    struct Case {
        json name;
        std::string error;
    };
    // A value that is not a string counts as missing, while an empty or blank string counts as a
    // bad name. The last name, at 256 characters, is one over the limit; 255 is accepted further
    // down.
    const Case cases[] = {
        {5, "`name` is required"},       {"", "invalid name"},
        {"   ", "invalid name"},         {"a:b", "invalid name"},
        {"line\nbreak", "invalid name"}, {std::string(256, 's'), "invalid name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sh.refusal("layerstate.save", {{"name", c.name}}),
                  invalid("layerstate.save", c.error))
            << c.name.dump();
    EXPECT_TRUE(sh.drawing().layer_states.empty());
    sh.run("layerstate.save", {{"name", std::string(255, 's')}});
    EXPECT_EQ(state_names(sh.drawing()), std::vector<std::string>{std::string(255, 's')});
}

TEST(LayerStates, RestorePutsBackTheLayersThatStillExist) {
    LayerSheet sh;
    Layer& walls = sh.add_layer("Walls");
    walls.color = Color::Index{1};
    walls.frozen = true;
    // The saved copy differs from the table in the case of its name, so restore has to match
    // layers without regard to case.
    Layer saved_walls = walls;
    saved_walls.name = "walls";
    sh.add_layer("Gone").locked = true;
    // The table is 0, Defpoints, Walls, Gone at this point, so index 3 is Gone. The state leaves
    // out Defpoints, which must still be in the table after the restore.
    sh.setup().layer_states = {{"Plan", {Layer::make("0"), saved_walls, sh.drawing().layers[3]}}};
    sh.setup().layer_mut("Walls")->color = Color::Index{4};
    sh.setup().layer_mut("Walls")->frozen = false;
    sh.setup().layers.erase(sh.setup().layers.begin() + 3);
    Layer& later = sh.add_layer("Later");
    later.on = false;
    // Layer 0 moves away from its saved colour; otherwise the later comparison with a plain layer
    // 0 would pass even if restore skipped it.
    sh.setup().layer_mut("0")->color = Color::Index{6};
    sh.setup().header.set_str("CLAYER", "Later");

    sh.run("layerstate.restore", {{"name", "Plan"}});
    // The saved spelling comes back; a deleted layer stays deleted; a layer
    // made after the save keeps its settings.
    EXPECT_EQ(sh.layer_names(), (std::vector<std::string>{"0", "Defpoints", "walls", "Later"}));
    EXPECT_EQ(*sh.layer("walls"), saved_walls);
    EXPECT_EQ(*sh.layer("0"), Layer::make("0"));
    EXPECT_FALSE(sh.layer("Later")->on);
    EXPECT_EQ(sh.header_text("CLAYER"), "Later");
    EXPECT_EQ(sh.header_text("ZENDRAL_LAYERP"), "(unset)");
    EXPECT_EQ(sh.last_undo_label(), "Restore Layer State");

    // Lookup is by exact name: neither case nor outer spaces are forgiven, although saving trims
    // the name it is given.
    EXPECT_EQ(sh.refusal("layerstate.restore", {{"name", "PLAN"}}),
              invalid("layerstate.restore", "no such layer state"));
    EXPECT_EQ(sh.refusal("layerstate.restore", {{"name", " Plan"}}),
              invalid("layerstate.restore", "no such layer state"));
    EXPECT_EQ(sh.refusal("layerstate.restore", json::object()),
              invalid("layerstate.restore", "`name` is required"));
}

TEST(LayerStates, ListNamesEveryStateWithItsLayerCount) {
    LayerSheet sh;
    EXPECT_EQ(sh.run("layerstate.list", json::object()),
              json({{"message", "No saved layer states."}, {"states", json::array()}}));
    // B stands before A to show that the list keeps stored order. A holds no layers and must still
    // appear, with a count of 0.
    sh.setup().layer_states = {{"B", {Layer::make("0")}}, {"A", {}}};
    EXPECT_EQ(sh.run("layerstate.list", nullptr),
              json({{"message", "B, A"},
                    {"states", {{{"layers", 1}, {"name", "B"}}, {{"layers", 0}, {"name", "A"}}}}}));
    // Listing is no step to undo.
    EXPECT_EQ(sh.undo_steps(), 0u);
}

TEST(LayerStates, DeleteRemovesEveryStateOfExactlyThatName) {
    LayerSheet sh;
    // The states are set directly, since saving under a name in use would replace the first A and
    // leave just one.
    sh.setup().layer_states = {{"A", {}}, {"a", {}}, {"A", {}}};
    EXPECT_EQ(sh.refusal("layerstate.delete", {{"name", "B"}}),
              invalid("layerstate.delete", "no such layer state"));
    sh.run("layerstate.delete", {{"name", "A"}});
    EXPECT_EQ(state_names(sh.drawing()), std::vector<std::string>{"a"});
    EXPECT_EQ(sh.last_undo_label(), "Delete Layer State");
}

TEST(LayerStates, RenameChecksTheNewNameAndTakesViewsAlong) {
    LayerSheet sh;
    sh.setup().layer_states = {{"Old", {}}, {"Taken", {}}, {"*VIEW North", {}}};
    zendral_model::NamedView view;
    view.name = "North";
    // A view refers to its state by name, so the rename must rewrite this text too or the view
    // would point to nothing.
    view.layerState = "*VIEW North";
    sh.setup().views = {view};
    struct Case {
        json args;
        std::string error;
    };
    // " Old " is trimmed before the check for a name in use, so it meets Old itself: renaming a
    // state to its own name is refused. The last row shows that `from` must match in case.
    const Case cases[] = {
        {{{"to", "X"}}, "`from` is required"},
        {{{"from", "Old"}}, "`to` is required"},
        {{{"from", "Old"}, {"to", "a:b"}}, "invalid name"},
        {{{"from", "Old"}, {"to", "   "}}, "invalid name"},
        {{{"from", "Old"}, {"to", std::string(256, 'x')}}, "invalid name"},
        {{{"from", "Old"}, {"to", "Taken"}}, "layer state `Taken` already exists"},
        {{{"from", "Old"}, {"to", " Old "}}, "layer state `Old` already exists"},
        {{{"from", "old"}, {"to", "New"}}, "no such layer state"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sh.refusal("layerstate.rename", c.args), invalid("layerstate.rename", c.error))
            << c.args.dump();
    EXPECT_EQ(sh.undo_steps(), 0u);

    sh.run("layerstate.rename", {{"from", "Old"}, {"to", "  New  "}});
    sh.run("layerstate.rename", {{"from", "*VIEW North"}, {"to", std::string(255, 'v')}});
    // A renamed state keeps its place in the list, unlike one saved again, which moves to the end.
    EXPECT_EQ(state_names(sh.drawing()),
              (std::vector<std::string>{"New", "Taken", std::string(255, 'v')}));
    EXPECT_EQ(sh.drawing().views[0].layerState, std::optional<std::string>(std::string(255, 'v')));
    EXPECT_EQ(sh.last_undo_label(), "Rename Layer State");
}

TEST(LayerStates, TheNameIsCheckedBeforeTheDrawing) {
    Session s = Session::empty();
    // With no drawing open, the bad name is still what gets reported, so the name check must run
    // first.
    auto bad_name = cmd::layer::run_state_rename(s, {{"from", "A"}, {"to", "a|b"}});
    ASSERT_FALSE(bad_name.ok());
    EXPECT_EQ(bad_name.error().text(), invalid("layerstate.rename", "invalid name"));
    for (auto run : {&cmd::layer::run_state_save, &cmd::layer::run_state_restore,
                     &cmd::layer::run_state_delete, &cmd::layer::run_state_list}) {
        auto r = run(s, {{"name", "A"}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "no active document");
    }
}

// ---- through a DXF file ----------------------------------------------------

TEST(LayerStatesDxf, StatesAndTheSnapshotSurviveSaveAndReopen) {
    LayerSheet sh;
    sh.add_layer("Walls").color = Color::Index{3};
    sh.add_layer("Doors").frozen = true;
    sh.run("layerstate.save", {{"name", "Plan"}});
    sh.run("layer.set", {{"name", "Walls"}, {"color", "255,128,0"}});
    sh.run("layerstate.save", {{"name", "Orange"}});
    sh.run("layer.current", {{"name", "Doors"}}); // thaws Doors and snapshots the table
    const Drawing& d = sh.drawing();
    const std::string snapshot = sh.header_text("ZENDRAL_LAYERP");
    // If no snapshot had been taken, the later comparison would match "(unset)" with "(unset)" and
    // prove nothing.
    ASSERT_NE(snapshot, "(unset)");

    struct Case {
        zendral_dxf::Version version;
        bool binary;
    };
    // Two runs cover both file forms and both text paths: R2018 as ASCII DXF with UTF-8 text,
    // R2000 as binary DXF without it.
    for (const Case c :
         {Case{zendral_dxf::Version::R2018, false}, Case{zendral_dxf::Version::R2000, true}}) {
        auto back = zendral_io::dxf_read::read(dxf_bytes(d, c.version, c.binary));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->layer_states, d.layer_states);
        EXPECT_EQ(back->header.str("ZENDRAL_LAYERP", "(unset)"), snapshot);

        // The reopened drawing restores as the saved one did.
        Session s = Session::empty();
        s.open_drawing(std::move(*back), "Reopened", std::nullopt);
        // The file holds Walls in orange and Doors thawed. Restoring Plan must bring back index 3
        // and the freeze, so the states are usable after reading, not just equal.
        ASSERT_TRUE(s.execute("layerstate.restore", {{"name", "Plan"}}).ok());
        const Drawing& reopened = *s.docs[s.current].drawing;
        EXPECT_EQ(reopened.layer("Walls")->color, Color(Color::Index{3}));
        EXPECT_TRUE(reopened.layer("Doors")->frozen);
    }
}

TEST(LayerStatesDxf, LongStateTextsAreAuditedClean) {
    LayerSheet sh;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        // Each name is padded to exactly 255 bytes. For an even i, "ä" adds two bytes at a time:
        // with i = 0 the text starts at 16 bytes, reaches 254, and one x completes it. Ending that
        // loop at 253 keeps a two-byte letter from running past 255. The leading number keeps the
        // names distinct.
        std::string name = std::to_string(i) + " Wände Außen ";
        while (name.size() < 253) name += i % 2 == 0 ? "ä" : "x";
        while (name.size() < 255) name += 'x';
        names.push_back(name);
        sh.run("layer.new",
               {{"name", name}, {"color", 1 + i % 200}, {"description", "C:\\plans\\" + name}});
    }
    // The piece is 11 bytes long, since "ü" takes two. After 23 of them the text is 253 bytes, and
    // two z bring it to 255.
    std::string state_name;
    while (state_name.size() + 11 <= 253) state_name += "Zustand ü ";
    while (state_name.size() < 255) state_name += 'z';
    sh.run("layerstate.save", {{"name", state_name}});
    sh.run("layerstate.save", {{"name", std::string(255, 'L')}});
    zendral_model::NamedView view;
    view.name = "North";
    view.layerState = state_name;
    view.height = 10;
    view.width = 10;
    sh.setup().views = {view};
    sh.run("layer.current", {{"name", names[7]}});
    const Drawing& d = sh.drawing();
    // The 300 names come to 76,500 bytes, so a snapshot above 100,000 has to carry more than
    // names. This confirms the text is long before the files are written.
    ASSERT_GT(sh.header_text("ZENDRAL_LAYERP").size(), 100'000u);

    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_layer_states_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    for (Version v : {Version::R2000, Version::R2018}) {
        for (bool binary : {false, true}) {
            const std::string bytes = dxf_bytes(d, v, binary);
            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok());
            EXPECT_EQ(back->layer_states, d.layer_states);
            EXPECT_EQ(back->header.str("ZENDRAL_LAYERP", ""), sh.header_text("ZENDRAL_LAYERP"));
            const auto path = dir / ("states_" + std::string(zendral_dxf::to_string(v)) +
                                     (binary ? "_bin" : "_ascii") + ".dxf");
            // Binary mode writes the bytes unchanged, and the temporary stream closes at the end
            // of the statement, so the file is complete before the audit.
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
        }
    }

    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace zendral_engine::layer_test
