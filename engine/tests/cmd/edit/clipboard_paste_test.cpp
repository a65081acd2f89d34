// Cut, copy and paste by JSON between two open drawings: the base point, the
// definitions that come along, paper space, paste as block, the checks of the
// paste commands and a failing paste that leaves the drawing as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "clipboard_fixture.hpp"
#include "cmd/edit/edit.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
namespace cb = zendral_engine::cmd::clipboard;
using json = nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;

using zendral_engine::clip_test::seg;

EntityKind ref(std::string block, Vec2 at) {
    zendral_model::Insert ins;
    ins.block = std::move(block);
    ins.insert = {at.x, at.y, 0};
    return EntityKind{std::move(ins)};
}

// Two open drawings: A (index 0), where the objects are copied, and B.
struct TwoDrawings : zendral_engine::clip_test::ClipSheet {
    void SetUp() override {
        s.new_drawing(true);
        use(0);
    }
    void use(std::size_t index) { s.current = index; }
    void block(std::string name, std::vector<std::pair<EntityKind, std::string>> parts) {
        zendral_model::Block b = zendral_model::Block::make(name);
        for (auto& [kind, layer] : parts) {
            zendral_model::Entity e;
            e.handle = Handle{setup().next_handle++};
            e.common.layer = layer;
            e.kind = kind;
            b.entities.push(std::move(e));
        }
        setup().blocks.insert_or_assign(name, std::make_shared<zendral_model::Block>(b));
    }
    void layer(std::string name, std::uint8_t colour) {
        zendral_model::Layer l = zendral_model::Layer::make(std::move(name));
        l.color = zendral_model::Color::Index{colour};
        setup().layers.push_back(l);
    }

    json ok(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r) << name << " " << args.dump() << ": " << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    std::string error(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_FALSE(r) << name << " " << args.dump();
        return r ? std::string() : r.error().text();
    }
    static json hex(std::initializer_list<Handle> handles) {
        json out = json::array();
        for (Handle h : handles) out.push_back(h.hex());
        return out;
    }
    std::vector<Handle> handles_of(const json& result) const {
        std::vector<Handle> out;
        for (const json& h : result.at("handles"))
            out.push_back(*Handle::parse_hex(h.get<std::string>()));
        return out;
    }
    const zendral_model::Entity& entity(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        EXPECT_NE(e, nullptr) << h.hex();
        static const zendral_model::Entity none;
        return e ? **e : none;
    }
    std::pair<Vec2, Vec2> ends(Handle h) const {
        const auto* l = entity(h).kind.get<zendral_model::Line>();
        EXPECT_NE(l, nullptr);
        return l ? std::pair{l->a.xy(), l->b.xy()} : std::pair<Vec2, Vec2>{};
    }
};

TEST_F(TwoDrawings, CopyTakesTheLowerLeftOfWhatShowsAsBasePoint) {
    const Handle a = add(seg({2, 3}, {10, 1}));
    const Handle c = add(EntityKind{zendral_model::Circle{{0, 5, 0}, 1.0}});
    const Handle blank = add(EntityKind{zendral_model::Text{}});
    const Handle gone{0xFFFF};
    struct Case {
        const char* what;
        json handles;
        std::size_t copied;
        Vec2 base;
    };
    const Case cases[] = {
        {"line and circle", hex({a, c}), 2, {-1, 1}},
        {"a blank text beside them has no bounds", hex({blank, a, c}), 3, {-1, 1}},
        {"nothing has bounds", hex({blank}), 1, {0, 0}},
        {"a handle that no longer exists is skipped", hex({gone, a}), 1, {2, 1}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ok("copyclip", {{"handles", k.handles}}), (json{{"copied", k.copied}})) << k.what;
        EXPECT_EQ(s.clipboard.size(), k.copied) << k.what;
        EXPECT_EQ(s.clip_base.x, k.base.x) << k.what;
        EXPECT_EQ(s.clip_base.y, k.base.y) << k.what;
    }
    // The copies keep the handles they have in their drawing.
    EXPECT_EQ(s.clipboard.front().handle, a);
}

