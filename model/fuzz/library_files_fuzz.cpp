// libFuzzer target: any text reads as pattern and linetype definitions with
// capped warnings, and never more than the readers' limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zendral_model/library_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto patterns = zendral_model::library::files::parse_pat(text);
    const auto linetypes = zendral_model::library::files::parse_lin(text);
    if (patterns.warnings.size() > 101 || linetypes.warnings.size() > 101) std::abort();
    if (patterns.items.size() > 4096 || linetypes.items.size() > 4096) std::abort();
    for (const auto& p : patterns.items)
        if (p.lines.empty() || p.lines.size() > 1024) std::abort();
    for (const auto& l : linetypes.items)
        if (l.elements.empty() || l.elements.size() > 256) std::abort();
    return 0;
}
