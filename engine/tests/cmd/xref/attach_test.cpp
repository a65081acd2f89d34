// XATTACH by JSON and typed: names from files, overlays, placement, the same
// file again, refusals that leave the drawing as it was, undo; and what OPEN
// does with the references of a drawing it opens, and what a save keeps.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include <gtest/gtest.h>

#include "xref_fixture.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity/insert.hpp"

namespace {

using namespace zendral_engine::xref_test;

// EXPECT_EQ records a wrong count but does not stop the helper, so with no insert the result is
// null and with two it is the later one in model order. Callers therefore need an ASSERT_NE before
// they read through it. The pointer leads into the drawing and owns nothing.
const zendral_model::Insert* only_insert(const Drawing& d) {
    const zendral_model::Insert* found = nullptr;
    int n = 0;
    for (const auto& e : d.model.iter())
        if (const auto* i = e->kind.get<zendral_model::Insert>()) {
            found = i;
            ++n;
        }
    EXPECT_EQ(n, 1);
    return found;
}

// Counts inserts in model space alone: get gives null for other kinds of entity, so each
// comparison adds 0 or 1. Inserts in layouts or inside blocks do not show up here.
std::size_t inserts(const Drawing& d) {
    std::size_t n = 0;
    for (const auto& e : d.model.iter()) n += e->kind.get<zendral_model::Insert>() != nullptr;
    return n;
}

TEST(XattachJson, AttachesLoadsAndPlacesOneReference) {
    XrefSheet t;
    std::filesystem::create_directories(t.dir.path / "lib");
    std::filesystem::create_directories(t.dir.path / "sub");
    const std::string site = t.write("lib/Site Plan.dxf", part({}, 3));
    // The host's folder becomes sub, so "../lib/Site Plan.dxf" has to climb out of it to reach
    // lib. Only the folder is needed on disk, since the host drawing itself is never read from
    // this path.
    t.s.docs[0].path = t.dir.file("sub/host.dxf");
    // Reading the echoed lines also empties them. Calls that drop the result, like this one, make
    // later checks see only what the next command prints.
    t.h.echoed();

    const json r = file_test::ok(t.s, "xattach", json{{"path", "../lib/Site Plan.dxf"}});
    EXPECT_EQ(r["name"], "Site Plan");
    const zendral_model::Insert* i = only_insert(t.drawing());
    ASSERT_NE(i, nullptr);
    // The handle in the result belongs to the insert just placed, which is the last one in model
    // space, and not to the block.
    EXPECT_EQ(r["handle"], t.drawing().model.handles().back().hex());
    EXPECT_EQ(i->block, "Site Plan");
    EXPECT_EQ(i->insert, (zendral_geom::Vec3{0, 0, 0}));
    EXPECT_EQ(i->scale, (zendral_geom::Vec3{1, 1, 1}));
    EXPECT_EQ(i->rotation, 0.0);
    EXPECT_EQ(r["xref"]["status"], "Loaded");
    EXPECT_EQ(r["xref"]["references"], 1);
    EXPECT_EQ(r["xref"]["objects"], 3);
    // The reference keeps the path as it was given, while foundAt is the host's folder joined with
    // it. The "sub/.." part stays in the joined text and is not collapsed.
    EXPECT_EQ(r["xref"]["path"], "../lib/Site Plan.dxf");
    const std::string found = t.dir.file("sub/../lib/Site Plan.dxf");
    EXPECT_EQ(r["xref"]["foundAt"], found);
    EXPECT_EQ(t.h.echoed().back(), "\"Site Plan\" loaded from " + found + ".");

    // One undo step takes back the reference and its block.
    ASSERT_TRUE(t.s.undo());
    // The loaded layers carry the "Site Plan|" prefix and came in with the block, so the undo has
    // to remove them together with the block and the insert.
    EXPECT_EQ(t.block("Site Plan"), nullptr);
    EXPECT_EQ(t.drawing().layer("Site Plan|Walls"), nullptr);
    EXPECT_EQ(inserts(t.drawing()), 0u);
}

TEST(XattachJson, TheSameFileAgainAddsOnlyAReference) {
    XrefSheet t;
    t.write("a.dxf", part());
    file_test::ok(t.s, "xattach", json{{"path", "a.dxf"}});
    // Blocks are held by shared pointer, so the comparison below is one of identity: a second load
    // that built an equal block would still fail it.
    const auto block_before = t.drawing().blocks.at("a");
    t.h.echoed();
    // The other case of the file name must still lead to the reference already attached, and a
    // name of only spaces must count as no name. Otherwise a second definition would appear beside
    // "a".
    const json r = file_test::ok(t.s, "xattach", json{{"path", "A.DXF"}, {"name", "  "}});
    EXPECT_EQ(r["name"], "a");
    EXPECT_EQ(t.drawing().blocks.at("a"), block_before); // nothing loaded again
    EXPECT_TRUE(t.h.echoed().empty());
    EXPECT_EQ(inserts(t.drawing()), 2u);
}

TEST(XattachJson, PlacementAndTypeArguments) {
    struct Case {
        json extra;
        zendral_geom::Vec3 at;
        zendral_geom::Vec3 scale;
        double rotation;
        bool overlay;
    };
    // The rotation argument is in degrees and the insert stores radians, so 90 has to arrive as pi
    // / 2.
    const double quarter = std::numbers::pi / 2;
    // Values of the wrong type fall back to the defaults: the strings "2" and "90" leave scale 1
    // and rotation 0. A pair sets x and y apart, so [2, -3] mirrors in y. Either `overlay` true or
    // a `type` of overlay in any case makes an overlay, and the fourth row shows that `overlay`
    // false does not cancel the type word.
    const std::vector<Case> cases = {
        {json{{"at", json::array({5, 6})}, {"scale", 2}, {"rotation", 90}}, {5, 6, 0}, {2, 2, 2}, quarter, false},
        {json{{"at", "bad"}, {"scale", "2"}, {"rotation", "90"}}, {0, 0, 0}, {1, 1, 1}, 0.0, false},
        {json{{"scale", json::array({2, -3})}, {"type", "OVERLAY"}}, {0, 0, 0}, {2, -3, 2}, 0.0, true},
        {json{{"overlay", false}, {"type", "overlay"}}, {0, 0, 0}, {1, 1, 1}, 0.0, true},
        {json{{"overlay", true}}, {0, 0, 0}, {1, 1, 1}, 0.0, true},
    };
    for (const Case& c : cases) {
        // Each case needs a sheet of its own. In a shared one a.dxf would already be attached
        // after the first round, and only_insert would count more than one insert.
        XrefSheet t;
        t.write("a.dxf", part());
        json args = c.extra;
        args["path"] = "a.dxf";
        file_test::ok(t.s, "xattach", args);
        const zendral_model::Insert* i = only_insert(t.drawing());
        ASSERT_NE(i, nullptr) << args.dump();
        EXPECT_EQ(i->insert, c.at) << args.dump();
        EXPECT_EQ(i->scale.x, c.scale.x) << args.dump();
        EXPECT_EQ(i->scale.y, c.scale.y) << args.dump();
        // The angle passes through a conversion from degrees, so it is compared with a tolerance,
        // while the point and the scales must match exactly.
        EXPECT_NEAR(i->rotation, c.rotation, 1e-12) << args.dump();
        EXPECT_EQ(t.block("a")->overlay, c.overlay) << args.dump();
    }
}

TEST(XattachJson, RefusalsLeaveTheDrawingAsItWas) {
    XrefSheet t;
    t.write("a.dxf", part());
    t.write("b.dxf", part());
    t.write("self.dxf", part({{"Self", "host.dxf"}}));
    t.write("host.dxf", part({{"Loop", "host.dxf"}}));
    // An ordinary block, not a reference. The request for "door" below must collide with it in
    // spite of the case, and the message quotes the stored spelling "Door".
    t.setup().blocks["Door"] = std::make_shared<Block>(Block::make("Door"));
    // Ties the name Plan to a.dxf, so that asking for PLAN with b.dxf is a clash between two files
    // and not a repeated attachment.
    file_test::ok(t.s, "xattach", json{{"path", "a.dxf"}, {"name", "Plan"}});
    t.h.echoed();

    const std::string p = "invalid parameters for `xattach`: ";
    // The path is trimmed before it is used, which is why " plans/none.dxf " is quoted without its
    // spaces. An array for scale is held to its shape first: [1] is refused as neither a number
    // nor a pair, while [2, 0] has the right shape and is refused for the zero. A scale given as a
    // string is no error, as the placement test shows.
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(), p + "`path` is required"},
        {json::array(), p + "`path` is required"},
        {json{{"path", 5}}, p + "`path` is required"},
        {json{{"path", "   "}}, p + "`path` is required"},
        {json{{"path", "a.dxf"}, {"name", "a|b"}}, p + "\"a|b\" is not a valid xref name"},
        {json{{"path", "a.dxf"}, {"name", "door"}}, p + "a block named \"Door\" already exists"},
        {json{{"path", "b.dxf"}, {"name", "PLAN"}},
         p + "an xref named \"Plan\" is already attached from another file"},
        {json{{"path", " plans/none.dxf "}},
         p + "plans/none.dxf can't be attached: plans/none.dxf: file not found"},
        {json{{"path", "host.dxf"}}, p + "host.dxf can't be attached: circular reference"},
        {json{{"path", "a.dxf"}, {"scale", 0}}, p + "scale must be a non-zero number"},
        {json{{"path", "a.dxf"}, {"scale", json::array({2, 0})}}, p + "scale must be a non-zero number"},
        {json{{"path", "a.dxf"}, {"scale", json::array({1})}}, p + "`scale` must be a number or [x, y]"},
    };
    for (const auto& [args, message] : cases) {
        // Holding the drawing from before the call lets the check show that the document was not
        // moved on to another one, even for refusals that come late, such as a file that can't be
        // found.
        const auto before = t.s.docs[0].drawing;
        EXPECT_EQ(file_test::error_of(t.s, "xattach", args), message) << args.dump();
        EXPECT_EQ(t.s.docs[0].drawing, before) << args.dump();
    }
    EXPECT_TRUE(t.h.echoed().empty());
    // Scale and the new name are checked before anything is attached.
    EXPECT_EQ(t.block("a"), nullptr);
}

