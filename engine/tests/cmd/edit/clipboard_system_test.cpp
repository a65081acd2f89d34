// The clipboard on the system pasteboard: the DXF text it writes, the text it
// accepts back (and the text it turns away untouched), and the way out to
// the pasteboard and back into another drawing.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clipboard_fixture.hpp"
#include "../../file_test_io.hpp"
#include "../../independent_audit.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"

namespace {

using namespace zendral_engine;
namespace cb = zendral_engine::cmd::clipboard;
using json = nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;

using zendral_engine::clip_test::seg;

// The text with its carriage returns taken out.
std::string lf_only(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// A drawing A with two lines, a second drawing B, and the file hooks of the
// DXF reader and writer.
struct Pasteboard : zendral_engine::clip_test::ClipSheet {
    // As a member it is in place before SetUp runs and lasts for the whole test, so a test can
    // swap io.route().read or io.route().write for a lambda and count writes.
    file_test::Routed io;
    Handle a, b;

    // Both lines go in while A is the open drawing. Opening B moves on from A, so current is set
    // back to 0; from there docs[0] is A and docs[1] is B.
    void SetUp() override {
        a = add(seg({1, 2}, {11, 2}), "Walls");
        b = add(seg({1, 2}, {1, 7}), "0");
        s.new_drawing(true);
        s.current = 0;
    }
    // Goes through the copybase command rather than cb::set, so the clip carries the layers and
    // source drawing that a user's copy would. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void copy(std::vector<Handle> handles, Vec2 base) {
        json list = json::array();
        for (Handle h : handles) list.push_back(h.hex());
        ASSERT_TRUE(s.execute("copybase", {{"handles", list}, {"base", {base.x, base.y}}}));
    }
    // The text of a drawing written by the hook, as another program's copy.
    static std::string dxf_of(const Drawing& d) {
        // Uses the global hook that the fixture routes, so a test that has replaced the writer
        // gets that writer here too. The check is an EXPECT because ASSERT cannot be used in a
        // function that returns a value; a failed write gives an empty string.
        auto bytes = zendral_engine::cmd::file::IO.get()->write(d, "x.dxf");
        EXPECT_TRUE(bytes);
        return bytes ? *bytes : std::string();
    }
};

// Writes the clip out and reads the text back with the DXF reader called directly, so the checks
// are on the parsed drawing and not on the layout of the text.
TEST_F(Pasteboard, SystemTextIsADxfFileOfTheClip) {
    copy({a, b}, {1, 2});
    const std::optional<std::string> text = cb::system_text(s);
    // If the text had no SECTION, find would give npos, substr would return the whole text and the
    // comparison would fail, so no separate check is needed.
    ASSERT_TRUE(text.has_value());
    // The group code right-aligned, each line ended by CR LF.
    EXPECT_EQ(text->substr(0, text->find("SECTION")), "  0\r\n");

    auto read = zendral_io::dxf_read::read(*text);
    ASSERT_TRUE(read);
    // The base point travels in the header variable INSBASE: the 2D base (1, 2) is written as the
    // 3D point (1, 2, 0).
    const HVal* insbase = read->header.get("INSBASE");
    ASSERT_NE(insbase, nullptr);
    EXPECT_EQ(*insbase, HVal(HVal::Point{{1, 2, 0}}));
    // The objects keep their own coordinates and their order. The first line is still (1, 2) to
    // (11, 2), not shifted by the base to (0, 0) to (10, 0).
    std::vector<EntityKind> kinds;
    for (const zendral_model::EntityPtr& e : read->model) kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<EntityKind>{seg({1, 2}, {11, 2}), seg({1, 2}, {1, 7})}));
    EXPECT_NE(read->layer("Walls"), nullptr);
    // The clipboard is not changed by writing it out.
    EXPECT_EQ(s.clipboard.front().handle, a);
    // The serial counts changes of the clipboard. The one copy made it 1, and it must still be 1
    // after the text is written.
    EXPECT_EQ(s.clip_source->serial, 1u);
}

