// Driving the running command: each input goes to its state machine, whose
// answer keeps it running, ends it or aborts it; an ended command gets the
// non-finite check, the after-command hooks and one undo step. Also Escape,
// the return to a command a transparent one interrupted, and what the
// interface shows of the running command: its prompt, rubber band and drag.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine {

using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_geom::Vec2;

namespace {

EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// An input of a kind the prompt does not take: when the machine lets it pass
// without a word, it had no rule for it. Two exceptions: clicks at a prompt
// that waits for nothing but Enter, which runs an interaction of the canvas
// (realtime zoom) that the clicks belong to; and selections, which only the
// rules of a select prompt make, so that one arriving anywhere else was sent
// by a program and is passed over.
bool out_of_kind(const Prompt& prompt, const Input& input) {
    if (takes(prompt, input) || std::holds_alternative<Input::Selection>(input.v)) return false;
    const bool enter_only = prompt.accept == Accept{.enter = true};
    return !(enter_only && std::holds_alternative<Input::Point>(input.v));
}

} // namespace

EngineResult<void> Session::feed(std::optional<Input> input) {
    if (!running) return {};

    // The prompt the input answers (its base point among the rest) is read
    // while the command is still the running one.
    std::optional<Vec2> base;
    bool unfit = false;
    const Input::Point* point = input ? std::get_if<Input::Point>(&input->v) : nullptr;
    if (input && !std::holds_alternative<Input::Cancel>(input->v)) {
        if (std::optional<Prompt> prompt = current_prompt()) {
            base = prompt->base;
            unfit = out_of_kind(*prompt, *input);
        }
    }

    Running cmd = std::move(*running);
    running.reset();
    const std::uint64_t echoes_before = echoes;

    std::optional<EngineResult<Step>> answer;
    try {
        if (!input) {
            point_mods.clear();
            answer.emplace(cmd.machine->begin(*this));
        } else if (std::holds_alternative<Input::Cancel>(input->v)) {
            answer.emplace(Step::Cancelled);
        } else {
            if (point != nullptr) {
                const Vec2 p = point->p;
                last_point = p;
                if (base && base->is_finite() && p.is_finite() && base->dist(p) > 1e-12)
                    last_segment = std::pair{*base, p};
                // A temporary track point serves the next point only.
                std::erase_if(tracker.acquired, [](const snap::tracking::Acquired& a) {
                    return a.get<snap::tracking::Acquired::Temporary>() != nullptr;
                });
            }
            answer.emplace(cmd.machine->input(*this, std::move(*input)));
        }
    } catch (...) {
        // The guard traps what the machine throws; this only catches a
        // machine that was put in without one.
        answer.emplace(zendral_base::fail(EngineError::internal(cmd.name, "panic")));
    }

    // The counter follows every input while the drawing differs from the
    // command's start, so the interface sees unsaved work as it happens.
    if (has_document() && cmd.before && docs[current].drawing != cmd.before)
        ++docs[current].revision;

    if (answer->ok()) {
        switch (answer->value()) {
        case Step::Continue:
            running = std::move(cmd);
            // Nothing typed or clicked is dropped without a word.
            if (unfit && echoes == echoes_before) echo(point_or_keyword_required());
            return {};
        case Step::Cancelled:
            echo(UserText("*Cancel*"));
            if (cmd.machine->undo_on_cancel()) roll_back(cmd.doc, cmd.before, cmd.selection);
            [[fallthrough]];
        case Step::Done:
            finish(std::move(cmd));
            resume_suspended();
            return {};
        }
        return {};
    }

    const EngineError error = answer->error();
    if (const auto* internal = std::get_if<EngineError::Internal>(&error.v)) {
        // The machine failed in a way nobody foresaw: what it did is undone,
        // nothing runs after it and no undo step is kept.
        roll_back(cmd.doc, cmd.before, cmd.selection);
        echo(UserText("Internal error in {command}: {message}",
                      {{"command", internal->command}, {"message", internal->message}}));
        resume_suspended();
        return zendral_base::fail(error);
    }
    echo(error);
    running = std::move(cmd);
    return {};
}

void Session::finish(Running ended) {
    select_mode.reset();
    single_select = false;

    const CommandSpec* spec = find_spec(ended.name);
    const bool undoable = spec != nullptr && spec->undoable;
    if (undoable) {
        EngineResult<void> refused =
            refuse_non_finite(std::nullopt, ended.before, ended.selection, ended.name);
        if (!refused) echo(refused.error());
    }
    finite_checked.reset();

    const auto changed = [&] { return has_document() && docs[current].drawing != ended.before; };
    // UNDO and REDO put a whole snapshot back: that is no change to record,
    // and the hooks must not compare the restored drawing with the one before.
    if (!undoable && changed()) {
        window_corner.reset();
        return;
    }

    window_corner.reset();
    select_mode.reset();
    const std::string label = spec != nullptr ? std::string(spec->title) : std::string("Command");

    const DrawingPtr& before = ended.before;
    if (hooks.refedit_after) {
        if (std::optional<std::string> message = hooks.refedit_after(*this, before, ended.name))
            echo(std::move(*message));
    }
    if (hooks.groups_after) hooks.groups_after(*this, &before);
    if (hooks.constraints_after) {
        if (std::optional<std::string> refused = hooks.constraints_after(*this, &before, true)) {
            // What the constraints cannot keep is undone whole, and the
            // command leaves no step.
            roll_back(ended.doc, before, ended.selection);
            echo(std::move(*refused));
            return;
        }
    }
    if (hooks.assoc_after) hooks.assoc_after(*this, &before, std::nullopt);
    if (hooks.dims_after) hooks.dims_after(*this, &before, std::nullopt);

    // A command started without a drawing has no step to record in one
    // opened meanwhile.
    if (!changed() || !before) return;
    // A transparent command's change, or one made under a Lisp program, is
    // part of the outer command's or the program's step.
    const bool lisp_running = lisp.busy && lisp.busy(*this);
    DocState& doc = docs[current];
    if (!suspended && !lisp_running) doc.push_undo(Snapshot{label, ended.selection, before});
    ++doc.revision;
}