TEST(XattachTyped, AsksForTheFileThenPlacesIt) {
    XrefSheet t;
    const std::string a = t.write("a.dxf", part({}, 2));
    t.type({"xattach"});
    EXPECT_EQ(t.h.prompt(), "XATTACH Enter name of file to attach:");
    // An empty answer has no default to fall back on here, so the same question is asked again and
    // the command stays open.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "XATTACH Enter name of file to attach:");
    t.h.echoed();
    // A file that can't be attached does not end the command either: the reason is echoed without
    // the "invalid parameters" prefix of the JSON form, and the next line typed is taken as
    // another file name.
    t.type({"missing.dxf"});
    EXPECT_EQ(t.h.echoed().back(), "missing.dxf can't be attached: missing.dxf: file not found");
    EXPECT_EQ(t.h.prompt(), "XATTACH Enter name of file to attach:");
    t.type({"a.dxf"});
    // The file is loaded as soon as its name is accepted, before any insertion point is known.
    // That order is what lets a cancelled placement leave a definition behind.
    EXPECT_EQ(t.h.echoed().back(), "\"a\" loaded from " + a + ".");
    EXPECT_EQ(t.h.prompt(), "XATTACH Specify insertion point or [Basepoint/Scale/Rotate]:");
    // The point answers the open prompt, and the three empty lines accept the defaults of the
    // prompts after it, which brings the session back to "Command:".
    t.type({"4,5", "", "", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    const zendral_model::Insert* i = only_insert(t.drawing());
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->block, "a");
    EXPECT_EQ(i->insert, (zendral_geom::Vec3{4, 5, 0}));
    EXPECT_EQ(t.block("a")->entities.size(), 2u);

    // One undo step takes back the attachment and the placing.
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.block("a"), nullptr);
}

