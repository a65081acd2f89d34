// QSAVE, SAVEAS and DOCUMENT.BYTES: the round trip through files of every
// release, the save options, the safe replacement of the target, what marks a
// document saved, exports, and the report of what a DWG file leaves out.
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using nlohmann::json;
using zendral_dxf::Version;
using zendral_engine::Session;
using zendral_model::Drawing;
namespace fl = zendral_engine::cmd::file;
using file_test::error_of;
using file_test::io_data;
using file_test::ok;
using file_test::Routed;
using file_test::TempDir;

// The tests below compare this with Version::acadver(), so a release is judged by its header code,
// such as AC1024 for 2010, and not by the year the user typed.
std::string acadver(const Drawing& d) {
    return d.header.str("ACADVER", "(none)");
}

// The two sides are pointers to drawings, so this asks whether they are the same object, not
// whether their contents agree. A fresh copy with equal contents counts as modified, which the
// block editor test below uses to make a document dirty without editing it.
bool modified(const Session& s) {
    return s.docs[s.current].drawing != s.docs[s.current].saved;
}

// Every entity of model space and of each layout, as its handle, layer and
// kind in JSON, in store order; the block names.
std::vector<std::string> contents(const Drawing& d) {
    // Two lists are equal only if handles, layers, geometry and order all agree, so a writer that
    // renumbers or reorders entities fails the comparison. Other common properties of an entity
    // are not part of a line and go unchecked here.
    std::vector<std::string> out;
    const auto add = [&](const std::string& space, const zendral_model::EntityStore& store) {
        // The space name leads the line so that an entity which lands in another layout or block
        // shows up as a difference, even with its handle, layer and kind intact.
        for (const auto& e : store)
            out.push_back(space + " " + e->handle.hex() + " " + e->common.layer + " " +
                          zendral_base::json_text(zendral_model::to_json_value(e->kind)));
    };
    add("model", d.model);
    for (const auto& layout : d.layouts) add(layout.name, layout.entities);
    // Blocks are walked for their entities too. A block that holds none adds no line, so its loss
    // would not show in this list.
    for (const auto& [name, block] : d.blocks) add("block " + name, block->entities);
    return out;
}

// --- The round trip ---

TEST(FileSave, EveryReleaseAsciiAndBinaryReopensWithTheSameDrawing) {
    Routed io;
    TempDir dir;
    // The ASCII fixture and a binary copy of it.
    const std::string ascii = io_data("blocks_and_spaces.dxf");
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    // The path is spliced into the JSON text without escaping. That works only while the fixture
    // and temporary paths hold no quote or backslash.
    ASSERT_TRUE(h.type(R"(open {"path": ")" + ascii + R"("})"));
    const std::string binary = dir.file("binary.dxf");
    ASSERT_TRUE(h.type(R"(saveas {"path": ")" + binary + R"(", "binary": true})"));

    // Two sources, six releases and two forms make 24 saves, each read back from disk. The binary
    // source shows that reading binary loses nothing that reading ASCII keeps.
    for (const std::string& source : {ascii, binary}) {
        ASSERT_TRUE(h.type(R"(open {"path": ")" + source + R"("})"));
        // Both the index and the contents are taken before the first save. Every reopened file is
        // held against this one baseline, not against the previous pass, so small losses can't add
        // up unseen.
        const std::size_t original = s.current;
        const std::vector<std::string> expected = contents(*s.docs[original].drawing);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(s.docs[original].source_format, source == binary ? fl::kBinaryDxf : 0);

        for (const char* year : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
            for (const bool as_binary : {false, true}) {
                const std::string label = source + " as " + year + (as_binary ? " binary" : "");
                const std::string path =
                    dir.file(std::string("saved_") + year + (as_binary ? "_b" : "_a") + ".dxf");
                // Saves act on the current document, and the previous pass opened and closed
                // another one. The index still fits because the reopened copy is closed before the
                // next pass begins.
                ASSERT_TRUE(
                    h.type(R"(document.switch {"index": )" + std::to_string(original) + "}"));
                // Reading the echo also empties it, so what is read after the save belongs to the
                // save.
                h.echoed();
                ASSERT_TRUE(h.type(R"(saveas {"path": ")" + path + R"(", "version": )" + year +
                                   R"(, "binary": )" + (as_binary ? "true" : "false") + "}"))
                    << label;
                const std::string bytes = file_test::slurp(path);
                // The result is the last line echoed, since the save also reports where it wrote.
                // The match is exact text: keys in alphabetical order, no spaces, the byte count
                // equal to the size on disk, and the release as a string although it was typed as
                // a number.
                EXPECT_EQ(h.echoed().back(), std::string(R"({"binary":)") +
                                                 (as_binary ? "true" : "false") + R"(,"bytes":)" +
                                                 std::to_string(bytes.size()) + R"(,"path":")" +
                                                 path + R"(","version":")" + year + R"("})")
                    << label;
                EXPECT_EQ(file_test::is_binary_dxf(bytes), as_binary) << label;
                EXPECT_FALSE(modified(s)) << label;
                // Choosing a release changes the open drawing's own header as well as the file.
                // Together with the check above, this shows that the saved state includes that
                // header change; otherwise the document would look modified right after its save.
                EXPECT_EQ(acadver(*s.docs[original].drawing), Version::parse(year)->acadver())
                    << label;

                // The saveas above has already moved the original document to this path. Opening
                // it must still give a second document, because the close at the end of the pass
                // would otherwise take away the original and break the next switch.
                ASSERT_TRUE(h.type(R"(open {"path": ")" + path + R"("})")) << label;
                const auto& back = s.docs[s.current];
                EXPECT_EQ(back.source_format, as_binary ? fl::kBinaryDxf : 0) << label;
                EXPECT_EQ(acadver(*back.drawing), Version::parse(year)->acadver()) << label;
                EXPECT_EQ(contents(*back.drawing), expected) << label;
                ASSERT_TRUE(h.type("close"));
            }
        }
        // Closing by index drops the source document itself, so the count after both sources is
        // back to what it was before the loop.
        ASSERT_TRUE(h.type(R"(close {"index": )" + std::to_string(original) + "}"));
    }
    EXPECT_EQ(s.docs.size(), 2u) << "the harness drawing and the first opening";
}

