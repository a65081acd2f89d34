// libFuzzer target of the data-link reader: any bytes, decoded as a linked
// file is, split into at most 2000 records of at most 200 fields; written
// back field by field as the table export quotes them, the records read
// again unchanged; and a table filled from them keeps its grid whole.
//
// Seeds: engine/fuzz/seeds/datalink
//   zendral_engine_data_link_fuzz engine/fuzz/seeds/datalink
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmd/tables/data_link.hpp"
#include "cmd/tables/table_export.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity/table.hpp"

namespace {

namespace breaks = zendral_engine::cmd::table::breaks;
namespace cells = zendral_engine::cmd::table::cells;

std::string written(const breaks::Records& records, char separator) {
    std::string out;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0) out += separator;
            out += cells::csv_field(record[i], separator);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        zendral_base::utf8::lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char separator : {',', ';', '\t'}) {
        const breaks::Records records = breaks::split_records(text, separator);
        if (records.size() > breaks::kMaxLinkRecords) std::abort();
        for (const auto& r : records)
            if (r.empty() || r.size() > breaks::kMaxLinkFields) std::abort();
        if (breaks::split_records(written(records, separator), separator) != records) std::abort();

        zendral_model::Table table;
        table.title = true;
        table.colWidths = {1, 1};
        table.rowHeights = {1, 1};
        table.cells.assign(2, std::vector<zendral_model::TableCell>(2));
        breaks::fill_from_records(table, records, 1);
        if (table.cells.size() != table.rowHeights.size()) std::abort();
        for (const auto& row : table.cells)
            if (row.size() != table.colWidths.size()) std::abort();
    }
    return 0;
}
