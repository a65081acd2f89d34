// Raster images in written DXF: the image definitions a file carries (planned
// once per write, with their handles), the image dictionary with its IMAGEDEF,
// IMAGEDEF_REACTOR and RASTERVARIABLES objects, and the groups of one IMAGE
// record.
//
//   ctx.image_plan = dxf_image::plan(entity_list, w);
//   if (auto it = ctx.image_plan.images.find(e.handle); it != ctx.image_plan.images.end())
//       append(w, dxf_image::entity_tags(image, it->second.first, it->second.second));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Entity;
}

namespace zendral_io::dxf_write {
struct W;
}

namespace zendral_io::dxf_image {

// One image definition to write.
struct PlannedDef {
    std::string handle;
    std::string name; // unique in the file
    std::string path;
    zendral_geom::Vec2 size;       // in pixels
    zendral_geom::Vec2 pixel_size; // size of one pixel
    std::uint8_t resolution_units = 0;
    std::vector<std::pair<std::string, zendral_model::Handle>> reactors; // (reactor handle, image)
};

// The image definitions of one write and their handles.
struct Plan {
    std::vector<PlannedDef> defs;
    std::string dictionary;       // empty when there is no image
    std::string raster_variables; // empty when there is no image
    // Image entity -> (definition handle, reactor handle).
    std::unordered_map<zendral_model::Handle, std::pair<std::string, std::string>> images;

    bool has_definitions() const { return !defs.empty(); }
};

// Groups the images of `entities` (in the writer's order) into definitions and
// allocates every handle from `w`'s counter.
Plan plan(const std::vector<const zendral_model::Entity*>& entities, dxf_write::W& w);

// The image dictionary owned by `owner`, each IMAGEDEF with its reactors, and
// RASTERVARIABLES; empty when the plan has no definition.
std::vector<zendral_dxf::Tag> objects(const Plan& plan, std::string_view owner);

// The groups of an IMAGE record that follow its "AcDbRasterImage" marker.
std::vector<zendral_dxf::Tag> entity_tags(const zendral_model::Image& image,
                                          std::string_view definition, std::string_view reactor);

} // namespace zendral_io::dxf_image
