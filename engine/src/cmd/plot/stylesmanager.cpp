// STYLESMANAGER: the plot style tables of the current drawing. Each action
// works on copies of the tables; a table is stored only after every check has
// passed, and only when the drawing would differ, so a refusal leaves the
// drawing as it was and a change to nothing records no step.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/plot/plotstyle.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style_file.hpp"

#include "../file_detail.hpp"

namespace zendral_engine::cmd::layout::plotstyle {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;
namespace utf8 = zendral_base::utf8;
namespace ps = zendral_model::plotstyle;

// Given to both `bad` and `path_param`, so errors raised here and those from reading a path carry
// the same command name.
constexpr std::string_view kManagerCommand = "stylesmanager";
// Both extensions must stay in lower case, because `manager_ends_with` lowers the name but not the
// extension it compares with.
constexpr std::string_view kManagerCtb = ".ctb";
constexpr std::string_view kManagerStb = ".stb";

// `create` and `remove` stand for the words "new" and "delete", which C++ reserves.
enum class ManagerAction { list, get, create, set, remove, load, save };

// The words as callers give them. They must be in lower case, since the input is lowered before
// the comparison.
constexpr std::array<std::pair<std::string_view, ManagerAction>, 7> kManagerActions{{
    {"list", ManagerAction::list},
    {"get", ManagerAction::get},
    {"new", ManagerAction::create},
    {"set", ManagerAction::set},
    {"delete", ManagerAction::remove},
    {"load", ManagerAction::load},
    {"save", ManagerAction::save},
}};

EngineError manager_bad(std::string_view message) {
    return bad(kManagerCommand, message);
}

// A missing action means `list`, the harmless choice. Letter case is ignored, so "SAVE" gives
// `save`; an unknown word is refused instead of falling back to the list.
EngineResult<ManagerAction> manager_action(const json& args) {
    const auto given = str_param(args, "action");
    if (!given) return ManagerAction::list;
    const std::string lowered = utf8::ascii_lower(*given);
    for (const auto& [name, action] : kManagerActions)
        if (name == lowered) return action;
    return fail(
        manager_bad("unknown action `" + lowered + "` (list, get, new, set, delete, load, save)"));
}

// Applies one limit, `kMostNameChars`, to names and descriptions alike. It cuts by characters, not
// bytes, so a multi-byte character is not split.
std::string manager_cut(std::string_view text) {
    return std::string(utf8::first_chars(text, kMostNameChars));
}

// "Plan.CTB" ends in ".ctb" here, so an extension typed in capitals is not appended a second time.
bool manager_ends_with(std::string_view name, std::string_view extension) {
    return utf8::ascii_lower(name).ends_with(extension);
}

// Stores the table unless the drawing already holds it exactly so: taking
// the drawing for writing counts as a change.
EngineResult<void> manager_commit(Session& session, PlotStyleTable table) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const PlotStyleTable* held = (*state)->drawing->plot_style_tables.find(table.name);
    if (held != nullptr && *held == table) return {};
    // `held` points into the drawing as it was read. Taking the drawing for writing may give a
    // copy, so `store` looks the table up again there instead of using that pointer.
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    store(**writable, std::move(table));
    return {};
}

// ---- The actions

JsonValue manager_list(const Drawing& drawing) {
    // A name that yields no table is left out of the list and does not fail the whole call.
    json tables = json::array();
    for (const std::string& name : ps::plot_style_table_names(drawing))
        if (auto table = ps::plot_style_table(drawing, name))
            tables.push_back(table_summary(drawing, *table));
    return JsonValue(json{{"tables", std::move(tables)}});
}

// Returns the full table with two flags added from `table_summary`, so that `get` and `list` agree
// on where a table comes from.
EngineResult<JsonValue> manager_get(const Drawing& drawing, const json& args) {
    auto name = table_name(args);
    if (!name) return fail(name.error());
    auto table = find_table(drawing, *name);
    if (!table) return fail(table.error());
    json shown = ps::to_json_value(*table);
    const json summary = table_summary(drawing, *table);
    shown["inDrawing"] = summary.at("inDrawing");
    shown["builtin"] = summary.at("builtin");
    return JsonValue(std::move(shown));
}

