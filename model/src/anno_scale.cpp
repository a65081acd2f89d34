/*
 * Builds, reads and looks up annotation scales, each a name with a paper and a drawing length
 * whose quotient is the factor for sizes. Lookups by name ignore ASCII letter case, and
 * current_scale falls back to 1:1 when the name is unknown or its units give no factor. An entity
 * carries its own list of scales, which set_annotative fills or clears and supports_scale
 * searches.
 */
#include "zendral_model/anno_scale.hpp"

#include <charconv>
#include <cmath>

#include "record_json.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;
using zendral_base::utf8::ascii_lower;

namespace {

bool usable(double v) {
    return std::isfinite(v) && v > 0.0;
}

// The shortest decimal text of a whole or fractional value: 1.0 is "1".
std::string shortest(double v) {
    // Without a precision, to_chars writes the shortest text that reads back as the same value.
    // That takes at most 24 characters for a double, so the buffer suffices; no terminator is
    // written, hence the end pointer.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

AnnoScale AnnoScale::make(std::string name, double paperUnits, double drawingUnits) {
    return AnnoScale{std::move(name), paperUnits, drawingUnits};
}

bool AnnoScale::has_factor() const {
    // The quotient is tested as well, because two usable lengths can still overflow or vanish:
    // 1e300 / 1e-300 is infinite and 1e-300 / 1e300 is 0.
    return usable(paperUnits) && usable(drawingUnits) && usable(drawingUnits / paperUnits);
}

double AnnoScale::factor() const {
    // "1:50" gives 50 / 1 = 50 and "10:1" gives 1 / 10 = 0.1; without a usable quotient, sizes
    // stay as they are.
    return has_factor() ? drawingUnits / paperUnits : 1.0;
}

zendral_base::Result<AnnoScale> anno_scale_from_json(const json& value) {
    AnnoScale s;
    auto r = read_record(value, "struct AnnoScale",
                         {
                             field("name", s.name, true),
                             field("paperUnits", s.paperUnits, true),
                             field("drawingUnits", s.drawingUnits, true),
                         });
    if (!r) return fail(r.error());
    return s;
}

zendral_base::Result<std::vector<AnnoScale>> anno_scales_from_json(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    std::vector<AnnoScale> scales;
    scales.reserve(value.size());
    for (const json& item : value) {
        auto s = anno_scale_from_json(item);
        // One bad entry fails the whole list, so a caller never gets part of it.
        if (!s) return fail(s.error());
        scales.push_back(std::move(*s));
    }
    return scales;
}

namespace anno {

namespace {

std::vector<AnnoScale> make_metric_scales() {
    static constexpr double kReducing[] = {1, 2, 4, 5, 8, 10, 16, 20, 30, 40, 50, 100};
    // 1 is missing here because the reducing list already makes "1:1"; a second entry of that name
    // could never be found.
    static constexpr double kEnlarging[] = {2, 4, 8, 10, 100};
    std::vector<AnnoScale> out;
    out.reserve(std::size(kReducing) + std::size(kEnlarging));
    for (double v : kReducing) out.push_back(AnnoScale::make("1:" + shortest(v), 1.0, v));
    for (double v : kEnlarging) out.push_back(AnnoScale::make(shortest(v) + ":1", v, 1.0));
    return out;
}

std::vector<AnnoScale> make_imperial_scales() {
    // Architectural scales count in inches: the paper length is the fraction
    // of an inch in the name, the drawing length one foot.
    static const struct {
        const char* name;
        double paper;
    } kArchitectural[] = {
        {"1/128\" = 1'-0\"", 0.0078125}, {"1/64\" = 1'-0\"", 0.015625},
        {"1/32\" = 1'-0\"", 0.03125},    {"1/16\" = 1'-0\"", 0.0625},
        {"3/32\" = 1'-0\"", 0.09375},    {"1/8\" = 1'-0\"", 0.125},
        {"3/16\" = 1'-0\"", 0.1875},     {"1/4\" = 1'-0\"", 0.25},
        {"3/8\" = 1'-0\"", 0.375},       {"1/2\" = 1'-0\"", 0.5},
        {"3/4\" = 1'-0\"", 0.75},        {"1\" = 1'-0\"", 1.0},
        {"1-1/2\" = 1'-0\"", 1.5},       {"3\" = 1'-0\"", 3.0},
        {"6\" = 1'-0\"", 6.0},           {"1'-0\" = 1'-0\"", 12.0},
    };
    // The metric scales come first, then the architectural ones. For 1/4" = 1'-0" the factor is 12
    // / 0.25 = 48.
    std::vector<AnnoScale> out = make_metric_scales();
    for (const auto& a : kArchitectural) out.push_back(AnnoScale::make(a.name, a.paper, 12.0));
    return out;
}

} // namespace

// Every new and every read drawing starts from one of the lists: each is
// made once and copied.
std::vector<AnnoScale> metric_scales() {
    static const std::vector<AnnoScale> kScales = make_metric_scales();
    return kScales;
}

std::vector<AnnoScale> imperial_scales() {
    static const std::vector<AnnoScale> kScales = make_imperial_scales();
    return kScales;
}

const AnnoScale* find_scale(const std::vector<AnnoScale>& scales, std::string_view name) {
    // Only the wanted name is trimmed, not the names in the list. The result points into the
    // caller's vector and lasts only until that vector changes.
    const std::string_view wanted = zendral_base::utf8::trim(name);
    for (const AnnoScale& s : scales) {
        if (zendral_base::utf8::ascii_iequal(s.name, wanted)) return &s;
    }
    return nullptr;
}

AnnoScale current_scale(const std::vector<AnnoScale>& scales,
                        std::optional<std::string_view> cannoscale) {
    // Only the first entry of the name counts, even when its units are unusable.
    return current_scale(find_scale(scales, cannoscale.value_or("1:1")));
}

AnnoScale current_scale(const AnnoScale* named) {
    // The scale is returned by value, so it does not depend on the list it was found in.
    if (named != nullptr && named->has_factor()) return *named;
    return AnnoScale::make("1:1", 1.0, 1.0);
}

bool annotation_capable(const Entity& entity) {
    switch (entity.kind.id()) {
    case KindId::Text:
    case KindId::MText:
    case KindId::Insert:
    case KindId::Dimension:
    case KindId::MLeader:
    case KindId::Hatch:
        return true;
    default:
        return false;
    }
}

void set_annotative(Entity& entity, bool on, const AnnoScale& scale) {
    if (!on) {
        entity.common.annoScales.clear();
        return;
    }
    // Switching on keeps scales the entity already has and adds one only to an empty list. Kinds
    // that cannot be annotative are left alone here, while switching off clears the list of any
    // kind.
    if (annotation_capable(entity) && entity.common.annoScales.empty())
        entity.common.annoScales.push_back(scale);
}

} // namespace anno

bool Common::supports_scale(std::string_view name) const {
    for (const AnnoScale& s : annoScales) {
        // Unlike find_scale, this compares the name untrimmed, so surrounding spaces prevent a
        // match.
        if (zendral_base::utf8::ascii_iequal(s.name, name)) return true;
    }
    return false;
}

} // namespace zendral_model
