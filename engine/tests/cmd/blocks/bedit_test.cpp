// The block editor's commands: BEDIT choosing its block by name, handle or
// the selected reference (dynamic-block variants through their own
// definition), new blocks and the drawing itself; BSAVE, BSAVEAS and BCLOSE
// by JSON and typed; the enabled checks and the commands refused while the
// editor is open; and a whole round of editing a block that two references
// show.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "block_attribs_fixture.hpp"
#include "cmd/blocks/bedit.hpp"
#include "cmd/modify/explode.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::bedit_test {
namespace {

using block_attribs_fixture::AttribsSheet;
using block_attribs_fixture::reference;
using edit_test::error_text;
using edit_test::line_kind;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Circle;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
namespace bedit = cmd::blocks::bedit;

// DOOR (base 10, 5) with a line; WINDOW with a line; an external reference
// SITE; two DOOR references and a WINDOW reference in model space, a line.
struct DoorSheet : AttribsSheet {
    Handle door1, door2, window, plain;

    DoorSheet() {
        define("DOOR", {line_kind({10, 5}, {20, 5})}, {10, 5});
        define("WINDOW", {line_kind({0, 0}, {0, 3})});
        define("SITE", {});
        zendral_model::make_mut(setup().blocks.at("SITE")).path = "site.dwg";
        door1 = add(reference("DOOR", {0, 0}));
        door2 = add(reference("DOOR", {100, 50}));
        window = add(reference("WINDOW", {30, 0}));
        plain = line({0, 0}, {5, 5});
    }

    const DocState& doc() const { return s.docs[s.current]; }
    EngineResult<json> run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        if (!r) return zendral_base::fail(r.error());
        return r->get();
    }
    std::optional<std::string> editing() const {
        if (!doc().block_edit) return std::nullopt;
        return doc().block_edit->block_name;
    }
};

template <class T>
std::string text_of(const EngineResult<T>& r) {
    return error_text(r);
}

TEST(BeditJson, ChoosingTheBlock) {
    struct Case {
        const char* label;
        json args;
        std::vector<std::string> selection; // "door1", "door2", "window", "plain"
        std::string outcome;                // the block opened, or the error
    };
    const std::string required =
        "invalid parameters for `bedit`: `name` or `handle` is required (or select one block "
        "reference)";
    const std::string not_handle = "invalid parameters for `bedit`: `handle` must be a handle";
    const Case cases[] = {
        {"padded name, any case", {{"name", "  door "}}, {}, "DOOR"},
        {"name before handle", {{"name", "WINDOW"}, {"handle", "door1"}}, {}, "WINDOW"},
        {"a number is no name", {{"name", 7}, {"handle", "door1"}}, {}, "DOOR"},
        {"handle as integer", {{"handle", "window#"}}, {}, "WINDOW"},
        {"negative handle", {{"handle", -3}}, {}, not_handle},
        {"fractional handle", {{"handle", 2.5}}, {}, not_handle},
        {"not hexadecimal", {{"handle", "XYZ"}}, {}, not_handle},
        {"a line", {{"handle", "plain"}},
         {},
         "invalid parameters for `bedit`: `handle` is not a block reference"},
        {"one reference among lines", json::object(), {"plain", "window", "plain"}, "WINDOW"},
        {"two references of one block", json::object(), {"door1", "door2"}, required},
        {"nothing", nullptr, {}, required},
        {"unknown name", {{"name", "GATE"}}, {}, "Block \"GATE\" not found."},
        {"external reference", {{"name", "site"}}, {},
         "\"SITE\" is an external reference; open its drawing (XOPEN) to edit it."},
    };
    for (const Case& c : cases) {
        DoorSheet t;
        const auto handle_of = [&](const std::string& key) {
            return key == "door1"    ? t.door1
                   : key == "door2"  ? t.door2
                   : key == "window" ? t.window
                                     : t.plain;
        };
        json args = c.args;
        if (args.is_object() && args.contains("handle") && args["handle"].is_string()) {
            const std::string key = args["handle"];
            if (key == "window#") args["handle"] = t.window.value;
            else if (key != "XYZ") args["handle"] = handle_of(key).hex();
        }
        std::vector<Handle> selection;
        for (const std::string& key : c.selection) selection.push_back(handle_of(key));
        t.s.set_selection(selection);

        auto r = t.run("bedit", args);
        if (r) {
            EXPECT_EQ(r->at("block"), c.outcome) << c.label;
            EXPECT_EQ(r->at("new"), false) << c.label;
            EXPECT_EQ(t.editing(), c.outcome) << c.label;
        } else {
            EXPECT_EQ(text_of(r), c.outcome) << c.label;
            EXPECT_FALSE(t.editing().has_value()) << c.label;
        }
    }
}