TEST(XattachTyped, CancelWhilePlacingKeepsTheAttachedDefinition) {
    XrefSheet t;
    t.write("a.dxf", part());
    t.type({"xattach", "a.dxf"});
    // Escape arrives after the load and before the insert is made, so the block stays loaded while
    // model space stays empty.
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_NE(t.block("a"), nullptr);
    EXPECT_EQ(t.block("a")->xrefStatus, XrefStatus::loaded);
    EXPECT_EQ(inserts(t.drawing()), 0u);
}

// --- Opening drawings with references, and saving them -------------------------

TEST(XrefOpen, OpeningLoadsReferencesWithoutMarkingTheDrawingModified) {
    XrefSheet t;
    const std::string plan = t.write("plan.dxf", part({}, 2));
    t.write("site.dxf", part({{"Plan", "plan.dxf"}, {"Gone", "gone.dxf"}}));
    t.h.echoed();
    file_test::ok(t.s, "open", json{{"path", t.dir.file("site.dxf")}});
    // Opening makes the new drawing the current document, so it is looked up through `current`
    // after the command and not as docs[0], which the other tests use for the host.
    const zendral_engine::DocState& doc = t.s.docs[t.s.current];
    // Loading replaces block contents, yet it must count neither as an edit nor as an undo step.
    // If it did, a drawing just opened would already look changed.
    EXPECT_FALSE(doc.is_dirty());
    EXPECT_TRUE(doc.undo.empty());
    EXPECT_EQ(doc.drawing->blocks.at("Plan")->entities.size(), 2u);
    EXPECT_EQ(doc.drawing->blocks.at("Gone")->xrefStatus, XrefStatus::notFound);
    // One missing file does not stop the other reference from loading. The line for Gone comes
    // first although the drawing was made with Plan ahead of it, so the order here is not the
    // order of creation.
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{
                                "Xref \"Gone\" not loaded: gone.dxf: file not found.",
                                "\"Plan\" loaded from " + plan + ".",
                            }));
    // The view shows the loaded lines, which reach from x 0 to 10.
    const zendral_engine::View v = doc.view();
    EXPECT_NEAR(v.center.x, 5.0, 1e-9);
    EXPECT_GE(v.height, 1.1 * 10.0 * t.s.canvas_size.y / t.s.canvas_size.x - 1e-9);
}

