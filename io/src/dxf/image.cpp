// Raster images. Reading takes an IMAGE record's placement and display
// settings, then binds each image to its IMAGEDEF once OBJECTS is known.
// Writing: images that show the same file under the same name share one
// IMAGEDEF; each image gets its own reactor object.

#include "dxf/image.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "dxf/read/objects.hpp"
#include "dxf/read/util.hpp"
#include "dxf/write/state.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_image {

namespace utf8 = zendral_base::utf8;
using zendral_dxf::Tag;

namespace {

using Groups = std::span<const Tag>;

// The groups from the first code-100 group with exactly this text; all of
// them when there is none.
Groups from_marker(Groups groups, std::string_view subclass) {
    // The result views the caller's groups and runs to the end of the record, later subclasses
    // included. Starting at the marker keeps equal codes that come earlier in the record from
    // being found first.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code == 100 && groups[i].str() == subclass) return groups.subspan(i);
    }
    return groups;
}

// The pointer leads into the groups behind the span and is good only as long as they are.
const Tag* first(Groups groups, std::int32_t code) {
    for (const Tag& t : groups) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

double real_or(Groups groups, std::int32_t code, double fallback) {
    const Tag* t = first(groups, code);
    return t ? t->f64() : fallback;
}

// A display adjustment limited to 0..100.
std::uint8_t percent_or(Groups groups, std::int32_t code, std::uint8_t fallback) {
    const Tag* t = first(groups, code);
    if (!t) return fallback;
    // The limit is applied to the 64-bit value before narrowing: 300 gives 100 and -5 gives 0,
    // while a bare cast would turn 300 into 44.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(t->value.as_i64(), 0, 100));
}

// A handle text as the codec compares it: trimmed and upper-cased; an empty
// text and "0" name nothing.
std::optional<std::string> handle_key(const Tag* t) {
    if (t == nullptr) return std::nullopt;
    // `resolve` looks this text up among the definition handles by plain comparison, so both sides
    // need the same normal form.
    std::string key = dxf_read::detail::handle_key(t->str());
    if (key.empty() || key == "0") return std::nullopt;
    return key;
}

// Lets `resolve` find out whether a block needs changing before it pays for a copy.
bool holds_image_of(const zendral_model::EntityStore& store,
                    const std::unordered_map<zendral_model::Handle, Def>& defs) {
    for (const auto& e : store) {
        if (e->kind.id() == zendral_model::KindId::Image && defs.contains(e->handle)) return true;
    }
    return false;
}

// The name a definition is offered before it is made unique: the image's own
// name, else its file name without the last extension, else "Image".
std::string base_name(const zendral_model::Image& image) {
    const std::string_view own = utf8::trim(image.name);
    if (!own.empty()) return std::string(own);
    // The folder goes first, so a dot in a folder name is not taken for the extension: "a.b/plan"
    // gives "plan" and "plans/site.v2.png" gives "site.v2". A file called ".png" leaves nothing
    // and falls back to "Image".
    std::string_view file = image.path;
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
    // `taken` holds the trimmed names in ASCII upper case and has to be the same set for all
    // definitions of one plan. After "Site", the base "site" gives "site_2", and a further "SITE"
    // gives "SITE_3" only if "SITE_2" is held as well, as it is here.
    std::string name = base;
    for (std::uint64_t n = 2; taken.count(utf8::ascii_upper(utf8::trim(name))) != 0; ++n)
        name = base + "_" + std::to_string(n);
    taken.insert(utf8::ascii_upper(utf8::trim(name)));
    return name;
}

} // namespace

// Reads what the record itself says; path, name and pixel size come later from the definition
// through `fill`. A missing or unusable group leaves a default, so there is no failure to report.
zendral_model::Image read_entity(Groups groups) {
    const Groups g = from_marker(groups, "AcDbRasterImage");
    zendral_model::Image image;
    image.insert = {real_or(g, 10, 0.0), real_or(g, 20, 0.0), real_or(g, 30, 0.0)};
    image.u = {real_or(g, 11, 0.0), real_or(g, 21, 0.0), real_or(g, 31, 0.0)};
    image.v = {real_or(g, 12, 0.0), real_or(g, 22, 0.0), real_or(g, 32, 0.0)};
    image.size = {real_or(g, 13, 1.0), real_or(g, 23, 1.0)};
    image.display = 7;
    if (const Tag* t = first(g, 70)) {
        const std::int64_t flags = t->value.as_i64();
        // A value outside 16 bits keeps the default of 7 instead of wrapping; 65537, for instance,
        // would become 1.
        if (flags >= 0 && flags <= 0xFFFF) image.display = static_cast<std::uint16_t>(flags);
    }
    const Tag* clipping = first(g, 280);
    image.clipping = clipping != nullptr && clipping->value.as_i64() != 0;
    image.brightness = percent_or(g, 281, 50);
    image.contrast = percent_or(g, 282, 50);
    image.fade = percent_or(g, 283, 0);

    // The k-th x pairs with the k-th y; the point count of group 91 is not
    // trusted.
    std::vector<double> xs;
    std::vector<double> ys;
    // Both lists are gathered over the whole span, each with its own limit, so the coordinates
    // need not alternate.
    for (const Tag& t : g) {
        if (t.code == 14 && xs.size() < kMaxClipPoints) xs.push_back(t.f64());
        if (t.code == 24 && ys.size() < kMaxClipPoints) ys.push_back(t.f64());
    }
    // A coordinate without a partner is dropped: three groups 14 and two groups 24 leave two
    // points.
    std::size_t points = std::min(xs.size(), ys.size());
    // A rectangular boundary is given by two corners.
    if (const Tag* kind = first(g, 71); kind != nullptr && kind->value.as_i64() == 1)
        points = std::min<std::size_t>(points, 2);
    image.clip.reserve(points);
    for (std::size_t k = 0; k < points; ++k) image.clip.push_back({xs[k], ys[k]});
    return image;
}

