// Attribute extraction: which references, their values, the columns and
// rows, the JSON runner and the typed command.
#include "cmd/blocks/extract.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks::extract {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Attrib;
using zendral_model::Drawing;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Insert;

namespace {

constexpr std::string_view kExtractCommand = "dataextraction";
constexpr double kExtractDegreesPerRadian = 57.29577951308232;

// A text argument that holds something besides white space.
std::optional<std::string> extract_filled_text(const json& args, std::string_view key) {
    const std::optional<std::string_view> text = str_param(args, key);
    // Trimming serves only the test: blank text counts as not given, while other text is returned
    // with its outer spaces intact.
    if (!text || utf8::trim(*text).empty()) return std::nullopt;
    return std::string(*text);
}

// The record of one reference, or none when it is not extracted.
std::optional<Found> extract_found_of(const Drawing& d, const zendral_model::Entity& e,
                                      const Options& options) {
    const Insert* ref = e.kind.get<Insert>();
    // A starred name is dropped by its spelling alone, which also covers a reference whose
    // definition cannot be found.
    if (ref == nullptr || ref->block.starts_with('*')) return std::nullopt;
    // A missing definition does not drop the reference. It is then listed under the name it
    // carries, without constant attributes.
    const std::shared_ptr<const zendral_model::Block>* def = d.block(ref->block);
    // Anonymous blocks belong to other objects (dimensions, hatches, arrays).
    if (def != nullptr && (*def)->anonymous) return std::nullopt;
    if (!filter_passes(options.blocks, ref->block)) return std::nullopt;

    Found f;
    // The definition's spelling is preferred, so a reference to "door" is listed as "Door" when
    // the block is stored that way.
    f.name = def != nullptr ? (*def)->name : ref->block;
    f.handle = e.handle.hex();
    f.layer = e.common.layer;
    f.position = ref->insert.xy();
    // The reference holds radians and the record holds degrees: a quarter turn, about 1.5708,
    // comes out as 90.
    f.rotation = ref->rotation * kExtractDegreesPerRadian;
    // Tags are upper-cased as they are collected, because tabulate compares them exactly:
    // "Part_No" and "PART_NO" must share a column.
    for (const Attrib& a : ref->attribs)
        f.values.emplace_back(utf8::ascii_upper(a.tag), a.text.value);
    if (def != nullptr) {
        // A constant attribute shows from the definition on every reference.
        for (const EntityPtr& de : (*def)->entities.iter()) {
            const Attrib* attdef = de->kind.get<Attrib>();
            if (attdef == nullptr || !attdef->constant) continue;
            // A value that the reference carries itself wins over the constant one of the
            // definition, and the tag is not entered twice.
            const bool present = std::any_of(f.values.begin(), f.values.end(), [&](const auto& v) {
                return utf8::ascii_iequal(v.first, attdef->tag);
            });
            if (!present) f.values.emplace_back(utf8::ascii_upper(attdef->tag), attdef->text.value);
        }
    }
    return f;
}

// The references to extract, in candidate order.
EngineResult<std::vector<Found>> extract_found_in(const Session& session, const json& args,
                                                  const Options& options) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;
    std::vector<Found> records;
    const auto consider = [&](const zendral_model::Entity& e) {
        if (std::optional<Found> f = extract_found_of(d, e, options))
            records.push_back(std::move(*f));
    };
    // Given handles limit the search to those objects. The key alone decides, so handles that
    // match nothing give an empty result, not the whole drawing.
    if (args.is_object() && (args.contains("handles") || args.contains("handle"))) {
        auto handles = targets(args, session.selection());
        if (!handles) return fail(handles.error());
        for (Handle h : *handles) {
            // Handles without an entity are passed over here, and objects that are not block
            // references are dropped by extract_found_of.
            if (const EntityPtr* e = d.entity(h)) consider(**e);
        }
        return records;
    }
    // Without handles, model space comes first and then each layout in order. The entities inside
    // block definitions are not walked, so a reference nested in another block gets no record.
    for (const EntityPtr& e : d.model.iter()) consider(*e);
    for (const zendral_model::Layout& layout : d.layouts) {
        for (const EntityPtr& e : layout.entities.iter()) consider(*e);
    }
    return records;
}

} // namespace

