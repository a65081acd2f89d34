/*
 * Cuts named sections out of a record's flat list of groups with forward scans. One function
 * isolates the groups of one application, the other a braced list that follows a name; names match
 * trimmed and without regard to letter case. Both return copies without the enclosing markers, and
 * an empty result means absent as well as present but empty.
 */
#include "zendral_io/dxf_ext.hpp"

#include <string>

#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_ext {

using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;
using zendral_dxf::Tag;

std::vector<Tag> xdata(const std::vector<Tag>& tags, std::string_view app) {
    std::size_t i = 0;
    while (i < tags.size() && !(tags[i].code == 1001 && ascii_iequal(trim(tags[i].str()), app)))
        ++i;
    if (i == tags.size()) return {};
    std::size_t end = i + 1;
    while (end < tags.size() && tags[end].code != 1001) ++end;
    return {tags.begin() + static_cast<std::ptrdiff_t>(i + 1),
            tags.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<Tag> xdata_list(const std::vector<Tag>& groups, std::string_view name) {
    std::size_t i = 0;
    while (i < groups.size() &&
           !(groups[i].code == 1000 && ascii_iequal(trim(groups[i].str()), name)))
        ++i;
    if (i + 1 >= groups.size()) return {};
    const Tag& open = groups[i + 1];
    if (open.code != 1002 || open.str() != "{") return {};
    const std::size_t begin = i + 2;
    // Inner braces stay in the result: for { a { b } c } the depth runs 1, 2, 1, 0.
    std::size_t depth = 1;
    std::size_t end = begin;
    for (; end < groups.size(); ++end) {
        if (groups[end].code != 1002) continue;
        const std::string text = groups[end].str();
        if (text == "{") {
            ++depth;
        } else if (text == "}" && --depth == 0) {
            break;
        }
    }
    // Without a closing brace the list runs to the last group.
    return {groups.begin() + static_cast<std::ptrdiff_t>(begin),
            groups.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace zendral_io::dxf_ext
