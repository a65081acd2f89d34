// The commands a drafter uses, run on a drawing whose handle counter is at
// the top of the range (a file read with a handle or a handle seed there):
// each succeeds, every entity it makes takes a handle of its own that nothing
// of the drawing held, and the drawing saved with SAVEAS opens in the program
// (clean audit, every handle once) and in the independent reader (clean,
// every handle held once), and saves again as the same file.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "../../lisp/lisp_drawing_fixture.hpp"
#include "held_handles.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/insert.hpp"

namespace {
namespace commands_at_top_save {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Handle;
using file_test::held_handles;

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Every handle held once, none the largest.
void expect_each_once(const Drawing& d, const std::string& what) {
    for (const auto& [handle, count] : held_handles(d)) {
        EXPECT_EQ(count, 1) << what << ": " << handle.hex() << " is held " << count << " times";
        EXPECT_NE(handle.value, kTop) << what;
    }
}

// A drawing of a line on the layer Walls, a block Door holding a line, and a
// reference to it: what INSERT and XATTACH read from a file.
Drawing part_drawing() {
    Drawing d = Drawing::new_metric();
    d.ensure_layer("Walls");
    zendral_model::Common walls;
    walls.layer = "Walls";
    auto door = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    door->entities.push(zendral_model::Entity{
        Handle{0x300}, walls, zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {0, 2, 0}}}});
    d.blocks["Door"] = std::move(door);
    d.next_handle = 0x301;
    EXPECT_TRUE(d.add(zendral_model::Space::model(), walls,
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {4, 0, 0}}}));
    zendral_model::Insert ref;
    ref.block = "Door";
    ref.insert = {2, 0, 0};
    EXPECT_TRUE(d.add(zendral_model::Space::model(), walls, zendral_model::EntityKind{ref}));
    return d;
}

// One case: a session on the hostile drawing with a line `a` from (0,0) to
// (10,0), two edges crossing it at x = 3 and x = 7 and a circle `ring` at
// (20,0), and the commands of the case run on it.
struct Sheet {
    Sheet(const file_test::TempDir& folder, std::string part_file)
        : dir(folder), part(std::move(part_file)) {}

    zendral_engine::testing::Harness h;
    const file_test::TempDir& dir;
    std::string part; // the part drawing's file
    Handle a, e1, e2, ring;
    std::vector<std::string> written; // files a command wrote beside the save

    zendral_engine::Session& s() { return h.session(); }
    const Drawing& drawing() const { return h.drawing(); }

    json ok(const std::string& name, const json& args) { return file_test::ok(s(), name, args); }
    // A new entity's handle from the answer's field.
    Handle handle_in(const json& answer, const char* field) {
        const auto parsed = answer.contains(field) && answer[field].is_string()
                                ? Handle::parse_hex(answer[field].get<std::string>())
                                : std::nullopt;
        EXPECT_TRUE(parsed) << answer.dump();
        return parsed.value_or(Handle{});
    }
    Handle line(double x1, double y1, double x2, double y2) {
        const std::map<Handle, int> before = held_handles(drawing());
        ok("line", {{"points", {{x1, y1}, {x2, y2}}}});
        for (const auto& [handle, count] : held_handles(drawing()))
            if (!before.contains(handle)) return handle;
        ADD_FAILURE() << "the line has no handle of its own";
        return Handle{};
    }
};

struct Case {
    const char* name;
    std::function<void(Sheet&)> run;
};

