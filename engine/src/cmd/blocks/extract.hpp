// DATAEXTRACTION and EATTEXT: the block references of a drawing with their
// attribute values as columns and rows, answered as JSON and, on request,
// written to a comma- or tab-separated file and placed as a table.
//
//   run(s, {{"blocks", "door, WIN*"}, {"file", "doors.csv"}});
//   // {"columns": ["Count", "Name", "WIDTH"], "rows": [[2, "DOOR", "900"]],
//   //  "file": "doors.csv"}
//
//   dataextraction
//   Enter block names to extract <*>:
//   Combine identical rows? [Yes/No] <Yes>: N
//   Where should the data go? [Table/File/Both] <Table>: F
//   Enter file name <plan.csv>:
//   3 rows extracted.
//   Written to plan.csv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks::extract {

// The most tag columns; further tags are left out.
inline constexpr std::size_t kMaxTagColumns = 190;
// The largest extraction that can become a table (a title and a header row
// come on top of the data rows).
inline constexpr std::size_t kMaxExtractRows = 1998;
inline constexpr std::size_t kMaxExtractColumns = 200;

// What to extract: block-name and tag filters (comma-separated wildcard
// patterns) and whether identical rows merge into one with a count.
struct Options {
    std::string blocks = "*";
    std::string tags = "*";
    bool combine = true;
};

// One extracted block reference.
struct Found {
    std::string name;   // the definition's stored name, else the reference's
    std::string handle; // upper-case hexadecimal
    std::string layer;
    std::vector<std::pair<std::string, std::string>> values; // (TAG, value)
    zendral_geom::Vec2 position;
    double rotation = 0.0; // degrees
};

// One cell of an extracted row.
struct Cell {
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Integer {
        std::uint64_t value = 0;
        friend bool operator==(const Integer&, const Integer&) = default;
    };
    struct Number {
        double value = 0.0;
        friend bool operator==(const Number&, const Number&) = default;
    };

    std::variant<Text, Integer, Number> v;

    // The text itself, the digits, or the number with four decimals less
    // trailing zeros and point ("90", "2.25", "1.2346"; -0.00001 gives "0").
    std::string text() const;
    // A JSON string, integer, or number (null when not finite).
    nlohmann::json json() const;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The columns and rows of an extraction.
struct Extracted {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// Whether one comma-separated, trimmed `qselect::wildcard` pattern of
// `filter` matches the whole name.
bool filter_passes(std::string_view filter, std::string_view name);

// The columns and rows for the records: combined, "Count", "Name" and the
// tag columns, one row per distinct name and values, ordered by them;
// otherwise "Name", "Handle", "Layer", "Position X", "Position Y",
// "Rotation" and the tag columns, one row per record ordered by name.
Extracted tabulate(const std::vector<Found>& records, const Options& options);

// The field as written: with a leading apostrophe when a spreadsheet would
// run it as a formula (it begins with "=", "+", "-" or "@" and is no
// number), then quoted, with its quotes doubled, when it holds the
// separator, a line feed, a carriage return or a double quote.
std::string csv_field(std::string_view text, char separator);
// The fields joined by the separator, without a line end.
std::string csv(std::span<const std::string> fields, char separator);
// TAB for a file whose extension is "txt" in any case, else a comma.
char separator_for(std::string_view path);
// The whole file: a header line and one line per row, each ending in CR LF.
std::string file_text(const Extracted& table, char separator);

// Places the extraction as a table at `at` in the current space, in the
// current table style, with the column names as its header row and columns
// as wide as their longest text (1 to 80 characters); its handle.
EngineResult<zendral_model::Handle> insert_table(Session& session, const Extracted& table,
                                                 zendral_geom::Vec2 at,
                                                 const std::optional<std::string>& title);

// Extracts the references named by `handles`/`handle` in `args` (when
// either key is there) or every reference of model space and the layouts;
// places the table (with `at`) and then writes the file. All or nothing: a
// failure leaves the drawing unchanged and no file written.
EngineResult<JsonValue> extract(Session& session, const nlohmann::json& args,
                                const Options& options, const std::optional<std::string>& file,
                                std::optional<zendral_geom::Vec2> at,
                                const std::optional<std::string>& title);

// {blocks?, tags?, handles?, combine?, file?, at?, title?} → {columns, rows,
// file?, table?}.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The typed command: block names, combining, where to, then the table's
// insertion point and the file name as needed.
class ExtractM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> at;
    std::optional<std::string> blocks;
    bool combine = false;
    bool to_table = false;
    bool to_file = false;
    int step = 1;

    std::string name() const override { return "DATAEXTRACTION"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // The drawing's file path (else its name) with the extension csv;
    // "extraction.csv" without a drawing.
    static std::string default_file(const Session& session);
    // Extracts every reference with the machine's choices and echoes the
    // count (and the file written).
    EngineResult<Step> finish(Session& session, const std::optional<std::string>& file);
};

EngineResult<std::unique_ptr<Interactive>> start_extract(const Session& session);

} // namespace zendral_engine::cmd::blocks::extract
