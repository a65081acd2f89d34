// XATTACH: a drawing file made an external reference of the current drawing
// and one reference to it placed, by JSON or typed.
#include <cmath>
#include <numbers>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/blocks/blocks.hpp"
#include "cmd/xref/machine.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::xref {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Block;
using zendral_model::Drawing;

namespace {

// Turns a drawing file into an external reference and places one insert of it. Both forms share
// attach, which checks the name and path, loads on a copy and swaps that copy in on success. The
// JSON form then inserts the block itself, while the typed form asks for a file and afterwards
// passes prompts, input and previews on to the block insertion machine. Attaching must come first,
// because the insertion is given the name that attach returns.
constexpr std::string_view kXattach = "xattach";

} // namespace

// Returns the name the block is stored under, which callers must use from then on. Attaching the
// same file under the same name again returns the existing reference without loading, and the
// overlay argument then changes nothing.
EngineResult<std::string> attach(Session& session, const std::string& name, std::string_view path,
                                 bool overlay) {
    const std::string trimmed(zendral_base::utf8::trim(path));
    if (trimmed.empty()) return fail(bad(kXattach, "`path` is required"));
    if (!blocks::valid_block_name(name))
        return fail(bad(kXattach, UserText("\"{name}\" is not a valid xref name",
                                           {{"name", std::string(name)}})));
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& current = *(*state)->drawing;
    if (const auto* found = current.block(name)) {
        const Block& b = **found;
        // A taken name has three outcomes: a block without a path is an ordinary one and is
        // refused, the same path is reused, and another path is refused. Paths are compared as
        // text, ignoring ASCII case, so "refs/Plan.dwg" matches "refs/plan.dwg".
        if (!b.path)
            return fail(bad(kXattach, UserText("a block named \"{name}\" already exists",
                                               {{"name", std::string(b.name)}})));
        if (zendral_base::utf8::ascii_iequal(*b.path, trimmed)) return b.name;
        return fail(
            bad(kXattach, UserText("an xref named \"{name}\" is already attached from another file",
                                   {{"name", std::string(b.name)}})));
    }

    // Loaded on a copy: a failed load leaves the document's drawing untouched.
    Drawing copy = current;
    const std::optional<std::string> host = (*state)->path;
    Block def = Block::make(name);
    def.path = trimmed;
    def.overlay = overlay;
    // The definition must be in the copy before loading, because load is told which block to fill
    // by name.
    copy.blocks[name] = std::make_shared<Block>(std::move(def));
    std::vector<load::Outcome> outcomes = load::load(copy, name, host);
    // The first outcome is taken as that of the reference itself, so load must return at least
    // one. Later outcomes do not stop the attach; they are echoed at the end.
    if (outcomes.front().status != zendral_model::XrefStatus::loaded)
        return fail(bad(kXattach, UserText("{name} can't be attached: {detail}",
                                           {{"name", std::string(trimmed)},
                                            {"detail", std::string(outcomes.front().detail)}})));

    // Write access is requested only now, so a refused name or a failed load never gets this far.
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    **doc = std::move(copy);
    echo_all(session, outcomes);
    return name;
}