void Session::cancel() {
    point_mods.clear();
    started_by_word.reset();

    if (lisp.busy && lisp.busy(*this)) {
        if (running) (void)feed(Input{Input::Cancel{}});
        echo(UserText("*Cancel*"));
        if (lisp.busy(*this) && lisp.raise) lisp.raise(*this, "Function cancelled");
        return;
    }

    if (!running) {
        window_corner.reset();
        set_selection({});
        return;
    }

    // One Escape ends both a transparent command and the one it interrupted;
    // the transparent one ends while the outer one is still suspended, so its
    // change joins the outer command's step.
    if (suspended) {
        Running transparent = std::move(*running);
        running.reset();
        finish(std::move(transparent));
        running = std::move(*suspended);
        suspended.reset();
    }
    (void)feed(Input{Input::Cancel{}});
}

void Session::escape() {
    if (!script_feed) {
        cancel();
        return;
    }
    // The script ends first, so that the command or program of its last
    // line, which the cancel ends, is not taken for a failing line.
    ScriptFeed ended = std::move(*script_feed);
    script_feed.reset();
    script_running = false;
    const std::uint64_t before = echoes;
    cancel();
    if (echoes == before) echo(UserText("*Cancel*"));
    if (ended.on_end) {
        ended.on_end(*this, zendral_base::fail(EngineError::message(
                                UserText("script cancelled after line {line}",
                                         {{"line", std::to_string(ended.lines)}}))));
    }
}

void Session::resume_suspended() {
    if (!suspended) return;
    Running outer = std::move(*suspended);
    suspended.reset();
    echo(UserText("Resuming {command} command.",
                  {{"command", zendral_base::utf8::ascii_upper(outer.name)}}));
    running = std::move(outer);
}

std::optional<Prompt> Session::current_prompt() const {
    if (lisp.request_prompt) {
        if (std::optional<Prompt> request = lisp.request_prompt(*this)) return request;
    }
    if (!running) return std::nullopt;
    Prompt prompt = running->machine->prompt(*this);
    if (select_mode && prompt.accept.select) return select_mode->prompt();
    return prompt;
}

std::string Session::prompt_text() const {
    if (lisp.request_prompt) {
        if (std::optional<Prompt> request = lisp.request_prompt(*this)) return request->display();
    }
    if (!running) return "Command:";
    const std::optional<Prompt> prompt = current_prompt();
    std::string text = suspended ? ">>" : "";
    text += zendral_base::utf8::ascii_upper(running->name);
    text += ' ';
    if (prompt) text += prompt->display();
    return text;
}

std::vector<Entity> Session::preview(Vec2 cursor) const {
    if (lisp.request_prompt) {
        if (std::optional<Prompt> request = lisp.request_prompt(*this)) {
            if (!request->base) return {};
            const Vec2 b = *request->base;
            std::vector<EntityKind> kinds;
            if (lisp.request_is_corner && lisp.request_is_corner(*this)) {
                const Vec2 c1{cursor.x, b.y};
                const Vec2 c2{b.x, cursor.y};
                kinds = {line(b, c1), line(c1, cursor), line(cursor, c2), line(c2, b)};
            } else {
                kinds = {line(b, cursor)};
            }
            const zendral_model::Common common = current_common();
            std::vector<Entity> out;
            for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
            return out;
        }
    }
    if (!running) return {};
    return running->machine->preview(*this, cursor);
}

std::optional<std::pair<Drag, std::vector<Entity>>> Session::drag(Vec2 from, Vec2 cursor) const {
    if (!running) return std::nullopt;
    std::optional<Drag> d = running->machine->drag(*this, from, cursor);
    if (!d) return std::nullopt;
    const zendral_model::Common common = current_common();
    std::vector<Entity> shapes;
    shapes.reserve(d->shapes.size());
    for (const EntityKind& kind : d->shapes) shapes.push_back(Entity{{}, common, kind});
    if (d->clipboard) {
        // The clipboard's first entities, in their own properties, follow the
        // cursor; a few hundred show the content without slowing the canvas.
        const std::size_t n = std::min(clipboard.size(), cmd::clipboard::kShownWhilePasting);
        for (std::size_t i = 0; i < n; ++i) {
            Entity e{{}, clipboard[i].common, clipboard[i].kind};
            zendral_model::transform_entity(e, d->transform);
            shapes.push_back(std::move(e));
        }
    }
    return std::pair{std::move(*d), std::move(shapes)};
}

} // namespace zendral_engine
