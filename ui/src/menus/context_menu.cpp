// The canvas's right-click menus as data, the recent typed values, carrying
// out a chosen id, and the timing of a right-click during a command.
#include "menus/context_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "menus/shortcuts.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::context_menu {

namespace {

namespace utf8 = zendral_base::utf8;
using menus::Entry;
using menus::Item;
using menus::Submenu;

using menus::push;
using menus::push_section;

Entry fixed(std::string label, std::string id, bool enabled = true) {
    return menus::plain_item(std::move(label), std::move(id), enabled);
}

// An item whose label is shown as written: a keyword or a typed value.
Entry as_written(std::string label, std::string id) {
    Entry e = fixed(std::move(label), std::move(id));
    // `entry_ui` does not translate a verbatim label, so a keyword that happens to match a menu
    // text still appears as the prompt spells it.
    std::get<Item>(e.v).verbatim = true;
    return e;
}

// The availability check returns a value when the command is not available, so an empty result
// means enabled. A command without a check is enabled in every state.
bool enabled_now(const zendral_engine::CommandSpec& spec, const zendral_engine::Session& s) {
    return spec.enabled == nullptr || !spec.enabled(s).has_value();
}

// The recent commands, newest first, as upper-case items.
std::vector<Entry> recent_commands(const CadApp& app) {
    std::vector<Entry> out;
    for (const std::string& name : app.session.recent_commands(8)) {
        const auto* spec = zendral_engine::find_command(name);
        // Names that are not in the command table are skipped, so fewer than eight items may come
        // back.
        if (spec == nullptr) continue;
        out.push_back(fixed(utf8::ascii_upper(name), name, enabled_now(*spec, app.session)));
    }
    return out;
}

// Whether the prompt asks for a point that a snap override may serve.
bool point_prompt(const CadApp& app) {
    const auto prompt = app.session.current_prompt();
    // Prompts that also accept a selection do not count, nor do those whose message begins with
    // "Select" in exactly this spelling.
    return prompt && prompt->accept.point && !prompt->accept.select &&
           !prompt->message.starts_with("Select");
}

// One object-snap item: `bit` picks the label through `kind_name`, `word` becomes the item's id.
struct SnapRow {
    std::uint32_t bit;
    std::string_view word;
};

std::vector<Entry> snap_rows(std::initializer_list<SnapRow> rows, bool enabled) {
    std::vector<Entry> out;
    for (const SnapRow& r : rows)
        out.push_back(fixed(std::string(zendral_engine::snap::kind_name(r.bit)),
                            std::string(r.word), enabled));
    return out;
}

} // namespace

std::optional<Entry> sub(std::string label, std::vector<Entry> children) {
    if (children.empty()) return std::nullopt;
    return Entry{Submenu{std::move(label), std::move(children)}};
}

// An unavailable command still gives an item, only a disabled one; none is kept for names the
// command table lacks.
std::optional<Entry> item(const CadApp& app, std::string_view id,
                          std::optional<std::string> label) {
    const auto* spec = zendral_engine::find_command(id);
    if (spec == nullptr) return std::nullopt;
    Item it;
    it.label = label ? std::move(*label) : std::string(spec->title);
    it.command = std::string(id);
    it.shortcut = menus::shown_shortcut(spec->shortcut);
    it.enabled = enabled_now(*spec, app.session);
    return Entry{std::move(it)};
}

std::vector<Entry> items(const CadApp& app, std::initializer_list<std::string_view> ids) {
    std::vector<Entry> out;
    for (std::string_view id : ids) push(out, item(app, id));
    return out;
}

// With the prefix "type:'" the id "pan.left" becomes "type:'pan.left". A submenu has no id of its
// own, so only its children change.
Entry prefix_ids(Entry entry, std::string_view prefix) {
    if (auto* it = std::get_if<Item>(&entry.v)) {
        it->command.insert(0, prefix);
    } else if (auto* s = std::get_if<Submenu>(&entry.v)) {
        for (Entry& child : s->children) child = prefix_ids(std::move(child), prefix);
    }
    return entry;
}