// Settles the kind first, then the name, then the repair, and stores last. Only tables the drawing
// itself holds block a name, so a built-in table's name can be taken by one of the drawing's own.
EngineResult<JsonValue> manager_new(Session& session, const Drawing& drawing, const json& args) {
    auto name = table_name(args);
    if (!name) return fail(name.error());

    PlotStyleTable table;
    // With `from`, the kind comes from the source and `kind` is not read. Copying a
    // colour-dependent table to "Plan.stb" is therefore refused below.
    if (const auto from = str_param(args, "from")) {
        auto source = find_table(drawing, *from);
        if (!source) return fail(source.error());
        table = std::move(*source);
    } else {
        // The extension suggests the kind and an explicit `kind` overrides it: "Plan.stb" starts
        // as named, plain "Plan" as colour-dependent.
        bool named = manager_ends_with(*name, kManagerStb);
        if (const auto kind = str_param(args, "kind")) {
            const std::string k = utf8::ascii_lower(*kind);
            if (k == "stb" || k == "named") {
                named = true;
            } else if (k == "ctb" || k == "colordependent") {
                named = false;
            } else {
                return fail(manager_bad("`kind` must be colorDependent or named"));
            }
        }
        // The name is left blank because it is set further down for new and copied tables alike.
        table =
            named ? PlotStyleTable::named("", "", {}) : PlotStyleTable::color_dependent("", "", {});
    }

    // Read from the table, not from the arguments, since a copied source may have decided it.
    // "Plan" with kind "named" becomes "Plan.stb", while "Plan.ctb" with that kind is refused.
    const bool named = table.kind == PlotStyleKind::named;
    const std::string_view extension = named ? kManagerStb : kManagerCtb;
    const std::string_view other = named ? kManagerCtb : kManagerStb;
    // Tested before the extension is appended; otherwise "Plan.ctb" would pass as "Plan.ctb.stb".
    if (manager_ends_with(*name, other)) {
        return fail(manager_bad(std::string("a ") + (named ? "named" : "colour-dependent") +
                                " table's name ends in " + std::string(extension)));
    }
    if (!manager_ends_with(*name, extension)) *name += extension;

    // Replaces the source's name on a copy. The source's description stays unless a new one is
    // given.
    table.name = *name;
    if (const auto description = str_param(args, "description"))
        table.description = manager_cut(*description);
    table = PlotStyleTable::sanitized(std::move(table));
    // The name as kept decides: a long name loses its extension to the cut,
    // and must not replace the table that name already belongs to.
    if (drawing.plot_style_tables.find(*name) != nullptr ||
        drawing.plot_style_tables.find(table.name) != nullptr)
        return fail(manager_bad("plot style table `" + *name + "` already exists"));

    // Built before the table is moved into `manager_commit`, after which it can't be read.
    json summary = table_summary(drawing, table);
    if (auto stored = manager_commit(session, std::move(table)); !stored)
        return fail(stored.error());
    return JsonValue(std::move(summary));
}

