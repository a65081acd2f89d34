// libFuzzer target of the hatch pattern file reader: any text reads as
// patterns with capped warnings, never past the reader's limits, and every
// warning names its line (only the closing one of a full list does not).
//
// Seeds: model/fuzz/seeds/pat, and the pattern files of the sample corpus:
//   zendral_model_pat_file_fuzz model/fuzz/seeds/pat ../shared/corpus/patterns
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library_warnings.hpp"
#include "zendral_model/library_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = zendral_model::library::files::parse_pat(text);
    zendral_model::fuzz::check_warnings(zendral_model::library::files::texts(read.warnings));
    if (read.items.size() > 4096) std::abort();
    for (const auto& p : read.items) {
        if (p.name.empty() || p.name.size() > 4 * 255 || p.lines.empty() || p.lines.size() > 1024)
            std::abort();
        for (const auto& line : p.lines) {
            if (line.dashes.size() > 256 || !std::isfinite(line.angle) ||
                !(std::abs(line.delta[1]) >= 1e-9))
                std::abort();
        }
    }
    return 0;
}
