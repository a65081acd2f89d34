// TABLEEXPORT: the CSV text of a table, its file, and the typed command.
#include "cmd/tables/table_export.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../csv_cell.hpp"
#include "cmd/tables/table_breaks.hpp"
#include "cmd/tables/table_edit.hpp"
#include "session/result_message.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_render/table.hpp"

namespace zendral_engine::cmd::table::cells {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_model::Table;
namespace utf8 = zendral_base::utf8;

// The command name that errors raised here carry. The typed form gets the same one, because it
// fails through run_export.
constexpr std::string_view kExport = "tableexport";
// Above this many stored cells no cell of a table counts as merged away.
constexpr std::size_t kMaxCoverCells = 1'000'000;

// The separator the arguments ask for: "," when they name none.
EngineResult<char> separator_of(const json& args) {
    // Names are compared exactly, so "tab" is accepted but "Tab" is refused. The word and the tab
    // character itself give the same separator.
    const std::optional<std::string_view> given = str_param(args, "separator");
    if (!given) return ',';
    if (*given == "tab") return '\t';
    if (*given == "\t" || *given == "," || *given == ";") return given->front();
    std::string shown;
    zendral_base::append_json_string(shown, *given);
    return fail(bad(kExport, "unsupported separator " + shown + " (\",\", \";\" or tab)"));
}

// The table payload of a handle in the current drawing.
const Table* export_target(const Session& session, Handle handle) {
    // Null means either no document or no table under the handle. run_export rules out the first
    // beforehand, so it can report null as "object is not a table".
    auto state = session.state();
    return state ? table_entity(*(*state)->drawing, handle) : nullptr;
}

} // namespace

std::string csv_field(std::string_view given, char separator) {
    // The apostrophe has to come before the quoting test, so that it ends up inside the quotes:
    // with a comma separator, =A1,2 becomes '=A1,2 and then "'=A1,2".
    const std::string text = csv_cell_text(given);
    const bool quoted = std::any_of(text.begin(), text.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\n' || c == '\r';
    });
    if (!quoted) return text;
    std::string out;
    // Room for the two outer quotes only; each doubled inner quote lets the string grow beyond it.
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_text(const Table& table, char separator) {
    // The stored table is not normalised here, so its size lists and its grid may disagree. Taking
    // the smallest count keeps table.cells[r] in range below.
    const std::size_t records =
        std::min({table.rowHeights.size(), table.cells.size(), kMaxCsvRecords});
    const std::size_t fields = std::min(table.colWidths.size(), kMaxCsvFields);
    // Above a million stored cells nothing counts as covered. The drawing's
    // own test caps each count at 10,000 first, which would still mark the
    // cells of a table of 20,000 rows and 60 columns; the export goes by the
    // stored counts.
    const std::size_t stored_rows = table.rowHeights.size();
    // Dividing instead of multiplying keeps the test free of overflow. With 20,000 rows the limit
    // is 1,000,000 / 20,000 = 50 columns, so 60 columns count as huge; 5,000 rows by 200 columns
    // is exactly a million and does not.
    const bool huge = stored_rows > 0 && table.colWidths.size() > kMaxCoverCells / stored_rows;
    const std::vector<std::vector<bool>> covered =
        huge ? std::vector<std::vector<bool>>{} : zendral_render::table::table_covered(table);
    // Anything outside the cover grid counts as visible, so the empty grid of a huge table hides
    // nothing.
    const auto is_covered = [&covered](std::size_t r, std::size_t c) {
        return r < covered.size() && c < covered[r].size() && covered[r][c];
    };
    std::string out;
    for (std::size_t r = 0; r < records; ++r) {
        const std::vector<zendral_model::TableCell>& row = table.cells[r];
        for (std::size_t c = 0; c < fields; ++c) {
            // The separator is written before the cell is looked at, so a covered or missing cell
            // still holds its place: a row whose middle cell is merged away gives a,,c.
            if (c > 0) out += separator;
            if (c < row.size() && !is_covered(r, c)) out += csv_field(row[c].text, separator);
        }
        // The last record gets its line end too; a table without rows gives an empty text.
        out += "\r\n";
    }
    return out;
}

