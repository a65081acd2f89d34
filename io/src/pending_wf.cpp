// Placeholders for functions another part of the writer defines.

#include "zendral_io/dxf_table.hpp"

namespace zendral_io::dxf_table {

std::vector<std::string> table_xdata(const zendral_doc::Table& /*table*/) {
    return {};
}

} // namespace zendral_io::dxf_table
