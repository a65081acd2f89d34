// -XREF by JSON and typed: the option words, the listing, reload with its
// outcomes, unload, detach with the count of erased references, bind all or
// nothing, new paths, the type switch, attach and overlay, the refusals that
// leave the drawing as it was, undo, and the typed stages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;

// Prefix of the errors that -xref raises itself. A missing path under the attach option is
// reported by xattach instead and carries that command's name, as a later test checks.
const std::string kDashBad = "invalid parameters for `-xref`: ";

// A host in the private folder with the loaded references A (two lines) and
// A2 (one), each placed once, and B, whose file is gone.
struct DashRefs : XrefSheet {
    // The full paths of the two files as write returned them. Tests compare them with the "loaded
    // from" lines and with the detail of a reload.
    std::string a;
    std::string a2;
    DashRefs() {
        a = write("a.dxf", part({}, 2));
        a2 = write("a2.dxf", part());
        write("b.dxf", part());
        file_test::ok(s, "xattach", json{{"path", "a.dxf"}, {"name", "A"}});
        file_test::ok(s, "xattach", json{{"path", "a2.dxf"}, {"name", "A2"}});
        // B has to be attached while its file exists, since xattach refuses a missing one. Only
        // then is the file removed.
        file_test::ok(s, "xattach", json{{"path", "b.dxf"}, {"name", "B"}});
        std::filesystem::remove(dir.file("b.dxf"));
        // Removing the file changes nothing in the drawing, so the status is set by hand to what a
        // failed load would leave. The block's contents are not cleared here.
        zendral_model::make_mut(setup().blocks.at("B")).xrefStatus = XrefStatus::notFound;
        // Drops the three "loaded" lines, so that each test starts with nothing echoed.
        h.echoed();
    }
    // Passes the arguments through the JSON form of the command and expects it to succeed.
    // Refusals go through `error`, which returns the message.
    json run(const json& args) { return file_test::ok(s, "-xref", args); }
    std::string error(const json& args) { return file_test::error_of(s, "-xref", args); }
};

// Keeps the order of the rows, so comparing the result checks the order of the listing as well as
// its names.
std::vector<std::string> listed_names(const json& rows) {
    std::vector<std::string> out;
    for (const json& r : rows) out.push_back(r["name"].get<std::string>());
    return out;
}

TEST(DashXrefJson, ListsTheReferencesThePatternChooses) {
    DashRefs t;
    // All four forms end in the full listing: no option, the word "list", an option that is not a
    // string, and "?" with an array for `names`. The listing does not take an array as a pattern,
    // so B alone is not chosen, whereas reload does accept an array of names.
    for (const json& args : {json::object(), json{{"option", "list"}}, json{{"option", 5}},
                             json{{"option", "?"}, {"names", json::array({"B"})}}}) {
        const json r = t.run(args);
        EXPECT_EQ(listed_names(r["xrefs"]), (std::vector<std::string>{"A", "A2", "B"})) << args.dump();
    }
    // The pattern ignores case and "*" stands for any ending, the empty one included, so "a*"
    // picks A and A2 but not B. The 2 objects are the two lines of a.dxf.
    const json a = t.run(json{{"option", "?"}, {"names", "a*"}});
    ASSERT_EQ(a["xrefs"].size(), 2u);
    EXPECT_EQ(a["xrefs"][0]["status"], "Loaded");
    EXPECT_EQ(a["xrefs"][0]["objects"], 2);
    // A pattern without a match is a valid listing with no rows. The options that change something
    // refuse it instead.
    EXPECT_EQ(t.run(json{{"option", "?"}, {"names", "NO*"}})["xrefs"], json::array());
    EXPECT_TRUE(t.h.echoed().empty());
}