// The binary form is remembered in the document's source_format. The first saveas sets it, a qsave
// without options reads it, and a saveas without `binary` sets it back to 0, after which qsave
// writes ASCII.
TEST(FileSave, ABinaryDocumentKeepsSavingBinaryToDxfPaths) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    ok(s, "open", {{"path", io_data("blocks_and_spaces.dxf")}});
    const std::string path = dir.file("b.dxf");
    ok(s, "saveas", {{"path", path}, {"binary", true}});
    ASSERT_TRUE(file_test::is_binary_dxf(file_test::slurp(path)));

    const std::string other = dir.file("c.dxf");
    EXPECT_EQ(ok(s, "qsave", json::object())["path"], path);
    EXPECT_TRUE(file_test::is_binary_dxf(file_test::slurp(path)));
    // The options that reached the writer show how qsave got there: the binary flag was filled in
    // from the document, while no release was passed, which leaves the drawing's own release in
    // force.
    EXPECT_TRUE(file_test::route().last_options.binary);
    EXPECT_FALSE(file_test::route().last_options.version.has_value());

    // A save without binary to a drawing file clears the flag.
    ok(s, "saveas", {{"path", other}});
    EXPECT_EQ(s.docs[0].source_format, 0);
    ok(s, "qsave", json::object());
    EXPECT_FALSE(file_test::is_binary_dxf(file_test::slurp(other)));
}

// Typed without arguments, the command takes its target from the document, here the path given by
// the saveas before it.
TEST(FileSave, TypedSaveWritesTheDocumentsOwnFile) {
    Routed io;
    TempDir dir;
    const std::string path = dir.file("typed.dxf");
    zendral_engine::testing::Harness h;
    ASSERT_TRUE(h.type(R"(open {"path": ")" + io_data("blocks_and_spaces.dxf") + R"("})"));
    Session& s = h.session();
    ASSERT_TRUE(h.type(R"(saveas {"path": ")" + path + R"("})"));
    // The count is taken after the saveas and before the edit. The file must then hold exactly one
    // entity more, which shows that the second save wrote the current drawing and not the state of
    // the first.
    const std::size_t before = s.docs[s.current].drawing->model.size();
    ASSERT_TRUE(s.add_entity({zendral_model::Line{{0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}}}));
    ASSERT_TRUE(modified(s));
    ASSERT_TRUE(h.type("save"));
    EXPECT_FALSE(modified(s));
    auto back = file_test::dxf_read(file_test::slurp(path), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model.size(), before + 1);

    // Typed without a file name: the runner's refusal.
    ASSERT_TRUE(h.type("new"));
    // A drawing fresh from `new` has no path to fall back on, so the command is refused with a
    // hint to SAVEAS instead of inventing a name.
    const auto refused = h.type("qsave");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "invalid parameters for `qsave`: drawing has no file name yet; use saveas {path}");
}

// --- Options ---