const Case kCases[] = {
    {"Line", [](Sheet& t) { t.line(0, 30, 5, 35); }},
    {"Copy", [](Sheet& t) { t.ok("copy", {{"handles", {t.a.hex(), t.ring.hex()}}, {"delta", {0, 20}}}); }},
    {"CopyOfCopies",
     [](Sheet& t) {
         t.ok("copy", {{"handles", {t.a.hex()}}, {"delta", {0, 5}}, {"count", 4}});
     }},
    {"MirrorKeepingTheSource",
     [](Sheet& t) { t.ok("mirror", {{"handles", {t.a.hex(), t.ring.hex()}}, {"p1", {0, 30}}, {"p2", {10, 30}}}); }},
    {"Offset",
     [](Sheet& t) { t.ok("offset", {{"handle", t.ring.hex()}, {"distance", 1}, {"side", {30, 0}}}); }},
    {"TrimIntoTwoPieces",
     [](Sheet& t) {
         const json r = t.ok("trim", {{"handle", t.a.hex()},
                                      {"pick", {5, 0}},
                                      {"edges", {t.e1.hex(), t.e2.hex()}}});
         EXPECT_EQ(r.is_object() ? r.value("handles", json::array()).size() : 0u, 2u) << r.dump();
     }},
    {"AssociativeArray",
     [](Sheet& t) {
         t.ok("arrayrect", {{"handles", {t.ring.hex()}}, {"rows", 2}, {"cols", 3},
                            {"rowSpacing", 10}, {"colSpacing", 10}, {"associative", true}});
     }},
    {"ArrayOfCopies",
     [](Sheet& t) {
         t.ok("arrayrect", {{"handles", {t.ring.hex()}}, {"rows", 2}, {"cols", 3},
                            {"rowSpacing", 10}, {"colSpacing", 10}, {"associative", false}});
     }},
    {"PolarArray",
     [](Sheet& t) {
         t.ok("arraypolar", {{"handles", {t.a.hex()}}, {"center", {0, 0}}, {"count", 4}, {"associative", true}});
     }},
    {"ArraySourceEdited",
     [](Sheet& t) {
         const json made = t.ok("arrayrect", {{"handles", {t.ring.hex()}}, {"rows", 1}, {"cols", 3},
                                              {"rowSpacing", 10}, {"colSpacing", 10},
                                              {"associative", true}});
         const Handle array = t.handle_in(made, "handle");
         t.ok("arrayedit", {{"handle", array.hex()}, {"source", {{"item", {0, 0, 0}}}}});
         t.line(20, 0, 20, 3);
         t.ok("arrayclose", {{"save", true}});
         // The line drawn while the source was open joined it.
         const auto* ref = t.drawing().entity(array);
         ASSERT_NE(ref, nullptr);
         const std::optional<zendral_model::ArrayParams> params = t.drawing().array_params(**ref);
         ASSERT_TRUE(params);
         const auto* source = t.drawing().block(params->source);
         ASSERT_NE(source, nullptr);
         EXPECT_EQ((*source)->entities.size(), 2u);
     }},
    {"PasteTwice",
     [](Sheet& t) {
         t.ok("copyclip", {{"handles", {t.a.hex(), t.ring.hex()}}});
         t.ok("pasteclip", {{"at", {50, 50}}});
         t.ok("pasteclip", {{"at", {70, 50}}});
     }},
    {"PasteAsBlock",
     [](Sheet& t) {
         t.ok("copyclip", {{"handles", {t.a.hex(), t.ring.hex()}}});
         t.ok("pasteblock", {{"at", {60, 60}}});
     }},
    {"BlockInsertExplode",
     [](Sheet& t) {
         t.ok("block", {{"name", "Bolt"}, {"base", {20, 0}}, {"handles", {t.ring.hex(), t.e1.hex()}}});
         const Handle ref = t.handle_in(t.ok("insert", {{"name", "Bolt"}, {"at", {40, 40}}}), "handle");
         t.ok("explode", {{"handles", {ref.hex()}}});
     }},
    {"RefeditTakesANewObject",
     [](Sheet& t) {
         const json made = t.ok("block", {{"name", "Bolt"}, {"base", {20, 0}}, {"handles", {t.ring.hex()}}});
         const Handle ref = t.handle_in(made, "insert");
         t.ok("refedit", {{"handle", ref.hex()}});
         t.line(20, 0, 23, 0);
         t.ok("refclose", json::object());
         // The line drawn during the edit went into the block.
         const auto* bolt = t.drawing().block("Bolt");
         ASSERT_NE(bolt, nullptr);
         EXPECT_EQ((*bolt)->entities.size(), 2u);
     }},
    {"InsertFromFile",
     [](Sheet& t) { t.ok("insert", {{"name", "Part"}, {"file", t.part}, {"at", {0, 50}}}); }},
    {"XattachXbindBind",
     [](Sheet& t) {
         t.ok("xattach", {{"path", t.part}, {"name", "X"}});
         t.ok("xbind", {{"type", "block"}, {"names", "X|Door"}});
         t.ok("-xref", {{"option", "bind"}, {"names", "X"}});
     }},
    {"LinearDimension",
     [](Sheet& t) {
         const Handle dim = t.handle_in(
             t.ok("dimlinear", {{"p1", {0, 0}}, {"p2", {10, 0}}, {"at", {5, -4}}}), "handle");
         // The dimension is drawn by a block of its own, as a file holds it.
         const auto* made = t.drawing().entity(dim);
         ASSERT_NE(made, nullptr);
         const auto* d = (*made)->kind.get<zendral_model::Dimension>();
         ASSERT_NE(d, nullptr);
         ASSERT_TRUE(d->block) << "no block draws the dimension";
         const auto* block = t.drawing().block(*d->block);
         ASSERT_NE(block, nullptr) << "no block \"" << *d->block << "\"";
         EXPECT_GT((*block)->entities.size(), 0u);
     }},
    {"LayoutCopied",
     [](Sheet& t) {
         const std::string layout = t.drawing().layouts.front().name;
         t.ok("layout", {{"option", "set"}, {"name", layout}});
         t.line(1, 1, 4, 4);
         t.ok("layout", {{"option", "copy"}, {"name", layout}, {"to", "Copied"}});
     }},
    {"LispEntmake",
     [](Sheet& t) {
         lisp_drawing_test::install_entity_codec();
         const json r = t.ok("lisp", {{"code", "(entmake '((0 . \"LINE\") (10 0.0 9.0 0.0) (11 5.0 9.0 0.0)))"}});
         EXPECT_NE(r.dump().find("LINE"), std::string::npos) << r.dump();
     }},
    {"Wblock",
     [](Sheet& t) {
         const std::string path = t.dir.file("written_block.dxf");
         t.ok("wblock", {{"path", path}, {"handles", {t.a.hex(), t.ring.hex()}}});
         t.written.push_back(path);
     }},
};