TEST(BeditJson, OpeningEchoesAndZoomsToTheBlock) {
    DoorSheet t;
    t.h.echoed();
    auto r = t.run("bedit", {{"name", "door"}});
    ASSERT_TRUE(r.ok()) << text_of(r);
    EXPECT_EQ(*r, json({{"block", "DOOR"}, {"new", false}}));
    EXPECT_EQ(t.h.echoed(),
              std::vector<std::string>{"Block Editor: editing \"DOOR\". BSAVE saves it into the "
                                       "drawing; BCLOSE closes the editor."});
    // The block's line runs from (0, 0) to (10, 0) in the editor; the view
    // shows its extents with the height grown by 1 / 0.75.
    const View shown = t.doc().view();
    ASSERT_TRUE(t.s.zoom_extents().ok());
    const View extents = t.doc().view();
    EXPECT_NEAR(extents.center.x, 5.0, 1e-9);
    EXPECT_NEAR(shown.center.x, extents.center.x, 1e-9);
    EXPECT_NEAR(shown.center.y, extents.center.y, 1e-9);
    EXPECT_NEAR(shown.height, extents.height / 0.75, 1e-9);
    EXPECT_EQ(t.doc().drawing->model.size(), 1u);
}

TEST(BeditJson, NewBlocksAndTheDrawingItself) {
    struct Case {
        json args;
        std::string outcome; // the block opened, or the error
        bool is_new;
    };
    const Case cases[] = {
        {{{"name", "Gate"}, {"create", true}}, "Gate", true},
        {{{"name", "DOOR"}, {"create", true}}, "DOOR", false},
        {{{"name", "a*b"}, {"create", true}},
         "invalid parameters for `bedit`: \"a*b\" is not a valid block name", false},
        {{{"name", "Gate"}, {"create", "yes"}}, "Block \"Gate\" not found.", false},
        {{{"name", " <CURRENT drawing>"}, {"create", true}}, "<Current Drawing>", false},
    };
    for (const Case& c : cases) {
        DoorSheet t;
        t.h.echoed();
        auto r = t.run("bedit", c.args);
        if (!r) {
            EXPECT_EQ(text_of(r), c.outcome);
            continue;
        }
        EXPECT_EQ(*r, json({{"block", c.outcome}, {"new", c.is_new}})) << c.args.dump();
        if (c.is_new) {
            EXPECT_EQ(t.h.echoed().at(0), "Block Editor: new block \"" + c.outcome +
                                              "\". BSAVE creates it in the drawing; BCLOSE "
                                              "closes the editor.");
        }
    }
}

TEST(BeditJson, ADynamicVariantOpensItsOwnDefinition) {
    using zendral_model::Foreign;
    using zendral_model::ForeignExtra;
    DoorSheet t;
    t.define("*U7", {line_kind({0, 0}, {1, 0})});
    const Handle variant = t.add(reference("*U7", {0, 0}));
    auto foreign = std::make_shared<Foreign>(*t.drawing().foreign);
    ForeignExtra variant_extra;
    variant_extra.xdata = {{1001, "AcDbBlockRepBTag"}, {1070, "1"}, {1005, "1F0"},
                           {1001, "OTHER"}};
    foreign->by_name[{"BLOCK_RECORD", "*U7"}] = variant_extra;
    foreign->handle_identities[Handle{0x1F0}] = {"BLOCK_RECORD", "WINDOW"};
    ForeignExtra window_extra;
    window_extra.xdictionary = Handle{0x1F5};
    foreign->by_name[{"BLOCK_RECORD", "WINDOW"}] = window_extra;
    foreign->objects.push_back({"DICTIONARY", {{3, "ACAD_ENHANCEDBLOCK"}}, Handle{0x1F5}});
    t.setup().foreign = foreign;

    EXPECT_EQ(bedit::block_of(t.drawing(), variant), "WINDOW");
    EXPECT_EQ(bedit::block_of(t.drawing(), t.door1), "DOOR");
    EXPECT_EQ(bedit::block_of(t.drawing(), t.plain), std::nullopt);
    // A tag that names no block record falls back to the variant itself.
    foreign->handle_identities[Handle{0x1F0}] = {"LAYER", "WINDOW"};
    EXPECT_EQ(bedit::block_of(t.drawing(), variant), "*U7");
    foreign->handle_identities[Handle{0x1F0}] = {"BLOCK_RECORD", "WINDOW"};

    t.h.echoed();
    auto r = t.run("bedit", {{"handle", variant.hex()}});
    ASSERT_TRUE(r.ok()) << text_of(r);
    EXPECT_EQ(r->at("block"), "WINDOW");
    const std::vector<std::string> said = t.h.echoed();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "This is a dynamic block: its parameters and actions are kept but can't be "
                       "edited in Vantor CAD yet.");

}

