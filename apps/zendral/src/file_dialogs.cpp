#include "zendral_app/file_dialogs.hpp"

#include <algorithm>
#include <system_error>

#include "zendral_base/utf8.hpp"

namespace zendral::dialogs {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

std::vector<Filter> open_filters() {
    return {{"Drawings (DWG, DXF)", {"dwg", "dxf", "dwt"}},
            {"SVG drawings (SVG, SVGZ)", {"svg", "svgz"}},
            {"All files", {"*"}}};
}

std::vector<Filter> filters_for_save(std::string_view suggested) {
    std::vector<Filter> base = {
        {"Drawing (DXF)", {"dxf"}}, {"Drawing (DWG)", {"dwg"}}, {"Drawing Template (DWT)", {"dwt"}},
        {"SVG", {"svg"}},           {"PNG", {"png"}},           {"PDF", {"pdf"}}};
    const std::string lowered = utf8::ascii_lower(suggested);
    std::stable_sort(base.begin(), base.end(), [&](const Filter& a, const Filter& b) {
        const auto matches = [&](const Filter& f) {
            return lowered.ends_with("." + f.extensions.front());
        };
        return matches(a) && !matches(b);
    });
    return base;
}

} // namespace zendral::dialogs
