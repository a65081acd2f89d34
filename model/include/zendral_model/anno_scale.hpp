// Annotation scales: a name with paper and drawing units, the built-in metric
// and imperial lists, and what makes an entity annotative.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_model {

struct Entity;

struct AnnoScale {
    std::string name;
    double paperUnits = 1.0;
    double drawingUnits = 1.0;

    // The units are taken as given.
    static AnnoScale make(std::string name, double paperUnits, double drawingUnits);

    // Both units and their quotient positive and finite.
    bool has_factor() const;
    // drawingUnits / paperUnits: how many drawing units one paper unit shows;
    // 1 when the scale has no usable factor.
    double factor() const;

    friend bool operator==(const AnnoScale&, const AnnoScale&) = default;
};

// {"name":...,"paperUnits":...,"drawingUnits":...}.
void append_json(std::string& out, const AnnoScale& scale);
void append_json(std::string& out, const std::vector<AnnoScale>& scales);
nlohmann::json to_json_value(const AnnoScale& scale);
// All three keys required, other keys skipped; the array of the three values
// is read too.
zendral_base::Result<AnnoScale> anno_scale_from_json(const nlohmann::json& value);
zendral_base::Result<std::vector<AnnoScale>> anno_scales_from_json(const nlohmann::json& value);

namespace anno {

// "1:1" to "1:100", then "2:1" to "100:1": 17 scales.
std::vector<AnnoScale> metric_scales();
// The 17 metric scales, then 16 architectural ones from 1/128" = 1'-0" to
// 1'-0" = 1'-0".
std::vector<AnnoScale> imperial_scales();

// The first scale whose name equals `name`, trimmed of white space, with
// ASCII letters folded; none when the list has no such scale.
const AnnoScale* find_scale(const std::vector<AnnoScale>& scales, std::string_view name);

// The current scale named by the text of CANNOSCALE (none when the variable is
// absent or not text, which stands for "1:1"): a copy of the first list entry
// of that name when its units are usable, else 1:1 with units 1 and 1.
AnnoScale current_scale(const std::vector<AnnoScale>& scales,
                        std::optional<std::string_view> cannoscale);
// The same from the entry CANNOSCALE names, found by the caller (null for none).
AnnoScale current_scale(const AnnoScale* named);

// Whether entities of the entity's kind can be annotative: text, multiline
// text, block references, dimensions, multileaders and hatches.
bool annotation_capable(const Entity& entity);

// on: an annotation-capable entity without scales gets the one scale; others
// are left alone. off: every scale is removed, whatever the kind.
void set_annotative(Entity& entity, bool on, const AnnoScale& scale);

} // namespace anno

} // namespace zendral_model