// --- Columns and rows ---

bool filter_passes(std::string_view filter, std::string_view name) {
    return qselect::wildcard_any(filter, name);
}

// Works in two passes: the first collects the tag columns from all records, the second builds rows
// against that fixed list, so every row has the same number of cells.
Extracted tabulate(const std::vector<Found>& records, const Options& options) {
    std::vector<std::string> tags;
    for (const Found& f : records) {
        for (const auto& [tag, value] : f.values) {
            // The cap is on distinct tags. Once it is reached later tags get no column, though
            // their records still give rows.
            if (tags.size() >= kMaxTagColumns) break;
            // Columns follow the order in which tags first appear, so the order of the records
            // decides the layout of the table.
            if (std::find(tags.begin(), tags.end(), tag) == tags.end() &&
                filter_passes(options.tags, tag)) {
                tags.push_back(tag);
            }
        }
    }
    const auto tag_cells = [&tags](const Found& f) {
        std::vector<std::string> cells;
        cells.reserve(tags.size());
        for (const std::string& tag : tags) {
            // A record without the tag gets an empty cell, which keeps the cells in line with the
            // columns. If a tag occurs twice in one record, the first value is shown.
            auto it = std::find_if(f.values.begin(), f.values.end(),
                                   [&](const auto& v) { return v.first == tag; });
            cells.push_back(it == f.values.end() ? std::string() : it->second);
        }
        return cells;
    };

    Extracted out;
    // Records are one row when their names match without regard to case and all shown tag texts
    // match exactly. "Door" with A, "DOOR" with A and "Door" with B give two rows, with counts 2
    // and 1. Only shown tags are in the key, so filtering a tag out can merge more rows.
    if (options.combine) {
        out.columns = {"Count", "Name"};
        out.columns.insert(out.columns.end(), tags.begin(), tags.end());
        // Key: the upper-cased name, then the tag texts; std::string compares
        // bytes as unsigned, a prefix first. Value: first record and count.
        std::map<std::vector<std::string>, std::pair<std::size_t, std::uint64_t>> groups;
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::vector<std::string> key = tag_cells(records[i]);
            key.insert(key.begin(), utf8::ascii_upper(records[i].name));
            // An existing group is left as it is, so the index stays that of its first record. If
            // records 0 and 4 agree, 4 finds the group {0, 1} and raises it to {0, 2}.
            auto [it, added] = groups.try_emplace(std::move(key), i, 0);
            // The count stops at its maximum instead of wrapping to zero.
            if (it->second.second < std::numeric_limits<std::uint64_t>::max()) ++it->second.second;
        }
        // The map yields its keys in order, so the rows come out sorted by name and then by tag
        // texts, with no separate sort.
        for (auto& [key, group] : groups) {
            std::vector<Cell>& row = out.rows.emplace_back();
            row.push_back({Cell::Integer{group.second}});
            // The name is taken from the first record, since the key holds only its upper-cased
            // form; that is also why the loop below starts at 1.
            row.push_back({Cell::Text{records[group.first].name}});
            for (std::size_t i = 1; i < key.size(); ++i)
                row.push_back({Cell::Text{std::move(key[i])}});
        }
        return out;
    }

    out.columns = {"Name", "Handle", "Layer", "Position X", "Position Y", "Rotation"};
    out.columns.insert(out.columns.end(), tags.begin(), tags.end());
    // Indices are sorted, not records, so each key stays at the position of its record.
    std::vector<std::size_t> order(records.size());
    std::vector<std::string> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        order[i] = i;
        keys.push_back(utf8::ascii_upper(records[i].name));
    }
    // Stability keeps references of equal name in candidate order. The names "b", "A", "a" have
    // the keys B, A, A and come out as the records 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i : order) {
        const Found& f = records[i];
        std::vector<Cell>& row = out.rows.emplace_back();
        row.push_back({Cell::Text{f.name}});
        row.push_back({Cell::Text{f.handle}});
        row.push_back({Cell::Text{f.layer}});
        row.push_back({Cell::Number{f.position.x}});
        row.push_back({Cell::Number{f.position.y}});
        row.push_back({Cell::Number{f.rotation}});
        for (std::string& text : tag_cells(f)) row.push_back({Cell::Text{std::move(text)}});
    }
    return out;
}

