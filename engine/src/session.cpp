// The session record and the basic access to the current document that every
// other part of the command road uses.
#include "zendral_engine/session.hpp"

#include <algorithm>
#include <unordered_set>

#include "zendral_engine/assoc.hpp"
#include "zendral_engine/cmd/blocks/bedit.hpp"
#include "zendral_engine/cmd/blocks/refedit.hpp"
#include "zendral_engine/lisp_state.hpp"
#include "zendral_engine/pointmod.hpp"
#include "zendral_engine/select.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine {

using zendral_model::Drawing;
using zendral_model::Handle;

Session Session::empty() {
    Session s;

    // Picks, windows, fences, polygons and groups use the selection geometry;
    // typed snap words, filters and modifiers the point modifiers.
    select::install(s.aids);
    pointmod::install(s.aids);

    // Typed expressions, C: functions and programs waiting for input.
    s.lisp_state = lisp::make_state();
    lisp::install_host(s.lisp);

    // An open reference edit keeps every other command inside its working set.
    s.hooks.refedit_after = &cmd::blocks::refedit::after_command;
    // Associative dimensions follow their geometry after every command.
    s.hooks.assoc_after = &assoc::after_command;
    // The block editor edits model space only.
    s.hooks.refused_in_editor = &cmd::blocks::bedit::refused_in_editor;

    // Zoom All in a layout shows the layout's sheet as the renderer lays it
    // out, not the model's limits.
    s.paper.sheet_size = [](const Drawing& d,
                            std::string_view layout) -> std::optional<zendral_geom::Vec2> {
        if (auto sheet = zendral_render::paper::sheet(d, layout)) return sheet->size;
        return std::nullopt;
    };

    return s;
}

Session::~Session() = default;

void Session::echo(std::string line) {
    history.push_back(std::move(line));
    ++echoes;
    if (history.size() > kMaxHistory) history.erase(history.begin(), history.begin() + 1000);
}

EngineResult<const DocState*> Session::state() const {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    return &docs[current];
}

EngineResult<DocState*> Session::state_mut() {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    return &docs[current];
}

EngineResult<Drawing*> Session::doc_mut() {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    return &zendral_model::make_mut(docs[current].drawing);
}

void Session::touch() {
    if (has_document()) ++docs[current].revision;
}

zendral_model::Space Session::space() const {
    return has_document() ? docs[current].edit_space() : zendral_model::Space::model();
}

std::optional<std::string> Session::layout_space() const {
    if (!has_document()) return std::nullopt;
    return docs[current].layout;
}

std::vector<Handle> Session::selection() const {
    return has_document() ? docs[current].selection : std::vector<Handle>{};
}

bool Session::selection_empty() const {
    return !has_document() || docs[current].selection.empty();
}

void Session::set_selection(std::vector<Handle> handles) {
    if (!has_document()) return;
    std::unordered_set<std::uint64_t> seen;
    std::erase_if(handles, [&](Handle h) { return !seen.insert(h.value).second; });
    docs[current].selection = std::move(handles);
}

void Session::remember_selection(std::vector<Handle> handles) {
    if (has_document()) docs[current].previous_selection = std::move(handles);
}

std::size_t Session::new_drawing(bool metric) {
    ++untitled_count;
    Drawing drawing = metric ? Drawing::new_metric() : Drawing::bare();
    if (!metric) drawing.header = zendral_model::Header::imperial();
    DocState doc = DocState::make(std::move(drawing), "Drawing" + std::to_string(untitled_count),
                                  std::nullopt);
    doc.store_view(metric ? View{{210.0, 148.5}, 297.0} : View{{6.0, 4.5}, 10.0});
    if (running) cancel();
    docs.push_back(std::move(doc));
    current = docs.size() - 1;
    return current;
}

const CommandSpec* Session::find_spec(std::string_view name) const {
    for (const CommandSpec& spec : extra_commands)
        if (spec.name == name) return &spec;
    return find_command(name);
}

ModifierSource Session::modifier_source() const {
    return [](const Session& s) { return s.point_mods; };
}

} // namespace zendral_engine
