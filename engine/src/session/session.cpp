// The session record and the basic access to the current document that every
// other part of the command road uses.
#include "zendral_engine/session/session.hpp"

#include <algorithm>
#include <unordered_set>

#include "zendral_base/utf8.hpp"

#include "cmd/annotate/dim_blocks.hpp"
#include "cmd/blocks/bedit.hpp"
#include "cmd/blocks/refedit.hpp"
#include "cmd/constraints/resolve.hpp"
#include "cmd/groups/groups.hpp"
#include "cmd/groups/pick.hpp"
#include "cmd/tables/table_recalc.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/pointmod.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/lisp_state.hpp"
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
    // Picks of group members bring in the rest of their groups (PICKSTYLE).
    s.aids.expand_groups = &cmd::groups::pick::expand;

    // Typed expressions, C: functions and programs waiting for input.
    s.lisp_state = lisp::make_state();
    lisp::install_host(s.lisp);

    // An open reference edit keeps every other command inside its working set.
    s.hooks.refedit_after = &cmd::blocks::refedit::after_command;
    // Groups forget the members a command deleted.
    s.hooks.groups_after = &cmd::groups::after_command;
    // Constraints lose their deleted objects, infer for new ones and are
    // solved again around the objects a command edited.
    s.hooks.constraints_after = &cmd::constraints::after_command;
    // Associative dimensions follow their geometry after every command.
    s.hooks.assoc_after = &assoc::after_command;
    // Each dimension a command made or changed holds the block that draws it.
    s.hooks.dims_after = &cmd::annotate::dim_blocks_after;
    // The block editor edits model space only.
    s.hooks.refused_in_editor = &cmd::blocks::bedit::refused_in_editor;
    // REGEN recomputes the formula cells of every table.
    s.recalc_tables = &cmd::table::cells::recalc_for_session;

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

namespace {

constexpr std::string_view kCutOpen = "\xE2\x80\xA6 (cut: "; // "… (cut: "
constexpr std::string_view kCutClose = " characters)";

// 30000000 as "30,000,000".
std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The line as the history keeps it.
std::string kept_line(std::string line) {
    // Only a line that can hold more characters than kept is counted.
    if (line.size() <= kMaxHistoryChars) return line;
    const std::size_t chars = zendral_base::utf8::count(line);
    if (chars <= kMaxHistoryChars) return line;
    std::string out(zendral_base::utf8::first_chars(line, kMaxHistoryChars));
    out += kCutOpen;
    out += grouped(chars);
    out += kCutClose;
    return out;
}

} // namespace

std::optional<std::size_t> history_cut_note(std::string_view line) {
    if (!line.ends_with(kCutClose)) return std::nullopt;
    const std::size_t open = line.rfind(kCutOpen);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view number =
        line.substr(open + kCutOpen.size(), line.size() - kCutClose.size() - open - kCutOpen.size());
    if (number.empty() || number.find_first_not_of("0123456789,") != std::string_view::npos)
        return std::nullopt;
    // A cut line keeps exactly kMaxHistoryChars characters before its note.
    if (zendral_base::utf8::count(line.substr(0, open)) != kMaxHistoryChars) return std::nullopt;
    return open;
}

namespace {

// Appends the line as shown and, for a translated one, its English text.
void add_line(Session& s, std::string line, std::optional<std::string> english) {
    std::vector<std::string>& history = s.history;
    std::vector<std::optional<std::string>>& english_lines = s.history_english;
    history.push_back(kept_line(std::move(line)));
    english_lines.push_back(english ? std::optional<std::string>(kept_line(std::move(*english)))
                                    : std::nullopt);
    ++s.echoes;
    s.history_bytes =
        history.size() == 1 ? history.back().size() : s.history_bytes + history.back().size();
    const auto drop = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            s.history_bytes -= std::min(s.history_bytes, history[i].size());
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // The English texts belong to the last lines: as many as there are lines.
    const auto align = [&] {
        if (english_lines.size() > history.size())
            english_lines.erase(english_lines.begin(),
                                english_lines.begin() +
                                    static_cast<std::ptrdiff_t>(english_lines.size() - history.size()));
    };
    if (history.size() > kMaxHistory) drop(1000);
    if (s.history_bytes <= kMaxHistoryBytes) return align();
    // The count may be stale (lines removed elsewhere): measured again
    // before anything goes.
    s.history_bytes = 0;
    for (const std::string& l : history) s.history_bytes += l.size();
    if (s.history_bytes <= kMaxHistoryBytes) return align();
    std::size_t n = 0;
    for (std::size_t bytes = s.history_bytes; bytes > kMaxHistoryBytes / 4 * 3 && n + 1 < history.size();
         ++n)
        bytes -= history[n].size();
    drop(n);
    align();
}

} // namespace

void Session::echo(std::string line) {
    add_line(*this, std::move(line), std::nullopt);
}

namespace {

// A line shown in the interface's language, the history keeping its English
// text where the two differ.
void add_shown(Session& s, std::string english, std::string line) {
    if (line == english) return add_line(s, std::move(line), std::nullopt);
    add_line(s, std::move(line), std::move(english));
}

} // namespace

void Session::echo(const UserText& said) {
    if (!translate) return add_line(*this, said.text(), std::nullopt);
    add_shown(*this, said.text(), translate(said));
}

namespace {

// The lines of an error (EngineError::echoed_lines): the first in the form
// `form` gives it, in the interface's language where a translator is set,
// then each line it lists.
template <class Form>
void add_error(Session& s, const EngineError& error, Form form) {
    const auto [first, then] = error.echoed_lines();
    if (!s.translate) {
        add_line(s, form(first, Translator{}), std::nullopt);
    } else {
        add_shown(s, form(first, Translator{}), form(first, s.translate));
    }
    for (const UserText& line : then) s.echo(line);
}

} // namespace

void Session::echo(const EngineError& error) {
    add_error(*this, error,
              [](const EngineError& e, const Translator& t) { return e.user_text(t); });
}

void Session::echo_text(const EngineError& error) {
    add_error(*this, error, [](const EngineError& e, const Translator& t) { return e.text(t); });
}

std::string_view Session::english_line(std::size_t index) const {
    // history_english lines up with the end of history.
    const std::size_t from_end = history.size() - index;
    if (from_end <= history_english.size()) {
        const std::optional<std::string>& english =
            history_english[history_english.size() - from_end];
        if (english) return *english;
    }
    return history[index];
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
    // Handles in rising order repeat none: select all and window selections
    // of a drawing in handle order are taken as they are, without a set of
    // a million handles built to find no repeat.
    const bool rising = std::adjacent_find(handles.begin(), handles.end(), [](Handle a, Handle b) {
                            return a >= b;
                        }) == handles.end();
    if (!rising) {
        std::unordered_set<std::uint64_t> seen;
        seen.reserve(handles.size());
        std::erase_if(handles, [&](Handle h) { return !seen.insert(h.value).second; });
    }
    docs[current].selection = std::move(handles);
}

void Session::remember_selection(std::vector<Handle> handles) {
    if (has_document()) docs[current].previous_selection = std::move(handles);
}

Drawing plain_drawing(bool metric) {
    if (metric) return Drawing::new_metric();
    Drawing drawing = Drawing::bare();
    drawing.header = zendral_model::Header::imperial();
    return drawing;
}

std::size_t Session::new_drawing(bool metric) {
    ++untitled_count;
    DocState doc = DocState::make(plain_drawing(metric), "Drawing" + std::to_string(untitled_count),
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