TEST(FileSave, SaveOptionsReadTheReleaseBeforeTheBinaryFlag) {
    // An empty `version` means that no release was asked for, which is a valid outcome and not an
    // error. `error` holds just the part that differs between cases; the loop adds the command
    // prefix and, for release errors, the list of years.
    struct Case {
        json args;
        std::optional<Version> version;
        bool binary;
        const char* error;
    };
    const char* kUse = " (use 2000, 2004, 2007, 2010, 2013, 2018)";
    const Case cases[] = {
        {json::object(), std::nullopt, false, nullptr},
        {json(nullptr), std::nullopt, false, nullptr},
        {{{"version", nullptr}, {"binary", nullptr}}, std::nullopt, false, nullptr},
        {{{"version", 2010}}, Version::R2010, false, nullptr},
        {{{"version", "R2013"}}, Version::R2013, false, nullptr},
        {{{"version", " r2000 "}}, Version::R2000, false, nullptr},
        {{{"version", "ac1032"}, {"binary", true}}, Version::R2018, true, nullptr},
        {{{"version", 2011}}, std::nullopt, false, "unknown version `2011`"},
        {{{"version", 2010.0}}, std::nullopt, false, "unknown version `2010.0`"},
        {{{"version", true}}, std::nullopt, false, "unknown version ``"},
        {{{"version", std::string(50, '9')}}, std::nullopt, false, nullptr},
        {{{"binary", "yes"}}, std::nullopt, false, "`binary` must be true or false"},
        {{{"version", "x"}, {"binary", 1}}, std::nullopt, false, "unknown version `x`"},
    };
    // Accepted spellings are the year as an integer or a string, with or without R, and the AC
    // code, in either case and with blanks around them. A floating 2010.0 is refused because its
    // text is `2010.0`. In the last case both values are bad and the release is the one reported,
    // which fixes the order of the two checks.
    for (const Case& c : cases) {
        auto r = fl::save_options("saveas", c.args);
        // The 50-digit case is picked out by its length since its message can't be built like the
        // others: the value is cut to its first 40 characters, so a huge argument can't flood the
        // error text. Its null `error` in the table does not mean success.
        if (c.args.contains("version") && c.args["version"].is_string() &&
            c.args["version"].get<std::string>().size() == 50) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().text(), "invalid parameters for `saveas`: unknown version `" +
                                            std::string(40, '9') + "`" + kUse);
            continue;
        }
        if (c.error != nullptr) {
            ASSERT_FALSE(r) << c.args.dump();
            std::string expected = std::string("invalid parameters for `saveas`: ") + c.error;
            // The list of years belongs to release errors alone; the message about `binary` ends
            // without it.
            if (std::string_view(c.error).starts_with("unknown")) expected += kUse;
            EXPECT_EQ(r.error().text(), expected);
            continue;
        }
        ASSERT_TRUE(r) << c.args.dump() << ": " << r.error().text();
        EXPECT_EQ(r->version, c.version) << c.args.dump();
        EXPECT_EQ(r->binary, c.binary) << c.args.dump();
    }
}

// --- Releases ---

TEST(FileSave, AChosenReleaseStaysTheDrawingsRelease) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    s.new_drawing(false);
    const std::string path = dir.file("r.dxf");
    const json result = ok(s, "saveas", {{"path", path}, {"version", 2010}});
    EXPECT_EQ(result, (json{{"path", path},
                            {"bytes", file_test::slurp(path).size()},
                            {"version", "2010"},
                            {"binary", false}}));
    // The route counts two operations apart: `writes_as` for a write with options and `writes` for
    // a plain one. A chosen release has to go through the first.
    EXPECT_EQ(file_test::route().writes_as, 1);
    EXPECT_EQ(acadver(*s.docs[0].drawing), "AC1024");
    EXPECT_FALSE(modified(s));

    // A plain save goes through the plain write operation and keeps 2010.
    ok(s, "qsave", json::object());
    EXPECT_EQ(file_test::route().writes, 1);
    // The plain write was given no release, so 2010 can only have come from the drawing's header,
    // where the saveas stored it as AC1024. If the saveas had changed just the file, this qsave
    // would fall back to the earlier release.
    EXPECT_EQ(file_test::route().writes_as, 1);
    auto back = file_test::dxf_read(file_test::slurp(path), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(acadver(*back), "AC1024");
}

// The reported release is worked out from the header and then raised to what the target can hold.
// A drawing of AC1015 is reported as 2000 in a DXF file but as 2004 in a DWG, and AC1009, older
// than both, gives 2000 or 2004 in the same way. A missing or unreadable code gives 2018, and a
// name without an extension is treated as DXF.
TEST(FileSave, TheReportedReleaseFollowsTheDrawingAndTheTarget) {
    Routed io;
    TempDir dir;
    // DWG and DWT targets get three placeholder bytes, enough because the test looks at the
    // reported release and not at the file. DXF targets still go through the real writer.
    io.route().write = [](const Drawing& d, std::string_view path) -> fl::BytesResult {
        if (path.ends_with(".dwg") || path.ends_with(".dwt")) return std::string("DWG");
        return file_test::dxf_write(d, path, {});
    };
    struct Case {
        const char* acadver; // none: no ACADVER
        const char* file;
        const char* version;
    };
    const Case cases[] = {
        {"AC1015", "a.dwg", "2004"}, {"AC1015", "a.dxf", "2000"}, {"AC1015", "a", "2000"},
        {"AC1027", "a.dwg", "2013"}, {"AC1009", "a.dxf", "2000"}, {"AC1009", "a.dwt", "2004"},
        {"junk", "a.dxf", "2018"},   {nullptr, "a.dxf", "2018"},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps the path and header left by one save from deciding the
        // next one.
        Session s = Session::empty();
        s.new_drawing(false);
        auto& header = zendral_model::make_mut(s.docs[0].drawing).header;
        if (c.acadver)
            header.set_str("ACADVER", c.acadver);
        else
            header.remove("ACADVER");
        const std::string path = dir.file(c.file);
        const json result = ok(s, "saveas", {{"path", path}});
        EXPECT_EQ(result["version"], c.version)
            << (c.acadver ? c.acadver : "none") << " " << c.file;
        // Asked again once the save is done, the release must come out the same, so the value
        // shown to the user and the one computed from the document agree.
        EXPECT_EQ(fl::drawing_version(s, path), *Version::parse(c.version));
    }
}

// --- What a save changes in the document ---

