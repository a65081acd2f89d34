// WBLOCK writes a block or objects to a drawing file of their own with the
// base point at the origin, BASE sets the drawing's insertion base point, and
// the block list names every definition with its size, base point,
// description and whether it is a dynamic block.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"

namespace {

using nlohmann::json;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::block_test::ref_kind;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Line;

// The drawing a written file reads back as.
Drawing wb_read_back(const std::string& path) {
    // The file is read whole and parsed from its text, so a file that was never written or is cut
    // short shows up here. EXPECT is used because ASSERT can't return from a function that gives a
    // value.
    auto d = zendral_io::dxf_read::read(file_test::slurp(path));
    EXPECT_TRUE(d.ok()) << path;
    // A failed read gives a bare drawing, so the caller goes on to fail on missing contents
    // instead of reaching into an error result.
    return d ? std::move(*d) : Drawing::bare();
}

// The start and end of each line in model space, in stored order, with Z dropped. Entities of
// other kinds are skipped, so the size of the result counts lines, not everything the file holds.
std::vector<std::pair<Vec2, Vec2>> wb_model_lines(const Drawing& d) {
    std::vector<std::pair<Vec2, Vec2>> out;
    for (const auto& e : d.model) {
        if (const auto* l = e->kind.get<Line>()) out.emplace_back(l->a.xy(), l->b.xy());
    }
    return out;
}

// A block sheet with file routes and a folder to write into. The members are built after the
// sheet, io before dir, and torn down in the reverse order, so the folder goes while the routes
// and the session still exist.
struct WblockSheet : BlockSheet {
    file_test::Routed io;
    file_test::TempDir dir;
};

TEST(Wblock, ABlockIsWrittenWithItsBasePointAtTheOrigin) {
    WblockSheet t;
    // With the base point (10, 5) taken off, the line from (12, 5) to (14, 5) must come out from
    // (2, 0) to (4, 0).
    t.define("Door", {line_kind({12, 5}, {14, 5})}, {10, 5});
    t.define("Unused", {line_kind({0, 0}, {1, 1})});
    // Taken after both definitions are made, so that only what the command itself does can show as
    // a difference.
    const auto before = t.s.docs[t.s.current].drawing;
    const std::size_t undo_steps = t.s.docs[t.s.current].undo.size();
    const std::string path = t.dir.file("door.dxf");

    // The name is given as `door` while the definition is `Door`: blocks are found without regard
    // to case.
    const json r = t.result("wblock", {{"path", path}, {"name", "door"}});
    EXPECT_EQ(r["path"], path);
    EXPECT_EQ(r["entities"], 1);
    EXPECT_EQ(r["bytes"], file_test::slurp(path).size());

    const Drawing written = wb_read_back(path);
    // The checks below index the first line, so the test has to stop here when there is none.
    ASSERT_EQ(wb_model_lines(written).size(), 1u);
    EXPECT_TRUE(near(wb_model_lines(written)[0].first, {2, 0}));
    EXPECT_TRUE(near(wb_model_lines(written)[0].second, {4, 0}));
    const HVal* insbase = written.header.get("INSBASE");
    ASSERT_NE(insbase, nullptr);
    // The inner parentheses keep the macro from splitting its arguments at the commas between the
    // braces.
    EXPECT_EQ(*insbase, (HVal{HVal::Point{{0, 0, 0}}}));
    // Every definition goes along, and the header is the imperial one even
    // from a metric drawing.
    EXPECT_NE(written.block("Door"), nullptr);
    EXPECT_NE(written.block("Unused"), nullptr);
    // The fallback of -1 is neither 0 nor 1, so a header without the variable fails instead of
    // passing for one of the two unit systems.
    EXPECT_EQ(t.drawing().header.i64("MEASUREMENT", -1), 1);
    EXPECT_EQ(written.header.i64("MEASUREMENT", -1), 0);
    // The drawing itself is left alone: no change, no undo step.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), undo_steps);

    // A base point of its own wins over the definition's.
    t.result("wblock", {{"path", path}, {"name", "Door"}, {"base", {12, 5}}});
    // The line starts at (12, 5), so the given base brings it to (0, 0); the definition's own (10,
    // 5) would have left it at (2, 0). The path is the one used above, so the earlier file is also
    // shown to be replaced.
    EXPECT_TRUE(near(wb_model_lines(wb_read_back(path))[0].first, {0, 0}));
}

TEST(Wblock, ObjectsAreWrittenMovedByTheBasePointOrUnchanged) {
    // The base may be a pair or a text: (110, 100) less (100, 100) gives the end (10, 0). A text
    // that is no point, such as `nowhere`, counts as no base given and is not an error.
    const struct {
        json base; // null: not given
        Vec2 start, end;
    } cases[] = {{json::array({100, 100}), {0, 0}, {10, 0}},
                 {"100,100", {0, 0}, {10, 0}},
                 {nullptr, {100, 100}, {110, 100}},
                 {"nowhere", {100, 100}, {110, 100}}};
    for (const auto& c : cases) {
        WblockSheet t;
        const Handle a = t.line({100, 100}, {110, 100});
        t.line({0, 0}, {1, 0}); // not asked for
        const std::string path = t.dir.file("part.dxf");
        // No object made here has the handle FFFF. It is passed over without an error, which is
        // why the count below is 1 and not 2.
        json args = {{"path", path}, {"handles", t.hexes({a, Handle{0xFFFF}})}};
        // The key is left out altogether for the null case, so the command sees no `base` at all
        // rather than a null one.
        if (!c.base.is_null()) args["base"] = c.base;
        EXPECT_EQ(t.result("wblock", args)["entities"], 1) << c.base.dump();
        const auto lines = wb_model_lines(wb_read_back(path));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(near(lines[0].first, c.start)) << c.base.dump();
        EXPECT_TRUE(near(lines[0].second, c.end)) << c.base.dump();
    }
}

TEST(Wblock, TheSelectionOrNothingIsWrittenWhenNoBlockIsNamed) {
    WblockSheet t;
    // The line is drawn but not selected, so the first run has nothing to write and must report 0
    // rather than take the whole model.
    const Handle a = t.line({1, 1}, {2, 2});
    const std::string path = t.dir.file("none.dxf");
    EXPECT_EQ(t.result("wblock", {{"path", path}})["entities"], 0);
    // Writing nothing still makes a file, and that file must read back as a valid drawing.
    EXPECT_TRUE(wb_model_lines(wb_read_back(path)).empty());
    // A name that is no text does not name a block: the selection is written.
    t.s.set_selection({a});
    EXPECT_EQ(t.result("wblock", {{"path", path}, {"name", 5}})["entities"], 1);
}

TEST(Wblock, WrittenHandlesDoNotClashWithTheBlocksCarriedAlong) {
    WblockSheet t;
    // Block entities with the handles a fresh drawing's counter gives first.
    t.define("Door", {line_kind({0, 0}, {0, 1}), line_kind({0, 1}, {1, 1})});
    const Handle a = t.line({0, 0}, {1, 0});
    std::set<Handle> in_blocks;
    std::vector<Handle> in_model;
    // Stands in for the writer to look at the drawing as it is handed over, before any encoding
    // could renumber handles. It fills the two locals by reference, and the bytes it returns only
    // have to make the write succeed.
    t.io.route().write = [&](const Drawing& d, std::string_view) -> file_test::fl::BytesResult {
        for (const auto& [name, def] : d.blocks)
            for (const auto& e : def->entities) in_blocks.insert(e->handle);
        for (const auto& e : d.model) in_model.push_back(e->handle);
        return std::string("written");
    };
    t.result("wblock", {{"path", t.dir.file("clash.dxf")}, {"handles", t.hexes({a})}});
    // These counts also prove that the hook ran. Had it not, both collections would be empty and
    // there would be no model handle to compare.
    ASSERT_EQ(in_blocks.size(), 2u);
    ASSERT_EQ(in_model.size(), 1u);
    EXPECT_FALSE(in_blocks.contains(in_model[0])) << in_model[0].hex();
}

TEST(Wblock, FailuresNameTheCommandAndWriteNothing) {
    WblockSheet t;
    t.define("Door", {line_kind({0, 0}, {1, 0})});
    const std::string missing_dir = t.dir.file("no/such/folder/x.dxf");
    // The error is a std::string, unlike the label, because the last case builds its text from the
    // temporary folder's path.
    const struct {
        const char* what;
        json args;
        std::string error;
    } cases[] = {
        {"no path", {{"name", "Door"}}, "invalid parameters for `wblock`: `path` is required"},
        {"path not a text", {{"path", 3}}, "invalid parameters for `wblock`: `path` is required"},
        {"no such block",
         {{"path", t.dir.file("a.dxf")}, {"name", "Window"}},
         "invalid parameters for `wblock`: no block `Window`"},
        {"bad handles",
         {{"path", t.dir.file("a.dxf")}, {"handles", "1"}},
         "`handles` must be an array of object handles, got \"1\""},
        {"a type the hook cannot write",
         {{"path", t.dir.file("a.txt")}, {"name", "Door"}},
         "invalid parameters for `wblock`: unsupported file type `txt`"},
        {"a folder that is not there",
         {{"path", missing_dir}, {"name", "Door"}},
         "invalid parameters for `wblock`: " + missing_dir + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.run("wblock", c.args), c.error) << c.what;
    }
    // Two of the refused cases name a.dxf, one for an unknown block and one for bad handles;
    // neither may leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("a.dxf")));
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("a.txt")));
    // The path is a good one, so the refusal can come only from there being no open drawing.
    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r = none.execute("wblock", {{"path", t.dir.file("a.dxf")}});
    EXPECT_EQ(r.error().text(), "command `wblock` is not available right now: no drawing open");
}