EngineResult<JsonValue> run_xattach(Session& session, const json& args) {
    const std::optional<std::string_view> path = str_param(args, "path");
    if (!path) return fail(bad(kXattach, "`path` is required"));

    std::string name;
    // A blank name counts as missing, and one is then derived from the path. Either way attach
    // checks that it is valid.
    if (auto given = str_param(args, "name"); given && !zendral_base::utf8::trim(*given).empty()) {
        name = std::string(zendral_base::utf8::trim(*given));
    } else {
        name = stem(*path);
    }

    bool overlay = bool_or(args, "overlay", false);
    // Either key can ask for an overlay; "overlay": false does not override "type": "overlay".
    if (!overlay) {
        if (auto type = str_param(args, "type"))
            overlay = zendral_base::utf8::ascii_iequal(*type, "overlay");
    }

    const json* at_value = member(args, "at");
    // A missing or unreadable point falls back to the origin rather than failing.
    const zendral_geom::Vec2 at =
        at_value ? point_value(*at_value).value_or(zendral_geom::Vec2{0.0, 0.0}) : zendral_geom::Vec2{0.0, 0.0};

    double sx = 1.0;
    double sy = 1.0;
    if (const json* scale = member(args, "scale")) {
        // An array scales the axes separately, so [2, 3] gives 2 in x and 3 in y; a single number
        // applies to both. A value of another type leaves the scale at 1.
        if (scale->is_array()) {
            const std::optional<zendral_geom::Vec2> s = point_value(*scale);
            if (!s) return fail(bad(kXattach, "`scale` must be a number or [x, y]"));
            sx = s->x;
            sy = s->y;
        } else if (scale->is_number()) {
            sx = sy = scale->get<double>();
        }
    }
    // Negative factors pass, but zero and non-finite ones are refused. The check comes before
    // attach, so a bad scale is reported before the drawing changes.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0.0 || sy == 0.0)
        return fail(bad(kXattach, UserText("scale must be a non-zero number")));

    double rotation = 0.0;
    if (const json* r = member(args, "rotation"); r != nullptr && r->is_number())
        rotation = r->get<double>() * (std::numbers::pi / 180.0);

    auto attached = attach(session, name, *path, overlay);
    if (!attached) return fail(attached.error());
    auto handle = blocks::insert_with(session, *attached, std::nullopt, json::object(), at, sx, sy,
                                      rotation);
    if (!handle) return fail(handle.error());

    // The state is fetched again because attaching and inserting have both changed the document
    // since.
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;
    // The record stays null if the block cannot be found under the returned name.
    json record = nullptr;
    if (const auto* b = d.block(*attached)) record = describe(d, **b, (*state)->path);
    // A name taken from a file may hold bytes that JSON text cannot.
    const std::string shown = zendral_base::utf8::lossy(*attached);
    std::vector<UserText::Value> values{{"name", shown}, {"handle", handle->hex()}};
    // Only one branch of the conditional runs, so values is moved from once.
    std::string said =
        said_message(session, {overlay ? UserText("\"{name}\" overlaid as {handle}.", std::move(values))
                                       : UserText("\"{name}\" attached as {handle}.", std::move(values))});
    return JsonValue(json{{"name", shown},
                          {"handle", handle->hex()},
                          {"message", std::move(said)},
                          {"xref", std::move(record)}});
}

// --- The typed form ---------------------------------------------------------

Prompt XrefM::prompt(const Session& session) {
    // The stage decides who answers: the insertion machine while placing, this prompt while a file
    // is wanted, and the option prompt otherwise. The input method must branch the same way, or an
    // answer would reach the wrong handler.
    if (auto* place = std::get_if<Place>(&stage)) return place->insert->prompt(session);
    const File* file = std::get_if<File>(&stage);
    if (file == nullptr) return option_prompt(session);
    Accept accept;
    accept.text = true;
    accept.enter = true;
    return Prompt::make(file->overlay ? "Enter name of file to overlay" : "Enter name of file to attach",
                        accept);
}

EngineResult<Step> XrefM::input(Session& session, Input in) {
    if (auto* place = std::get_if<Place>(&stage)) return place->insert->input(session, std::move(in));
    // The overlay flag goes by value because file_input may replace the stage, which destroys the
    // File it came from.
    if (const File* file = std::get_if<File>(&stage)) return file_input(session, file->overlay, in);
    return option_input(session, std::move(in));
}

std::vector<zendral_model::Entity> XrefM::preview(const Session& session, zendral_geom::Vec2 cursor) {
    // There is nothing to draw until the insertion machine is running.
    if (auto* place = std::get_if<Place>(&stage)) return place->insert->preview(session, cursor);
    return {};
}

EngineResult<Step> XrefM::file_input(Session& session, bool overlay, const Input& in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    std::string typed;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        typed = t->text;
    } else if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // A file name may arrive as a keyword; its text is then used like typed text.
        typed = k->text;
    } else {
        // Other input, Enter included, leaves the stage alone, so the file is asked for again.
        return Step::Continue;
    }
    const std::string trimmed(zendral_base::utf8::trim(typed));
    if (trimmed.empty()) return Step::Continue;

    auto attached = attach(session, stem(trimmed), trimmed, overlay);
    if (!attached) {
        const EngineError& e = attached.error();
        // For invalid parameters only the message itself is shown, preferring the UserText form
        // when there is one; other errors are echoed whole.
        if (const auto* p = std::get_if<EngineError::InvalidParams>(&e.v)) {
            if (p->said)
                session.echo(*p->said);
            else
                session.echo(p->message);
        } else {
            session.echo_text(e);
        }
        // A failed attach does not end the command: the stage is still File, so another name can
        // be typed.
        return Step::Continue;
    }
    // INSERT's machine takes over at its insertion point; a reference has no
    // attribute definitions to ask for.
    auto insert = std::make_unique<blocks::InsertM>();
    // Block and state are both set by hand so that the machine starts past its block-name
    // question.
    insert->f.block = *attached;
    insert->f.state = blocks::InsertM::State::InsertionPoint;
    stage = Place{std::move(insert)};
    return Step::Continue;
}

// Begins directly at the file question with overlay off, skipping the option prompt.
EngineResult<std::unique_ptr<Interactive>> start_xattach(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<XrefM>("XATTACH", XrefM::XStage{XrefM::File{false}}));
}

} // namespace zendral_engine::cmd::xref