TEST(XrefOpen, UnloadedReferencesStayUnloadedAndDrawingsWithoutReferencesStayAsRead) {
    XrefSheet t;
    t.write("plan.dxf", part());
    t.write("plain.dxf", part());
    t.h.echoed();
    file_test::ok(t.s, "open", json{{"path", t.dir.file("plain.dxf")}});
    // With no references to load, the document must still hold the very drawing recorded as saved,
    // not a rebuilt copy of it.
    EXPECT_EQ(t.s.docs[t.s.current].saved, t.s.docs[t.s.current].drawing);
    EXPECT_TRUE(t.h.echoed().empty());

    // The unloaded state is not saved to DXF; a drawing holding one is made
    // here and handed to the open step as OPEN would.
    Drawing d = part({{"U", "plan.dxf"}});
    // Blocks are shared, so the status is changed through make_mut and not by writing to the block
    // directly.
    zendral_model::make_mut(d.blocks.at("U")).xrefStatus = XrefStatus::unloaded;
    const std::size_t index = t.s.open_drawing(d, "u.dxf", t.dir.file("u.dxf"));
    // plan.dxf does exist beside u.dxf and could be loaded, so an empty block afterwards shows
    // that the unloaded state was respected and not that the file was missing.
    xref::after_open(t.s, index);
    EXPECT_TRUE(t.s.docs[index].drawing->blocks.at("U")->entities.empty());
    EXPECT_TRUE(t.h.echoed().empty());
    EXPECT_FALSE(t.s.docs[index].views.empty());
    xref::after_open(t.s, 99); // no such document: nothing happens
}

TEST(XrefSave, TheHostsFileKeepsThePathButNotTheContents) {
    XrefSheet t;
    t.write("plan.dxf", part({}, 2));
    file_test::ok(t.s, "xattach", json{{"path", "plan.dxf"}});
    const std::string saved = t.dir.file("saved.dxf");
    file_test::ok(t.s, "saveas", json{{"path", saved}});
    // The saved file is parsed directly. Going through OPEN would load the reference again and
    // hide whether its contents had been written to the file.
    auto reread = file_test::dxf_read(file_test::slurp(saved), saved);
    ASSERT_TRUE(reread) << reread.error();
    ASSERT_TRUE(reread->blocks.contains("plan"));
    const Block& b = *reread->blocks.at("plan");
    EXPECT_EQ(b.path, std::optional<std::string>("plan.dxf"));
    EXPECT_TRUE(b.entities.empty());
    EXPECT_EQ(inserts(*reread), 1u);

    // Opened again, the reference loads from its file.
    file_test::ok(t.s, "open", json{{"path", saved}});
    // saved.dxf lies in the same folder as plan.dxf, so the relative path kept in the file still
    // leads there and brings back both lines.
    EXPECT_EQ(t.drawing().blocks.at("plan")->entities.size(), 2u);
}

} // namespace

namespace {

std::string corpus_dir(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    // getenv gives null when the variable is not set, and the fixed folder is used then.
    return (std::filesystem::path(dir ? dir : "/work/shared/corpus") / std::string(name)).string();
}

// Drawings whose blocks nest deeply, fan out or insert each other: attached,
// each loads, and every reference inside names a block the host has.
TEST(XattachCorpus, HostileDrawingsAttachAndNameOnlyBlocksThatExist) {
    const std::string dir = corpus_dir("hostile");
    // A machine without the corpus skips the test and does not fail it. GTEST_SKIP also returns
    // from the test, so the loop below never runs without its files.
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    for (const char* name : {"cycle_2.dxf", "cycle_50.dxf", "cycle_fanout5.dxf",
                             "dimension_block_self.dxf", "fanout_100x5.dxf", "fanout_10x9.dxf",
                             "far_insert_1e20.dxf", "minsert_32767x32767.dxf", "minsert_nested.dxf",
                             "self_insert_plain.dxf"}) {
        XrefSheet t;
        const json r = file_test::ok(t.s, "xattach", json{{"path", dir + "/" + name}, {"name", "SELF"}});
        EXPECT_EQ(r["xref"]["status"], "Loaded") << name;
        // The walk covers the contents of the host's blocks and not model space, where the
        // attachment itself rightly inserts SELF.
        for (const auto& [key, block] : t.drawing().blocks) {
            for (const auto& e : block->entities.iter()) {
                if (const auto* i = e->kind.get<zendral_model::Insert>()) {
                    EXPECT_NE(t.drawing().block(i->block), nullptr) << name << ": " << i->block;
                    // The reference never holds a reference to itself.
                    EXPECT_FALSE(zendral_base::utf8::ascii_iequal(i->block, "SELF")) << name << ": " << key;
                }
            }
        }
    }
}

} // namespace
