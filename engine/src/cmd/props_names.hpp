// A check shared by the style commands for names and texts that go into the
// drawing's tables.
#pragma once

#include <string_view>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::cmd::props {

// Whether the text holds a C0 or C1 control character (line breaks
// included), which would break the lines of a DXF file.
inline bool has_control_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = zendral_base::utf8::decode(text, pos);
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
    }
    return false;
}

} // namespace zendral_engine::cmd::props