EngineResult<void> write_text(const std::string& path, std::string_view text) {
    auto written = zendral_base::disk::replace_file(path, text);
    if (!written) return fail(bad(kExport, path + ": " + written.error()));
    return {};
}

std::string default_path(const Session& session) {
    std::string path = "table.csv";
    if (auto state = session.state(); state && (*state)->path && !(*state)->path->empty())
        path = *(*state)->path;
    // The extension is what follows the file name's last dot, unless that dot
    // opens the name.
    const std::size_t slash = path.find_last_of('/');
    // Only a dot after the first character of the file name starts an extension. /a/plan.dwg
    // becomes /a/plan.csv, while /a.b/plan and /a/.plan have no extension to replace and become
    // /a.b/plan.csv and /a/.plan.csv.
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > name) {
        // Keeps the dot itself, so only the letters after it are replaced.
        path.resize(dot + 1);
        path += "csv";
    } else {
        path += ".csv";
    }
    return path;
}

EngineResult<JsonValue> run_export(Session& session, const json& args) {
    const std::optional<Handle> handle = target_table(session, args);
    if (!handle) return fail(bad(kExport, "`handle` of a table is required"));
    if (!session.has_document()) return fail(EngineError::no_document());
    const Table* found = export_target(session, *handle);
    if (found == nullptr) return fail(bad(kExport, "object is not a table"));
    const Table table = *found;
    auto separator = separator_of(args);
    // Handle, document, table and separator are all checked before any file is written, so a
    // refusal on one of them leaves the disk alone.
    if (!separator) return fail(separator.error());

    json out = json::object();
    out["handle"] = handle->hex();
    // These are the stored counts, not those of the text: a table of 2,500 rows answers 2500 while
    // its csv stops after 2,000 records.
    out["rows"] = table.cells.size();
    out["cols"] = table.colWidths.size();
    out["csv"] = csv_text(table, *separator);

    if (const std::optional<std::string_view> given = str_param(args, "path")) {
        const std::string path(utf8::trim(*given));
        // A path of nothing but white space counts as none: the text is still answered, without
        // `path` and `message`.
        if (!path.empty()) {
            // The text is read from the answer itself, which saves a second copy. If writing
            // fails, the whole answer is given up, csv included.
            if (auto written = write_text(path, out["csv"].get_ref<const std::string&>());
                !written)
                return fail(written.error());
            out["path"] = path;
            out["message"] = said_message(
                session, {UserText("Table exported to {path}.", {{"path", std::string(path)}})});
        }
    }
    return JsonValue(std::move(out));
}

Prompt ExportM::prompt(const Session& session) {
    // `table` decides which of the two questions is open; input goes by the same test, so the two
    // must stay in step.
    if (!table) return breaks::table_prompt();
    return Prompt::make("Enter file name", Accept{.text = true, .enter = true})
        .with_default(default_path(session));
}

EngineResult<Step> ExportM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (!table) {
        // Enter has no default at the table question and ends the command; at the file question it
        // accepts the proposed path.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
        // When the input yields no table, `table` stays empty and the next prompt asks for one
        // again.
        table = breaks::chosen_table(session, in);
        return Step::Continue;
    }

    std::string path;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        path = default_path(session);
    } else if (const std::optional<std::string> typed = answer_text(in)) {
        path = *typed;
    } else if (std::holds_alternative<Input::Text>(in.v)) {
        // A blank answer stands for the proposed file, as Enter does: the
        // typed command always writes a file.
        path = default_path(session);
    } else {
        // Input that is neither Enter nor text leaves the file question open.
        return Step::Continue;
    }
    // Goes through the JSON form, so the path is trimmed and checked there. No separator is
    // passed, so the typed command writes commas.
    auto done = run_export(session, json{{"handle", table->hex()}, {"path", path}});
    if (!done) return fail(done.error());
    echo_message(session, done->get());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_export(const Session&) {
    // Starts with no table set, so the first prompt is the one for a table.
    return std::unique_ptr<Interactive>(std::make_unique<ExportM>());
}

} // namespace zendral_engine::cmd::table::cells
