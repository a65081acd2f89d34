// TABLEEXPORT: one table written out as comma-, semicolon- or tab-separated
// text, one record per row and one field per column, each record ending in
// CR LF. The JSON form answers the text and writes it to a file when given a
// path; the typed form asks for a table and a file name and always writes.
// The drawing never changes.
//
//   csv_field("a,b", ',');            // "\"a,b\""
//   csv_field("say \"hi\"", ';');     // "\"say \"\"hi\"\"\""
//   csv_field("=1+2", ',');           // "'=1+2"
//   csv_text(table, ',');             // "a,b\r\nc,d\r\n"
//   run_export(session, {{"handle", "2A"}, {"path", "out.csv"}});
//   // {csv, rows, cols, handle, path: "out.csv", message: "Table exported to out.csv."}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Table;
}

namespace zendral_engine::cmd::table::cells {

// The most records and fields the text of one table holds.
inline constexpr std::size_t kMaxCsvRecords = 2000;
inline constexpr std::size_t kMaxCsvFields = 200;

// One field: a text that a spreadsheet would run as a formula (it begins
// with "=", "+", "-" or "@" and is no number) first gets a leading
// apostrophe; then the text between double quotes, its own double quotes
// doubled, when it holds the separator, a double quote, a line feed or a
// carriage return; otherwise the text as it is (spaces alone are no reason
// to quote).
std::string csv_field(std::string_view text, char separator);

// The text of the table as stored (neither tidied nor recalculated): the
// first min(row heights, rows of cells, 2000) rows, each of the first
// min(column widths, 200) fields joined by the separator and followed by
// CR LF. Cells hidden under a merge and cells missing from a short row give
// empty fields.
std::string csv_text(const zendral_model::Table& table, char separator);

// Writes the text in place of the file at `path` (taken as given, relative
// to the working folder), through a temporary file that is renamed over it,
// so that a failed write leaves any old file whole. Fails with the
// invalid-parameters error of tableexport: "{path}: {system's reason}".
EngineResult<void> write_text(const std::string& path, std::string_view text);

// The file the typed command proposes: the current drawing's file with the
// extension "csv" in place of its own (or added), else "table.csv".
std::string default_path(const Session& session);

// TABLEEXPORT by JSON: {handle?, path?, separator?: "," | ";" | "tab" | "\t"}
// → {handle, rows, cols, csv, path?, message?}. `rows` and `cols` are the
// stored counts of rows of cells and of column widths.
EngineResult<JsonValue> run_export(Session& session, const nlohmann::json& args);

// The typed TABLEEXPORT: a table by a pick on one of its cells or by
// selection, then a file name (Enter takes default_path).
class ExportM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> table; // none until one is chosen

    std::string name() const override { return "TABLEEXPORT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_export(const Session& session);

} // namespace zendral_engine::cmd::table::cells
