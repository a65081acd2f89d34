// libFuzzer target of the linetype file reader: any text reads as linetypes
// with capped warnings, never past the reader's limits, and every warning
// names its line (only the closing one of a full list does not).
//
// Seeds: model/fuzz/seeds/lin
//   zendral_model_lin_file_fuzz model/fuzz/seeds/lin
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library_warnings.hpp"
#include "zendral_model/library_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = zendral_model::library::files::parse_lin(text);
    zendral_model::fuzz::check_warnings(zendral_model::library::files::texts(read.warnings));
    if (read.items.size() > 4096) std::abort();
    for (const auto& l : read.items) {
        if (l.name.empty() || l.elements.empty() || l.elements.size() > 256) std::abort();
        for (const auto& e : l.elements) {
            if (!std::isfinite(e.length) || !std::isfinite(e.rotation) || !(e.scale > 0.0))
                std::abort();
            if (e.text && e.text->size() > 4 * 255) std::abort();
        }
    }
    return 0;
}