// --- Extraction ---

EngineResult<JsonValue> extract(Session& session, const json& args, const Options& options,
                                const std::optional<std::string>& file, std::optional<Vec2> at,
                                const std::optional<std::string>& title) {
    auto records = extract_found_in(session, args, options);
    if (!records) return fail(records.error());
    const Extracted table = tabulate(*records, options);

    json result = json::object();
    json columns = json::array();
    for (const std::string& c : table.columns) columns.push_back(c);
    json rows = json::array();
    for (const std::vector<Cell>& row : table.rows) {
        json cells = json::array();
        for (const Cell& c : row) cells.push_back(c.json());
        rows.push_back(std::move(cells));
    }
    result["columns"] = std::move(columns);
    result["rows"] = std::move(rows);

    // The size limit holds only for a table in the drawing, so a file may be longer. It is tested
    // before anything is inserted or written.
    if (at && (table.rows.size() > kMaxExtractRows || table.columns.size() > kMaxExtractColumns)) {
        return fail(EngineError::message(
            UserText("Too much data for a table ({rows} rows, {columns} columns).",
                     {{"rows", std::to_string(table.rows.size())},
                      {"columns", std::to_string(table.columns.size())}})));
    }
    // The table goes in first and the file is written last, through a
    // temporary file: whatever fails, the drawing is put back and no file
    // is left half written.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        if (at) {
            auto handle = insert_table(session, table, *at, title);
            if (!handle) return fail(handle.error());
            result["table"] = handle->hex();
        }
        if (file) {
            // The separator is chosen from the file name, so the extension typed by the user
            // affects the content as well.
            auto written =
                zendral_base::disk::replace_file(*file, file_text(table, separator_for(*file)));
            if (!written) return fail(EngineError::message(*file + ": " + written.error()));
            // Set only after the file has been written; the typed command reads this key to decide
            // whether to report a file.
            result["file"] = *file;
        }
        return JsonValue(std::move(result));
    });
}

EngineResult<JsonValue> run(Session& session, const json& args) {
    Options options;
    // Missing or blank filters become "*", so an empty field in a dialog extracts everything
    // instead of nothing.
    options.blocks = extract_filled_text(args, "blocks").value_or("*");
    options.tags = extract_filled_text(args, "tags").value_or("*");
    options.combine = bool_or(args, "combine", true);

    std::optional<Vec2> at;
    // An explicit null counts as not given and inserts no table, while any other value that is not
    // a point is an error.
    if (const json* given = member(args, "at"); given != nullptr && !given->is_null()) {
        at = point_value(*given);
        if (!at) return fail(bad(kExtractCommand, "`at` must be a point [x, y]"));
    }
    auto path = path_param(kExtractCommand, args, "file");
    if (!path) return fail(path.error());
    std::optional<std::string> file;
    // A blank path means no file. With neither a file nor a point, the caller still gets the
    // columns and rows in the result.
    if (*path && !utf8::trim(**path).empty()) file = std::string(**path);
    std::optional<std::string> title;
    if (auto t = str_param(args, "title")) title = std::string(*t);
    return extract(session, args, options, file, at, title);
}

// --- The typed command ---

namespace {

constexpr Accept kExtractTextOrEnter{.text = true, .enter = true};

const std::string* extract_keyword_of(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k ? &k->text : nullptr;
}

} // namespace

// Puts the drawing's path, or its name when it has no path, under the extension csv. "/a/plan.dwg"
// gives "/a/plan.csv".
std::string ExtractM::default_file(const Session& session) {
    auto state = session.state();
    if (!state) return "extraction.csv";
    std::string path = (*state)->path.value_or((*state)->name);
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // The dot must lie inside the file name and not at its start. In "/a.b/plan" the dot is at 2
    // and the name starts at 5, so the result is "/a.b/plan.csv"; a name such as ".plan" is also
    // kept whole and extended.
    if (dot == std::string::npos || dot <= start) return path + ".csv";
    return path.substr(0, dot + 1) + "csv";
}