// Works on a copy in a fixed order: description, removal, then the style edit, so one call can
// remove one style and add another. A failure at any of these steps drops the copy. A table found
// but not held by the drawing is added to it when stored.
EngineResult<JsonValue> manager_set(Session& session, const Drawing& drawing, const json& args) {
    auto name = table_name(args);
    if (!name) return fail(name.error());
    auto table = find_table(drawing, *name);
    if (!table) return fail(table.error());
    const bool named = table->kind == PlotStyleKind::named;

    if (const auto description = str_param(args, "description"))
        table->description = manager_cut(*description);

    if (const auto removing = str_param(args, "removeStyle")) {
        if (!named) return fail(manager_bad("a colour-dependent table always has 255 styles"));
        const std::string_view wanted = utf8::trim(*removing);
        // Compared after trimming and without regard to ASCII case, so " NORMAL " is refused too.
        if (utf8::ascii_iequal(wanted, "normal"))
            return fail(manager_bad("the Normal style can't be removed"));
        auto& styles = table->styles.records_mut();
        const auto removed = std::erase_if(
            styles, [&](const PlotStyle& s) { return utf8::ascii_iequal(s.name, wanted); });
        if (removed == 0)
            return fail(
                manager_bad("`" + *name + "` has no style `" + std::string(*removing) + "`"));
    }

    std::optional<std::string> edited; // the name of the style set
    // Edits the style of that name, or in a named table adds it when there is none. A missing and
    // a blank `style.name` are refused alike.
    if (const json* edit = member(args, "style")) {
        const auto given = str_param(*edit, "name");
        const std::string_view wanted = given ? utf8::trim(*given) : std::string_view();
        if (wanted.empty()) return fail(manager_bad("`style.name` is required"));
        auto& styles = table->styles.records_mut();
        auto found = std::find_if(styles.begin(), styles.end(), [&](const PlotStyle& s) {
            return utf8::ascii_iequal(s.name, wanted);
        });
        if (found == styles.end()) {
            if (!named)
                return fail(manager_bad("`" + *name + "` has no style `" + std::string(wanted) +
                                        "` (colour-dependent styles are Color_1 to Color_255)"));
            // Checked only when a style is added, so a full table can still have its styles
            // edited.
            if (styles.size() >= kMostNamedStyles)
                return fail(manager_bad("the table has too many styles"));
            // Adding may move the vector's storage and leave `found` invalid, so it is taken again
            // from the new end.
            styles.push_back(PlotStyle::object(manager_cut(wanted)));
            found = std::prev(styles.end());
        }
        if (auto done = edit_style(*found, *edit); !done) return fail(done.error());
        // A copy of its own, because the table holding the style is moved away just below.
        edited = found->name;
    }

    PlotStyleTable repaired = PlotStyleTable::sanitized(std::move(*table));
    // The repair keeps one style per name in any letter case, so a new style
    // whose name differs from a stored one only in non-ASCII case would be
    // dropped again; say so rather than report a change that did not happen.
    if (edited && std::none_of(repaired.styles.records().begin(), repaired.styles.records().end(),
                               [&](const PlotStyle& s) { return s.name == *edited; }))
        return fail(manager_bad("`" + *name + "` already has a style named `" + *edited +
                                "` in another letter case"));
    json shown = ps::to_json_value(repaired);
    if (auto stored = manager_commit(session, std::move(repaired)); !stored)
        return fail(stored.error());
    return JsonValue(std::move(shown));
}

// Looks only at tables the drawing holds, ignoring ASCII case. The search runs before the drawing
// is taken for writing, so a refusal counts as no change.
EngineResult<JsonValue> manager_delete(Session& session, const Drawing& drawing, const json& args) {
    auto name = table_name(args);
    if (!name) return fail(name.error());
    const auto matches = [&](const PlotStyleTable& t) { return utf8::ascii_iequal(t.name, *name); };
    if (std::none_of(drawing.plot_style_tables.begin(), drawing.plot_style_tables.end(), matches))
        return fail(manager_bad("the drawing keeps no plot style table `" + *name +
                                "` (built-in tables can't be deleted)"));
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    // Erases from the writable drawing; `drawing` is the read-only one fetched at the start.
    std::erase_if((*writable)->plot_style_tables.records_mut(), matches);
    return JsonValue(json{{"deleted", *name}});
}

// The file text `text` gives, else the file at `path`.
EngineResult<std::string> manager_file_text(const json& args) {
    constexpr std::string_view kNeither = "`path` or `text` is required";
    if (!args.is_object()) return fail(manager_bad(kNeither));
    // `text` wins over `path`: when both are given, the path is neither checked nor read.
    if (const auto text = str_param(args, "text")) return std::string(*text);
    // Two layers: the outer one fails for a bad path, the inner one is empty when no path was
    // given.
    auto path = path_param(kManagerCommand, args, "path");
    if (!path) return fail(path.error());
    if (!*path) return fail(manager_bad(kNeither));
    const std::string file(**path);
    auto bytes = zendral_base::disk::read_regular_file(file, ps::kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().fault == zendral_base::disk::ReadFault::too_large)
            return fail(manager_bad(file + ": the plot style table file is too large"));
        return fail(manager_bad(file + ": " + bytes.error().text));
    }
    return std::move(*bytes);
}

