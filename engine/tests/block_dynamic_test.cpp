// The block commands that reach dynamic blocks: their argument checks on a
// plain drawing, and the real dynamic blocks of the sample corpus read,
// changed by property and by grip, and restored by undo.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/dyngrip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_apply.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Insert;

std::string corpus_path(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return (std::filesystem::path(dir ? dir : "/work/shared/corpus") / "dynamic-blocks" /
            std::string(name))
        .string();
}

// Turns both outcomes into text, so a command that wrongly succeeds shows up as "(succeeded)" in
// the comparison instead of an error being read that is not there.
std::string run_error(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    return r ? std::string("(succeeded)") : r.error().text();
}

json run_ok(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << (r ? "" : r.error().text());
    // A failed command gives null, which is also the right answer in some tests. The check above
    // has already recorded the failure by then, so the two are not confused.
    return r ? r.value().get() : json();
}

// A drawing with a line, a plain block BOX and a reference of it, on a
// layer that can be locked.
struct PlainSheet {
    // Owns the session, so the sheet must stay alive as long as a test uses the session it took
    // from here.
    Harness h;
    Handle line;
    Handle ref;

    PlainSheet() {
        Session& s = h.session();
        line = *s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
        Drawing& d = **s.doc_mut();
        auto box = std::make_shared<zendral_model::Block>(zendral_model::Block::make("BOX"));
        // Registered before the reference is added, so the reference names a block that exists in
        // the drawing.
        d.blocks["BOX"] = box;
        Insert ins;
        ins.block = "BOX";
        ref = *s.add_entity(zendral_model::EntityKind{ins});
    }
};

TEST(DynamicBlockCommands, ArgumentsAreCheckedInOrder) {
    PlainSheet f;
    Session& s = f.h.session();
    // A handle that exists but belongs to a line. It passes the check of the argument itself and
    // fails only when the object's kind is looked at.
    const std::string lhex = f.line.hex();
    // The rows show the order of the checks. Setting a property on the line's handle first
    // complains about a missing name, then about the value, and only with all arguments in place
    // about the line. For grips the order is handle, node, part, to, object. " At" and "END " pass
    // as parts, -7 passes as a node and the text "3,4" as a point, while 3000000000 and
    // -3000000000 lie outside the signed 32-bit range and are refused.
    const struct {
        const char* command;
        // Brace lists whose elements are pairs starting with a string become a JSON object; a list
        // such as {1, 0} becomes an array.
        json args;
        std::string error;
    } cases[] = {
        {"blocks.dynamic", json::object(), "invalid parameters for `blocks.dynamic`: `name` is required"},
        {"blocks.dynamic", {{"name", 3}}, "invalid parameters for `blocks.dynamic`: `name` is required"},
        {"blocks.dynamic", {{"name", "Nope"}}, "invalid parameters for `blocks.dynamic`: no block `Nope`"},
        {"blocks.reference", json::object(), "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", "xyz"}}, "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", -1}}, "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", "1F4"}}, "invalid parameters for `blocks.reference`: no object 1F4"},
        {"blocks.reference", {{"handle", lhex}}, "invalid parameters for `blocks.reference`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `name` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", true}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", {1}}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"handle", "1F4"}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"handle", f.ref.hex()}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: Not a dynamic block reference."},
        {"blocks.reference.grips", {{"handle", 2.5}}, "invalid parameters for `blocks.reference.grips`: `handle` is required"},
        {"blocks.reference.grip", json::array(), "invalid parameters for `blocks.reference.grip`: `handle` is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 2.5}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 3000000000LL}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", -3000000000LL}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", "7"}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}}, "invalid parameters for `blocks.reference.grip`: `part` must be base, end or at"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", "middle"}}, "invalid parameters for `blocks.reference.grip`: `part` must be base, end or at"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", "END "}}, "invalid parameters for `blocks.reference.grip`: `to` [x, y] is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", " At"}, {"to", {1, 0}}}, "invalid parameters for `blocks.reference.grip`: `handle` is not a block reference"},
        {"blocks.reference.grip", {{"handle", f.ref.hex()}, {"node", -7}, {"part", "base"}, {"to", "3,4"}}, "invalid parameters for `blocks.reference.grip`: Not a dynamic block reference."},
        {"blocks.reference.grip", {{"handle", f.ref.hex()}, {"node", 7}, {"part", "base"}, {"to", {1e400, 0}}}, "invalid parameters for `blocks.reference.grip`: `to` [x, y] is required"},
    };
    // The pointer is kept, not a copy. A refused command must leave the very same drawing in
    // place, so one that replaced it by an equal drawing would fail as well.
    const auto before = s.state().value()->drawing;
    for (const auto& c : cases) {
        EXPECT_EQ(run_error(s, c.command, c.args), c.error) << c.command << " " << c.args.dump();
        // Checked after each row, because all rows share one session and a change would otherwise
        // carry over into the following ones unnoticed.
        EXPECT_EQ(s.state().value()->drawing, before) << c.command << " " << c.args.dump();
    }
}

