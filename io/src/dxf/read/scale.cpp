// Annotation scales from SCALE objects, and the annotative mark of entities.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_ext {

namespace {

constexpr std::size_t kMaxScaleName = 255;

} // namespace

std::optional<zendral_model::AnnoScale> read_scale(const std::vector<zendral_dxf::Tag>& tags) {
    using zendral_io::dxf_read::detail::first;
    const auto* name = first(tags, 300);
    const auto* paper = first(tags, 140);
    const auto* drawing = first(tags, 141);
    if (!name || !paper || !drawing) return std::nullopt;
    auto scale = zendral_model::AnnoScale::make(std::string(zendral_base::utf8::trim(name->str())),
                                              paper->f64(), drawing->f64());
    if (!scale.has_factor()) return std::nullopt;
    if (scale.name.empty() || scale.name.size() > kMaxScaleName) return std::nullopt;
    return scale;
}

bool annotative_flag(std::span<const zendral_dxf::Tag> groups) {
    const std::vector<zendral_dxf::Tag> list =
        xdata_list(xdata(groups, "AcadAnnotative"), "AnnotativeData");
    bool seen_first = false;
    for (const zendral_dxf::Tag& t : list) {
        if (t.code != 1070) continue;
        if (seen_first) return t.value.as_i64() != 0;
        seen_first = true;
    }
    return false;
}

bool anno_record_type(std::string_view type) {
    static constexpr std::string_view kTypes[] = {"TEXT",   "MTEXT",       "INSERT",  "DIMENSION",
                                                  "LEADER", "MULTILEADER", "MLEADER", "HATCH"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool carries_anno_scales(const zendral_model::Entity& e) {
    return zendral_model::anno::annotation_capable(e) ||
           e.kind.id() == zendral_model::KindId::Leader;
}

} // namespace zendral_io::dxf_ext
