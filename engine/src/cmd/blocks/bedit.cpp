// The block editor's commands: the enabled checks, the refusal of the space,
// layout and viewport commands while the editor is open, the choice of the
// block from a reference, and the JSON runners.
#include "cmd/blocks/bedit.hpp"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/blockedit/blockedit.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"

namespace zendral_engine::cmd::blocks::bedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {


// The open block edit of the view's current drawing; null when the view is
// no session (a test double), has no drawing or no open editor.
const BlockEdit* open_edit(const SessionView& view) {
    const auto* session = dynamic_cast<const Session*>(&view);
    if (session == nullptr || !session->has_document()) return nullptr;
    const DocState& doc = session->docs[session->current];
    return doc.block_edit ? &*doc.block_edit : nullptr;
}

EngineError invalid_name(std::string_view command, std::string_view name) {
    return bad(command, "\"" + std::string(name) + "\" is not a valid block name");
}

// Ignores surrounding spaces and ASCII case, so a typed variant of the reserved name is not taken
// for a block that has to be created or checked.
bool is_current_drawing(std::string_view name) {
    return ascii_iequal(trim(name), kCurrentDrawing);
}

} // namespace

// --- Enabled checks ---

std::optional<UserText> not_editing(const SessionView& session) {
    // As in the other checks here, a returned text is the reason the command is disabled, and no
    // value means it is enabled.
    if (!session.has_document()) return UserText("no active document");
    if (const BlockEdit* edit = open_edit(session))
        return UserText("The Block Editor is already open on \"{name}\"; close it first (BCLOSE).",
                        {{"name", edit->block_name}});
    return std::nullopt;
}

std::optional<UserText> editing(const SessionView& session) {
    if (!session.has_document()) return UserText("no active document");
    if (open_edit(session) == nullptr) return UserText("The Block Editor is not open.");
    return std::nullopt;
}

std::optional<UserText> editing_a_block(const SessionView& session) {
    // Must come first: once it passes, an open editor is known to exist, so the pointer from
    // open_edit can be dereferenced without a null test.
    if (std::optional<UserText> reason = editing(session)) return reason;
    if (open_edit(session)->current_drawing)
        return UserText("The Block Editor is open on the current drawing; there is no block to "
                        "save under another name.");
    return std::nullopt;
}

std::optional<UserText> refused_in_editor(const Session& session, std::string_view command) {
    // Names are compared exactly, including case, with no prefix matching; "mview.polygonal"
    // therefore needs its own entry beside "mview". The array size has to grow with the list.
    static constexpr std::array<std::string_view, 11> kRefused = {
        "mview",         "mview.polygonal", "layout",        "layout.new",
        "layout.set",    "layout.copy",     "layout.delete", "layout.rename",
        "mspace",        "pspace",          "chspace"};
    const BlockEdit* edit = open_edit(session);
    if (edit == nullptr) return std::nullopt;
    for (std::string_view name : kRefused)
        if (name == command)
            return UserText("Not available in the Block Editor (editing \"{name}\"); close it "
                            "first (BCLOSE).",
                            {{"name", edit->block_name}});
    return std::nullopt;
}

// --- Choosing the block ---

std::optional<std::string> block_of(const Drawing& drawing, Handle handle) {
    const zendral_model::EntityPtr* entity = drawing.entity(handle);
    if (entity == nullptr) return std::nullopt;
    const auto* ref = (*entity)->kind.get<zendral_model::Insert>();
    if (ref == nullptr) return std::nullopt;
    // A leading '*' marks an anonymous block, which may be one generated to represent a dynamic
    // block. In that case the source block's name is returned, so that the definition is edited
    // and not its generated copy. If no source is found, the anonymous name itself is used.
    if (!ref->block.empty() && ref->block.front() == '*') {
        if (std::optional<std::string> source = zendral_model::dynblock::representation_source(drawing, ref->block))
            return source;
    }
    return ref->block;
}

// Succeeds only when the selection holds exactly one block reference. Other entities are skipped:
// a line and a reference to A give A. Two references give nothing, even if both are to A, so the
// caller has to ask for a name.
std::optional<std::string> selected_reference(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    const DocState& doc = **state;
    std::optional<std::string> found;
    for (Handle h : doc.selection) {
        std::optional<std::string> block = block_of(*doc.drawing, h);
        if (!block) continue;
        if (found) return std::nullopt;
        found = std::move(block);
    }
    return found;
}

// --- Operations ---

EngineResult<JsonValue> open(Session& session, std::string_view name, bool create) {
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    DocState& doc = **state;
    // Worked out before the editor opens, because opening can change what the document's drawing
    // contains. An existing name gives false even when create was passed, and so does the current
    // drawing.
    const bool is_new = create && !is_current_drawing(name) && doc.drawing->block(name) == nullptr;
    if (EngineResult<void> opened = doc.open_block_editor(name, create); !opened)
        return fail(opened.error());

    // The block's extents with a margin, never the extents alone.
    if (session.zoom_extents()) (void)session.zoom_about(0.75, doc.view().center);

    // Valid only after the successful open above, which is what fills block_edit.
    const BlockEdit& edit = *doc.block_edit;
    if (is_new)
        session.echo(
            UserText("Block Editor: new block \"{name}\". BSAVE creates it in the drawing; "
                     "BCLOSE closes the editor.",
                     {{"name", edit.block_name}}));
    else
        session.echo(UserText("Block Editor: editing \"{name}\". BSAVE saves it into the drawing; "
                              "BCLOSE closes the editor.",
                              {{"name", edit.block_name}}));
    // When the drawing itself is being edited there is no block of that name to inspect, so its
    // model space record is checked instead. The lookup below goes to the saved drawing, not the
    // one now open in the editor.
    const std::string record = edit.current_drawing ? "*Model_Space" : edit.block_name;
    if (blockedit::has_dynamic_data(*edit.saved->drawing, record))
        session.echo(UserText("This is a dynamic block: its parameters and actions are kept but "
                              "can't be edited in Vantor CAD yet."));
    return JsonValue(json{{"block", edit.block_name}, {"new", is_new}});
}