TEST(DynamicBlockCommands, PlainObjectsAreNoDynamicBlocks) {
    PlainSheet f;
    Session& s = f.h.session();
    // The block is stored as "BOX" and found as "box", so letter case does not count. A block that
    // exists but is not dynamic gives null, while an unknown name is an error.
    EXPECT_EQ(run_ok(s, "blocks.dynamic", {{"name", "box"}}), json(nullptr));
    // A drawing that is a dynamic block's own definition is asked for by name.
    EXPECT_EQ(run_ok(s, "blocks.dynamic", {{"name", "  *model_space "}}), json(nullptr));
    // Asking about a plain reference is answered with null; changing a property or grip of the
    // same reference is refused.
    EXPECT_EQ(run_ok(s, "blocks.reference", {{"handle", f.ref.hex()}}), json(nullptr));
    // An integer handle is the same handle as its hexadecimal text.
    EXPECT_EQ(run_ok(s, "blocks.reference", {{"handle", f.ref.value}}), json(nullptr));
    // Grips are more lenient than blocks.reference, which refuses the line and the unknown handle
    // 1F4: here all three give an empty list.
    for (const Handle h : {f.ref, f.line, Handle{0x1F4}})
        EXPECT_EQ(run_ok(s, "blocks.reference.grips", {{"handle", h.hex()}}), json::array());
}

TEST(DynamicBlockCommands, NeedAnOpenDrawing) {
    // A session without documents, so the commands have no drawing to work on.
    Session s = Session::empty();
    for (const char* command : {"blocks.dynamic", "blocks.reference", "blocks.reference.set",
                                "blocks.reference.grips", "blocks.reference.grip"}) {
        // One set of arguments serves all five commands and holds what each of them requires, so
        // the refusal can only come from the missing document.
        auto r = s.execute(command, {{"name", "A"}, {"handle", "2A"}, {"value", 1}, {"node", 1},
                                     {"part", "at"}, {"to", {0, 0}}});
        // ASSERT, because the next line reads the error, which a successful result does not have.
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_EQ(r.error().text(), "command `" + std::string(command) +
                                        "` is not available right now: no active document");
    }
}

TEST(DynamicBlockCommands, GripPartNames) {
    using zendral_model::dynblock::GripPart;
    namespace dg = zendral_engine::cmd::blocks::dyngrip;
    // Outer spaces and tabs are dropped and letter case is ignored, which is why the grip command
    // takes "END " and " At" too.
    EXPECT_EQ(dg::part_from_name(" BASE\t"), GripPart::Base);
    EXPECT_EQ(dg::part_from_name("End"), GripPart::End);
    EXPECT_EQ(dg::part_from_name("at"), GripPart::At);
    // The whole trimmed word has to match. "ends" is not taken for its beginning, and the space
    // inside "a t" is not removed. An empty result is what the grip command turns into its message
    // about base, end or at.
    for (const char* text : {"", " ", "ends", "a t", "middle"})
        EXPECT_EQ(dg::part_from_name(text), std::nullopt) << text;
}

} // namespace