// Notes which definition an image names, so that the two can be joined after OBJECTS. The whole
// record is searched because the handle stands ahead of the subclass marker. Without a usable
// image handle or definition handle the map stays as it was; a repeated image handle takes the
// later link.
void link(Groups groups, std::unordered_map<zendral_model::Handle, std::string>& links) {
    const Tag* handle_tag = first(groups, 5);
    if (handle_tag == nullptr) return;
    const auto handle = zendral_model::Handle::parse_hex(handle_tag->str());
    if (!handle) return;
    auto key = handle_key(first(groups, 340));
    if (!key) return;
    links.insert_or_assign(*handle, std::move(*key));
}

Def read_def(Groups groups) {
    const Groups g = from_marker(groups, "AcDbRasterImageDef");
    Def def;
    const Tag* w = first(g, 11);
    const Tag* h = first(g, 21);
    // Both sides must be present and positive, which also shuts out NaN. Otherwise the size stays
    // empty and `fill` leaves the image's own pixel size alone.
    if (w && h && w->f64() > 0.0 && h->f64() > 0.0) def.pixel_size = {{w->f64(), h->f64()}};
    if (const Tag* units = first(g, 281)) {
        const std::int64_t u = units->value.as_i64();
        if (u >= 0 && u <= 255) def.resolution_units = static_cast<std::uint8_t>(u);
    }
    if (const Tag* path = first(g, 1)) def.path = path->str();
    return def;
}

// Joins two maps, image handle to definition key and definition key to `Def`, into one from image
// handle to `Def`, then applies it to model space, the layouts and the blocks. An image whose key
// matches no definition is left as it was read.
void resolve(const dxf_read::Objects& objects, const dxf_read::Rx& rx, zendral_model::Drawing& d) {
    if (rx.image_links.empty()) return;

    // Definitions by handle, the later record of a handle winning.
    std::unordered_map<std::string, Def> defs;
    for (const dxf_read::KeptRecord& rec : objects.image_defs) {
        if (rec.handle.empty() || rec.handle == "0") continue;
        defs.insert_or_assign(rec.handle, read_def(rec.tags));
    }
    if (defs.empty()) return;
    for (auto& [handle, def] : defs) {
        // read_def sets no name, because the name belongs to the dictionary entry that points at
        // the definition.
        if (const std::string* name = objects.entry_names.find(handle)) def.name = *name;
    }

    std::unordered_map<zendral_model::Handle, Def> by_image;
    for (const auto& [image, key] : rx.image_links) {
        // The definition is copied, since several images may name the same one.
        if (const auto it = defs.find(key); it != defs.end()) by_image.emplace(image, it->second);
    }
    if (by_image.empty()) return;

    fill(d.model, by_image);
    for (auto& layout : d.layouts) fill(layout.entities, by_image);
    for (auto& [name, block] : d.blocks) {
        if (!block || !holds_image_of(block->entities, by_image)) continue;
        // The block is held by shared pointer and may have other holders, so the images are filled
        // in on a copy, which then takes its place in the map. Blocks without a linked image keep
        // their present object.
        auto copy = std::make_shared<zendral_model::Block>(*block);
        fill(copy->entities, by_image);
        block = std::move(copy);
    }
}

void fill(zendral_model::EntityStore& store,
          const std::unordered_map<zendral_model::Handle, Def>& defs) {
    // Handles first: the store cannot change while it is walked.
    std::vector<zendral_model::Handle> images;
    for (const auto& e : store) {
        if (e->kind.id() == zendral_model::KindId::Image && defs.contains(e->handle))
            images.push_back(e->handle);
    }
    for (const zendral_model::Handle h : images) {
        // Cannot throw: only handles that `defs` contains were collected above.
        const Def& def = defs.at(h);
        store.modify(h, [&](zendral_model::Entity& e) {
            auto* image = e.kind.get<zendral_model::Image>();
            if (image == nullptr) return;
            image->path = def.path;
            image->name = def.name;
            // Path, name and resolution units are replaced in any case, the pixel size only when
            // the definition gave a usable one.
            if (def.pixel_size) image->pixelSize = *def.pixel_size;
            image->resolutionUnits = def.resolution_units;
        });
    }
}

