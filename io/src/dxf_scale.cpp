// Annotation scales from SCALE objects.

#include <cmath>
#include <string>

#include "read_util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_ext.hpp"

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

} // namespace zendral_io::dxf_ext
