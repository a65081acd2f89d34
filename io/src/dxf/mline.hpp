// Multilines in DXF. Reading: one MLINE record into a multiline that carries
// a style copy built from the record alone, then, once the whole file is read,
// the MLINESTYLE records into the drawing's styles and each multiline bound to
// the style it names. Writing: which multiline styles a file carries (planned
// once per write, with their handles), the MLINESTYLE objects, and the groups
// of one MLINE record.
//
//   auto kind = dxf_mline::read_entity(record.tags);
//   dxf_mline::resolve(objects.mline_styles, drawing);
//   ctx.mline_plan = dxf_mline::plan(saved, entity_list, w);
//   w.s(340, ctx.mline_plan.handle(ml.style));
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"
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

// What one record or file may hold; anything past these is passed over.
inline constexpr std::size_t kMaxVertices = 100'000;      // vertices of one MLINE
inline constexpr std::size_t kMaxParameterLists = 16;     // lists of one vertex
inline constexpr std::size_t kMaxParameters = 2'002;      // values of one list
inline constexpr std::size_t kMaxCutsPerVertex = 1'000;   // breaks kept per vertex
inline constexpr std::size_t kMaxStyleElements = 16;      // elements of one style
inline constexpr std::size_t kMaxStyleRecords = 10'000;   // MLINESTYLE records per file

// A vertex while an MLINE record is read: the position, the directions the
// record stores, and the parameter lists of the elements at it.
struct RawVertex {
    zendral_geom::Vec3 p;
    zendral_geom::Vec3 direction; // of the segment that starts here
    zendral_geom::Vec3 miter;
    std::vector<std::vector<double>> parameters; // one list per element
};

// The multiline of one MLINE record (the groups after its group 0). Its `def`
// comes from the record alone: the element offsets the parameters give, the
// rest of the default style. Never fails.
zendral_model::MLine read_entity(std::span<const zendral_dxf::Tag> groups);

// The style of one MLINESTYLE record (the groups after its group 0), made
// safe for drawing; none when its name is blank.
std::optional<zendral_model::MLineStyle> read_style(std::span<const zendral_dxf::Tag> groups);

// After every section is read: the styles of the file's MLINESTYLE records
// (each a group list, in file order) replace the drawing's styles of the same
// name or join them, and every multiline takes a full copy of the style it
// names when that style has as many elements as its own copy.
void resolve(const std::vector<std::vector<zendral_dxf::Tag>>& style_records,
             zendral_model::Drawing& drawing);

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

// The groups of an MLINE record that follow its "AcDbMline" marker; `normal`
// is the entity's extrusion, written as read.
std::vector<zendral_dxf::Tag> entity_tags(const zendral_model::MLine& mline,
                                          std::string_view style_handle,
                                          zendral_geom::Vec3 normal = {0.0, 0.0, 1.0});

} // namespace zendral_io::dxf_mline