TEST(FileSave, QsaveToAnotherDrawingFileMovesTheDocumentThere) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    ok(s, "open", {{"path", io_data("blocks_and_spaces.dxf")}});
    zendral_model::make_mut(s.docs[0].drawing).header.set_str("PROJECTNAME", "moved");
    ASSERT_TRUE(modified(s));
    // The upper-case extension is deliberate: it must still count as a drawing file, or the
    // document would be left where it was, as it is after an export.
    const std::string other = dir.file("Other.DXF");
    const json result = ok(s, "qsave", {{"path", other}});
    // Unlike saveas, the result of qsave carries neither `version` nor `binary`, and the
    // whole-object comparison fails if either appears.
    EXPECT_EQ(result, (json{{"path", other}, {"bytes", file_test::slurp(other).size()}}));
    EXPECT_EQ(s.docs[0].path, other);
    EXPECT_EQ(s.docs[0].name, "Other.DXF");
    EXPECT_FALSE(modified(s));
}

// Whether a save moves the document depends on the target's type. For PDF and SVG the bytes are
// written, but name, path and saved state stay as they were, so the user is still warned about
// unsaved work after exporting.
TEST(FileSave, AnExportLeavesTheDocumentAlone) {
    Routed io;
    TempDir dir;
    // The write operation the program installs: the file-type dispatch.
    io.route().write = [](const Drawing& d, std::string_view path) -> fl::BytesResult {
        auto bytes = zendral_io::write_framed(d, path, std::nullopt);
        // The dispatch has its own error type. Only its display text is passed on, and that text
        // is what ends up behind the command prefix in the refusals below.
        if (!bytes) return zendral_base::fail(bytes.error().display());
        return std::move(*bytes);
    };
    Session s = Session::empty();
    s.new_drawing(false);
    ok(s, "line", {{"points", {{0, 0}, {10, 5}}}});
    // The pointer itself is kept, so even replacing the saved state with an equal copy would be
    // noticed.
    const auto saved_before = s.docs[0].saved;
    ASSERT_TRUE(modified(s));

    struct Case {
        const char* name;
        std::string_view head; // how the file begins
    };
    for (const Case& c : {Case{"sheet.pdf", "%PDF-1.4"}, Case{"Drawing Export.SVG", "<svg"}}) {
        const std::string path = dir.file(c.name);
        const json result = ok(s, "saveas", {{"path", path}});
        const std::string written = file_test::slurp(path);
        // No release or binary flag is reported, since neither means anything for an export.
        EXPECT_EQ(result, (json{{"path", path}, {"bytes", written.size()}})) << c.name;
        EXPECT_TRUE(written.starts_with(c.head)) << c.name << ": " << written.substr(0, 40);
        EXPECT_EQ(s.docs[0].name, "Drawing1") << c.name;
        EXPECT_FALSE(s.docs[0].path.has_value()) << c.name;
        EXPECT_EQ(s.docs[0].saved, saved_before) << c.name;
        EXPECT_TRUE(modified(s)) << c.name;
    }

    // What the dispatch cannot write is refused with its own text, and no file
    // appears.
    const std::string pdf = dir.file("sheet.pdf");
    EXPECT_EQ(error_of(s, "saveas", {{"path", pdf}, {"binary", true}}),
              "invalid parameters for `saveas`: binary applies to DXF files only");
    const std::string svgz = dir.file("drawing.svgz");
    EXPECT_EQ(error_of(s, "saveas", {{"path", svgz}}),
              "invalid parameters for `saveas`: unsupported file type `svgz`");
    EXPECT_FALSE(std::filesystem::exists(svgz));
    EXPECT_FALSE(s.docs[0].path.has_value());
    EXPECT_TRUE(modified(s));
}

// In the block editor the live document shows the block's drawing, while the host waits in
// block_edit->saved. SAVEAS must write the host, or the file would lose everything but the block;
// DOCUMENT.BYTES hands out what is on screen.
TEST(FileSave, TheBlockEditorSavesTheHostAndShowsItsOwnDrawing) {
    Routed io;
    TempDir dir;
    // The entity count tells the two drawings apart: the host has at least one model entity and
    // the bare drawing in the editor has none, so {path, 0} would mean that the wrong drawing was
    // saved.
    std::vector<std::pair<std::string, std::size_t>> written; // path, model entities
    io.route().write = [&](const Drawing& d, std::string_view path) -> fl::BytesResult {
        written.emplace_back(std::string(path), d.model.size());
        return std::string("bytes");
    };
    Session s = Session::empty();
    ok(s, "open", {{"path", io_data("blocks_and_spaces.dxf")}});
    const std::size_t host_entities = s.docs[0].drawing->model.size();
    ASSERT_GT(host_entities, 0u);
    // The state is copied before the editor's drawing replaces the document's own; taken
    // afterwards, the host would be the bare drawing.
    zendral_engine::DocState host = s.docs[0];
    s.docs[0].block_edit.emplace("B", host, host.drawing);
    s.docs[0].drawing = std::make_shared<Drawing>(Drawing::bare());

    const std::string path = dir.file("host.dxf");
    ok(s, "saveas", {{"path", path}});
    ok(s, "document.bytes", {{"format", "png"}});
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], (std::pair<std::string, std::size_t>{path, host_entities}));
    EXPECT_EQ(written[1], (std::pair<std::string, std::size_t>{"drawing.png", 0}));
    // The new path has to reach both states: the waiting host, so that it is still known after the
    // editor closes, and the live document, so that a save made meanwhile goes to the same file.
    const auto& returned = *s.docs[0].block_edit->saved;
    EXPECT_EQ(returned.saved, returned.drawing) << "the host is saved";
    EXPECT_EQ(returned.path, path);
    EXPECT_EQ(s.docs[0].path, path);
}