TEST(DashXrefJson, OptionWordsAreTrimmedAndLowered) {
    DashRefs t;
    // Reloading A reads its file again: a third line appears.
    t.write("a.dxf", part({}, 3));
    // A plain name must match in full, so "A" reloads A and leaves A2 alone. That is why one row
    // and one echoed line are expected.
    const json r = t.run(json{{"option", " Reload "}, {"names", "A"}});
    EXPECT_EQ(r, (json{{"xrefs", json::array({json{{"name", "A"},
                                                    {"status", "Loaded"},
                                                    {"detail", t.a}}})}}));
    EXPECT_EQ(t.block("A")->entities.size(), 3u);
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"\"A\" loaded from " + t.a + "."}));

    // "T" is refused because type has no one-letter form, and the message shows the word after
    // trimming and lowering. Names are quoted as given, so " , " keeps its spaces. With a blank
    // path and an unknown name together, the path is what gets reported, so it is checked before
    // the names.
    const std::vector<std::pair<json, std::string>> refused = {
        {json{{"option", "T"}}, kDashBad + "unknown option \"t\""},
        {json{{"option", " Frobnicate"}}, kDashBad + "unknown option \"frobnicate\""},
        {json{{"option", "reload"}, {"names", "Z*"}}, kDashBad + "no xref matches \"Z*\""},
        {json{{"option", "unload"}, {"name", "Q"}}, kDashBad + "no xref matches \"Q\""},
        {json{{"option", "detach"}, {"names", " , "}}, kDashBad + "no xref matches \" , \""},
        {json{{"option", "path"}, {"names", "A"}}, kDashBad + "`path` is required"},
        {json{{"option", "path"}, {"names", "Nothing"}, {"path", "  "}}, kDashBad + "`path` is required"},
        {json{{"option", "path"}, {"names", "A"}, {"path", 7}}, kDashBad + "`path` is required"},
        {json{{"option", "type"}, {"names", "Z"}}, kDashBad + "no xref matches \"Z\""},
    };
    for (const auto& [args, message] : refused) {
        // Taken anew for each case, so a refusal that changed the drawing is pinned to its own
        // arguments.
        const auto before = t.s.docs[0].drawing;
        EXPECT_EQ(t.error(args), message) << args.dump();
        EXPECT_EQ(t.s.docs[0].drawing, before) << args.dump();
    }
    EXPECT_TRUE(t.h.echoed().empty());
}

TEST(DashXrefJson, ReloadReportsFailedLoadsWithoutFailing) {
    DashRefs t;
    // `name` chooses ignoring case; B's file is gone.
    const json r = t.run(json{{"option", "r"}, {"name", "b"}});
    ASSERT_EQ(r["xrefs"].size(), 1u);
    EXPECT_EQ(r["xrefs"][0]["name"], "B");
    EXPECT_EQ(r["xrefs"][0]["status"], "Not Found");
    EXPECT_EQ(r["xrefs"][0]["detail"], "b.dxf: file not found");

    // A reference whose own nested reference is missing: only its own
    // outcome is returned, the note about the nested one is echoed.
    const std::string outer = t.write("outer.dxf", part({{"Inner", "inner.dxf"}}));
    file_test::ok(t.s, "xattach", json{{"path", "outer.dxf"}});
    t.h.echoed();
    // In an array of names the entries that are not strings are passed over: the 3 neither matches
    // anything nor causes a refusal.
    const json nested = t.run(json{{"option", "reload"}, {"names", json::array({"outer", 3})}});
    EXPECT_EQ(listed_names(nested["xrefs"]), (std::vector<std::string>{"outer"}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{
                                "\"outer\" loaded from " + outer + ".",
                                "Xref \"\" not loaded: nested xref \"Inner\" not loaded: inner.dxf: "
                                "file not found.",
                            }));
}

TEST(DashXrefJson, UnloadEmptiesEachReferenceAsOneUndoStep) {
    DashRefs t;
    // Both names come back in listing order, and the echo has one line for each reference even
    // though the change is a single undo step.
    const json r = t.run(json{{"option", "U"}, {"names", "A*"}});
    EXPECT_EQ(r, (json{{"unloaded", json::array({"A", "A2"})}}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Xref \"A\" unloaded.", "Xref \"A2\" unloaded."}));
    for (const char* n : {"A", "A2"}) {
        EXPECT_EQ(t.block(n)->xrefStatus, XrefStatus::unloaded) << n;
        EXPECT_TRUE(t.block(n)->entities.empty()) << n;
    }
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.block("A")->xrefStatus, XrefStatus::loaded);
    // The undo restores the contents too, not just the status: A2 has its one line again without
    // its file being read by a reload.
    EXPECT_EQ(t.block("A2")->entities.size(), 1u);
}

