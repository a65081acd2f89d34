// Running a command's JSON runner by name, with the same checks and
// after-command work as an interactive command, the rollback of a run that
// fails, and the refusal of results that hold infinite or undefined numbers.
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/unavailable.hpp"
#include "zendral_engine/session/finite.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

using zendral_base::fail;
using zendral_model::Handle;

namespace {

DocState* find_doc(std::vector<DocState>& docs, std::uint64_t id) {
    for (DocState& doc : docs)
        if (doc.id == id) return &doc;
    return nullptr;
}

} // namespace

EngineResult<JsonValue> Session::execute(std::string_view name, const nlohmann::json& args) {
    const CommandSpec* spec = find_spec(name);
    if (spec == nullptr) return fail(EngineError::unknown_command(std::string(name)));
    return execute(*spec, args);
}

EngineResult<JsonValue> Session::execute(const CommandSpec& spec, const nlohmann::json& args) {
    // What a command checked as it went belongs to its own run only, and so
    // do the templates of its result's message.
    finite_checked.reset();
    result_said.clear();
    result_said_for.reset();
    struct DropChecked {
        Session& s;
        ~DropChecked() { s.finite_checked.reset(); }
    } drop_checked{*this};
    const std::string name(spec.name);
    if (std::optional<EngineError> refused = refusal(*this, spec)) return fail(std::move(*refused));
    if (spec.run == nullptr) {
        return fail(EngineError::unavailable(name, UserText("not available yet")));
    }

    // What the run is measured against. The document is remembered by
    // identity: a runner may open or switch drawings, and its undo step and
    // any rollback belong to the drawing it started on.
    const bool had_doc = has_document();
    DrawingPtr before;
    std::vector<Handle> selection_before;
    std::optional<std::uint64_t> doc_id;
    bool was_in_editor = false;
    if (had_doc) {
        const DocState& doc = docs[current];
        before = doc.drawing;
        selection_before = doc.selection;
        doc_id = doc.id;
        was_in_editor = doc.block_edit.has_value();
    }

    std::optional<EngineResult<JsonValue>> ran;
    try {
        ran.emplace(spec.run(*this, args));
    } catch (...) {
        const std::string message = guard::message(std::current_exception());
        if (doc_id) roll_back(*doc_id, before, selection_before);
        return fail(EngineError::internal(name, message));
    }
    EngineResult<JsonValue> result = std::move(*ran);

    // A failed run of an undoable row is all or nothing: what it changed
    // goes, and nothing runs after it (the upkeep hooks would compare the
    // drawing with itself, and there is no step to record). Under a Lisp
    // program only this command's change goes; the program's own step is
    // not touched.
    //
    // Rows that are not undoable keep what they did. Among them are UNDO, U,
    // REDO and MREDO, which move steps between the undo and redo stacks, the
    // file commands, which mark the drawing as saved and open, close and
    // switch documents, and the block editor, which swaps the whole drawing:
    // putting back the drawing alone would leave their stacks and records
    // describing a drawing that is gone.
    if (!result.ok() && spec.undoable) {
        if (doc_id) roll_back(*doc_id, before, selection_before);
        return result;
    }

    if (had_doc && hooks.refedit_after) {
        std::optional<std::string> refused = hooks.refedit_after(*this, before, spec.name);
        // A runner that failed keeps its own error.
        if (refused && result.ok()) result = fail(EngineError::message(std::move(*refused)));
    }

    // Entering or leaving the block editor swaps the whole drawing; the
    // upkeep hooks would compare unrelated drawings, so they are skipped.
    // So they are when the run stepped through the undo history (UNDO, U,
    // REDO, MREDO, also inside a script): the state put back had its upkeep
    // when it was made, and it must come back exactly as it was.
    const bool in_editor_now = has_document() && docs[current].block_edit.has_value();
    const DocState* ran_on = doc_id ? find_doc(docs, *doc_id) : nullptr;
    const bool stepped = ran_on != nullptr && ran_on->drawing != before &&
                         ran_on->at_restored_state();
    if (in_editor_now == was_in_editor && !stepped) {
        const DrawingPtr* before_ptr = had_doc ? &before : nullptr;
        if (hooks.groups_after) hooks.groups_after(*this, before_ptr);
        std::optional<std::string> refused;
        if (hooks.constraints_after)
            refused = hooks.constraints_after(*this, before_ptr, spec.undoable && result.ok());
        if (refused) {
            // What the constraints cannot keep goes whole, as a failed run
            // does: no upkeep follows and no step is recorded.
            if (doc_id) roll_back(*doc_id, before, selection_before);
            if (result.ok()) result = fail(EngineError::message(std::move(*refused)));
        } else {
            if (hooks.assoc_after) hooks.assoc_after(*this, before_ptr, doc_id);
            if (hooks.dims_after) hooks.dims_after(*this, before_ptr, doc_id);
        }
    }

    if (had_doc && spec.undoable) {
        EngineResult<void> refused = refuse_non_finite(doc_id, before, selection_before, spec.name);
        if (!refused) result = fail(refused.error());

        if (DocState* doc = find_doc(docs, *doc_id); doc != nullptr && doc->drawing != before) {
            // Under a Lisp program the program's own step covers the change.
            const bool lisp_running = lisp.busy && lisp.busy(*this);
            if (!lisp_running)
                doc->push_undo(Snapshot{std::string(spec.title), selection_before, before});
            ++doc->revision;
        }
    }
    return result;
}

void Session::roll_back(std::uint64_t doc_id, const DrawingPtr& drawing,
                        const std::vector<Handle>& selection) {
    if (DocState* doc = find_doc(docs, doc_id)) {
        doc->drawing = drawing;
        doc->selection = selection;
    }
}

EngineResult<void> Session::refuse_non_finite(std::optional<std::uint64_t> doc_id,
                                              const DrawingPtr& before,
                                              const std::vector<Handle>& selection,
                                              std::string_view command) {
    // Taken whatever the outcome, so that the entities it holds go with it.
    const std::optional<finite::Checked> checked = std::exchange(finite_checked, std::nullopt);
    DocState* doc = nullptr;
    if (doc_id) {
        doc = find_doc(docs, *doc_id);
    } else if (has_document()) {
        doc = &docs[current];
    }
    if (doc == nullptr || before == nullptr || doc->drawing == before) return {};

    const std::optional<Handle> bad =
        finite::first_non_finite(*before, *doc->drawing, checked ? &*checked : nullptr);
    if (!bad) return {};

    // The restored pointer makes the caller see no change.
    roll_back(doc->id, before, selection);
    return fail(EngineError::invalid_params(
        std::string(command),
        UserText("the result is too large: object {handle} would get infinite or "
                 "undefined coordinates. Nothing was changed",
                 {{"handle", bad->hex()}})));
}

} // namespace zendral_engine
