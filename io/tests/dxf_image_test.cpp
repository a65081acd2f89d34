// Raster images on the writing side: how images are grouped into definitions
// and which handles they take, the OBJECTS records of the plan, and the
// groups of one IMAGE record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf_test_util.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_io/dxf_image.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io {
namespace {

using dxf_write::W;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Image;
using zendral_dxf::Tag;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using Groups = std::vector<Tag>;

// Size, pixel size and units are the same for every image made here, so two of them differ only in
// handle, path and name.
Entity image_entity(std::uint64_t handle, std::string path, std::string name) {
    Image img;
    img.path = std::move(path);
    img.name = std::move(name);
    img.size = {640.0, 480.0};
    img.pixelSize = {0.5, 0.25};
    img.resolutionUnits = 2;
    Entity e;
    e.handle = Handle{handle};
    e.kind.v = zendral_model::Boxed<Image>(img);
    return e;
}

// The result points into `list`, which must outlive it and must not grow meanwhile; the tests
// therefore keep the list in a local constant and pass the pointers straight on.
std::vector<const Entity*> pointers(const std::vector<Entity>& list) {
    std::vector<const Entity*> out;
    for (const Entity& e : list) out.push_back(&e);
    return out;
}

// New handles are taken from `next` upwards and written in hexadecimal, so a known start lets the
// tests name each expected handle.
W counter_at(std::uint64_t next) {
    W w;
    w.next = next;
    return w;
}

TEST(DxfImagePlan, SharedDefinitionsAndHandleOrder) {
    // The first and third image show the same file under the same name; the
    // second has the same name but another file. A line in between takes
    // nothing; an image met twice is taken once.
    Entity line;
    line.handle = Handle{0x50};
    // Five entities, but only three distinct images: the line is no image and the last entry
    // repeats handle 60.
    const std::vector<Entity> list{image_entity(0x60, "/pics/site.png", "Site"), line,
                                   image_entity(0x61, "/other/site.png", "Site"),
                                   image_entity(0x62, "/pics/site.png", "Site"),
                                   image_entity(0x60, "/pics/site.png", "Site")};
    W w = counter_at(0x100);
    const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);

    ASSERT_EQ(plan.defs.size(), 2u);
    // Handles go out in the order the images are met, a definition just before its first reactor:
    // 100 and 101 for image 60, 102 and 103 for image 61, then 104 alone for image 62, which
    // reuses definition 100.
    EXPECT_EQ(plan.defs[0].handle, "100");
    EXPECT_EQ(plan.defs[0].name, "Site");
    EXPECT_EQ(plan.defs[0].path, "/pics/site.png");
    EXPECT_EQ(plan.defs[0].size, (zendral_geom::Vec2{640.0, 480.0}));
    EXPECT_EQ(plan.defs[0].pixel_size, (zendral_geom::Vec2{0.5, 0.25}));
    EXPECT_EQ(plan.defs[0].resolution_units, 2);
    using Reactors = std::vector<std::pair<std::string, Handle>>;
    EXPECT_EQ(plan.defs[0].reactors, (Reactors{{"101", Handle{0x60}}, {"104", Handle{0x62}}}));
    EXPECT_EQ(plan.defs[1].handle, "102");
    // The path differs, so this is a definition of its own, and the name already taken gets a
    // number to stay unique as a dictionary key.
    EXPECT_EQ(plan.defs[1].name, "Site_2");
    EXPECT_EQ(plan.defs[1].reactors, (Reactors{{"103", Handle{0x61}}}));
    // The dictionary and the raster variables come after all definitions and reactors.
    EXPECT_EQ(plan.dictionary, "105");
    EXPECT_EQ(plan.raster_variables, "106");
    // Seven handles were taken, 100 to 106, and the counter stands on the next free one.
    EXPECT_EQ(w.next, 0x107u);

    ASSERT_EQ(plan.images.size(), 3u);
    // Each image finds its definition's handle first and its own reactor's second, the two handles
    // entity_tags takes.
    EXPECT_EQ(plan.images.at(Handle{0x60}), (std::pair<std::string, std::string>{"100", "101"}));
    EXPECT_EQ(plan.images.at(Handle{0x61}), (std::pair<std::string, std::string>{"102", "103"}));
    EXPECT_EQ(plan.images.at(Handle{0x62}), (std::pair<std::string, std::string>{"100", "104"}));
}

