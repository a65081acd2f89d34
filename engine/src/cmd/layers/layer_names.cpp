// The layer-name rule, lineweight values and the layer-previous snapshot,
// shared by the layer and the property commands.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer {

namespace {

// Counted in bytes, because valid_name tests size(), so a name in two-byte letters reaches the
// limit after 127 of them.
constexpr std::size_t kMaxName = 255;
constexpr std::string_view kForbidden = "<>/\\\":;?*|,=`";
constexpr double kMaxMm100 = 211.0;

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

std::optional<zendral_model::Lineweight> of_mm(double mm) {
    // NaN is replaced first because std::clamp would let it through and casting it to an integer
    // is undefined. Otherwise 0.25 becomes 25, a negative width 0, and 5.0 first 500 and then 211.
    double hundredths = std::isnan(mm) ? 0.0 : std::round(mm * 100.0);
    hundredths = std::clamp(hundredths, 0.0, kMaxMm100);
    return zendral_model::Lineweight::of_mm100(static_cast<std::uint16_t>(hundredths));
}

} // namespace

bool valid_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    if (zendral_base::utf8::trim(name).empty()) return false;
    if (name.find_first_of(kForbidden) != std::string_view::npos) return false;
    // The loop has no step of its own because decode moves pos on. Whole code points are tested,
    // since the bytes 0x80 to 0x9f also occur inside ordinary multi-byte characters.
    for (std::size_t pos = 0; pos < name.size();)
        if (is_control(zendral_base::utf8::decode(name, pos))) return false;
    return true;
}

std::optional<zendral_model::Lineweight> parse_lw(const nlohmann::json& value) {
    if (value.is_number()) return of_mm(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    const std::string folded = zendral_base::utf8::ascii_lower(value.get_ref<const std::string&>());
    if (folded == "bylayer") return zendral_model::Lineweight::by_layer();
    if (folded == "byblock") return zendral_model::Lineweight::by_block();
    if (folded == "default") return zendral_model::Lineweight::default_weight();
    std::string_view rest = folded;
    while (rest.ends_with("mm")) rest.remove_suffix(2);
    rest = zendral_base::utf8::trim(rest);
    // std::from_chars reads a minus sign but no leading plus, so "+0.25mm" has to lose its plus
    // here to be read as 0.25.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    double mm = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), mm);
    if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return of_mm(mm);
}

void prev_push(zendral_model::Drawing& drawing) {
    // The snapshot is the layer table as it stands at this call, so a caller has to push before it
    // edits a layer.
    std::string text;
    zendral_model::append_json(text, drawing.layers.records());
    drawing.header.set_str(kLayerPrevVar, text);
}

} // namespace zendral_engine::cmd::layer