// Gives edit commands only when every selected entity that can be found has the same kind. A
// `LwPolyline` together with a `Polyline3d` counts as mixed, although each alone would offer
// "pedit".
std::vector<Entry> object_entries(const CadApp& app) {
    using zendral_model::KindId;
    const zendral_engine::Session& s = app.session;
    if (!s.has_document()) return {};
    const auto& doc = s.docs[s.current];
    if (doc.selection.empty() || !doc.drawing) return {};
    const zendral_model::Drawing& d = *doc.drawing;

    std::optional<KindId> kind;
    bool mixed = false;
    bool attributes = false;
    for (const zendral_model::Handle h : doc.selection) {
        const zendral_model::EntityPtr* found = d.entity(h);
        // A handle without an entity is passed over and does not make the selection mixed.
        if (found == nullptr || !*found) continue;
        const zendral_model::EntityKind& k = (*found)->kind;
        // `kind` is overwritten on each turn, but `mixed` is never cleared: Text, Hatch, Text sets
        // it at the second entity and it stays set.
        if (kind && *kind != k.id()) mixed = true;
        kind = k.id();
        if (const auto* insert = k.get<zendral_model::Insert>(); insert && !insert->attribs.empty())
            attributes = true;
    }
    // `kind` is still empty here when none of the selected handles led to an entity.
    if (!kind || mixed) return {};

    std::vector<Entry> out;
    switch (*kind) {
    case KindId::LwPolyline:
    case KindId::Polyline3d:
        push(out, item(app, "pedit", "Polyline Edit"));
        break;
    case KindId::Spline:
        push(out, item(app, "splinedit", "Spline Edit"));
        break;
    case KindId::Text:
    case KindId::MText:
    case KindId::AttDef:
        push(out, item(app, "textedit"));
        break;
    case KindId::Insert:
        push(out, item(app, "bedit"));
        push(out, item(app, "refedit"));
        // One insert with attributes among several is enough to offer this item.
        if (attributes) push(out, item(app, "attedit", "Edit Attributes..."));
        break;
    case KindId::Dimension:
        push(out, item(app, "dimtedit"));
        break;
    case KindId::MLeader:
        push(out, item(app, "mleaderedit"));
        break;
    case KindId::Hatch:
        push(out, item(app, "hatchedit"));
        break;
    case KindId::Viewport:
        push(out, item(app, "vpclip"));
        break;
    case KindId::Image:
        push(out, item(app, "imageclip"));
        break;
    default:
        break;
    }
    return out;
}

Sections entries(const CadApp& app) {
    const zendral_engine::Session& s = app.session;
    const bool selected = !s.selection_empty();
    Sections out;

    std::vector<Entry> repeat;
    if (s.last_command) {
        // Tested before the label is built, since the last command's name need not be in the
        // command table.
        if (zendral_engine::find_command(*s.last_command) != nullptr) {
            // The whole phrase is translated: word order differs between languages.
            const std::string name = utf8::ascii_upper(*s.last_command);
            push(repeat,
                 item(app, *s.last_command, i18n::format("Repeat {command}", {{"command", name}})));
        }
    }
    push(repeat, sub("Recent Commands", recent_commands(app)));
    push_section(out, std::move(repeat));

    // `has_document` has to come first: `current` is used as an index into `docs`.
    if (s.has_document() && s.docs[s.current].block_edit)
        push_section(out, items(app, {"bsave", "bsaveas", "bclose"}));

    std::vector<Entry> clip;
    push(clip, sub("Clipboard", items(app, {"cutclip", "copyclip", "copybase", "pasteclip",
                                            "pasteblock", "pasteorig"})));
    push(clip, sub("Isolate", items(app, {"isolateobjects", "hideobjects", "unisolateobjects"})));
    push_section(out, std::move(clip));

    if (selected) {
        std::vector<Entry> edit = items(app, {"erase", "move"});
        push(edit, item(app, "copy", "Copy Selection"));
        push(edit, item(app, "scale"));
        push(edit, item(app, "rotate"));
        push(edit, sub("Draw Order", items(app, {"draworder.front", "draworder.back",
                                                 "draworder.above", "draworder.under"})));
        push(edit, item(app, "group"));
        push(edit, item(app, "ungroup"));
        push_section(out, std::move(edit));
        // This list is empty for a mixed selection or for a kind without an editor.
        push_section(out, object_entries(app));
        push_section(out, items(app, {"addselected", "selectsimilar", "ai_deselect"}));
    }

    push_section(out, items(app, {"u", "redo", "pan", "zoom"}));
    push_section(out, items(app, {"qselect", "find"}));
    std::vector<Entry> last;
    if (selected) push(last, item(app, "properties"));
    push(last, item(app, "options"));
    push_section(out, std::move(last));
    return out;
}