TEST(DashXrefJson, DetachErasesEveryReferenceAndClearsTheSelection) {
    DashRefs t;
    // A is placed twice in model space and once in a layout.
    const Handle second = t.add(zendral_engine::xref_test::insert_of("A", {5, 5}));
    t.add(zendral_engine::xref_test::insert_of("A"), Space::paper("Layout1"));
    // Selects an insert that the detach will erase. Were the selection kept, it would hold the
    // handle of an entity that is gone.
    t.s.set_selection({second});

    const json r = t.run(json{{"option", "detach"}, {"names", "A"}});
    EXPECT_EQ(r, (json{{"detached", json::array({"A"})}, {"erased", 3}}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Xref \"A\" detached."}));
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.block("A"), nullptr);
    EXPECT_EQ(t.drawing().layer("A|Walls"), nullptr);
    // Detaching "A" must not reach A2, whose name merely begins with the same letter.
    EXPECT_NE(t.block("A2"), nullptr);
}

TEST(DashXrefJson, BindIsAllOrNothing) {
    DashRefs t;
    const auto before = t.s.docs[0].drawing;
    // A alone could be bound, but B is not loaded, so the whole request is refused. The unchanged
    // drawing shows that A was not bound on the way to B.
    EXPECT_EQ(t.error(json{{"option", "bind"}, {"names", "A,B"}}), kDashBad + "xref \"B\" is not loaded");
    EXPECT_EQ(t.s.docs[0].drawing, before);
    EXPECT_TRUE(t.h.echoed().empty());

    const json r = t.run(json{{"option", "b"}, {"names", "A*"}});
    EXPECT_EQ(r, (json{{"bound", json::array({"A", "A2"})}}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Xref \"A\" bound.", "Xref \"A2\" bound."}));
    EXPECT_FALSE(t.block("A")->path.has_value());
    EXPECT_NE(t.drawing().layer("A$0$Walls"), nullptr);
    EXPECT_EQ(t.drawing().layer("A|Walls"), nullptr);
    // A bound block has no path and is no longer a reference, so both must be restored before the
    // insert type can be tried on A.
    ASSERT_TRUE(t.s.undo());
    EXPECT_NE(t.drawing().layer("A|Walls"), nullptr);

    // The insert type merges into the host's own names.
    t.run(json{{"option", "bind"}, {"names", "A"}, {"insert", true}});
    EXPECT_EQ(t.drawing().layer("A|Walls"), nullptr);
    EXPECT_EQ(t.drawing().layer("A$0$Walls"), nullptr);
    // The two types differ in the names they give: "A|Walls" becomes "A$0$Walls" when bound and
    // plain "Walls" when inserted.
    EXPECT_NE(t.drawing().layer("Walls"), nullptr);
}

TEST(DashXrefJson, PathSetsTheNewPathAndReloads) {
    DashRefs t;
    std::filesystem::create_directories(t.dir.path / "lib");
    // Four lines, where the old b.dxf had one, so the count below shows that the new file was read
    // and not merely that the path was changed.
    const std::string moved = t.write("lib/b.dxf", part({}, 4));
    const json r = t.run(json{{"option", "path"}, {"names", "B"}, {"path", "  lib/b.dxf "}});
    // The result lists plain names and the trimmed path, without the status rows a reload gives.
    // How the load went is told by the echoed line.
    EXPECT_EQ(r, (json{{"xrefs", json::array({"B"})}, {"path", "lib/b.dxf"}}));
    EXPECT_EQ(t.block("B")->path, std::optional<std::string>("lib/b.dxf"));
    EXPECT_EQ(t.block("B")->xrefStatus, XrefStatus::loaded);
    EXPECT_EQ(t.block("B")->entities.size(), 4u);
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"\"B\" loaded from " + moved + "."}));

    // A path to nothing is kept and reported; the option itself succeeds.
    t.run(json{{"option", "p"}, {"names", "A"}, {"path", "gone.dxf"}});
    EXPECT_EQ(t.block("A")->path, std::optional<std::string>("gone.dxf"));
    EXPECT_EQ(t.block("A")->xrefStatus, XrefStatus::notFound);
    // A failed load empties the block. The lines from the earlier file must not stay, or the
    // drawing would show contents that the new path does not lead to.
    EXPECT_TRUE(t.block("A")->entities.empty());
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Xref \"A\" not loaded: gone.dxf: file not found."}));
}

