#include "dxf/ext/arrow.hpp"

#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_ext {

using zendral_render::dim::Arrowhead;

namespace {

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The name's letters and digits after its leading underscores, lower-cased.
std::string letters_and_digits(std::string_view name) {
    while (!name.empty() && name.front() == '_') name.remove_prefix(1);
    std::string out;
    for (char c : name)
        if (ascii_alnum(c)) out += c;
    return zendral_base::utf8::ascii_lower(out);
}

// "_" followed only by ASCII letters and digits: a block name as it stands.
bool block_spelling(std::string_view name) {
    if (name.empty() || name.front() != '_') return false;
    for (char c : name.substr(1))
        if (!ascii_alnum(c)) return false;
    return true;
}

} // namespace

std::optional<ArrowBlockName> arrow_block_name(std::string_view arrow) {
    const std::string_view name = zendral_base::utf8::trim(arrow);
    if (name.empty()) return std::nullopt;
    const Arrowhead kind = Arrowhead::parse(name);
    // The parser reads every unknown name as the closed filled arrow; only
    // the names of that arrow itself are taken here.
    if (kind.kind == Arrowhead::ClosedFilled) {
        const std::string key = letters_and_digits(name);
        if (key != "filled" && key != "closedfilled") return std::nullopt;
    }
    const std::string block(block_spelling(name) ? name : kind.block_name());
    return ArrowBlockName{block, kind};
}

} // namespace zendral_io::dxf_ext