TEST(BeditChecks, TheEditorRefusesCommandsAndRunsDrawing) {
    DoorSheet t;
    ASSERT_TRUE(t.run("bedit", {{"name", "DOOR"}}).ok());
    EXPECT_EQ(text_of(t.run("bedit", {{"name", "WINDOW"}})),
              "command `bedit` is not available right now: The Block Editor is already open on "
              "\"DOOR\"; close it first (BCLOSE).");
    for (const char* name : {"layout.new", "mspace", "pspace", "layout.set", "mview", "chspace"}) {
        EXPECT_EQ(text_of(t.run(name, {{"name", "L9"}})),
                  std::string("command `") + name +
                      "` is not available right now: Not available in the Block Editor "
                      "(editing \"DOOR\"); close it first (BCLOSE).")
            << name;
    }
    // The typed road refuses the same way.
    const std::string typed_refusal =
        "command `mspace` is not available right now: Not available in the Block Editor "
        "(editing \"DOOR\"); close it first (BCLOSE).";
    auto typed = t.h.type("mspace");
    EXPECT_TRUE(typed.ok() ? t.said(typed_refusal) : typed.error().text() == typed_refusal)
        << text_of(typed);
    // Drawing and editing run on the editing drawing.
    ASSERT_TRUE(t.run("line", {{"points", {{0, 0}, {3, 4}}}}).ok());
    EXPECT_EQ(t.doc().drawing->model.size(), 2u);
    EXPECT_EQ(t.doc().block_edit->saved->drawing->model.size(), 4u);

    DoorSheet closed;
    for (const char* name : {"bsave", "bsaveas", "bclose"})
        EXPECT_EQ(text_of(closed.run(name, {{"name", "X"}})),
                  std::string("command `") + name +
                      "` is not available right now: The Block Editor is not open.");
    EXPECT_EQ(bedit::refused_in_editor(closed.s, "mspace"), std::nullopt);

    DoorSheet whole;
    ASSERT_TRUE(whole.run("bedit", {{"name", "<Current Drawing>"}}).ok());
    EXPECT_EQ(text_of(whole.run("bsaveas", {{"name", "X"}})),
              "command `bsaveas` is not available right now: The Block Editor is open on the "
              "current drawing; there is no block to save under another name.");
}