// is_dirty looks at the host as well as the editor, so a save has to settle both. Marking just one
// of them saved would leave a warning about changes that are already on disk.
TEST(FileSave, ASaveInTheBlockEditorLeavesNoUnsavedChanges) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    s.new_drawing(false);
    zendral_engine::DocState& doc = s.docs[0];
    doc.drawing = std::make_shared<Drawing>(*doc.drawing); // the host has changes
    // The host is copied after its drawing was replaced, so the copy carries the unsaved state
    // into the editor.
    zendral_engine::DocState host = doc;
    doc.block_edit.emplace("B", host, doc.drawing);
    ASSERT_TRUE(doc.is_dirty());
    ok(s, "saveas", {{"path", dir.file("host.dxf")}});
    EXPECT_FALSE(s.docs[0].is_dirty());
    // An edit in the editor afterwards counts again.
    s.docs[0].drawing = std::make_shared<Drawing>(*s.docs[0].drawing);
    EXPECT_TRUE(s.docs[0].is_dirty());
}

// --- Refusals and failures ---

TEST(FileSave, AnInPlaceReferenceEditRefusesSaving) {
    // While a reference is edited in place, the drawing is in a half-way state that must not reach
    // a file. The refusal comes before the writer runs, which the untouched target and the write
    // count of 0 both show.
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    const std::string path = dir.file("keep.dxf");
    file_test::spit(path, "old");
    ok(s, "open", {{"path", io_data("blocks_and_spaces.dxf")}});
    s.docs[0].path = path;
    zendral_model::make_mut(s.docs[0].drawing).refedit.emplace();
    const std::string refused = "A block reference is being edited in place: finish with REFCLOSE "
                                "(Save or Discard) before saving.";
    // Once past its argument checks, qsave reports under the name `save`, whereas a missing path
    // is reported under `qsave`. The prefix therefore tells which stage refused.
    EXPECT_EQ(error_of(s, "qsave", json::object()), "invalid parameters for `save`: " + refused);
    EXPECT_EQ(error_of(s, "saveas", {{"path", path}}),
              "invalid parameters for `saveas`: " + refused);
    EXPECT_EQ(file_test::slurp(path), "old");
    EXPECT_EQ(file_test::route().writes, 0);
}

// Failures come in two forms. An error from the writer reads as invalid parameters, and one from
// the disk as "could not write" with the path and the system's reason. In both, the old bytes, the
// document's path and its modified state must survive, so the user can try again.
TEST(FileSave, AFailedSaveLeavesTheOldFileAndTheDocumentAsTheyWere) {
    Routed io;
    TempDir dir;
    const std::string path = dir.file("plan.dxf");
    file_test::spit(path, "the old file");
    Session s = Session::empty();
    s.new_drawing(false);
    // The path is set by hand so that qsave has a target although this session has not saved
    // anything yet.
    s.docs[0].path = path;
    zendral_model::make_mut(s.docs[0].drawing).header.set_str("PROJECTNAME", "changed");

    // The writer fails.
    io.route().write = [](const Drawing&, std::string_view) -> fl::BytesResult {
        return zendral_base::fail(std::string("the disk said no"));
    };
    EXPECT_EQ(error_of(s, "qsave", json::object()),
              "invalid parameters for `save`: the disk said no");
    EXPECT_EQ(file_test::slurp(path), "the old file");
    EXPECT_TRUE(modified(s));
    // Emptying the override brings the default writer back; the remaining failures must come from
    // the disk.
    io.route().write = {};

    // The target's folder does not exist.
    const std::string nowhere = dir.file("missing/plan.dxf");
    EXPECT_EQ(error_of(s, "saveas", {{"path", nowhere}}),
              "`save` could not write " + nowhere + ": No such file or directory");
    EXPECT_EQ(s.docs[0].path, path);
    EXPECT_TRUE(modified(s));

    // The folder may not be written. Permission bits do not stop root.
    if (::geteuid() != 0) {
        // Read and execute without write lets the folder be entered but nothing be created in it.
        // The old file's own bits still allow writing, so the refusal shows that the save needs to
        // create a file beside the target instead of overwriting it in place.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
        EXPECT_EQ(error_of(s, "qsave", json::object()),
                  "`save` could not write " + path + ": Permission denied");
        // The permissions are given back before anything else happens, since the later saves and
        // the removal of the folder need them.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
        EXPECT_EQ(file_test::slurp(path), "the old file");
        EXPECT_TRUE(modified(s));
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".zendral-tmp"));

    // The rename fails: the target is a folder with something in it.
    const std::string folder = dir.file("folder.dxf");
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_EQ(error_of(s, "saveas", {{"path", folder}}),
              "`save` could not write " + folder + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_EQ(s.docs[0].path, path);
    // An empty path is refused as a bad parameter and not as a disk failure. The odd `: :` is the
    // empty path printed in its usual place.
    EXPECT_EQ(error_of(s, "saveas", {{"path", ""}}),
              "invalid parameters for `save`: : No such file or directory");
    EXPECT_EQ(s.docs[0].path, path);

    // A good save replaces the file and leaves no temporary one.
    ok(s, "qsave", json::object());
    EXPECT_NE(file_test::slurp(path), "the old file");
    EXPECT_FALSE(modified(s));
    // No temporary file is left by any of the saves above.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename());
    // A directory is listed in no fixed order, hence the sort. The exact list also shows that the
    // failed save did not create the `missing` folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.dxf", "plan.dxf"}));
}

