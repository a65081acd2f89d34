/*
 * Lowercases UTF-8 text with an ICU case map opened once at construction. It falls back to ASCII
 * lowercasing when the map is absent, as after a failed open or a move, or when the text is
 * invalid, too long or fails to convert.
 */
#include "zendral_engine/text/unicode_lower.hpp"

#include <unicode/ucasemap.h>

#include "zendral_base/utf8.hpp"

namespace zendral_engine {

struct UnicodeLower::Map {
    UCaseMap* map = nullptr;
    ~Map() {
        if (map) ucasemap_close(map);
    }
};

UnicodeLower::UnicodeLower() : map_(std::make_unique<Map>()) {
    UErrorCode status = U_ZERO_ERROR;
    map_->map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        if (map_->map) ucasemap_close(map_->map);
        map_->map = nullptr;
    }
}

UnicodeLower::~UnicodeLower() = default;
UnicodeLower::UnicodeLower(UnicodeLower&&) noexcept = default;
UnicodeLower& UnicodeLower::operator=(UnicodeLower&&) noexcept = default;

std::string UnicodeLower::operator()(std::string_view text) const {
    // The size cap keeps the buffer length, 16 bytes longer than the text, within the int32_t that
    // ICU takes.
    if (!map_ || !map_->map || !zendral_base::utf8::is_valid(text) || text.size() > 0x3fffffff)
        return zendral_base::utf8::ascii_lower(text);
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucasemap_utf8ToLower(map_->map, out.data(), static_cast<int32_t>(out.size()),
                                 text.data(), static_cast<int32_t>(text.size()), &status);
        // Lowercasing can lengthen text. On overflow ICU returns the length it needs, so the
        // second attempt has an exact fit.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    return zendral_base::utf8::ascii_lower(text);
}

} // namespace zendral_engine