TEST(BsaveJson, SavingIntoTheBlockAndUnderAnotherName) {
    DoorSheet t;
    ASSERT_TRUE(t.run("bedit", {{"name", "DOOR"}}).ok());
    ASSERT_TRUE(t.run("circle", {{"center", {0, 0}}, {"radius", 2}}).ok());
    t.h.echoed();
    auto saved = t.run("bsave", json::object());
    ASSERT_TRUE(saved.ok()) << text_of(saved);
    EXPECT_EQ(*saved, json({{"block", "DOOR"}}));
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Block \"DOOR\" saved."});
    EXPECT_EQ((**t.doc().block_edit->saved->drawing->block("DOOR")).entities.size(), 2u);

    struct Case {
        json args;
        std::string outcome; // the block now edited, or the error
    };
    const Case cases[] = {
        {json::object(), "invalid parameters for `bsaveas`: `name` is required"},
        {{{"name", 5}}, "invalid parameters for `bsaveas`: `name` is required"},
        {{{"name", "a|b"}}, "invalid parameters for `bsaveas`: \"a|b\" is not a valid block name"},
        {{{"name", "window"}},
         "invalid parameters for `bsaveas`: Block \"window\" already exists; pass `replace: "
         "true` to redefine it"},
        {{{"name", "site"}, {"replace", true}},
         "invalid parameters for `bsaveas`: \"SITE\" is an external reference; open its drawing "
         "(XOPEN) to edit it."},
        {{{"name", " door "}}, "DOOR"},
        {{{"name", "window"}, {"replace", true}}, "WINDOW"},
        {{{"name", "Door2"}}, "Door2"},
    };
    for (const Case& c : cases) {
        DoorSheet u;
        ASSERT_TRUE(u.run("bedit", {{"name", "DOOR"}}).ok());
        const auto host = u.doc().block_edit->saved->drawing;
        u.h.echoed();
        auto r = u.run("bsaveas", c.args);
        if (!r) {
            EXPECT_EQ(text_of(r), c.outcome) << c.args.dump();
            EXPECT_EQ(u.doc().block_edit->saved->drawing, host);
            continue;
        }
        EXPECT_EQ(*r, json({{"block", c.outcome}}));
        EXPECT_EQ(u.editing(), c.outcome);
        EXPECT_EQ(u.h.echoed(), std::vector<std::string>{"Block \"" + c.outcome +
                                                         "\" saved; the Block Editor now "
                                                         "edits it."});
        const auto& saved_block = **u.doc().block_edit->saved->drawing->block(c.outcome);
        EXPECT_EQ(saved_block.name, c.outcome);
        EXPECT_EQ(saved_block.base, (zendral_geom::Vec3{10, 5, 0}));
    }
}

TEST(BcloseJson, SaveFlagAndResult) {
    struct Case {
        json args;
        bool edit;
        bool saved;
    };
    const Case cases[] = {
        {json::object(), true, true},      {{{"save", "no"}}, true, true},
        {{{"save", false}}, true, false},  {{{"save", true}}, false, false},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        DoorSheet t;
        ASSERT_TRUE(t.run("bedit", {{"name", "door"}}).ok());
        if (c.edit) {
            ASSERT_TRUE(t.run("circle", {{"center", {0, 0}}, {"radius", 2}}).ok());
        }
        t.h.echoed();
        auto r = t.run("bclose", c.args);
        ASSERT_TRUE(r.ok()) << text_of(r);
        EXPECT_EQ(*r, json({{"block", "DOOR"}, {"saved", c.saved}})) << c.args.dump();
        EXPECT_FALSE(t.editing().has_value());
        EXPECT_EQ(t.block("DOOR").entities.size(), c.saved ? 2u : 1u) << c.args.dump();
        EXPECT_EQ(t.h.echoed(), c.saved ? std::vector<std::string>{"Block \"DOOR\" saved."}
                                        : std::vector<std::string>{});
    }
}

TEST(BeditTyped, NameListAndSelection) {
    DoorSheet t;
    t.type({"bedit"});
    EXPECT_EQ(t.h.prompt(), "BEDIT Enter block name or select a block reference [?]:");
    t.h.echoed();
    t.type({"?"});
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"DOOR, WINDOW"});
    EXPECT_EQ(text_of(t.s.input(Input{Input::Selection{{t.plain}}})), "(no error)");
    EXPECT_TRUE(t.said("Select a block reference."));
    EXPECT_FALSE(t.editing().has_value());
    t.type({"gate"});
    EXPECT_TRUE(t.said("Block \"gate\" not found."));
    EXPECT_TRUE(t.s.running.has_value());
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.plain, t.window}}}).ok());
    EXPECT_EQ(t.editing(), "WINDOW");
    EXPECT_FALSE(t.s.running.has_value());

    DoorSheet named;
    named.type({"be", "door"});
    EXPECT_EQ(named.editing(), "DOOR");

    // A reference selected beforehand opens at once.
    DoorSheet picked;
    picked.s.set_selection({picked.door2});
    picked.type({"bedit"});
    EXPECT_EQ(picked.editing(), "DOOR");
    EXPECT_FALSE(picked.s.running.has_value());

    DoorSheet none;
    none.setup().blocks.clear();
    none.type({"bedit", "?"});
    EXPECT_TRUE(none.said("No blocks to edit."));
    none.type({""});
    EXPECT_FALSE(none.s.running.has_value());
}