// A save replaces only a plain file it may write, through a symbolic link
// when the path is one, keeps the file's permission bits, and never writes
// through a link planted under a temporary name.
TEST(FileSave, ASaveReplacesOnlyWhatItShould) {
    Routed io;
    TempDir dir;
    const std::string path = dir.file("plan.dxf");
    file_test::spit(path, "the old file");
    Session s = Session::empty();
    s.new_drawing(false);
    s.docs[0].path = path;
    // lstat describes a link itself instead of what it points to, so a link swapped for a plain
    // file would be seen. The value holds the file type along with the permissions; masking with
    // 07777 leaves the permission bits.
    const auto mode_of = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode;
    };

    // A FIFO is refused and stays a FIFO.
    const std::string fifo = dir.file("pipe.dxf");
    // Opening a FIFO for writing normally waits until someone reads it. The type has to be checked
    // before the open, or the save would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(error_of(s, "saveas", {{"path", fifo}}),
              "`save` could not write " + fifo + ": not a regular file");
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    EXPECT_EQ(s.docs[0].path, path);

    // A file nobody may write is refused and left as it was, even for root.
    ::chmod(path.c_str(), 0444);
    // Renaming over a file asks for write permission on the folder and not on the file, so without
    // a check of its own the save would replace a read-only file. The check has to look at the
    // mode bits, because root passes the system's access test regardless.
    EXPECT_EQ(error_of(s, "qsave", json::object()),
              "`save` could not write " + path + ": Permission denied");
    EXPECT_EQ(file_test::slurp(path), "the old file");
    EXPECT_EQ(mode_of(path) & 07777, 0444u);

    // A private file stays private.
    ::chmod(path.c_str(), 0600);
    ok(s, "qsave", json::object());
    EXPECT_NE(file_test::slurp(path), "the old file");
    // The replacement is a new file and would get default permissions by itself; the old mode has
    // to be carried over, or a private drawing would become readable by others.
    EXPECT_EQ(mode_of(path) & 07777, 0600u);

    // A link planted under the old temporary name is not followed.
    const std::string victim = dir.file("victim.txt");
    file_test::spit(victim, "precious");
    std::filesystem::create_symlink(victim, path + ".zendral-tmp");
    ok(s, "qsave", json::object());
    EXPECT_EQ(file_test::slurp(victim), "precious");
    // The link is also still there, so the save neither wrote through that name nor cleared it
    // away to make room for its own temporary file.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".zendral-tmp"));

    // Through a symbolic link: the link stays, the file it names is replaced.
    const std::string link = dir.file("link.dxf");
    std::filesystem::create_symlink(path, link);
    file_test::spit(path, "the old file");
    // Written behind the drawing's back: the save replaces it only once the
    // user chose to.
    zendral_engine::cmd::file::accept_on_disk(s);
    ok(s, "saveas", {{"path", link}});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Renaming onto the link's own name would have replaced the link and left the old bytes here.
    // The path has to be resolved first, and the mode kept is that of the file behind it.
    EXPECT_NE(file_test::slurp(path), "the old file");
    EXPECT_EQ(mode_of(path) & 07777, 0600u);
}

// Every kind of target a save may be pointed at, through the same table as
// every other writer of files.
TEST(FileSave, APathIsRefusedOrWrittenForWhatItIs) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    s.new_drawing(false);
    // The shared table needs a folder, an extension, a way to run the save and the wording of a
    // refusal. The wording says `save` although the command is saveas, as in the disk errors
    // above.
    file_test::expect_safe_writes(dir.path, ".dxf", file_test::command_writer(s, "saveas"),
                                  [](const std::string& path, std::string_view why) {
                                      return "`save` could not write " + path + ": " +
                                             std::string(why);
                                  });
}

// The checks run in layers. With no drawing open, the session refuses the command before its
// handler is reached; the direct calls to run_saveas and run_bytes skip that layer and meet the
// handlers' own check.
TEST(FileSave, SavingNeedsADocumentAndSaveasAPath) {
    Routed io;
    Session s = Session::empty();
    EXPECT_EQ(error_of(s, "qsave", json::object()),
              "command `qsave` is not available right now: no drawing open");
    EXPECT_EQ(fl::run_saveas(s, {{"path", "/tmp/x.dxf"}}).error().text(), "no active document");
    EXPECT_EQ(fl::run_bytes(s, json::object()).error().text(), "no active document");
    s.new_drawing(true);
    EXPECT_EQ(error_of(s, "saveas", json::object()),
              "invalid parameters for `saveas`: `path` is required");
    // A path of the wrong type gets the same message as a missing one.
    EXPECT_EQ(error_of(s, "saveas", {{"path", 3}}),
              "invalid parameters for `saveas`: `path` is required");
    EXPECT_EQ(error_of(s, "saveas", {{"path", "/tmp/x.dxf"}, {"version", "9"}}),
              "invalid parameters for `saveas`: unknown version `9` (use 2000, 2004, 2007, 2010, "
              "2013, 2018)");
    // The refused saveas calls above must not have left `/tmp/x.dxf` behind as the document's
    // path, or this qsave would find a target.
    EXPECT_EQ(error_of(s, "qsave", json::object()),
              "invalid parameters for `qsave`: drawing has no file name yet; use saveas {path}");
}