// Every id built here carries a routing prefix, so `choose` feeds the click to the waiting prompt
// instead of starting a command by that name. The one exception is "snap:dsettings", which
// `choose` starts as a command.
std::optional<Sections> command_entries(const CadApp& app) {
    const auto prompt = app.session.current_prompt();
    if (!prompt) return std::nullopt;
    Sections out;
    push_section(out, {fixed("Enter", "key:enter"), fixed("Cancel", "key:cancel")});

    std::vector<Entry> recent;
    const auto& typed = app.cmdline.recent_input;
    // `note_input` appends at the back, so walking backwards lists the newest value first.
    for (auto it = typed.rbegin(); it != typed.rend() && recent.size() < kMaxRecentInput; ++it)
        recent.push_back(as_written(*it, "type:" + *it));
    std::vector<Entry> recent_section;
    push(recent_section, sub("Recent Input", std::move(recent)));
    push_section(out, std::move(recent_section));

    std::vector<Entry> keywords;
    for (const std::string& k : prompt->keywords)
        keywords.push_back(as_written(k, "keyword:" + k));
    push_section(out, std::move(keywords));

    // `snap_entries` makes the same test to enable its rows, so the rows shown here are enabled.
    if (point_prompt(app)) {
        std::vector<Entry> snaps;
        // The sections are flattened into one submenu, so their separators are lost but their
        // order stays.
        for (std::vector<Entry>& section : snap_entries(app))
            for (Entry& e : section) snaps.push_back(prefix_ids(std::move(e), "snap:"));
        std::vector<Entry> snap_section;
        push(snap_section, sub("Snap Overrides", std::move(snaps)));
        push_section(out, std::move(snap_section));
    }

    // The quote after "type:" is part of the submitted line: choosing "zoom.in" runs the line
    // "'zoom.in", which works inside the running command.
    const auto transparent = [&](std::string label, std::initializer_list<std::string_view> ids) {
        std::vector<Entry> children;
        for (Entry& e : items(app, ids)) children.push_back(prefix_ids(std::move(e), "type:'"));
        return sub(std::move(label), std::move(children));
    };
    std::vector<Entry> view;
    push(view, transparent("Pan", {"pan.left", "pan.right", "pan.up", "pan.down"}));
    push(view,
         transparent("Zoom", {"zoom.extents", "zoom.all", "zoom.previous", "zoom.in", "zoom.out"}));
    push_section(out, std::move(view));
    return out;
}

Sections snap_entries(const CadApp& app) {
    // Without a point prompt the rows stay visible but disabled; only the settings item can then
    // be chosen.
    const bool p = point_prompt(app);
    Sections out;
    std::vector<Entry> aids{fixed("Temporary track point", "_tt", p), fixed("From", "_from", p),
                            fixed("Mid Between 2 Points", "_m2p", p)};
    std::vector<Entry> filters;
    for (std::string_view f : {".X", ".Y", ".Z", ".XY", ".XZ", ".YZ"})
        filters.push_back(fixed(std::string(f), utf8::ascii_lower(f), p));
    push(aids, sub("Point Filters", std::move(filters)));
    push_section(out, std::move(aids));
    // Each row holds a single bit, and the three lists together use every power of two from 1 to
    // 8192 once. A repeated bit would show the same label twice.
    push_section(
        out,
        snap_rows({{1, "_endp"}, {2, "_mid"}, {32, "_int"}, {2048, "_app"}, {4096, "_ext"}}, p));
    push_section(out, snap_rows({{4, "_cen"}, {1024, "_gcen"}, {16, "_qua"}, {256, "_tan"}}, p));
    push_section(
        out,
        snap_rows({{128, "_per"}, {8192, "_par"}, {8, "_nod"}, {64, "_ins"}, {512, "_nea"}}, p));
    push_section(out, {fixed("None", "_non", p)});
    push_section(out, {fixed("Osnap Settings...", "dsettings", true)});
    return out;
}