TEST(BcloseTyped, AsksOnlyWhenThereAreUnsavedChanges) {
    DoorSheet t;
    t.type({"bedit", "door", "bclose"});
    EXPECT_FALSE(t.editing().has_value());
    EXPECT_FALSE(t.s.running.has_value());

    struct Case {
        std::vector<std::string> answers;
        bool saved;
    };
    const Case cases[] = {{{""}, true}, {{"n"}, false}, {{"maybe", "YES"}, true}};
    for (const Case& c : cases) {
        DoorSheet u;
        u.type({"bedit", "door"});
        ASSERT_TRUE(u.run("circle", {{"center", {0, 0}}, {"radius", 2}}).ok());
        u.type({"bclose"});
        EXPECT_EQ(u.h.prompt(), "BCLOSE Save changes to block \"DOOR\"? [Yes/No] <Y>:");
        u.h.echoed();
        for (const std::string& a : c.answers) u.type({a});
        if (c.answers.front() == "maybe") {
            EXPECT_TRUE(u.said("Enter Yes or No."));
        }
        EXPECT_FALSE(u.editing().has_value());
        EXPECT_EQ(u.block("DOOR").entities.size(), c.saved ? 2u : 1u);
    }
}

TEST(BsaveasTyped, AsksBeforeRedefiningAnotherBlock) {
    struct Case {
        std::vector<std::string> typed;
        std::optional<std::string> saved_as;
    };
    const Case cases[] = {
        {{"door"}, "DOOR"},           {{"Porch"}, "Porch"},
        {{"WINDOW", "yes"}, "WINDOW"}, {{"window", ""}, std::nullopt},
        {{"window", "n"}, std::nullopt}, {{""}, std::nullopt},
    };
    for (const Case& c : cases) {
        DoorSheet t;
        t.type({"bedit", "door"});
        ASSERT_TRUE(t.run("circle", {{"center", {0, 0}}, {"radius", 2}}).ok());
        t.type({"bsaveas"});
        EXPECT_EQ(t.h.prompt(), "BSAVEAS Enter block name:");
        t.type({c.typed.front()});
        if (c.typed.size() > 1) {
            EXPECT_EQ(t.h.prompt(), "BSAVEAS Block \"" + c.typed.front() +
                                        "\" already exists. Redefine it? [Yes/No] <N>:");
            t.type({c.typed[1]});
        }
        EXPECT_FALSE(t.s.running.has_value());
        EXPECT_EQ(t.editing(), c.saved_as ? *c.saved_as : std::string("DOOR"));
        const auto& host = *t.doc().block_edit->saved->drawing;
        if (c.saved_as) {
            EXPECT_EQ((**host.block(*c.saved_as)).entities.size(), 2u);
        } else {
            EXPECT_TRUE(t.doc().block_edit->saved->undo.empty());
        }
    }

    DoorSheet refused;
    refused.type({"bedit", "door", "bsaveas", "site"});
    EXPECT_TRUE(refused.said("BSAVEAS: \"SITE\" is an external "
                             "reference; open its drawing (XOPEN) to edit it."));
    EXPECT_EQ(refused.h.prompt(), "BSAVEAS Enter block name:");
}

TEST(BlockEditorRound, EveryReferenceShowsTheSavedCircle) {
    DoorSheet t;
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"bedit", "DOOR"});
    t.type({"circle", "0,0", "1"});
    t.type({"bsave", "bclose"});
    ASSERT_FALSE(t.editing().has_value());

    const zendral_model::Drawing& d = t.drawing();
    EXPECT_EQ(d.model.size(), before->model.size());
    // Each DOOR reference now draws the circle at its own place: the block's
    // base point (10, 5) sits on the reference's insertion point.
    for (const auto& [ref, centre] : {std::pair{t.door1, Vec2{0, 0}},
                                      std::pair{t.door2, Vec2{100, 50}}}) {
        auto exploded = cmd::modify::explode_kind(d, **d.entity(ref));
        ASSERT_TRUE(exploded.has_value());
        int circles = 0;
        for (const zendral_model::Entity& e : *exploded) {
            if (const Circle* c = e.kind.get<Circle>()) {
                ++circles;
                EXPECT_EQ(c->center.xy(), centre);
                EXPECT_EQ(c->radius, 1.0);
            }
        }
        EXPECT_EQ(circles, 1);
    }
    // The whole edit is one undo step of the document.
    ASSERT_EQ(t.doc().undo.size(), 1u);
    EXPECT_EQ(t.doc().undo.back().label, "Block Editor");
    t.type({"u"});
    EXPECT_EQ(t.block("DOOR").entities.size(), 1u);
}

} // namespace
} // namespace zendral_engine::bedit_test
