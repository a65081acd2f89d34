// DATALINK and DATALINKUPDATE: a table linked to a file of comma-, semicolon-
// or tab-separated values, and refreshed from it on demand (never by
// itself). A refresh rewrites the table from the link's start row down, one
// row per record and one column per field, so the table takes the file's
// shape; the rows above the start row (the title, typically) keep theirs.
//
// Only the file the link names is read: a regular file of at most 8 MB
// whose name ends in .csv, .txt or .tsv (any case), and so does the name of
// the file a symbolic link leads to. Any other file, a folder, FIFO or
// device, a missing file or a larger one fails the refresh with
// "{path}: {reason}" and leaves the table as it was. A relative path is
// taken from the program's working folder, as stored.
//
//   split_records("a,\"b,c\"\r\nd\n", ',');   // {{"a", "b,c"}, {"d"}}
//   link_separator("data.tsv", "a;b");        // '\t'
//   run_datalink(session, {{"handle", "2A"}, {"path", "parts.csv"}});  // {handle, rows, cols}
//   run_update(session, json::object());      // {updated: 1, errors: [], message: ...}
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Table;
}

namespace zendral_engine::cmd::table::breaks {

// The largest linked file read, and how much of it is kept.
inline constexpr std::uint64_t kMaxLinkBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxLinkRecords = 2000;
inline constexpr std::size_t kMaxLinkFields = 200;

using Records = std::vector<std::vector<std::string>>;

// Whether a data link reads the file of this path: its name's extension is
// csv, txt or tsv in any case (a name that only begins with a dot has none).
bool linkable_file(std::string_view path);

// The separator of a linked file: a tab for the extensions txt and tsv (any
// case); otherwise a semicolon when the first line holds one and no comma,
// else a comma.
char link_separator(std::string_view path, std::string_view text);

// The records of the text, read leniently: a double quote opens a quoted
// field only at the start of a field, two quotes inside stand for one, and
// text after the closing quote goes on in the same field. Lines end in LF,
// CR LF or CR; a final line end adds no empty record. At most 2000 records
// of at most 200 fields; the rest is dropped.
Records split_records(std::string_view text, char separator);

// The refresh's change of a tidied table: from row min(rows, start_row) on,
// one row per record (one empty row when there are none), as many columns as
// the widest record; rows above keep their cells and merges, the title (with
// rows above the data) spans the new width. Cells filled from the file keep
// their cell style only.
void fill_from_records(zendral_model::Table& table, const Records& records,
                       std::uint64_t start_row);

// Reads the linked file of one table and writes its records into the table
// as one edit; answers the table's (rows, columns) afterwards. Every failure
// is the invalid-parameters error of datalinkupdate.
EngineResult<std::pair<std::size_t, std::size_t>> update(Session& session,
                                                         zendral_model::Handle handle);

// DATALINK: {handle?, path, startRow?, remove?} → {handle, rows, cols}, or
// {removed: true}. Sets the link and refreshes at once; when the refresh
// fails the command fails and the table keeps no new link.
EngineResult<JsonValue> run_datalink(Session& session, const nlohmann::json& args);

// DATALINKUPDATE: {handles?} or {handle?}; every linked table without them →
// {updated, errors, message}. A refresh that fails is listed and the others
// go on.
EngineResult<JsonValue> run_update(Session& session, const nlohmann::json& args);

// The typed DATALINKUPDATE: select objects, then refresh the linked tables
// among them.
EngineResult<std::unique_ptr<Interactive>> start_update(const Session& session);

} // namespace zendral_engine::cmd::table::breaks
