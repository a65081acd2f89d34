// Multilines in written DXF: which multiline styles a file carries (planned
// once per write, with their handles), the MLINESTYLE objects, and the groups
// of one MLINE record.
//
//   ctx.mline_plan = dxf_mline::plan(saved, entity_list, w);
//   w.s(340, ctx.mline_plan.handle(ml.style));
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/entity/mline.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
} // namespace zendral_model

namespace zendral_io::dxf_write {
struct W;
struct Ctx;
} // namespace zendral_io::dxf_write

namespace zendral_io::dxf_mline {

// The multiline styles one write carries, each with its handle.
struct Plan {
    std::string dictionary; // handle of the multiline-style dictionary
    std::vector<std::pair<zendral_model::MLineStyle, std::string>> styles; // (style, handle)

    // The handle of the first style named `name` (trimmed, ASCII case
    // ignored), else of the one named "STANDARD", else "0".
    std::string handle(std::string_view name) const;
};

// The drawing's styles ("Standard" first when none has that name), then one
// style for each multiline whose style matches none. Allocates the dictionary
// handle, then one handle per style.
Plan plan(const zendral_model::Drawing& drawing,
          const std::vector<const zendral_model::Entity*>& entities, dxf_write::W& w);

// The multiline-style dictionary (owned by `root`) and one MLINESTYLE object
// per planned style.
std::vector<zendral_dxf::Tag> objects(const dxf_write::Ctx& ctx, std::string_view root);

// The groups of an MLINE record that follow its "AcDbMline" marker.
std::vector<zendral_dxf::Tag> entity_tags(const zendral_model::MLine& mline,
                                          std::string_view style_handle);

} // namespace zendral_io::dxf_mline
