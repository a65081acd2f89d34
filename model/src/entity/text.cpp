// Operations on text records: plain text as MTEXT contents, the multiline text
// an attribute shows, and an attribute's property overrides.
#include "zendral_model/entity/text.hpp"

namespace zendral_model {

namespace entity {

// Every character that needs a code is ASCII, and UTF-8 never reuses ASCII
// bytes inside a multi-byte character, so a byte walk sees exactly the
// characters; everything else (bytes of other characters included) is copied.
std::string mtext_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n':
            out += "\\P";
            break;
        case '\r':
            break;
        case '\\':
            out += "\\\\";
            break;
        case '{':
            out += "\\{";
            break;
        case '}':
            out += "\\}";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace entity

// While the value still reads as the stored plain text, the stored formatting
// applies; once the value was changed, it is shown as plain paragraphs.
std::optional<MText> Attrib::multiline_text() const {
    if (!multiline) return std::nullopt;
    MText m = multiline->mtext;
    if (text.value != multiline->readAs) m.contents = entity::mtext_literal(text.value);
    return m;
}

Common AttribProps::over(const Common& base) const {
    Common c = base;
    if (layer) c.layer = *layer;
    if (color) c.color = *color;
    if (linetype) c.linetype = *linetype;
    if (lineweight) c.lineweight = *lineweight;
    return c;
}

} // namespace zendral_model