TEST(DxfImagePlan, DefinitionNames) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> images; // (path, name)
        std::vector<std::string> names;
    };
    // A blank name falls back to the file name in the path. In the last case "LOGO" clashes with
    // "Logo" and becomes "LOGO_2"; "logo_2" then clashes with that made-up name and becomes
    // "logo_2_2", so numbered names count as taken too.
    const Case cases[] = {
        {"own name trimmed", {{"a.png", "  Plan  "}}, {"Plan"}},
        {"file name without its last extension", {{"/x/y/site.v2.png", ""}}, {"site.v2"}},
        {"backslash separates folders", {{"C:\\maps\\area.tif", " "}}, {"area"}},
        {"no extension", {{"dir/raw", ""}}, {"raw"}},
        {"nothing left gives Image", {{"dir/.png", ""}, {"", ""}}, {"Image", "Image_2"}},
        {"letter case counts as taken",
         {{"a.png", "Logo"}, {"b.png", "LOGO"}, {"c.png", "logo_2"}},
         {"Logo", "LOGO_2", "logo_2_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Entity> list;
        // The handles must differ, because an image whose handle was met before is passed over and
        // would give no name.
        for (std::size_t k = 0; k < c.images.size(); ++k)
            list.push_back(image_entity(0x10 + k, c.images[k].first, c.images[k].second));
        W w = counter_at(0x200);
        const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);
        std::vector<std::string> names;
        for (const auto& d : plan.defs) names.push_back(d.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(DxfImagePlan, NoImagesTakeNoHandles) {
    Entity line;
    line.handle = Handle{0x50};
    const std::vector<Entity> list{line};
    W w = counter_at(0x300);
    const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);
    EXPECT_FALSE(plan.has_definitions());
    EXPECT_TRUE(plan.dictionary.empty());
    EXPECT_TRUE(plan.raster_variables.empty());
    EXPECT_TRUE(plan.images.empty());
    // Without images not even the dictionary and the raster variables take a handle, so the
    // handles of whatever is written next do not shift.
    EXPECT_EQ(w.next, 0x300u);
    EXPECT_TRUE(dxf_image::objects(plan, "C").empty());
}

TEST(DxfImageObjects, DictionaryDefinitionsReactorsAndVariables) {
    const std::vector<Entity> list{image_entity(0x60, "/pics/site.png", "Site"),
                                   image_entity(0x61, "/pics/site.png", "Site")};
    W w = counter_at(0x100);
    const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);

    // "C" is the handle given as owner of the dictionary and the raster variables. The dictionary
    // is written first although its handle, 103, was taken after those of the definition (100) and
    // its reactors (101, 102). It also heads the definition's reactor list and is its owner, hence
    // 330 with 103 twice.
    const Groups expected{
        S(0, "DICTIONARY"), S(5, "103"), S(330, "C"), S(100, "AcDbDictionary"), I(281, 1),
        S(3, "Site"), S(350, "100"),
        // The definition lists both reactors.
        S(0, "IMAGEDEF"), S(5, "100"), S(102, "{ACAD_REACTORS"), S(330, "103"), S(330, "101"),
        S(330, "102"), S(102, "}"), S(330, "103"), S(100, "AcDbRasterImageDef"), I(90, 0),
        S(1, "/pics/site.png"), R(10, 640.0), R(20, 480.0), R(11, 0.5), R(21, 0.25), I(280, 1),
        I(281, 2),
        // One reactor per image, owned by the image.
        S(0, "IMAGEDEF_REACTOR"), S(5, "101"), S(330, "60"), S(100, "AcDbRasterImageDefReactor"),
        I(90, 2), S(330, "60"), S(0, "IMAGEDEF_REACTOR"), S(5, "102"), S(330, "61"),
        S(100, "AcDbRasterImageDefReactor"), I(90, 2), S(330, "61"), S(0, "RASTERVARIABLES"),
        S(5, "104"), S(102, "{ACAD_REACTORS"), S(330, "C"), S(102, "}"), S(330, "C"),
        S(100, "AcDbRasterVariables"), I(90, 0), I(70, 1), I(71, 1), I(72, 0)};
    EXPECT_EQ(dxf_image::objects(plan, "C"), expected);
}

TEST(DxfImageEntity, GroupsOfOneImage) {
    Image img;
    img.insert = {1.0, 2.0, 0.0};
    // u and v span one pixel: 100 pixels of 0.01 and 50 of 0.02 make the image 1 by 1 drawing
    // units.
    img.u = {0.01, 0.0, 0.0};
    img.v = {0.0, 0.02, 0.0};
    img.size = {100.0, 50.0};
    img.display = 15;
    img.clipping = true;
    img.brightness = 150; // above the scale: written as 100
    img.contrast = 30;
    // Held to 100 like the brightness, while the contrast of 30 lies within the scale and is
    // written unchanged.
    img.fade = 200;
    // No clip boundary is set, so the whole image is written as a rectangle of two corners. Pixel
    // centres lie on whole numbers, so the edges are half a pixel out: from -0.5 to 100 - 0.5 =
    // 99.5 and 50 - 0.5 = 49.5.
    const Groups expected{I(90, 0),     R(10, 1.0),  R(20, 2.0),   R(30, 0.0),   R(11, 0.01),
                          R(21, 0.0),   R(31, 0.0),  R(12, 0.0),   R(22, 0.02),  R(32, 0.0),
                          R(13, 100.0), R(23, 50.0), S(340, "1A"), I(70, 15),    I(280, 1),
                          I(281, 100),  I(282, 30),  I(283, 100),  S(360, "1B"), I(71, 1),
                          I(91, 2),     R(14, -0.5), R(24, -0.5),  R(14, 99.5),  R(24, 49.5)};
    EXPECT_EQ(dxf_image::entity_tags(img, "1A", "1B"), expected);
}

TEST(DxfImageEntity, ClipBoundaryKinds) {
    struct Case {
        const char* label;
        std::vector<zendral_geom::Vec2> clip;
        std::int64_t kind; // 71
        Groups points;     // 14/24 pairs
    };
    // Kind 1 is a rectangle given by two opposite corners, kind 2 a polygon given by its vertices.
    // Fewer than two points enclose nothing and fall back to the whole image, here 10 by 20
    // pixels, so up to (9.5, 19.5). The polygon's first vertex is not repeated at the end.
    const Case cases[] = {
        {"no boundary: the whole image",
         {},
         1,
         {R(14, -0.5), R(24, -0.5), R(14, 9.5), R(24, 19.5)}},
        {"one point: the whole image",
         {{3.0, 3.0}},
         1,
         {R(14, -0.5), R(24, -0.5), R(14, 9.5), R(24, 19.5)}},
        {"two points kept as a rectangle",
         {{1.0, 2.0}, {5.0, 6.0}},
         1,
         {R(14, 1.0), R(24, 2.0), R(14, 5.0), R(24, 6.0)}},
        {"three points make a polygon",
         {{0.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}},
         2,
         {R(14, 0.0), R(24, 0.0), R(14, 4.0), R(24, 0.0), R(14, 0.0), R(24, 4.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Image img;
        img.size = {10.0, 20.0};
        img.clip = c.clip;
        const Groups tags = dxf_image::entity_tags(img, "1", "2");
        // Everything after the reactor handle: 71, 91 and the points.
        const auto at = std::find(tags.begin(), tags.end(), S(360, "2"));
        // The search must succeed before `at + 1` is formed below; stepping past the end would be
        // undefined.
        ASSERT_NE(at, tags.end());
        // Group 91 counts points, while `points` holds two groups for each, so four groups give 2
        // and six give 3.
        Groups expected{I(71, c.kind), I(91, static_cast<std::int64_t>(c.points.size() / 2))};
        expected.insert(expected.end(), c.points.begin(), c.points.end());
        // Comparing up to the end of the record also shows that nothing follows the boundary.
        EXPECT_EQ(Groups(at + 1, tags.end()), expected);
    }
}

} // namespace
} // namespace zendral_io