// The step numbers are shared with input(), which moves them on, so a question added here needs
// its case there too.
Prompt ExtractM::prompt(const Session& session) {
    switch (step) {
    case 1:
        return Prompt::make("Enter block names to extract", kExtractTextOrEnter).with_default("*");
    case 2:
        return Prompt::make("Combine identical rows?", Accept{.enter = true})
            .kw({"Yes", "No"})
            .with_default("Yes");
    case 3:
        return Prompt::make("Where should the data go?", Accept{.enter = true})
            .kw({"Table", "File", "Both"})
            .with_default("Table");
    case 4:
        return Prompt::make("Specify insertion point of the table",
                            Accept{.point = true, .enter = true});
    default:
        return Prompt::make("Enter file name", kExtractTextOrEnter)
            .with_default(default_file(session));
    }
}

// Steps 1 to 3 are always asked. Table then goes to 4 and finishes, File skips to 5, and Both
// takes 4 and then 5.
EngineResult<Step> ExtractM::input(Session& session, Input in) {
    const auto* text = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::string* keyword = extract_keyword_of(in);
    switch (step) {
    case 1: {
        if (!text && !enter) return Step::Continue;
        // Enter yields an empty view and is treated like blank text, so both mean all blocks. The
        // view reaches into the input and is copied before the return.
        const std::string_view typed = text ? utf8::trim(text->text) : std::string_view();
        blocks = typed.empty() ? std::string("*") : std::string(typed);
        step = 2;
        return Step::Continue;
    }
    case 2:
        // The step is not moved on when the answer is refused, so the same question stands.
        if (!keyword && !enter) return fail(EngineError::message(UserText("Invalid option keyword.")));
        // Only an explicit No turns combining off; Enter takes the default, Yes.
        combine = !(keyword && *keyword == "No");
        step = 3;
        return Step::Continue;
    case 3:
        if (!keyword && !enter) return fail(EngineError::message(UserText("Invalid option keyword.")));
        // File is the one answer that needs no point. Enter falls to the other branch and means
        // Table, the default of the prompt.
        if (keyword && *keyword == "File") {
            to_file = true;
            step = 5;
        } else {
            to_table = true;
            to_file = keyword && *keyword == "Both";
            step = 4;
        }
        return Step::Continue;
    case 4: {
        // A table has no default place, so Enter gives up the whole command here instead of
        // choosing one.
        if (enter) return Step::Cancelled;
        const auto* p = std::get_if<Input::Point>(&in.v);
        if (p == nullptr) return Step::Continue;
        at = p->p;
        if (to_file) {
            step = 5;
            return Step::Continue;
        }
        return finish(session, std::nullopt);
    }
    default: {
        if (!text && !enter) return Step::Continue;
        const std::string_view typed = text ? utf8::trim(text->text) : std::string_view();
        // The default name is worked out again from the session by the function that the prompt
        // uses, so Enter accepts the name on show.
        return finish(session, typed.empty() ? default_file(session) : std::string(typed));
    }
    }
}

EngineResult<Step> ExtractM::finish(Session& session, const std::optional<std::string>& file) {
    Options options;
    options.blocks = blocks.value_or("*");
    options.combine = combine;
    // The empty arguments carry no handles, so the typed command covers model space and all
    // layouts and ignores the selection. The point is passed only when a table was asked for.
    auto result =
        extract(session, json::object(), options, file, to_table ? at : std::nullopt, std::nullopt);
    if (!result) return fail(result.error());
    const json& value = result->get();
    const json* rows = member(value, "rows");
    // This counts table rows, not references: with combining on, three identical references are
    // reported as one row.
    const std::size_t n = rows != nullptr && rows->is_array() ? rows->size() : 0;
    const std::vector<UserText::Value> count{{"n", std::to_string(n)}};
    session.echo(n == 1 ? UserText("{n} row extracted.", count)
                        : UserText("{n} rows extracted.", count));
    if (const auto written = str_param(value, "file"))
        session.echo(UserText("Written to {path}.", {{"path", std::string(*written)}}));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_extract(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ExtractM>());
}

} // namespace zendral_engine::cmd::blocks::extract