// Reserves all handles before anything is written, because image entities, definitions and
// reactors refer to one another. Three images, two of them with the same path and name, take seven
// handles: two definitions, three reactors, the dictionary and the raster variables.
Plan plan(const std::vector<const zendral_model::Entity*>& entities, dxf_write::W& w) {
    Plan out;
    std::unordered_set<zendral_model::Handle> seen;
    // (path, name) -> index into out.defs.
    std::map<std::pair<std::string, std::string>, std::size_t> by_file;
    std::unordered_set<std::string> taken;

    for (const zendral_model::Entity* e : entities) {
        if (e == nullptr) continue;
        const zendral_model::Image* image = e->kind.get<zendral_model::Image>();
        // An entity listed twice is planned once; otherwise its definition would carry two
        // reactors for one image.
        if (image == nullptr || !seen.insert(e->handle).second) continue;

        // The index offered is the place the new definition is about to take; for a known pair the
        // stored index stays. Path and name are compared exactly, letter case included.
        auto [it, fresh] = by_file.try_emplace({image->path, image->name}, out.defs.size());
        if (fresh) {
            PlannedDef def;
            // Different files may lead to the same name: unnamed images of a/site.png and
            // b/site.png become "site" and "site_2". The names serve as dictionary keys, so they
            // must differ.
            def.name = unique_name(base_name(*image), taken);
            def.handle = w.allocate_hex();
            def.path = image->path;
            // Size, pixel size and units come from the first image of the pair; later ones only
            // add a reactor.
            def.size = image->size;
            def.pixel_size = image->pixelSize;
            def.resolution_units = image->resolutionUnits;
            out.defs.push_back(std::move(def));
        }
        // Taken after the push_back, which may move the definitions in memory. The map holds
        // indexes for the same reason.
        PlannedDef& def = out.defs[it->second];
        std::string reactor = w.allocate_hex();
        // Copies the reactor handle, so it has to come before the next line moves it away.
        out.images[e->handle] = {def.handle, reactor};
        def.reactors.emplace_back(std::move(reactor), e->handle);
    }

    if (!out.defs.empty()) {
        out.dictionary = w.allocate_hex();
        out.raster_variables = w.allocate_hex();
    }
    return out;
}

// Uses the handles reserved by `plan` and allocates none itself; the local writer only gathers
// groups. `owner` becomes the owner of the dictionary and of the raster variables.
std::vector<Tag> objects(const Plan& plan, std::string_view owner) {
    if (!plan.has_definitions()) return {};
    dxf_write::W w;

    w.s(0, "DICTIONARY");
    w.s(5, plan.dictionary);
    w.s(330, owner);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    for (const PlannedDef& def : plan.defs) {
        w.s(3, def.name);
        w.s(350, def.handle);
    }

    for (const PlannedDef& def : plan.defs) {
        w.s(0, "IMAGEDEF");
        w.s(5, def.handle);
        w.s(102, "{ACAD_REACTORS");
        w.s(330, plan.dictionary);
        // The definition lists the reactors of all images that share it, after the dictionary.
        for (const auto& [reactor, image] : def.reactors) w.s(330, reactor);
        w.s(102, "}");
        // Outside the 102 pair a group 330 names the owner, so the dictionary handle is written a
        // second time.
        w.s(330, plan.dictionary);
        w.s(100, "AcDbRasterImageDef");
        w.i(90, 0);
        w.s(1, def.path);
        w.p2(10, def.size.x, def.size.y);
        w.p2(11, def.pixel_size.x, def.pixel_size.y);
        w.i(280, 1);
        w.i(281, def.resolution_units);

        // Each reactor is owned by its image, whose group 360 points back at it in entity_tags.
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
    // A member of a local is not moved by itself on return; without std::move the groups would be
    // copied.
    return std::move(w.tags);
}

// Gives only the image's own groups. Record type, handle and subclass marker are not among them
// and have to stand before them. The two handles are those that `plan` stored for this image.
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
    // Values read from a file already lie within 0 to 100 through percent_or; the limit here holds
    // for images that got theirs elsewhere.
    w.i(281, std::min<int>(image.brightness, 100));
    w.i(282, std::min<int>(image.contrast, 100));
    w.i(283, std::min<int>(image.fade, 100));
    w.s(360, reactor);

    // Without a boundary of its own the image is clipped to its whole area,
    // pixel centres at whole numbers.
    std::vector<zendral_geom::Vec2> boundary = image.clip;
    // A single point is no boundary either and is replaced too. An image of 640 by 480 gets the
    // corners (-0.5, -0.5) and (639.5, 479.5).
    if (boundary.size() < 2) boundary = {{-0.5, -0.5}, {image.size.x - 0.5, image.size.y - 0.5}};
    // At least two points are present here, so type 1 means exactly two corners, the case
    // read_entity cuts to two points, and type 2 means three or more.
    w.i(71, boundary.size() < 3 ? 1 : 2);
    w.i(91, static_cast<std::int64_t>(boundary.size()));
    for (const zendral_geom::Vec2& p : boundary) w.p2(14, p.x, p.y);
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_image