TEST_F(Pasteboard, NoTextForAnEmptyOrOversizedClipOrAFailingWriter) {
    EXPECT_EQ(cb::system_text(s), std::nullopt);
    // One entity more than the limit. The clip is put in place with cb::set, since its size is all
    // that matters here.
    std::vector<zendral_model::Entity> many(cb::kSystemEntityLimit + 1,
                                            zendral_model::Entity{{}, {}, seg({0, 0}, {1, 1})});
    cb::set(s, std::move(many), Drawing::bare(), s.docs[0].id, {0, 0});
    EXPECT_EQ(cb::system_text(s), std::nullopt);
    // Neither the empty nor the oversized clip reached the writer: both are turned down before any
    // DXF is produced.
    EXPECT_EQ(io.route().writes, 0);

    // A small, valid clip, so that from here on only the writer can be the reason for getting no
    // text.
    copy({a}, {0, 0});
    io.route().write = [](const Drawing&,
                          std::string_view) -> zendral_engine::cmd::file::BytesResult {
        return zendral_base::fail(std::string("disk on fire"));
    };
    EXPECT_EQ(cb::system_text(s), std::nullopt);
    // This writer succeeds, but the bytes FF and FE never occur in valid UTF-8, so its output
    // cannot be handed over as text.
    io.route().write = [](const Drawing&,
                          std::string_view) -> zendral_engine::cmd::file::BytesResult {
        return std::string("  0\nSECTION\n\xff\xfe");
    };
    EXPECT_EQ(cb::system_text(s), std::nullopt);
}

// The serial follows each replacement: the copy makes it 1, emptying the clipboard 2, the load
// with LF 3 and the load with CR LF 4.
TEST_F(Pasteboard, LoadTakesDxfTextWithEitherLineEnd) {
    copy({a, b}, {1, 2});
    const std::string text = *cb::system_text(s);
    // Empties the clipboard first, so the two objects found below can only have come from the
    // text.
    cb::set(s, {}, Drawing::bare(), s.docs[0].id, {0, 0});
    ASSERT_TRUE(cb::load_system_text(s, lf_only(text)));
    EXPECT_EQ(s.clip_source->serial, 3u);
    ASSERT_TRUE(cb::load_system_text(s, text));
    EXPECT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clip_base, (Vec2{1, 2}));
    // Loaded content belongs to no open drawing. This is what lets can_paste_orig answer nullopt,
    // meaning no reason to refuse, even though A is still current.
    EXPECT_EQ(s.clip_source->doc, std::nullopt);
    EXPECT_EQ(s.clip_source->serial, 4u);
    // The definitions come along with the objects; without them a paste elsewhere would not know
    // the properties of the layer Walls.
    ASSERT_NE(s.clip_source->defs, nullptr);
    EXPECT_NE(s.clip_source->defs->layer("Walls"), nullptr);
    // Content from the pasteboard pastes to original coordinates anywhere,
    // the drawing it was first copied from included.
    EXPECT_EQ(cb::can_paste_orig(s), std::nullopt);
}

// A refused text must leave all three traces of the earlier copy alone: serial 1, one object, and
// that object's handle a.
TEST_F(Pasteboard, TextThatIsNotAClipLeavesTheClipboardAsItWas) {
    copy({a}, {0, 0});
    // Text from a real copy, so the cases built from it differ from a valid clip only by the one
    // change each makes.
    const std::string good = *cb::system_text(s);
    Drawing paper_only = Drawing::bare();
    ASSERT_TRUE(paper_only.add(zendral_model::Space::paper("Layout1"), {}, seg({0, 0}, {1, 0})));
    Drawing empty = Drawing::bare();
    constexpr std::string_view kNothing = "Nothing taken from the pasteboard: ";
    struct Case {
        const char* what;
        std::string text;
        // Text that is no drawing is passed over in silence; a drawing that
        // cannot be taken is explained.
        bool explained;
    };
    // The silent cases do not open with group code 0 followed by an upper-case SECTION. The
    // explained ones do, so they count as a drawing and the user is told why nothing was taken.
    const Case cases[] = {
        {"ordinary text", "Hello, world\n", false},
        {"empty", "", false},
        {"one line", "0", false},
        {"lower-case section", "0\nsection\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", false},
        {"a comment first, valid DXF though it is", "999\nnote\n" + good, false},
        {"cut short before its objects", good.substr(0, good.find("ENTITIES")), true},
        {"bad group code", "0\nSECTION\n2\nENTITIES\nxyz\nLINE\n0\nENDSEC\n0\nEOF\n", true},
        {"no model-space entity", dxf_of(empty), true},
        {"entities in paper space only", dxf_of(paper_only), true},
    };
    // Reading the echoed lines also clears them, so the first case does not see messages from the
    // set-up.
    h.echoed();
    for (const Case& k : cases) {
        EXPECT_FALSE(cb::load_system_text(s, k.text)) << k.what;
        EXPECT_EQ(s.clip_source->serial, 1u) << k.what;
        ASSERT_EQ(s.clipboard.size(), 1u) << k.what;
        EXPECT_EQ(s.clipboard.front().handle, a) << k.what;
        const std::vector<std::string> said = h.echoed();
        if (k.explained) {
            ASSERT_EQ(said.size(), 1u) << k.what;
            // Only the common opening is compared here, since the reason after it differs from
            // case to case; two full messages are checked below.
            EXPECT_EQ(said[0].substr(0, kNothing.size()), kNothing) << k.what;
        } else {
            EXPECT_TRUE(said.empty()) << k.what;
        }
    }
    EXPECT_FALSE(cb::load_system_text(s, dxf_of(empty)));
    EXPECT_EQ(h.echoed(), std::vector<std::string>{std::string(kNothing) +
                                                   "its drawing has no objects in model space."});
    // A reader that refuses the text: its reason is given.
    io.route().read = [](std::string_view,
                         std::string_view) -> zendral_engine::cmd::file::ReadResult {
        return zendral_base::fail(std::string("unreadable"));
    };
    // The text itself is good and gets as far as the reader, so the failure comes from the
    // replaced hook alone and its error text ends up in the message.
    EXPECT_FALSE(cb::load_system_text(s, good));
    EXPECT_EQ(s.clip_source->serial, 1u);
    EXPECT_EQ(h.echoed(), std::vector<std::string>{std::string(kNothing) + "unreadable"});
}