struct Source {
    const char* file;
    const char* label;
};

const Source kSources[] = {
    {"hostile/handseed_max_header_only.dxf", "SeedAtTheTop"},
    {"hostile/handle_near_top_one_line.dxf", "LineNearTheTop"},
};

class CommandsAtTop : public ::testing::TestWithParam<Source> {};

// What the program's audit finds in the drawing of a session.
json audit_issues(zendral_engine::Session& s) {
    return file_test::ok(s, "audit", {{"fix", false}}).value("issues", json());
}

// Opens the file in the program: the handles held once, the audit finds
// nothing it did not find in the drawing that was saved, and a new entity is
// taken under a handle of its own.
void expect_opens_sound(const std::string& path, const json& issues) {
    zendral_engine::testing::Harness opened;
    auto r = opened.session().execute("open", {{"path", path}});
    ASSERT_TRUE(r.ok()) << path << ": " << r.error().text();
    expect_each_once(opened.drawing(), path);
    for (const json& issue : audit_issues(opened.session())) {
        EXPECT_NE(std::find(issues.begin(), issues.end(), issue), issues.end())
            << path << ": " << issue.dump();
    }
    const std::map<Handle, int> before = held_handles(opened.drawing());
    file_test::ok(opened.session(), "line", {{"points", {{0, -40}, {5, -45}}}});
    expect_each_once(opened.drawing(), path + " with a new line");
    EXPECT_EQ(held_handles(opened.drawing()).size(), before.size() + 1)
        << path << ": the new line has no handle of its own";
}

// Runs one case on the drawing of `source`, saves it twice and adds the
// files to check with the independent reader to `files`.
void run_case(const Case& c, const std::filesystem::path& source, const file_test::TempDir& dir,
              const std::string& part, std::vector<std::string>& files) {
    Sheet t(dir, part);
    auto opened = t.s().execute("open", {{"path", source.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    ASSERT_EQ(t.drawing().next_handle, kTop);
    t.a = t.line(0, 0, 10, 0);
    t.e1 = t.line(3, -5, 3, 5);
    t.e2 = t.line(7, -5, 7, 5);
    t.ring = t.handle_in(t.ok("circle", {{"center", {20, 0}}, {"radius", 3}}), "handle");
    const Drawing before = t.drawing();

    c.run(t);
    expect_each_once(t.drawing(), c.name);
    // What the commands made takes handles nothing of the drawing held.
    const std::map<Handle, int> old = held_handles(before);
    for (const auto& [handle, count] : held_handles(t.drawing())) {
        if (!old.contains(handle)) {
            EXPECT_FALSE(before.holds_handle(handle)) << handle.hex() << " was held";
        }
    }

    // What the save must not add to: what the drawing itself holds amiss (a
    // file that names a dimension style it does not define).
    const json issues = audit_issues(t.s());
    const std::string first = dir.file(std::string(c.name) + "_first.dxf");
    ASSERT_TRUE(t.s().execute("saveas", {{"path", first}, {"version", "2018"}}).ok());
    files.push_back(first);
    expect_opens_sound(first, issues);
    zendral_engine::testing::Harness resaving;
    ASSERT_TRUE(resaving.session().execute("open", {{"path", first}}).ok());
    const std::string second = dir.file(std::string(c.name) + "_second.dxf");
    ASSERT_TRUE(resaving.session().execute("saveas", {{"path", second}, {"version", "2018"}}).ok());
    EXPECT_EQ(zendral_io::test::first_difference(zendral_io::test::file_bytes(first),
                                                 zendral_io::test::file_bytes(second)),
              "");
    for (const std::string& w : t.written) {
        files.push_back(w);
        expect_opens_sound(w, issues);
    }
}

TEST_P(CommandsAtTop, EachSucceedsWithHandlesOfItsOwnAndSavesSound) {
    const std::filesystem::path source = zendral_engine::test::corpus_file(GetParam().file);
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no hostile corpus at " << source;
    file_test::Routed io;
    file_test::TempDir dir;
    const std::string part = dir.file("part.dxf");
    {
        const Drawing p = part_drawing();
        auto bytes = file_test::dxf_write(p, part, {});
        ASSERT_TRUE(bytes) << bytes.error();
        file_test::spit(part, *bytes);
    }

    std::vector<std::string> files;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        run_case(c, source, dir, part, files);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const auto found = zendral_io::test::reader_arrays(file_test::handles_script(), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k] || found[k]->size() != 1) continue; // the failure was reported
        const json& listing = (*found[k])[0];
        file_test::expect_listing_sound(listing);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, CommandsAtTop, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return std::string(info.param.label);
                         });

} // namespace commands_at_top_save
} // namespace