TEST_F(TwoDrawings, EveryCopyIsANewContentWithItsSource) {
    const Handle a = add(seg({0, 0}, {1, 0}));
    EXPECT_FALSE(s.clip_source.has_value());
    ok("copyclip", {{"handles", hex({a})}});
    ASSERT_TRUE(s.clip_source.has_value());
    EXPECT_EQ(s.clip_source->serial, 1u);
    EXPECT_EQ(s.clip_source->doc, s.docs[0].id);
    ok("copybase", {{"handles", hex({a})}, {"base", {3, 4}}});
    EXPECT_EQ(s.clip_source->serial, 2u);
    EXPECT_EQ(s.clip_base, (Vec2{3, 4}));
    // Copying nothing also replaces the content: the clipboard is then empty.
    EXPECT_EQ(ok("copyclip", json::object()), (json{{"copied", 0}}));
    EXPECT_TRUE(s.clipboard.empty());
    EXPECT_EQ(s.clip_source->serial, 3u);
    EXPECT_EQ(zendral_engine::tests::reason_text(cb::has_clip(s)), "the clipboard is empty");
    // Copying changes no drawing and leaves no undo step.
    EXPECT_TRUE(s.docs[0].undo.empty());
}

TEST_F(TwoDrawings, CopyBaseThenPasteAtMovesByTheDifference) {
    const Handle a = add(seg({0, 0}, {10, 0}));
    const Handle b = add(seg({5, 5}, {5, 9}));
    ok("copybase", {{"handles", hex({a, b})}, {"base", {5, 5}}});
    const json pasted = ok("pasteclip", {{"at", {105, 5}}});
    const std::vector<Handle> copies = handles_of(pasted);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(ends(copies[0]), (std::pair<Vec2, Vec2>{{100, 0}, {110, 0}}));
    EXPECT_EQ(ends(copies[1]), (std::pair<Vec2, Vec2>{{105, 5}, {105, 9}}));
    EXPECT_EQ(s.selection(), copies);
    // A `base` or `at` that is no point leaves the default.
    ok("copybase", {{"handles", hex({b})}, {"base", "nowhere"}});
    EXPECT_EQ(s.clip_base, (Vec2{5, 5}));
    const std::vector<Handle> over = handles_of(ok("pasteclip", {{"at", {{"x", "1"}}}}));
    EXPECT_EQ(ends(over[0]), ends(b));
}

TEST_F(TwoDrawings, PasteBringsLayersStylesAndBlocksIntoTheOtherDrawing) {
    layer("Walls", 1);
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    notes.font = "romans";
    setup().text_styles.push_back(notes);
    block("Frame", {{seg({0, 0}, {0, 1}), "Jamb"}});
    block("Door", {{ref("Frame", {0, 0}), "0"}, {seg({0, 0}, {1, 0}), "Leaf"}});
    block("*U1", {{seg({0, 0}, {2, 2}), "0"}});
    setup().layers.push_back(zendral_model::Layer::make("Jamb"));
    zendral_model::Text label;
    label.value = "Hall";
    label.style = "notes";
    const Handle t = add(EntityKind{label}, "walls");
    const Handle door = add(ref("Door", {4, 4}), "Walls");
    const Handle anon = add(ref("*U1", {8, 8}));
    ok("copyclip", {{"handles", hex({t, door, anon})}});

    // B has its own WALLS (blue) and its own *U1.
    use(1);
    layer("WALLS", 5);
    block("*u1", {{seg({0, 0}, {9, 9}), "0"}});
    const std::vector<Handle> pasted = handles_of(ok("pasteclip", json::object()));
    ASSERT_EQ(pasted.size(), 3u);

    const Drawing& d = drawing();
    EXPECT_EQ(d.layer("walls")->color, zendral_model::Color(zendral_model::Color::Index{5}));
    EXPECT_EQ(d.layer("Walls")->name, "WALLS");
    EXPECT_EQ(d.text_style("Notes")->font, "romans");
    ASSERT_NE(d.block("Door"), nullptr);
    ASSERT_NE(d.block("Frame"), nullptr);
    EXPECT_NE(d.layer("Jamb"), nullptr);
    // Leaf has no record in A: it is made with default properties.
    EXPECT_NE(d.layer("Leaf"), nullptr);
    // The anonymous block arrives under a free name, and the copy names it.
    EXPECT_EQ(entity(pasted[2]).kind.get<zendral_model::Insert>()->block, "*U2");
    const auto& u2 = **d.block("*U2");
    EXPECT_EQ(u2.entities.size(), 1u);
    EXPECT_EQ((*d.block("*u1"))->entities.size(), 1u);
    // The copies keep their coordinates and get B's handles.
    EXPECT_EQ(entity(pasted[1]).kind.get<zendral_model::Insert>()->insert,
              (zendral_model::Vec3{4, 4, 0}));
    EXPECT_NE(pasted[0], t);

    // A second paste brings no named definition again; the anonymous block,
    // whose name is now taken in B, arrives once more under a free name.
    const std::size_t blocks = d.blocks.size();
    const std::size_t layers = d.layers.size();
    const std::vector<Handle> again = handles_of(ok("pasteclip", json::object()));
    EXPECT_EQ(drawing().blocks.size(), blocks + 1);
    EXPECT_EQ(drawing().layers.size(), layers);
    EXPECT_EQ(s.selection(), again);
    EXPECT_GT(again.front().value, pasted.back().value);
    EXPECT_EQ(entity(again[1]).kind.get<zendral_model::Insert>()->block, "Door");
    EXPECT_EQ(entity(again[2]).kind.get<zendral_model::Insert>()->block, "*U3");

    // One undo takes the second paste back whole; another the first with its
    // definitions.
    const std::shared_ptr<const Drawing> before_first = s.docs[1].undo.front().drawing;
    EXPECT_EQ(*s.undo(), std::optional<std::string>("Paste"));
    EXPECT_EQ(drawing().entity(again[0]), nullptr);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.docs[1].drawing, before_first);
    EXPECT_EQ(drawing().block("Door"), nullptr);
}

