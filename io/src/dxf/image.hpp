// Raster images in DXF. Reading: one IMAGE record into an `Image` (its path,
// name, pixel size and resolution units stay empty or default), and once
// every section is read, each image given those of the IMAGEDEF its group 340
// names. Writing: the image definitions a file carries (planned once per
// write, with their handles), the image dictionary with its IMAGEDEF,
// IMAGEDEF_REACTOR and RASTERVARIABLES objects, and the groups of one IMAGE
// record. The image file itself is never opened.
//
//   Image image = dxf_image::read_entity(record.tags);
//   dxf_image::link(record.tags, rx.image_links);   // while entities are read
//   dxf_image::resolve(objects, rx, drawing);       // after every section
//
//   ctx.image_plan = dxf_image::plan(entity_list, w);
//   if (auto it = ctx.image_plan.images.find(e.handle); it != ctx.image_plan.images.end())
//       append(w, dxf_image::entity_tags(image, it->second.first, it->second.second));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
struct Drawing;
struct Entity;
class EntityStore;
} // namespace zendral_model

namespace zendral_io::dxf_read {
struct Objects;
struct Rx;
} // namespace zendral_io::dxf_read

namespace zendral_io::dxf_write {
struct W;
}

namespace zendral_io::dxf_image {

// The most clipping boundary points one IMAGE record gives.
inline constexpr std::size_t kMaxClipPoints = 100'000;

// One image definition as read from an IMAGEDEF record and the dictionary
// entry that lists it.
struct Def {
    std::optional<zendral_geom::Vec2> pixel_size; // only when both sides are above 0
    std::string name;
    std::string path;
    std::uint8_t resolution_units = 0;
    friend bool operator==(const Def&, const Def&) = default;
};

// The image of one IMAGE record's groups (those after its code-0 group).
// Never fails: missing or unreadable groups take their defaults.
zendral_model::Image read_entity(std::span<const zendral_dxf::Tag> groups);

// Notes which definition the IMAGE record of `groups` uses: the record's
// handle (its first group 5) -> its first group 340, trimmed and upper-cased.
// A record whose handle does not read or that names no definition adds
// nothing; a later record of the same handle replaces an earlier one.
void link(std::span<const zendral_dxf::Tag> groups,
          std::unordered_map<zendral_model::Handle, std::string>& links);

// The definition of one IMAGEDEF record's groups; its name stays empty.
Def read_def(std::span<const zendral_dxf::Tag> groups);

// Gives every image that `rx.image_links` ties to an IMAGEDEF kept in
// `objects` that definition's path, name (the dictionary entry naming it),
// pixel size and resolution units, in model space, every layout and every
// block definition holding such an image (only those blocks are copied).
// Returns at once when the file linked no image.
void resolve(const dxf_read::Objects& objects, const dxf_read::Rx& rx, zendral_model::Drawing& d);

// Updates each image of `store` whose handle is in `defs` through the store's
// copy-on-write update.
void fill(zendral_model::EntityStore& store,
          const std::unordered_map<zendral_model::Handle, Def>& defs);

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