TEST_F(Pasteboard, OversizedTextIsRefusedWithoutBeingRead) {
    // One byte over the limit, mapped so that only the first page is real.
    const std::size_t size = cb::kSystemTextLimit + 1;
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    // The text opens like a DXF file. Otherwise it would be passed over in silence as ordinary
    // text and the message about its length would not be tested.
    const std::string_view head = "  0\nSECTION\n  2\nENTITIES\n";
    std::copy(head.begin(), head.end(), static_cast<char*>(map));
    int reads = 0;
    io.route().read = [&](std::string_view,
                          std::string_view) -> zendral_engine::cmd::file::ReadResult {
        ++reads;
        return zendral_base::fail(std::string("should not be read"));
    };
    h.echoed();
    // The view is given its length outright, because the mapping holds zero bytes after the head
    // and a length found by searching for a terminator would stop there.
    EXPECT_FALSE(cb::load_system_text(s, std::string_view(static_cast<const char*>(map), size)));
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(h.echoed(), std::vector<std::string>{"Nothing taken from the pasteboard: its text is "
                                                   "longer than 268435456 bytes."});
    ::munmap(map, size);
}

// Only a point value of INSBASE counts as the base, and its z is dropped: (3, 4, 5) gives (3, 4).
// A missing variable or a plain number gives the origin.
TEST_F(Pasteboard, BasePointFallsBackToTheOrigin) {
    struct Case {
        const char* what;
        std::optional<HVal> insbase;
        Vec2 base;
    };
    const Case cases[] = {
        {"a point", HVal(HVal::Point{{3, 4, 5}}), {3, 4}},
        {"none", std::nullopt, {0, 0}},
        {"not a point", HVal(HVal::Real{7.0}), {0, 0}},
    };
    for (const Case& k : cases) {
        Drawing d = Drawing::bare();
        d.header = zendral_model::Header::imperial();
        // Removed first, so that the case without a value really has no INSBASE, whatever the
        // imperial header brings with it.
        d.header.remove("INSBASE");
        if (k.insbase) d.header.set("INSBASE", *k.insbase);
        ASSERT_TRUE(d.add(zendral_model::Space::model(), {}, seg({0, 0}, {1, 0})));
        // A base that no case expects, so a load that failed to set it would show up, also where
        // the origin is expected.
        s.clip_base = {99, 99};
        ASSERT_TRUE(cb::load_system_text(s, dxf_of(d))) << k.what;
        EXPECT_EQ(s.clip_base, k.base) << k.what;
    }
}