EngineResult<JsonValue> close(Session& session, bool save) {
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    DocState& doc = **state;
    // The name and the saved flag are taken before closing, since both come from block_edit, which
    // belongs to the editor session being ended.
    const std::string name = doc.block_edit ? doc.block_edit->block_name : std::string();
    // True only if saving was asked for and the drawing is no longer the baseline. Closing an
    // untouched block with save on therefore reports false and echoes no message.
    const bool saved = save && doc.block_edit && doc.drawing != doc.block_edit->baseline;
    if (EngineResult<void> closed = doc.close_block_editor(save); !closed)
        return fail(closed.error());
    if (saved) session.echo(UserText("Block \"{name}\" saved.", {{"name", name}}));
    return JsonValue(json{{"block", name}, {"saved", saved}});
}

// Checks a target name without changing anything. It passes for the block being edited and for an
// unused name. For another existing block it needs replace, and even then blockedit::refusal can
// reject it.
EngineResult<void> check_save_as(const Session& session, std::string_view name, bool replace) {
    constexpr std::string_view kCmd = "bsaveas";
    if (!valid_block_name(name)) return fail(invalid_name(kCmd, name));
    auto state = session.state();
    if (!state) return fail(state.error());
    const DocState& doc = **state;
    // Saving under the block's own name is an ordinary save, so it needs no replace flag. This
    // must stay ahead of the existence test, which would otherwise ask for one.
    if (doc.block_edit && ascii_iequal(name, doc.block_edit->block_name)) return {};
    if (doc.drawing->block(name) == nullptr) return {};
    if (!replace)
        return fail(bad(kCmd, "Block \"" + std::string(name) +
                                  "\" already exists; pass `replace: true` to redefine it"));
    if (std::optional<std::string> refused = blockedit::refusal(*doc.drawing, name))
        return fail(bad(kCmd, *refused));
    return {};
}

// --- JSON runners ---

EngineResult<JsonValue> run_bedit(Session& session, const json& args) {
    constexpr std::string_view kCmd = "bedit";
    auto state = session.state();
    if (!state) return fail(state.error());

    std::string name;
    // The sources are tried in order: name, handle, then the selection. A given name wins even if
    // a handle is present, and a null handle counts as absent, so the selection is still tried.
    if (std::optional<std::string_view> given = str_param(args, "name")) {
        name = trim(*given);
    } else if (const json* h = member(args, "handle"); h != nullptr && !h->is_null()) {
        const std::optional<Handle> handle = handle_value(*h);
        if (!handle) return fail(bad(kCmd, "`handle` must be a handle"));
        std::optional<std::string> block = block_of(*(*state)->drawing, *handle);
        if (!block) return fail(bad(kCmd, "`handle` is not a block reference"));
        name = std::move(*block);
    } else if (std::optional<std::string> selected = selected_reference(session)) {
        name = std::move(*selected);
    } else {
        return fail(bad(kCmd, "`name` or `handle` is required (or select one block reference)"));
    }

    const bool create = args.is_object() && bool_or(args, "create", false);
    // The name is validated only when a block would really be created. An existing block whose
    // name fails valid_block_name can still be opened.
    if (create && !is_current_drawing(name) && (*state)->drawing->block(name) == nullptr &&
        !valid_block_name(name))
        return fail(invalid_name(kCmd, name));
    return open(session, name, create);
}

EngineResult<JsonValue> run_bsave(Session& session, const json&) {
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    DocState& doc = **state;
    // Passing no name saves under the block's present name; run_bsaveas passes the new name to the
    // same call.
    if (EngineResult<void> saved = doc.save_block_editor(std::nullopt); !saved)
        return fail(saved.error());
    const std::string& name = doc.block_edit->block_name;
    session.echo(UserText("Block \"{name}\" saved.", {{"name", name}}));
    return JsonValue(json{{"block", name}});
}

EngineResult<JsonValue> run_bsaveas(Session& session, const json& args) {
    const std::optional<std::string_view> given = str_param(args, "name");
    if (!given) return fail(bad("bsaveas", "`name` is required"));
    // Trimmed and copied into an owned string, so the check and the save work on the same text: "
    // Door " becomes "Door" for both.
    const std::string name(trim(*given));
    const bool replace = bool_or(args, "replace", false);
    // Runs before the mutable state is requested, so a refused name returns with the document
    // untouched.
    if (EngineResult<void> checked = check_save_as(session, name, replace); !checked)
        return fail(checked.error());
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    DocState& doc = **state;
    if (EngineResult<void> saved = doc.save_block_editor(name); !saved) return fail(saved.error());
    // Read back after the save, so the message and the result report the name the editor now
    // holds, not the argument.
    const std::string& now = doc.block_edit->block_name;
    session.echo(
        UserText("Block \"{name}\" saved; the Block Editor now edits it.", {{"name", now}}));
    return JsonValue(json{{"block", now}});
}

EngineResult<JsonValue> run_bclose(Session& session, const json& args) {
    // Saving is the default; `save: false` has to be passed to close without it.
    return close(session, bool_or(args, "save", true));
}

} // namespace zendral_engine::cmd::blocks::bedit