TEST(DashXrefJson, TypeSwitchesTheFlagWithoutReloading) {
    DashRefs t;
    const auto contents = t.block("A")->entities.size();
    // The file changes, but the type switch reads nothing.
    t.write("a.dxf", part({}, 5));
    EXPECT_EQ(t.run(json{{"option", "type"}, {"names", "A"}, {"overlay", true}}),
              (json{{"xrefs", json::array({"A"})}, {"type", "Overlay"}}));
    EXPECT_TRUE(t.block("A")->overlay);
    // Only a JSON true asks for an overlay. The string "yes" does not count as one, so A goes back
    // to being an attachment.
    EXPECT_EQ(t.run(json{{"option", "TYPE"}, {"names", "A"}, {"overlay", "yes"}}),
              (json{{"xrefs", json::array({"A"})}, {"type", "Attach"}}));
    EXPECT_FALSE(t.block("A")->overlay);
    // Still the two lines loaded by the fixture, and not the five now in the file.
    EXPECT_EQ(t.block("A")->entities.size(), contents);
    EXPECT_TRUE(t.h.echoed().empty());
}

TEST(DashXrefJson, AttachAndOverlaySetTheTypeFromTheWord) {
    DashRefs t;
    // The option word decides over the `overlay` flag, so attach with `overlay` true still gives
    // an attachment. A `type` of overlay is stronger than the word. The new names C, D and E make
    // separate references to a file already attached as A2.
    const json r = t.run(json{{"option", "attach"}, {"path", "a2.dxf"}, {"name", "C"}, {"overlay", true}});
    EXPECT_EQ(r["name"], "C");
    EXPECT_EQ(r["xref"]["type"], "Attach");
    EXPECT_EQ(t.run(json{{"option", "o"}, {"path", "a2.dxf"}, {"name", "D"}})["xref"]["type"], "Overlay");
    // A `type` of overlay still makes one.
    EXPECT_EQ(t.run(json{{"option", "a"}, {"path", "a2.dxf"}, {"name", "E"}, {"type", "overlay"}})["xref"]["type"],
              "Overlay");
    EXPECT_EQ(file_test::error_of(t.s, "-xref", json{{"option", "attach"}}),
              "invalid parameters for `xattach`: `path` is required");
}

// --- Typed ------------------------------------------------------------------

TEST(DashXrefTyped, ListsAllReferencesAsATable) {
    DashRefs t;
    t.type({"-xref"});
    EXPECT_EQ(t.h.prompt(),
              "-XREF Enter an option or [?/Bind/Detach/Path/Unload/Reload/Overlay/Attach] <Attach>:");
    t.type({"?"});
    EXPECT_EQ(t.h.prompt(), "-XREF Enter xref(s) to list <*>:");
    t.h.echoed();
    // An empty answer takes the "*" offered in the prompt and so lists everything.
    t.type({""});
    const std::vector<std::string> lines = t.h.echoed();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("Xref name")) << lines.front();
    // The space after the letter matters, since a row for A2 would also begin with "A".
    EXPECT_TRUE(lines[1].starts_with("A ")) << lines[1];
    EXPECT_EQ(lines.back(), "Total xref(s): 3");
    EXPECT_EQ(t.h.prompt(), "Command:");

    // No match still prints the total, here 0, and is not reported as an error.
    t.type({"-xref", "?", "Q*"});
    EXPECT_EQ(t.h.echoed().back(), "Total xref(s): 0");
}