// Unlike `new`, this replaces a table of the same name that the drawing holds, and leaves the
// name's extension as it is.
EngineResult<JsonValue> manager_load(Session& session, const Drawing& drawing, const json& args) {
    auto text = manager_file_text(args);
    if (!text) return fail(text.error());
    auto table = PlotStyleTable::from_file_text(*text);
    if (!table) return fail(manager_bad(table.error()));
    // A `name` given here overrides the one in the file; a blank one is ignored and the file's
    // name stays.
    if (const auto name = str_param(args, "name")) {
        const std::string_view trimmed = utf8::trim(*name);
        if (!trimmed.empty()) table->name = manager_cut(trimmed);
    }
    if (table->name.empty()) return fail(manager_bad("the table has no name: pass `name`"));

    json summary = table_summary(drawing, *table);
    if (auto stored = manager_commit(session, std::move(*table)); !stored)
        return fail(stored.error());
    return JsonValue(std::move(summary));
}

// Needs no session, as it only reads the drawing. Without a path the text itself is the result;
// with one, the result gives the size in bytes of what was written.
EngineResult<JsonValue> manager_save(const Drawing& drawing, const json& args) {
    auto name = table_name(args);
    if (!name) return fail(name.error());
    auto table = find_table(drawing, *name);
    if (!table) return fail(table.error());
    const std::string text = table->to_file_text();
    auto path = path_param(kManagerCommand, args, "path");
    if (!path) return fail(path.error());
    if (!*path) return JsonValue(json{{"name", *name}, {"text", text}});

    const std::string file(**path);
    if (auto written = file::detail::replace_file(file, text); !written)
        return fail(manager_bad(file + ": " + written.error()));
    return JsonValue(json{{"bytes", text.size()}, {"name", *name}, {"path", file}});
}

} // namespace

// Trims before it cuts, so leading spaces don't use up the character limit. The actions that must
// have a table name read it here and thus refuse a missing or blank one alike.
EngineResult<std::string> table_name(const json& args) {
    const auto given = str_param(args, "name");
    const std::string_view trimmed = given ? utf8::trim(*given) : std::string_view();
    if (trimmed.empty()) return fail(manager_bad("`name` (the table) is required"));
    return manager_cut(trimmed);
}

// Hands back a table the caller owns, so `manager_set` can edit it without touching the drawing.
EngineResult<PlotStyleTable> find_table(const Drawing& drawing, std::string_view name) {
    if (auto table = ps::plot_style_table(drawing, name)) return std::move(*table);
    return fail(manager_bad("no plot style table `" + std::string(name) + "`"));
}

// The drawing's own table hides a built-in one of the same name: it shows `inDrawing` true and
// `builtin` false. A built-in table the drawing doesn't hold shows the reverse, and a name known
// to neither gives false for both.
json table_summary(const Drawing& drawing, const PlotStyleTable& table) {
    const bool in_drawing = drawing.plot_style_tables.find(table.name) != nullptr;
    const bool builtin = !in_drawing && PlotStyleTable::builtin(table.name).has_value();
    return json{{"builtin", builtin},
                {"description", table.description},
                {"inDrawing", in_drawing},
                {"kind", table.kind == PlotStyleKind::named ? "named" : "colorDependent"},
                {"name", table.name},
                {"styles", table.styles.size()}};
}

// A table of the same name is replaced where it stands, so the order of the tables is kept; a new
// one goes to the end.
void store(Drawing& drawing, PlotStyleTable table) {
    if (PlotStyleTable* held = drawing.plot_style_tables.find_mut(table.name)) {
        *held = std::move(table);
    } else {
        drawing.plot_style_tables.push_back(std::move(table));
    }
}

EngineResult<JsonValue> run_stylesmanager(Session& session, const json& args) {
    auto action = manager_action(args);
    if (!action) return fail(action.error());
    auto state = session.state();
    if (!state) return fail(state.error());
    // Kept alive while the drawing may be copied for writing.
    const DrawingPtr drawing = (*state)->drawing;

    // `list` leaves the switch and is answered after it, which gives the function a return on
    // every path.
    switch (*action) {
    case ManagerAction::list:
        break;
    case ManagerAction::get:
        return manager_get(*drawing, args);
    case ManagerAction::create:
        return manager_new(session, *drawing, args);
    case ManagerAction::set:
        return manager_set(session, *drawing, args);
    case ManagerAction::remove:
        return manager_delete(session, *drawing, args);
    case ManagerAction::load:
        return manager_load(session, *drawing, args);
    case ManagerAction::save:
        return manager_save(*drawing, args);
    }
    return manager_list(*drawing);
}

} // namespace zendral_engine::cmd::layout::plotstyle