TEST_F(Pasteboard, OutAndBackIntoAnotherDrawing) {
    // A's objects use a coloured layer, a text style, a nested block and an
    // anonymous block.
    setup().layer_mut("Walls")->color = zendral_model::Color::Index{1};
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    notes.font = "romans.shx";
    setup().text_styles.push_back(notes);
    // The entity goes straight into the block's own store, not through the drawing's add, so it
    // takes its handle from next_handle here, before it is pushed.
    auto put_block = [&](std::string name, zendral_model::Entity e) {
        zendral_model::Block def = zendral_model::Block::make(name);
        e.handle = Handle{setup().next_handle++};
        def.entities.push(std::move(e));
        setup().blocks.insert_or_assign(name, std::make_shared<zendral_model::Block>(def));
    };
    zendral_model::Common frame_layer;
    frame_layer.layer = "Frame";
    put_block("Frame", {{}, frame_layer, seg({0, 0}, {0, 2})});
    zendral_model::Insert frame_ref;
    frame_ref.block = "Frame";
    // Door contains nothing but a reference to Frame. Frame is never copied directly, so it
    // reaches B only if nested references are followed.
    put_block("Door", {{}, {}, EntityKind{frame_ref}});
    put_block("*U1", {{}, {}, seg({0, 0}, {3, 3})});
    zendral_model::Text label;
    label.value = "Hall";
    label.style = "Notes";
    label.height = 1;
    label.insert = {4, 4, 0};
    const Handle t = add(EntityKind{label}, "Walls");
    zendral_model::Insert door;
    door.block = "Door";
    door.insert = {6, 6, 0};
    const Handle d = add(EntityKind{door}, "Walls");
    zendral_model::Insert anon;
    anon.block = "*U1";
    anon.insert = {8, 8, 0};
    const Handle u = add(EntityKind{anon}, "0");
    // The order of this list fixes the order of the pasted handles: 0 is the line, 1 the text, 2
    // the Door insert, 3 the anonymous insert.
    copy({a, t, d, u}, {1, 2});
    const std::string text = *cb::system_text(s);

    // The text is a DXF file another reader takes without complaint.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral-clipboard-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running side by side out of each other's
    // directory.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "clipboard.dxf").string();
    file_test::spit(path, text);

    // Replaces the copied clip with the one read from the text, so the paste below tests the round
    // trip and not the clipboard held in memory.
    ASSERT_TRUE(cb::load_system_text(s, text));
    s.current = 1;
    // An empty *U1 in B forces a name clash with the anonymous block that is about to be pasted.
    setup().blocks.insert_or_assign(
        "*U1", std::make_shared<zendral_model::Block>(zendral_model::Block::make("*U1")));
    // The insertion point equals the base point (1, 2), so the shift is zero and the pasted
    // coordinates can be compared with the originals.
    auto pasted = s.execute("pasteclip", {{"at", {1, 2}}});
    ASSERT_TRUE(pasted) << pasted.error().text();
    const json handles = pasted->get().at("handles");
    ASSERT_EQ(handles.size(), 4u);
    auto entity = [&](std::size_t i) -> const zendral_model::Entity& {
        return **drawing().entity(*Handle::parse_hex(handles[i].get<std::string>()));
    };
    EXPECT_EQ(entity(0).kind, seg({1, 2}, {11, 2}));
    EXPECT_EQ(entity(0).common.layer, "Walls");
    const auto* pasted_label = entity(1).kind.get<zendral_model::Text>();
    ASSERT_NE(pasted_label, nullptr);
    EXPECT_EQ(pasted_label->insert, (zendral_model::Vec3{4, 4, 0}));
    EXPECT_EQ(drawing().text_style("Notes")->font, "romans.shx");
    EXPECT_EQ(drawing().layer("Walls")->color,
              zendral_model::Color(zendral_model::Color::Index{1}));
    EXPECT_EQ(entity(2).kind.get<zendral_model::Insert>()->block, "Door");
    ASSERT_NE(drawing().block("Frame"), nullptr);
    EXPECT_EQ((*(*drawing().block("Frame"))->entities.begin())->common.layer, "Frame");
    // B had a *U1 of its own: the pasted anonymous block gets a free name.
    const std::string anon_name = entity(3).kind.get<zendral_model::Insert>()->block;
    EXPECT_NE(anon_name, "*U1");
    EXPECT_EQ(anon_name.substr(0, 2), "*U");
    ASSERT_NE(drawing().block(anon_name), nullptr);
    // B's own *U1 is empty, so finding the line to (3, 3) shows that the pasted insert refers to
    // the block that came with it.
    EXPECT_EQ((*(*drawing().block(anon_name))->entities.begin())->kind, seg({0, 0}, {3, 3}));

    zendral_engine::test::expect_audited_clean(dir, {path});
}

} // namespace
