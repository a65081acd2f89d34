// Raster images on the writing side: images that show the same file under
// the same name share one IMAGEDEF; each image gets its own reactor object.

#include "zendral_io/dxf_image.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io::dxf_image {

namespace utf8 = zendral_base::utf8;
using zendral_dxf::Tag;

namespace {

// The name a definition is offered before it is made unique: the image's own
// name, else its file name without the last extension, else "Image".
std::string base_name(const zendral_model::Image& image) {
    const std::string_view own = utf8::trim(image.name);
    if (!own.empty()) return std::string(own);
    std::string_view file = image.path;
    // The folders go before the extension, so that a dot in a folder name is not taken for one:
    // "a.b/plan" gives "plan", and "img/site.v2.png" gives "site.v2".
    if (const std::size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos)
        file = file.substr(0, dot);
    file = utf8::trim(file);
    return file.empty() ? std::string("Image") : std::string(file);
}

// The first of base, base_2, base_3 ... that no earlier definition holds,
// letter case ignored.
std::string unique_name(const std::string& base, std::unordered_set<std::string>& taken) {
    std::string name = base;
    // The set holds trimmed upper-case forms while the returned name keeps its own spelling: after
    // "Logo", a base of "LOGO" gives "LOGO_2".
    for (std::uint64_t n = 2; taken.count(utf8::ascii_upper(utf8::trim(name))) != 0; ++n)
        name = base + "_" + std::to_string(n);
    taken.insert(utf8::ascii_upper(utf8::trim(name)));
    return name;
}

} // namespace

// Settles the names and handles before any tags are built: objects() and entity_tags() only write
// handles they are given, so the handles must come from the caller's writer here.
Plan plan(const std::vector<const zendral_model::Entity*>& entities, dxf_write::W& w) {
    Plan out;
    std::unordered_set<zendral_model::Handle> seen;
    // (path, name) -> index into out.defs.
    std::map<std::pair<std::string, std::string>, std::size_t> by_file;
    std::unordered_set<std::string> taken;

    for (const zendral_model::Entity* e : entities) {
        if (e == nullptr) continue;
        const zendral_model::Image* image = e->kind.get<zendral_model::Image>();
        // The handle is recorded only for images, and an entity listed twice still gets a single
        // reactor.
        if (image == nullptr || !seen.insert(e->handle).second) continue;

        // The key compares path and name exactly, and the index is the place the push_back below
        // fills. For images of files x, x and y with equal names per file the indices are 0, 0 and
        // 1, and definition 0 ends up with two reactors.
        auto [it, fresh] = by_file.try_emplace({image->path, image->name}, out.defs.size());
        if (fresh) {
            PlannedDef def;
            def.name = unique_name(base_name(*image), taken);
            def.handle = w.allocate_hex();
            def.path = image->path;
            // The first image of a file settles these values; later ones that share the definition
            // add only their reactor.
            def.size = image->size;
            def.pixel_size = image->pixelSize;
            def.resolution_units = image->resolutionUnits;
            out.defs.push_back(std::move(def));
        }
        // Taken after the push_back, which may move the definitions and leave an earlier reference
        // dangling.
        PlannedDef& def = out.defs[it->second];
        std::string reactor = w.allocate_hex();
        out.images[e->handle] = {def.handle, reactor};
        // The reactor string is moved only here because the line above still copies it.
        def.reactors.emplace_back(std::move(reactor), e->handle);
    }

    // Without images no handle is used up.
    if (!out.defs.empty()) {
        out.dictionary = w.allocate_hex();
        out.raster_variables = w.allocate_hex();
    }
    return out;
}

// Writes the dictionary, then each definition followed by its reactors, then the raster variables,
// which hang directly on the owner and not on the dictionary. The local writer only collects tags.
std::vector<Tag> objects(const Plan& plan, std::string_view owner) {
    if (!plan.has_definitions()) return {};
    dxf_write::W w;

    w.s(0, "DICTIONARY");
    w.s(5, plan.dictionary);
    w.s(330, owner);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    for (const PlannedDef& def : plan.defs) {
        // Entries are looked up by name, which is why plan() makes the names unique.
        w.s(3, def.name);
        w.s(350, def.handle);
    }

    for (const PlannedDef& def : plan.defs) {
        w.s(0, "IMAGEDEF");
        w.s(5, def.handle);
        w.s(102, "{ACAD_REACTORS");
        w.s(330, plan.dictionary);
        // The links run both ways: the definition lists its reactors here, and each reactor record
        // below points to its image, whose own record names the reactor in group 360.
        for (const auto& [reactor, image] : def.reactors) w.s(330, reactor);
        w.s(102, "}");
        w.s(330, plan.dictionary);
        w.s(100, "AcDbRasterImageDef");
        w.i(90, 0);
        w.s(1, def.path);
        w.p2(10, def.size.x, def.size.y);
        w.p2(11, def.pixel_size.x, def.pixel_size.y);
        w.i(280, 1);
        w.i(281, def.resolution_units);

        for (const auto& [reactor, image] : def.reactors) {
            w.s(0, "IMAGEDEF_REACTOR");
            w.s(5, reactor);
            w.s(330, image.hex());
            w.s(100, "AcDbRasterImageDefReactor");
            w.i(90, 2);
            w.s(330, image.hex());
        }
    }

    w.s(0, "RASTERVARIABLES");
    w.s(5, plan.raster_variables);
    w.s(102, "{ACAD_REACTORS");
    w.s(330, owner);
    w.s(102, "}");
    w.s(330, owner);
    w.s(100, "AcDbRasterVariables");
    w.i(90, 0);
    w.i(70, 1);
    w.i(71, 1);
    w.i(72, 0);
    // A member is not moved implicitly on return, so without std::move the tags would be copied.
    return std::move(w.tags);
}

// The two handles are the pair that plan() stored under this entity's handle.
std::vector<Tag> entity_tags(const zendral_model::Image& image, std::string_view definition,
                             std::string_view reactor) {
    dxf_write::W w;
    w.i(90, 0);
    w.p(10, image.insert);
    w.p(11, image.u);
    w.p(12, image.v);
    w.f(13, image.size.x);
    w.f(23, image.size.y);
    w.s(340, definition);
    w.i(70, image.display);
    w.i(280, image.clipping ? 1 : 0);
    // Only the upper end is limited: 130 is written as 100.
    w.i(281, std::min<int>(image.brightness, 100));
    w.i(282, std::min<int>(image.contrast, 100));
    w.i(283, std::min<int>(image.fade, 100));
    w.s(360, reactor);

    // Without a boundary of its own the image is clipped to its whole area,
    // pixel centres at whole numbers.
    std::vector<zendral_geom::Vec2> boundary = image.clip;
    // A single point counts as no boundary too. An image of 640 by 480 gets the corners (-0.5,
    // -0.5) and (639.5, 479.5).
    if (boundary.size() < 2) boundary = {{-0.5, -0.5}, {image.size.x - 0.5, image.size.y - 0.5}};
    // Two points are opposite corners of a rectangle, type 1; three or more form a polygon, type
    // 2.
    w.i(71, boundary.size() < 3 ? 1 : 2);
    w.i(91, static_cast<std::int64_t>(boundary.size()));
    for (const zendral_geom::Vec2& p : boundary) w.p2(14, p.x, p.y);
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_image