// A block file is written as a save writes: a FIFO, a device, a read-only
// file or a folder is refused and kept, a failing disk leaves the old file, a
// link is written through, and what a killed WBLOCK left goes with the next.
TEST(Wblock, APathIsRefusedOrWrittenAsASaveWouldBe) {
    WblockSheet t;
    t.define("Door", {line_kind({0, 0}, {1, 0})});
    // The helper drives the command through a writer that adds each path to the fixed arguments.
    // The last lambda turns a bare reason into the full error text expected from this command.
    file_test::expect_safe_writes(
        t.dir.path, ".dxf", file_test::command_writer(t.s, "wblock", {{"name", "Door"}}),
        [](const std::string& path, std::string_view why) {
            return "invalid parameters for `wblock`: " + path + ": " + std::string(why);
        });
}

TEST(Wblock, WithoutFileFormatsNothingIsWritten) {
    // The hooks fill once per process and other tests fill them, so this runs
    // in a fresh copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only when the error text matches exactly and no file exists;
    // otherwise it prints what it got and exits with 1. It uses a plain BlockSheet, without the
    // file routes of WblockSheet. The empty pattern accepts any output on stderr.
    EXPECT_EXIT(
        {
            const std::string path = std::filesystem::temp_directory_path() /
                                     ("zendral-wblock-" + std::to_string(::getpid()) + ".dxf");
            BlockSheet t;
            t.define("Door", {line_kind({0, 0}, {1, 0})});
            const std::string got = t.run("wblock", {{"path", path}, {"name", "Door"}});
            const bool right = got == "invalid parameters for `wblock`: file formats are not "
                                      "available in this build" &&
                               !std::filesystem::exists(path);
            if (!right) std::fprintf(stderr, "got [%s]\n", got.c_str());
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Base, SetsTheInsertionBasePoint) {
    const struct {
        json at;
        const char* result;
    } cases[] = {{json::array({3, 4}), "null"},
                 {"3,4", "null"},
                 {nullptr, "invalid parameters for `base`: `at` ([x, y]) is required"},
                 {"here", "invalid parameters for `base`: `at` ([x, y]) is required"}};
    for (const auto& c : cases) {
        BlockSheet t;
        // Starting from (1, 1, 5) tells the outcomes apart: a success gives (3, 4, 0), with Z
        // reset to 0 and not kept at 5, while a refusal leaves all three numbers alone.
        t.set("INSBASE", HVal::Point{{1, 1, 5}});
        // Starts as an empty object so that the case without `at` sends {} and not null.
        json args = json::object();
        if (!c.at.is_null()) args["at"] = c.at;
        EXPECT_EQ(t.run("base", args), c.result) << c.at.dump();
        const bool set = std::string(c.result) == "null";
        EXPECT_EQ(
            *t.drawing().header.get("INSBASE"),
            (HVal{HVal::Point{set ? zendral_model::Vec3{3, 4, 0} : zendral_model::Vec3{1, 1, 5}}}))
            << c.at.dump();
    }
}

TEST(BlockList, NamedDefinitionsInNameOrder) {
    BlockSheet t;
    // Defined out of order on purpose. The expected order is by character code, capitals first: A,
    // Odd, b. Ignoring case would put b before Odd. The anonymous *U1 must not be listed.
    t.define("b", {line_kind({0, 0}, {1, 0}), line_kind({0, 0}, {0, 1})}, {2, 3}, "small b");
    t.define("A", {});
    t.define("*U1", {line_kind({0, 0}, {1, 0})});
    // JSON has no infinity, so this X is listed as null while the finite Y stays 1.0.
    t.define("Odd", {}, {std::numeric_limits<double>::infinity(), 1});
    const json r = t.result("blocks.list", nullptr);
    EXPECT_EQ(r, json::parse(R"({"blocks":[
        {"name":"A","entities":0,"base":[0.0,0.0],"description":"","dynamic":false},
        {"name":"Odd","entities":0,"base":[null,1.0],"description":"","dynamic":false},
        {"name":"b","entities":2,"base":[2.0,3.0],"description":"small b","dynamic":false}]})"));
    // Reading is no undo step.
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

// A block record whose kept extension dictionary holds `entry`, naming an
// evaluation graph.
void wb_keep_dictionary(Drawing& d, const std::string& record, std::string entry,
                        bool kept = true) {
    auto& foreign = zendral_model::make_mut(d.foreign);
    zendral_model::ForeignExtra extra;
    extra.xdictionary = Handle{0x40};
    // The record points to dictionary 40 in either case. With `kept` false no object of that
    // handle is added, which leaves the reference dangling.
    foreign.by_name[{"BLOCK_RECORD", record}] = extra;
    if (kept) {
        // Group 3 names the entry and the 360 after it gives the handle of the graph it owns, 41.
        // The 330 groups point back at the owners: the dictionary to record 22, the graph to
        // dictionary 40.
        foreign.objects.push_back(
            {"DICTIONARY", {{330, "22"}, {3, std::move(entry)}, {360, "41"}}, Handle{0x40}});
        foreign.objects.push_back({"ACAD_EVALUATION_GRAPH", {{330, "40"}}, Handle{0x41}});
    }
}

TEST(BlockList, DynamicBlocksAreKnownByTheDataTheirRecordKeeps) {
    const struct {
        const char* what;
        const char* record;
        const char* entry;
        bool kept;
        bool dynamic;
    } cases[] = {
        {"the dynamic-block entry", "DOOR", "ACAD_ENHANCEDBLOCK", true, true},
        {"in any case", "DOOR", "acad_EnhancedBlock", true, true},
        {"another entry", "DOOR", "SOME_APP", true, false},
        {"the dictionary not kept", "DOOR", "ACAD_ENHANCEDBLOCK", false, false},
        {"another block's record", "WINDOW", "ACAD_ENHANCEDBLOCK", true, false},
    };
    for (const auto& c : cases) {
        BlockSheet t;
        t.define("Door", {});
        wb_keep_dictionary(t.setup(), c.record, c.entry, c.kept);
        // Door is the only definition, so it is the first in the list. Its record is keyed `DOOR`,
        // so the match between block and record must ignore case.
        EXPECT_EQ(t.result("blocks.list", nullptr)["blocks"][0]["dynamic"], c.dynamic) << c.what;
    }
}

// A DXF file as a list of (code, value) pairs.
std::string wb_dxf_text(const std::vector<std::pair<int, std::string>>& groups) {
    std::string out;
    // Each pair takes two lines, the code and then the value: {0, "EOF"} becomes "0\nEOF\n".
    for (const auto& [code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

TEST(BlockList, ADynamicBlockReadFromAFileIsListedAsDynamic) {
    // Door's record 22 leads through its extension dictionary 40 to the graph 41, and Plain's
    // record 23 has no dictionary. The handles must agree across the three sections, or the chain
    // from block to graph breaks.
    const std::string file = wb_dxf_text({
        {0, "SECTION"},
        {2, "TABLES"},
        {0, "TABLE"},
        {2, "BLOCK_RECORD"},
        {5, "1"},
        {70, "2"},
        {0, "BLOCK_RECORD"},
        {5, "1F"},
        {330, "1"},
        {2, "*Model_Space"},
        {0, "BLOCK_RECORD"},
        {5, "22"},
        {102, "{ACAD_XDICTIONARY"},
        {360, "40"},
        {102, "}"},
        {330, "1"},
        {2, "Door"},
        {0, "BLOCK_RECORD"},
        {5, "23"},
        {330, "1"},
        {2, "Plain"},
        {0, "ENDTAB"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "BLOCKS"},
        {0, "BLOCK"},
        {5, "30"},
        {330, "1F"},
        {8, "0"},
        {2, "*Model_Space"},
        {70, "0"},
        {10, "0"},
        {20, "0"},
        {30, "0"},
        {3, "*Model_Space"},
        {0, "ENDBLK"},
        {5, "31"},
        {330, "1F"},
        {8, "0"},
        {0, "BLOCK"},
        {5, "36"},
        {330, "22"},
        {8, "0"},
        {2, "Door"},
        {70, "0"},
        {10, "0"},
        {20, "0"},
        {30, "0"},
        {3, "Door"},
        {0, "LINE"},
        {5, "38"},
        {330, "22"},
        {8, "0"},
        {10, "0"},
        {20, "0"},
        {30, "0"},
        {11, "1"},
        {21, "0"},
        {31, "0"},
        {0, "ENDBLK"},
        {5, "37"},
        {330, "22"},
        {8, "0"},
        {0, "BLOCK"},
        {5, "39"},
        {330, "23"},
        {8, "0"},
        {2, "Plain"},
        {70, "0"},
        {10, "0"},
        {20, "0"},
        {30, "0"},
        {3, "Plain"},
        {0, "ENDBLK"},
        {5, "3A"},
        {330, "23"},
        {8, "0"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "OBJECTS"},
        {0, "DICTIONARY"},
        {5, "C"},
        {330, "0"},
        {0, "DICTIONARY"},
        {5, "40"},
        {330, "22"},
        {3, "ACAD_ENHANCEDBLOCK"},
        {360, "41"},
        {0, "ACAD_EVALUATION_GRAPH"},
        {5, "41"},
        {330, "40"},
        {96, "0"},
        {97, "0"},
        {0, "ENDSEC"},
        {0, "EOF"},
    });
    auto d = zendral_io::dxf_read::read(file);
    ASSERT_TRUE(d.ok()) << d.error().display();
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(std::move(*d), "dynamic.dxf", std::nullopt);
    auto r = s.execute("blocks.list", nullptr);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const json& list = r->get()["blocks"];
    // The file holds three block definitions, but *Model_Space is not listed. The size is asserted
    // because the checks below index both entries.
    ASSERT_EQ(list.size(), 2u) << list.dump();
    EXPECT_EQ(list[0]["name"], "Door");
    EXPECT_EQ(list[0]["dynamic"], true);
    EXPECT_EQ(list[1]["name"], "Plain");
    EXPECT_EQ(list[1]["dynamic"], false);
}

} // namespace