TEST(FileSave, EverySaveSaysWhereItWrote) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    s.new_drawing(true);
    const std::string drawing = dir.file("plate.dxf");
    const std::string copy = dir.file("plate copy.dxf");
    struct Case {
        const char* command;
        json args;
        std::string written;
    };
    // The order matters: the qsave has no path of its own and must report the one set by the
    // saveas before it.
    const Case cases[] = {
        {"saveas", {{"path", drawing}}, drawing},
        {"qsave", json::object(), drawing},
        {"saveas", {{"path", copy}}, copy},
    };
    for (const Case& c : cases) {
        const std::size_t before = s.history.size();
        ok(s, c.command, c.args);
        ASSERT_GT(s.history.size(), before) << c.command;
        // The report is the first line added by the command, so it has to come before anything
        // else the save may say.
        EXPECT_EQ(s.history[before], "Saved " + c.written + ".") << c.command;
        EXPECT_EQ(::access(c.written.c_str(), F_OK), 0) << c.written;
    }
    // A failed save says nothing of the kind.
    const std::size_t before = s.history.size();
    error_of(s, "saveas", {{"path", dir.file("missing/plate.dxf")}});
    // The length is unchanged, so the failure reaches the caller as a result and adds nothing to
    // the history.
    EXPECT_EQ(s.history.size(), before);
}

// A std::string can hold a NUL, but the system calls stop at it: a path ending in `a\0b.dxf` would
// open or create `a`. Each command that takes a path has to refuse it first.
TEST(FileSave, APathHoldingANulIsRefusedBeforeAnyFileIsTouched) {
    Routed io;
    TempDir dir;
    Session s = Session::empty();
    s.new_drawing(true);
    const std::string cut = dir.file("a");
    // The explicit length 6 counts the NUL and the five characters of `b.dxf`. Without it the
    // literal would end at its first character and add nothing to the path.
    const std::string nul_path = cut + std::string("\0b.dxf", 6);
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    const Case cases[] = {
        {"saveas",
         {{"path", nul_path}},
         "invalid parameters for `saveas`: `path` must not contain a NUL character"},
        {"qsave",
         {{"path", nul_path}},
         "invalid parameters for `qsave`: `path` must not contain a NUL character"},
        {"open",
         {{"path", nul_path}},
         "invalid parameters for `open`: `path` must not contain a NUL character"},
        {"new",
         {{"template", nul_path}},
         "invalid parameters for `new`: `template` must not contain a NUL character"},
    };
    for (const Case& c : cases) {
        // `open` and `new` could also fail after adding a document, so the count is checked along
        // with the message.
        const std::size_t docs = s.docs.size();
        EXPECT_EQ(error_of(s, c.command, c.args), c.error) << c.command;
        EXPECT_EQ(s.docs.size(), docs) << c.command;
        // Nothing was written under the name cut short at the NUL.
        EXPECT_NE(::access(cut.c_str(), F_OK), 0) << c.command;
    }
}

// --- Drawing bytes and the DWG report ---

TEST(FileBytes, HandsTheDrawingOutWithoutTouchingTheDocument) {
    Routed io;
    Session s = Session::empty();
    ok(s, "open", {{"path", io_data("blocks_and_spaces.dxf")}});
    // This copy keeps the drawing and saved pointers as they were, so the comparisons below catch
    // even a replacement by an equal drawing.
    const auto before = s.docs[0];
    const json result = ok(s, "document.bytes", {{"version", "2007"}, {"binary", true}});
    const auto bytes = fl::base64_decode(result["data"].get<std::string>());
    ASSERT_TRUE(bytes);
    // The count is that of the decoded data, not the length of the base64 text, which is about a
    // third longer.
    EXPECT_EQ(result["bytes"], bytes->size());
    EXPECT_TRUE(file_test::is_binary_dxf(*bytes));
    auto back = file_test::dxf_read(*bytes, "x.dxf");
    ASSERT_TRUE(back);
    EXPECT_EQ(acadver(*back), "AC1021");
    EXPECT_EQ(contents(*back), contents(*before.drawing));
    // Asking for 2007 changed the header in the bytes but not in the document. This is where the
    // command differs from saveas, which writes the chosen release into the open drawing.
    EXPECT_EQ(s.docs[0].drawing, before.drawing);
    EXPECT_EQ(s.docs[0].saved, before.saved);
    EXPECT_EQ(s.docs[0].path, before.path);
    EXPECT_FALSE(result.contains("notSaved"));

    EXPECT_EQ(error_of(s, "document.bytes", {{"format", "pdf"}, {"binary", true}}),
              "invalid parameters for `document.bytes`: binary applies to DXF files only");
    EXPECT_EQ(error_of(s, "document.bytes", {{"format", "svg"}}),
              "invalid parameters for `document.bytes`: unsupported file type `svg`");
}