TEST_F(TwoDrawings, PasteGoesToTheCurrentSpace) {
    const Handle a = add(seg({0, 0}, {1, 1}));
    ok("copyclip", {{"handles", hex({a})}});
    use(1);
    s.docs[1].layout = "Layout1";
    const std::vector<Handle> on_paper = handles_of(ok("pasteclip", json::object()));
    EXPECT_TRUE(drawing().layout("Layout1")->entities.contains(on_paper[0]));
    EXPECT_FALSE(drawing().model.contains(on_paper[0]));

    // Working in model space through a viewport of the layout.
    zendral_model::Viewport vp;
    vp.width = vp.height = 100;
    vp.viewHeight = 50;
    vp.id = 2;
    s.docs[1].active_viewport = add(EntityKind{vp}, "0", Space::paper("Layout1"));
    const std::vector<Handle> in_model = handles_of(ok("pasteclip", json::object()));
    EXPECT_TRUE(drawing().model.contains(in_model[0]));
}

TEST_F(TwoDrawings, PasteBlockNamesTheBlockFromTheHandleCounter) {
    const Handle a = add(seg({2, 2}, {6, 2}), "Walls");
    const Handle b = add(seg({2, 2}, {2, 6}));
    ok("copyclip", {{"handles", hex({a, b})}});
    EXPECT_EQ(s.clip_base, (Vec2{2, 2}));
    struct Case {
        const char* taken; // a block the drawing has already, or none
        const char* name;
        Handle reference;
    };
    const Case cases[] = {
        {nullptr, "A$C3A0", Handle{0x3A2}},
        {"a$c3a0", "A$C3A1", Handle{0x3A2}},
    };
    for (const Case& k : cases) {
        use(1);
        s.docs[1].drawing = std::make_shared<Drawing>(Drawing::new_metric());
        if (k.taken) block(k.taken, {});
        setup().next_handle = 0x3A0;
        const json result = ok("pasteblock", json::object());
        EXPECT_EQ(result, (json{{"block", k.name}, {"handle", k.reference.hex()}})) << k.name;
        const zendral_model::Block& def = **drawing().block(k.name);
        EXPECT_EQ(def.base, (zendral_model::Vec3{2, 2, 0}));
        EXPECT_FALSE(def.anonymous);
        ASSERT_EQ(def.entities.size(), 2u);
        // The block's entities keep their coordinates and take the counter.
        EXPECT_EQ((*def.entities.begin())->handle, Handle{0x3A0});
        EXPECT_EQ((*def.entities.begin())->kind, seg({2, 2}, {6, 2}));
        EXPECT_NE(drawing().layer("Walls"), nullptr);
        // Without `at` the reference shows the objects where they were.
        const auto* ins = entity(k.reference).kind.get<zendral_model::Insert>();
        ASSERT_NE(ins, nullptr);
        EXPECT_EQ(ins->insert, (zendral_model::Vec3{2, 2, 0}));
        EXPECT_EQ(s.selection(), std::vector<Handle>{k.reference});
    }
    const json moved = ok("pasteblock", {{"at", "10,20"}});
    const Handle h = *Handle::parse_hex(moved.at("handle").get<std::string>());
    EXPECT_EQ(entity(h).kind.get<zendral_model::Insert>()->insert,
              (zendral_model::Vec3{10, 20, 0}));
}

