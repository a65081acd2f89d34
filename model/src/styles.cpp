/*
 * Builds a linetype whose elements are set from a plain list of lengths, and turns MLeaderStyle
 * records into JSON objects, or a list of them into an array.
 */
#include "zendral_model/styles.hpp"

#include "record_json.hpp"

namespace zendral_model {

Linetype Linetype::simple(std::string name, std::string description,
                          const std::vector<double>& lengths) {
    Linetype lt;
    lt.name = std::move(name);
    lt.description = std::move(description);
    lt.elements.reserve(lengths.size());
    // Lengths are taken as given, sign and zero included; the other members of each element keep
    // their defaults.
    for (double length : lengths) {
        DashElement e;
        e.length = length;
        lt.elements.push_back(e);
    }
    return lt;
}

nlohmann::json to_json_value(const MLeaderStyle& s) {
    using record_json::number;
    return nlohmann::json{
        {"name", s.name},
        {"arrowSize", number(s.arrowSize)},
        {"textHeight", number(s.textHeight)},
        {"landingGap", number(s.landingGap)},
        {"dogleg", number(s.dogleg)},
        {"textStyle", s.textStyle},
        {"annotative", s.annotative},
    };
}

nlohmann::json to_json_value(const std::vector<MLeaderStyle>& styles) {
    // Created as an array up front because a default json value is null: an empty list has to give
    // [].
    nlohmann::json out = nlohmann::json::array();
    for (const MLeaderStyle& s : styles) out.push_back(to_json_value(s));
    return out;
}

} // namespace zendral_model