// The report is made around the write and not by the writer, so placeholder bytes are enough. Its
// expected content comes from not_saved_as itself: this test covers when and where the report
// appears, and the next one covers the counting.
TEST(FileBytes, ADwgLeavesOutProxyObjectsAndSaysSo) {
    Routed io;
    TempDir dir;
    io.route().write = [](const Drawing& d, std::string_view path) -> fl::BytesResult {
        if (path.ends_with(".dwg") || path.ends_with(".DWG")) return std::string("DWG");
        return file_test::dxf_write(d, path, {});
    };
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    ASSERT_TRUE(h.type(R"(open {"path": ")" + io_data("proxy_entities.dxf") + R"("})"));
    const fl::NotSaved expected = fl::not_saved_as(*s.docs[s.current].drawing, Version::R2018);
    // With nothing to report, not_saved_message returns no text and reading it below would be
    // undefined, so an unsuitable fixture stops the test here.
    ASSERT_FALSE(expected.empty()) << "the fixture holds a proxy entity";
    json counts = json::object();
    for (const auto& [name, n] : expected) counts[name] = n;
    const std::string message = *fl::not_saved_message(expected);
    h.echoed();

    const json dwg = ok(s, "document.bytes", {{"format", "DWG"}});
    EXPECT_EQ(dwg["notSaved"], counts);
    // No file is written, so the message stands alone, without the "Saved" line that comes before
    // it after a saveas.
    EXPECT_EQ(h.echoed(), std::vector<std::string>{message});
    EXPECT_FALSE(ok(s, "document.bytes", {{"format", "dxf"}}).contains("notSaved"));
    EXPECT_TRUE(h.echoed().empty());

    // The same report around SAVEAS and QSAVE to a DWG path.
    const std::string path = dir.file("proxies.dwg");
    EXPECT_EQ(ok(s, "saveas", {{"path", path}})["notSaved"], counts);
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{"Saved " + path + ".", message}));
    // The saveas moved the document to the DWG path, so a plain qsave leaves the same objects out
    // and must say so again, not just the first time.
    EXPECT_EQ(ok(s, "qsave", json::object())["notSaved"], counts);
    EXPECT_FALSE(ok(s, "saveas", {{"path", dir.file("proxies.dxf")}}).contains("notSaved"));
}

// The count is kept by type name across model space, layouts and block definitions. ZZ_WIDGET
// stands once in the model and once in a layout and so gives 2, while AEC_WALL is found only
// inside a block.
TEST(FileBytes, TheNotSavedCountWalksEverySpaceAndBlock) {
    Drawing d = Drawing::bare();
    // Builds an entity of unknown type under a chosen handle, since both the type name and the
    // handle decide whether it is counted.
    const auto proxy = [](std::uint64_t handle, const char* type) {
        return zendral_model::Entity{
            zendral_model::Handle{handle}, {}, {zendral_model::Unknown{type, {}}}};
    };
    d.model.push(proxy(0x100, "ZZ_WIDGET"));
    d.model.push(proxy(0x101, "3DSOLID"));
    d.model.push(proxy(0x102, "Body"));
    d.layouts[0].entities.push(proxy(0x103, "ZZ_WIDGET"));
    auto block = std::make_shared<zendral_model::Block>();
    block->name = "B";
    block->entities.push(proxy(0x104, "AEC_WALL"));
    d.blocks["B"] = block;
    auto foreign = std::make_shared<zendral_model::Foreign>();
    // The entries name handles in hexadecimal: "101" is the 3DSOLID at 0x101 and "102" the Body at
    // 0x102. Read as decimal they would match nothing. The third entry is not a handle and has to
    // be passed over without upsetting the other two.
    foreign->acds_data = {{320, "101"}, {320, "102"}, {320, "not a handle"}};
    d.foreign = foreign;

    // For 2010 the data store doesn't help, so both solids are counted as lost. Type names are
    // reported as spelled in the drawing, hence `Body` beside `3DSOLID`.
    EXPECT_EQ(fl::not_saved_as(d, Version::R2010),
              (fl::NotSaved{{"3DSOLID", 1}, {"AEC_WALL", 1}, {"Body", 1}, {"ZZ_WIDGET", 2}}));
    // From 2013 on the data store carries the solids it names.
    EXPECT_EQ(fl::not_saved_as(d, Version::R2013),
              (fl::NotSaved{{"AEC_WALL", 1}, {"ZZ_WIDGET", 2}}));
    EXPECT_EQ(fl::not_saved_message({{"AEC_WALL", 1}, {"ZZ_WIDGET", 2}}),
              "Not saved in the DWG file (its writer can't write these object types yet; DXF "
              "keeps them): 1 AEC_WALL, 2 ZZ_WIDGET");
    // Nothing left out gives no message at all, not one with an empty list, so callers can echo
    // whatever they get.
    EXPECT_EQ(fl::not_saved_message({}), std::nullopt);
}

} // namespace