void choose(CadApp& app, std::string_view id) {
    zendral_engine::Session& s = app.session;
    // The shortest routing prefixes, "type:" and "snap:", have five characters, so a shorter id
    // such as "u" or "move" can only be a command name. Longer names such as "erase" fall through
    // to the last branch.
    if (id.size() < 5) {
        app.cmdline.buffer.clear();
        app.start(id);
    } else if (id == "key:cancel") {
        app.cmdline.buffer.clear();
        // Cancel goes to the session directly, not through the command line.
        s.escape();
    } else if (id == "key:enter") {
        app.cmdline.buffer.clear();
        (void)app.run_cmdline("");
    } else if (id.starts_with("type:")) {
        app.cmdline.buffer.clear();
        (void)app.run_cmdline(id.substr(5));
    } else if (id.starts_with("keyword:")) {
        app.cmdline.buffer.clear();
        // The keyword reaches the session as a typed input and is not parsed as a line. A refusal
        // is echoed, since no caller sees the result.
        if (auto r = s.input(
                zendral_engine::Input{zendral_engine::Input::Keyword{std::string(id.substr(8))}});
            !r)
            s.echo(r.error());
    } else if (id.starts_with("snap:")) {
        // Unlike the other branches, this one does not clear the buffer before a snap word, so
        // half-typed text is not discarded here.
        const std::string_view word = id.substr(5);
        // The settings item shares the snap prefix but names a command, so it is started and not
        // given to the prompt as an answer.
        if (word == "dsettings") {
            app.cmdline.buffer.clear();
            app.start("dsettings");
        } else {
            (void)app.run_cmdline(word);
        }
    } else {
        app.cmdline.buffer.clear();
        app.start(id);
    }
}

void note_input(CadApp& app, std::string_view text) {
    // The copy also keeps the value valid if `text` views an element of the list that is erased
    // below.
    const std::string value(utf8::trim(text));
    // The state is read at the time of the call, so a line noted after its command has ended is
    // dropped.
    if (value.empty() || !in_prompt(app)) return;
    auto& recent = app.cmdline.recent_input;
    // Removing the old copy first moves a repeated value to the end: A, B, C followed by A gives
    // B, C, A.
    recent.erase(std::remove(recent.begin(), recent.end(), value), recent.end());
    recent.push_back(value);
    // The oldest values sit at the front; a ninth value pushes out the first.
    if (recent.size() > kMaxRecentInput)
        recent.erase(recent.begin(),
                     recent.begin() + static_cast<std::ptrdiff_t>(recent.size() - kMaxRecentInput));
}

bool in_prompt(const CadApp& app) {
    const zendral_engine::Session& s = app.session;
    if (s.running) return true;
    // `request_prompt` is a callable that may be empty, so it is tested before it is called.
    return s.lisp.request_prompt && s.lisp.request_prompt(s).has_value();
}

bool in_command_state(const CadApp& app) {
    return in_prompt(app) && !app.snap_menu;
}

// The two clocks are never mixed: if either stamp is missing, both ends come from the frame times.
double held_for(const Press& press, const RightClick& release) {
    if (press.stamp && release.stamp) {
        // Unsigned subtraction gives the span across the clock's wrap.
        const std::uint32_t ms = *release.stamp - *press.stamp;
        return static_cast<double>(ms) / 1000.0;
    }
    return release.time - press.time;
}

bool opens_command_menu(const CadApp& app, std::optional<Press>& press, const RightClick& click) {
    // A press outside the canvas is not stored, so its release opens nothing even when the pointer
    // has moved onto the canvas.
    if (click.pressed && click.hovered && click.pointer)
        press = Press{click.time, *click.pointer, click.stamp};
    if (!click.released || !press) return false;
    const Press taken = *press;
    // The press is taken before the remaining checks, so a release that fails them still uses it
    // up and no later release can pair with it.
    press.reset();
    if (!click.pointer || !in_command_state(app)) return false;
    const double dx = click.pointer->x - taken.pos.x;
    const double dy = click.pointer->y - taken.pos.y;
    // A move of 3 by 4 points is 5 and passes; 5 by 5 is about 7.07 and does not. The negated form
    // also turns away a distance that is not a number.
    if (!(std::hypot(dx, dy) <= kMenuSlop)) return false;
    // A hold of exactly 0.25 s already opens the menu. A release after 0.1 s opens it only when
    // the profile does not ask for timed clicks.
    return held_for(taken, click) >= kQuickClick || !app.time_sensitive_right_click;
}

} // namespace zendral_ui::context_menu