TEST(DashXrefTyped, UnloadsTheNamedReferencesAsOneUndoStep) {
    DashRefs t;
    // An unknown word leaves the command at the same question, so the "U" typed next is read as an
    // option and not as a new command.
    t.type({"-xref", "frob"});
    EXPECT_EQ(t.h.echoed().back(), "Invalid option keyword.");
    t.type({"U"});
    EXPECT_EQ(t.h.prompt(), "-XREF Enter xref name(s) to unload:");
    t.h.echoed();
    t.type({"A*"});
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Xref \"A\" unloaded.", "Xref \"A2\" unloaded."}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.block("A")->xrefStatus, XrefStatus::unloaded);
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.block("A")->xrefStatus, XrefStatus::loaded);
    EXPECT_EQ(t.block("A2")->xrefStatus, XrefStatus::loaded);

    // No names, or none that match: nothing is done.
    const auto before = t.s.docs[0].drawing;
    // An empty answer has no default at this prompt. It ends the command without detaching
    // anything.
    t.type({"-xref", "d", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    t.type({"-xref", "detach", "Z"});
    EXPECT_EQ(t.h.echoed().back(), "no xref matches \"Z\"");
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[0].drawing, before);
}

TEST(DashXrefTyped, AFailedBindEchoesWhyAndChangesNothing) {
    DashRefs t;
    const auto before = t.s.docs[0].drawing;
    t.type({"-xref", "bind", "A,B"});
    // The typed form gives the same reason as the JSON form but without the "invalid parameters"
    // prefix.
    EXPECT_EQ(t.h.echoed().back(), "xref \"B\" is not loaded");
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[0].drawing, before);
    t.type({"-xref", "b", "a"});
    EXPECT_EQ(t.h.echoed().back(), "Xref \"A\" bound.");
    EXPECT_FALSE(t.block("A")->path.has_value());
}

TEST(DashXrefTyped, PathAsksForEachReferenceInTurn) {
    DashRefs t;
    // Enter keeps A's path and ends.
    t.type({"-xref", "P"});
    EXPECT_EQ(t.h.prompt(), "-XREF Edit path for which xref(s):");
    t.type({"A"});
    // The current path is offered in angle brackets, so an empty answer means keeping it.
    EXPECT_EQ(t.h.prompt(), "-XREF Enter new path for \"A\" <a.dxf>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.block("A")->path, std::optional<std::string>("a.dxf"));

    // Two names: the first kept, the second given a new file and reloaded.
    std::filesystem::create_directories(t.dir.path / "lib");
    const std::string moved = t.write("lib/b.dxf", part({}, 2));
    // The last empty answer keeps the path of A2 and moves on to B. The command ends only after
    // each chosen reference has been asked for.
    t.type({"-xref", "path", "A2,B", ""});
    t.h.echoed();
    EXPECT_EQ(t.h.prompt(), "-XREF Enter new path for \"B\" <b.dxf>:");
    t.type({"lib/b.dxf"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"\"B\" loaded from " + moved + "."}));
    EXPECT_EQ(t.block("B")->path, std::optional<std::string>("lib/b.dxf"));
    EXPECT_EQ(t.block("A2")->path, std::optional<std::string>("a2.dxf"));

    t.type({"-xref", "p", "Q*"});
    // The wording differs from that of detach, which echoes "no xref matches" in lower case and
    // without a full stop.
    EXPECT_EQ(t.h.echoed().back(), "No xref matches \"Q*\".");
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(DashXrefTyped, AttachAndOverlayGoOnToTheFile) {
    DashRefs t;
    // The empty answer takes the <Attach> shown as the default, which leads to the question for
    // the file.
    t.type({"-xref", ""});
    EXPECT_EQ(t.h.prompt(), "-XREF Enter name of file to attach:");
    // Leaves the command while it waits for a file name. Without this the next "-xref" would be
    // taken as the answer to that question.
    t.h.escape();
    t.write("c.dxf", part());
    t.type({"-xref", "o"});
    EXPECT_EQ(t.h.prompt(), "-XREF Enter name of file to overlay:");
    // The file name, the insertion point and three empty answers for the remaining placement
    // prompts, as with typed xattach. The overlay choice made before the file was named has to
    // survive all of them.
    t.type({"c.dxf", "0,0", "", "", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_NE(t.block("c"), nullptr);
    EXPECT_TRUE(t.block("c")->overlay);
}

} // namespace