TEST_F(TwoDrawings, PasteToOriginalCoordinatesOnlyIntoAnotherDrawing) {
    const Handle a = add(seg({3, 3}, {4, 4}));
    ok("copyclip", {{"handles", hex({a})}});
    EXPECT_EQ(error("pasteorig", json::object()),
              "command `pasteorig` is not available right now: the clipboard holds objects from "
              "this drawing; Paste to Original Coordinates pastes into another drawing");
    EXPECT_EQ(cb::has_clip(s), std::nullopt);
    use(1);
    EXPECT_EQ(cb::can_paste_orig(s), std::nullopt);
    const std::vector<Handle> pasted = handles_of(ok("pasteorig", json::object()));
    EXPECT_EQ(ends(pasted[0]), (std::pair<Vec2, Vec2>{{3, 3}, {4, 4}}));
    // Closing the source drawing keeps the clipboard, which still names it.
    s.docs.erase(s.docs.begin());
    s.current = 0;
    EXPECT_EQ(cb::can_paste_orig(s), std::nullopt);
    EXPECT_EQ(s.clipboard.size(), 1u);
}

TEST_F(TwoDrawings, CutLeavesLockedObjectsAndIsOneUndoStep) {
    const Handle a = add(seg({0, 0}, {1, 0}));
    const Handle b = add(seg({0, 1}, {1, 1}), "Fixed");
    const Handle c = add(seg({0, 2}, {1, 2}));
    setup().layer_mut("Fixed")->locked = true;
    s.set_selection({a, b, c});
    EXPECT_EQ(ok("cutclip", json::object()), (json{{"cut", 2}}));
    EXPECT_EQ(drawing().entity(a), nullptr);
    EXPECT_EQ(drawing().entity(c), nullptr);
    EXPECT_NE(drawing().entity(b), nullptr);
    EXPECT_TRUE(s.selection().empty());
    ASSERT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clipboard[1].handle, c);
    EXPECT_EQ(*s.undo(), std::optional<std::string>("Cut"));
    EXPECT_NE(drawing().entity(a), nullptr);
    EXPECT_NE(drawing().entity(c), nullptr);
    // A cut of locked objects alone cuts nothing and records nothing.
    const std::size_t steps = s.docs[0].undo.size();
    EXPECT_EQ(ok("cutclip", {{"handles", hex({b})}}), (json{{"cut", 0}}));
    EXPECT_EQ(s.docs[0].undo.size(), steps);
}

TEST_F(TwoDrawings, RefusalsAndBadArguments) {
    // No clipboard content: the paste commands are refused.
    EXPECT_EQ(error("pasteclip", json::object()),
              "command `pasteclip` is not available right now: the clipboard is empty");
    EXPECT_EQ(error("pasteblock", json::object()),
              "command `pasteblock` is not available right now: the clipboard is empty");
    // The runners check again.
    auto direct = cmd::edit::run_paste(s, json::object());
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "invalid parameters for `pasteclip`: the clipboard is empty");
    auto block = cb::paste_block(s, {0, 0});
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error().text(), "invalid parameters for `pasteblock`: the clipboard is empty");
    // Pasting an empty clipboard directly adds nothing and selects nothing.
    s.set_selection({Handle{0x1}});
    auto nothing = cmd::edit::paste(s, {0, 0});
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
    EXPECT_TRUE(s.selection().empty());

    EXPECT_EQ(error("copyclip", {{"handles", 5}}),
              "`handles` must be an array of object handles, got 5");
    EXPECT_EQ(error("cutclip", {{"handles", 5}}),
              "`handles` must be an array of object handles, got 5");

    // Without a drawing every one of the six is refused.
    Session empty = Session::empty();
    for (const char* name :
         {"cutclip", "copyclip", "copybase", "pasteclip", "pasteblock", "pasteorig"}) {
        auto r = empty.execute(name, json::object());
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().text(), "command `" + std::string(name) +
                                        "` is not available right now: no drawing open");
    }
    auto copied = cmd::edit::copy_to_clip(empty, {}, std::nullopt);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text(), "no active document");
}

TEST_F(TwoDrawings, AFailingPasteLeavesTheDrawingAsItWas) {
    block("Chair", {{seg({0, 0}, {1, 1}), "Seat"}});
    const Handle a = add(ref("Chair", {0, 0}));
    ok("copyclip", {{"handles", hex({a})}});
    use(1);
    // A current layout that the drawing no longer has: nothing can be added.
    s.docs[1].layout = "Gone";
    const std::shared_ptr<const Drawing> before = s.docs[1].drawing;
    for (const char* name : {"pasteclip", "pasteblock", "pasteorig"}) {
        auto r = s.execute(name, json::object());
        EXPECT_FALSE(r) << name;
        EXPECT_EQ(s.docs[1].drawing, before) << name;
    }
    // The same through the operations themselves, outside a command run.
    EXPECT_FALSE(cb::paste_block(s, {0, 0}));
    EXPECT_FALSE(cmd::edit::paste(s, {0, 0}));
    EXPECT_EQ(s.docs[1].drawing, before);
    EXPECT_EQ(drawing().block("Chair"), nullptr);
}

} // namespace
