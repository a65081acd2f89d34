// Raster images. Writing: how images are grouped into definitions and which
// handles they take, the OBJECTS records of the plan, and the groups of one
// IMAGE record. Reading: one IMAGE record, the link to its definition, one
// IMAGEDEF, images bound to their definitions after a whole read, written
// files read again, and the sample drawings' image.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dxf/image.hpp"
#include "dxf/read/objects.hpp"
#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "../io_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/space.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_render/space.hpp"

namespace zendral_model {
// Failures show an image in its JSON form.
static void PrintTo(const Image& image, std::ostream* out) {
    *out << to_json_value(EntityKind{image}).dump();
}
} // namespace zendral_model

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
using Tags = std::vector<Tag>;

// Size, pixel size and units are the same for every image built here, so two images from this
// helper differ only in handle, path and name. That leaves the path and name to decide which
// definition an image gets in the plan tests.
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

// The result borrows the addresses of the list's elements. The list must be a named variable that
// outlives the pointers and is not resized while they are in use, which is why the tests keep it
// in a local.
std::vector<const Entity*> pointers(const std::vector<Entity>& list) {
    std::vector<const Entity*> out;
    for (const Entity& e : list) out.push_back(&e);
    return out;
}

// Starting the handle counter at a known number lets a test state each handle the plan takes as
// fixed hexadecimal text.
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
    const std::vector<Entity> list{image_entity(0x60, "/pics/site.png", "Site"), line,
                                   image_entity(0x61, "/other/site.png", "Site"),
                                   image_entity(0x62, "/pics/site.png", "Site"),
                                   image_entity(0x60, "/pics/site.png", "Site")};
    // From 0x100 the handles run in order of first need. The first image takes 100 for its
    // definition and 101 for its reactor, the second takes 102 and 103, and the third reuses
    // definition 100 and takes only reactor 104. The dictionary and the raster variables follow
    // with 105 and 106.
    W w = counter_at(0x100);
    const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);

    ASSERT_EQ(plan.defs.size(), 2u);
    EXPECT_EQ(plan.defs[0].handle, "100");
    EXPECT_EQ(plan.defs[0].name, "Site");
    EXPECT_EQ(plan.defs[0].path, "/pics/site.png");
    EXPECT_EQ(plan.defs[0].size, (zendral_geom::Vec2{640.0, 480.0}));
    EXPECT_EQ(plan.defs[0].pixel_size, (zendral_geom::Vec2{0.5, 0.25}));
    EXPECT_EQ(plan.defs[0].resolution_units, 2);
    using Reactors = std::vector<std::pair<std::string, Handle>>;
    // Each pair holds a reactor's own handle and the handle of the image it serves. The second
    // appearance of image 60 adds no pair, so the first definition ends with two.
    EXPECT_EQ(plan.defs[0].reactors, (Reactors{{"101", Handle{0x60}}, {"104", Handle{0x62}}}));
    EXPECT_EQ(plan.defs[1].handle, "102");
    // Names must be unique because they become the keys of the image dictionary. "Site" already
    // belongs to the first definition, so the one for the other file gets a suffix.
    EXPECT_EQ(plan.defs[1].name, "Site_2");
    EXPECT_EQ(plan.defs[1].reactors, (Reactors{{"103", Handle{0x61}}}));
    EXPECT_EQ(plan.dictionary, "105");
    EXPECT_EQ(plan.raster_variables, "106");
    EXPECT_EQ(w.next, 0x107u);

    // The map is keyed by image handle and gives the definition and reactor handles, the two texts
    // that entity_tags writes as groups 340 and 360. Images sharing a definition still have a
    // reactor each.
    ASSERT_EQ(plan.images.size(), 3u);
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
    // An image's own name wins once trimmed, and a blank one falls back to the file name. Only the
    // last extension goes, so "site.v2.png" gives "site.v2" and ".png" leaves nothing. A suffixed
    // name is itself checked again: "LOGO" clashes with "Logo" and becomes "LOGO_2", and "logo_2"
    // then clashes with that and becomes "logo_2_2".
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
        // Handles count up from 0x10 so that no image is taken for a repeat of an earlier one,
        // which would drop its definition from the list.
        for (std::size_t k = 0; k < c.images.size(); ++k)
            list.push_back(image_entity(0x10 + k, c.images[k].first, c.images[k].second));
        W w = counter_at(0x200);
        const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);
        std::vector<std::string> names;
        // The definitions come in the order their images first appear, so the names can be
        // compared as a list without sorting.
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
    // The dictionary and the raster variables are numbered only when there is a definition to
    // hold, so a drawing without images leaves the counter where it was.
    EXPECT_EQ(w.next, 0x300u);
    EXPECT_TRUE(dxf_image::objects(plan, "C").empty());
}

TEST(DxfImageObjects, DictionaryDefinitionsReactorsAndVariables) {
    const std::vector<Entity> list{image_entity(0x60, "/pics/site.png", "Site"),
                                   image_entity(0x61, "/pics/site.png", "Site")};
    W w = counter_at(0x100);
    const dxf_image::Plan plan = dxf_image::plan(pointers(list), w);

    // The order of the records is not the order of the handles. The dictionary comes first but has
    // 103, numbered after definition 100 and reactors 101 and 102. The "C" passed to objects
    // becomes the owner of both the dictionary and the raster variables, while the definition is
    // owned by the dictionary.
    const Tags expected{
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
    img.u = {0.01, 0.0, 0.0};
    img.v = {0.0, 0.02, 0.0};
    img.size = {100.0, 50.0};
    img.display = 15;
    img.clipping = true;
    img.brightness = 150; // above the scale: written as 100
    img.contrast = 30;
    img.fade = 200;
    // The image has no clip points, so the boundary is the whole picture, from half a pixel before
    // the first to half a pixel short of the size: 100 by 50 gives -0.5, -0.5 to 99.5, 49.5.
    // Brightness and fade are cut to 100 and contrast 30 passes unchanged. The comparison covers
    // the order of the groups as well as their values.
    const Tags expected{I(90, 0),     R(10, 1.0),  R(20, 2.0),   R(30, 0.0),   R(11, 0.01),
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
        Tags points;     // 14/24 pairs
    };
    // The kind follows from the number of points alone: fewer than two fall back to the whole
    // image, two are a rectangle and three a polygon. For the 10 by 20 image used below, the
    // fallback ends at 9.5, 19.5.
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
        const Tags tags = dxf_image::entity_tags(img, "1", "2");
        // Everything after the reactor handle: 71, 91 and the points.
        const auto at = std::find(tags.begin(), tags.end(), S(360, "2"));
        // This has to stop the test, because stepping past the end iterator below would be
        // undefined.
        ASSERT_NE(at, tags.end());
        // Each point takes two tags, one 14 and one 24, so the count in 91 is half the number of
        // tags: six tags for the triangle give 3.
        Tags expected{I(71, c.kind), I(91, static_cast<std::int64_t>(c.points.size() / 2))};
        expected.insert(expected.end(), c.points.begin(), c.points.end());
        EXPECT_EQ(Tags(at + 1, tags.end()), expected);
    }
}

// ---- reading one IMAGE record ----

Tags points(std::size_t n, double x0 = 0.0) {
    // Point k is (x0 + k, -k). The coordinates differ in sign, so swapped or shifted pairs show up
    // as wrong values: four points from 0 are (0, 0), (1, -1), (2, -2) and (3, -3).
    Tags out;
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(R(14, x0 + static_cast<double>(k)));
        out.push_back(R(24, -static_cast<double>(k)));
    }
    return out;
}

// The first list is taken by value and extended, so a short literal can be put in front of a
// generated boundary.
Tags joined(Tags a, const Tags& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DxfImageRead, FieldsFromTheFirstGroupAfterTheSubclassMarker) {
    // Groups before the marker belong to the entity part, and only the first
    // of each code after it counts; 90, 340, 360 and the count 91 are not read.
    const Tags groups{
        S(5, "8C6"),   S(100, "AcDbEntity"), S(8, "0"),      R(10, 99.0),   I(71, 1),
        R(14, 7.0),    R(24, 7.0),           S(100, "AcDbRasterImage"),     I(90, 0),
        R(10, 1.0),    R(20, 2.0),           R(30, 3.0),     R(11, 0.5),    R(21, 0.0),
        R(31, 0.0),    R(12, 0.0),           R(22, 0.25),    R(32, 0.0),    R(13, 640.0),
        R(23, 480.0),  S(340, "8C4"),        I(70, 15),      I(280, 1),     I(281, 60),
        I(282, 40),    I(283, 10),           S(360, "8C5"),  I(71, 2),      I(91, 9),
        R(14, 0.0),    R(24, 0.0),           R(14, 10.0),    R(24, 0.0),    R(14, 10.0),
        R(24, 10.0),   R(10, 77.0),          I(70, 3),       I(71, 1)};
    // The decoys sit at both ends of the record. The 99 and the point (7, 7) come before the
    // marker, and the 77, the display 3 and the second 71 repeat codes already met. If the last 71
    // won, the boundary would count as a rectangle and lose its third point.
    Image expected;
    expected.insert = {1.0, 2.0, 3.0};
    expected.u = {0.5, 0.0, 0.0};
    expected.v = {0.0, 0.25, 0.0};
    expected.size = {640.0, 480.0};
    expected.display = 15;
    expected.clipping = true;
    expected.brightness = 60;
    expected.contrast = 40;
    expected.fade = 10;
    // All three points are kept although group 91 says 9, since the boundary is built from the 14
    // and 24 groups themselves.
    expected.clip = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}};
    // Path, name, pixel size and units wait for the definition.
    EXPECT_EQ(dxf_image::read_entity(groups), expected);
}

TEST(DxfImageRead, MissingAndOutOfRangeGroups) {
    // A record without groups 11 to 32 reads as zero vectors, so both are set here instead of
    // relying on what a new Image starts with.
    Image empty;
    empty.u = {0.0, 0.0, 0.0};
    empty.v = {0.0, 0.0, 0.0};
    struct Case {
        const char* label;
        Tags groups;
        std::function<void(Image&)> expect; // the changes from an empty record's image
    };
    // A missing group and an unreadable one are treated differently: no 13 leaves the width at its
    // default of 1, while "wide" makes it 0. Display values outside 0 to 65535 fall back to 7
    // instead of being cut to the nearest limit, whereas the three adjustments are cut to 0 or
    // 100.
    const Case cases[] = {
        {"no groups: the defaults, one by one pixel", {}, [](Image&) {}},
        {"a width that does not parse is 0",
         {S(13, "wide"), R(23, 5.0)},
         [](Image& i) { i.size = {0.0, 5.0}; }},
        {"numbers given as text are read", {S(10, " 2.5 "), S(23, "4")},
         [](Image& i) {
             i.insert.x = 2.5;
             i.size.y = 4.0;
         }},
        {"display 70000 gives 7", {I(70, 70'000)}, [](Image&) {}},
        {"display -1 gives 7", {I(70, -1)}, [](Image&) {}},
        {"display 65535 is kept", {I(70, 65'535)}, [](Image& i) { i.display = 65'535; }},
        {"adjustments limited to 0..100",
         {I(281, 150), I(282, -5), I(283, 150)},
         [](Image& i) {
             i.brightness = 100;
             i.contrast = 0;
             i.fade = 100;
         }},
        {"any clipping flag but 0 is on", {I(280, 2)}, [](Image& i) { i.clipping = true; }},
        {"without a marker the record's first group of a code counts",
         {R(10, 4.0), S(100, "AcDbRasterImageX"), R(10, 5.0)},
         [](Image& i) { i.insert.x = 4.0; }},
        {"a rectangle keeps two of four points", joined({I(71, 1)}, points(4)),
         [](Image& i) { i.clip = {{0, 0}, {1, -1}}; }},
        {"a polygon keeps all four points", joined({I(71, 2)}, points(4)),
         [](Image& i) { i.clip = {{0, 0}, {1, -1}, {2, -2}, {3, -3}}; }},
        {"five x and three y give three points",
         {R(14, 0), R(14, 1), R(24, 5), R(14, 2), R(24, 6), R(14, 3), R(24, 7), R(14, 4)},
         [](Image& i) { i.clip = {{0, 5}, {1, 6}, {2, 7}}; }},
        {"the point count is not believed", joined({I(91, 10)}, points(1)),
         [](Image& i) { i.clip = {{0, 0}}; }},
    };
    // Boundary points pair the n-th x with the n-th y, whatever groups lie between them. In the
    // case with five x and three y, the y values 5, 6 and 7 go to x 0, 1 and 2, and x 3 and 4 are
    // dropped. That case has no 71 and keeps three points, so only an explicit rectangle is cut to
    // two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case changes a fresh copy, so one case's expectations cannot leak into the next.
        Image expected = empty;
        c.expect(expected);
        EXPECT_EQ(dxf_image::read_entity(c.groups), expected);
    }
}

TEST(DxfImageRead, BoundaryStopsAtItsCap) {
    const std::size_t cap = dxf_image::kMaxClipPoints;
    const Image at_cap = dxf_image::read_entity(joined({I(71, 2)}, points(cap)));
    ASSERT_EQ(at_cap.clip.size(), cap);
    // Counting starts at 0, so the last point kept is number cap - 1.
    EXPECT_EQ(at_cap.clip.back(), (zendral_geom::Vec2{static_cast<double>(cap - 1),
                                                     -static_cast<double>(cap - 1)}));
    // Past the cap the points are passed over, x and y alike, so the pairs
    // stay matched.
    Tags over = joined({I(71, 2)}, points(cap + 5));
    // This y has no x of its own. It must neither pair with an earlier x nor replace the y of the
    // last point kept, which the comparison of the two last points would show.
    over.push_back(R(24, 1e9));
    const Image past = dxf_image::read_entity(over);
    ASSERT_EQ(past.clip.size(), cap);
    EXPECT_EQ(past.clip.back(), at_cap.clip.back());
}

TEST(DxfImageRead, LinkFromImageToDefinition) {
    struct Case {
        const char* label;
        Tags groups;
        std::optional<std::string> key; // for handle 8C6
    };
    // The image's handle is parsed to a number, while the definition's stays text in one normal
    // form: " 8c4 " becomes "8C4". Only the first 340 counts, so "99" is passed over, and the
    // reactor handle in 360 never stands in for a definition.
    const Case cases[] = {
        {"handle and key trimmed, key upper-cased",
         {S(5, " 8c6 "), S(340, " 8c4 "), S(340, "99")},
         "8C4"},
        {"no definition handle", {S(5, "8C6"), S(360, "8C5")}, std::nullopt},
        {"a definition handle of 0 names nothing", {S(5, "8C6"), S(340, "0")}, std::nullopt},
        {"an empty definition handle names nothing", {S(5, "8C6"), S(340, "  ")}, std::nullopt},
        {"a handle that does not read", {S(5, "8C6Z"), S(340, "8C4")}, std::nullopt},
        {"no handle", {S(340, "8C4")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unordered_map<Handle, std::string> links;
        dxf_image::link(c.groups, links);
        if (c.key) {
            // The whole map is compared, so an extra link would fail the test as well as a wrong
            // one.
            EXPECT_EQ(links, (std::unordered_map<Handle, std::string>{{Handle{0x8C6}, *c.key}}));
        } else {
            EXPECT_TRUE(links.empty());
        }
    }
    // A later record of the same handle replaces the earlier link.
    std::unordered_map<Handle, std::string> links;
    dxf_image::link(Tags{S(5, "10"), S(340, "A")}, links);
    dxf_image::link(Tags{S(5, "10"), S(340, "B")}, links);
    EXPECT_EQ(links.at(Handle{0x10}), "B");
}

TEST(DxfImageRead, Definitions) {
    using zendral_geom::Vec2;
    // The head carries a path of its own ahead of the marker. The cases without a path expect an
    // empty one, which shows that the reader does not fall back to groups before the marker when
    // the marker is there.
    const Tags head{S(5, "8C4"), S(102, "{ACAD_REACTORS"), S(330, "8C2"), S(102, "}"),
                      S(330, "8C2"), S(1, "before the marker")};
    struct Case {
        const char* label;
        Tags own; // after the marker
        dxf_image::Def expected;
    };
    // The name is empty throughout because it comes from the dictionary and not from this record.
    // A pixel size is kept only when both parts are given and above 0, so 0.5 with -0.5 drops the
    // good half too. Units outside 0 to 255 become 0.
    const Case cases[] = {
        {"everything given",
         {I(90, 0), S(1, ".\\image.JPG"), R(10, 994.0), R(20, 965.0), R(11, 0.25), R(21, 0.5),
          I(280, 1), I(281, 5), S(1, "second path")},
         {Vec2{0.25, 0.5}, "", ".\\image.JPG", 5}},
        {"path taken as stored", {S(1, "  a b.png ")}, {std::nullopt, "", "  a b.png ", 0}},
        {"a pixel size of 0 across is not kept", {R(11, 0.0), R(21, 0.5)}, {}},
        {"a negative pixel height is not kept", {R(11, 0.5), R(21, -0.5)}, {}},
        {"half a pixel size is not kept", {R(11, 0.5)}, {}},
        {"units above 255 give 0", {I(281, 256)}, {}},
        {"negative units give 0", {I(281, -1)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Tags groups = head;
        groups.push_back(S(100, "AcDbRasterImageDef"));
        groups.insert(groups.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(dxf_image::read_def(groups), c.expected);
    }
    // Without the marker the record's own first groups count.
    EXPECT_EQ(dxf_image::read_def(head).path, "before the marker");
}

// ---- images bound to their definitions on reading ----

using FileGroups = test::Groups;

// The six boundary groups must stay last and stay six: the round trip test cuts them off by count
// to put a polygon in their place. Their far corner follows from the size, 40 by 30 giving 39.5,
// 29.5.
FileGroups image_record(std::string handle, std::optional<std::string> definition) {
    FileGroups g{{0, "IMAGE"},  {5, std::move(handle)}, {100, "AcDbEntity"}, {8, "0"},
                 {100, "AcDbRasterImage"}, {10, "1"}, {20, "2"},  {30, "0"},
                 {11, "0.5"}, {21, "0"},    {31, "0"},  {12, "0"},  {22, "0.5"}, {32, "0"},
                 {13, "40"},  {23, "30"}};
    // Without a definition the 340 group is left out altogether, which is a different case from a
    // 340 that holds 0 or the handle of no record.
    if (definition) g.emplace_back(340, *definition);
    // The boundary every writer gives: the whole picture.
    for (const auto& b : FileGroups{{71, "1"}, {91, "2"}, {14, "-0.5"}, {24, "-0.5"},
                                    {14, "39.5"}, {24, "29.5"}})
        g.push_back(b);
    return g;
}

// One text serves as both pixel width and height, so a px of "0" gives a definition with no usable
// pixel size. Such a record has no name until a dictionary entry points at its handle.
FileGroups imagedef(std::string handle, std::string path, std::string px, std::string units) {
    return {{0, "IMAGEDEF"}, {5, std::move(handle)}, {100, "AcDbRasterImageDef"},
            {90, "0"},       {1, std::move(path)},   {10, "40"},
            {20, "30"},      {11, px},               {21, px},
            {280, "1"},      {281, std::move(units)}};
}

// The reference points into the store, so the store must outlive it. A missing handle or an entity
// of another kind records a failure and gives an empty image, which lets the caller's remaining
// checks run without a null pointer.
const Image& image_of(const zendral_model::EntityStore& store, std::uint64_t handle) {
    // It is static because a reference to it is returned and has to stay valid after the call.
    static const Image none;
    const auto* e = store.get(Handle{handle});
    if (e == nullptr || (*e)->kind.get<Image>() == nullptr) {
        ADD_FAILURE() << "no image " << std::hex << handle;
        return none;
    }
    return *(*e)->kind.get<Image>();
}

// Images of model space and of a block, with definitions found, missing,
// named twice, named nowhere and without a usable pixel size.
FileGroups images_file() {
    using test::join;
    using test::section;
    // BLOCKS and ENTITIES come before OBJECTS, so no definition is known yet when an image is
    // read. The link has to be kept by handle and settled after the whole file. The handles vary
    // in case and padding between the records, and FF names no record at all.
    return join(
        {section("BLOCKS", join({{{0, "BLOCK"}, {2, "Pic"}, {10, "0"}, {20, "0"}, {30, "0"}},
                                 image_record("110", "a0"),
                                 {{0, "ENDBLK"}},
                                 {{0, "BLOCK"}, {2, "Plain"}, {10, "0"}, {20, "0"}, {30, "0"}},
                                 {{0, "LINE"}, {5, "111"}, {8, "0"}},
                                 {{0, "ENDBLK"}}})),
         section("ENTITIES",
                 join({image_record("100", "A0"), image_record("101", " a0 "),
                       image_record("102", "B0"), image_record("103", "C0"),
                       image_record("104", "FF"), image_record("105", std::nullopt),
                       image_record("106", "0")})),
         section("OBJECTS",
                 join({{{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_IMAGE_DICT"}, {350, "D0"}},
                       {{0, "DICTIONARY"}, {5, "D0"}, {3, "Site"}, {350, "A0"}, {3, "Zero"},
                        {350, "c0"}},
                       imagedef("A0", "/maps/site.png", "0.25", "2"),
                       imagedef("B0", "C:\\scans\\old.tif", "2", "5"),
                       imagedef("C0", "flat.png", "0", "1"),
                       // The later entry of a definition gives its name.
                       {{0, "DICTIONARY"}, {5, "D1"}, {3, "Later"}, {360, "A0"}}}))});
}

TEST(DxfImageResolve, ImagesTakeTheirDefinitions) {
    const zendral_model::Drawing d = test::read_groups(images_file());

    const Image& site = image_of(d.model, 0x100);
    EXPECT_EQ(site.path, "/maps/site.png");
    // Dictionary D0 lists the definition as "Site" and D1 after it as "Later", and the last entry
    // wins. D1 points with group 360 where D0 uses 350, so both codes count as a pointer to the
    // definition.
    EXPECT_EQ(site.name, "Later");
    EXPECT_EQ(site.pixelSize, (zendral_geom::Vec2{0.25, 0.25}));
    EXPECT_EQ(site.resolutionUnits, 2);
    EXPECT_EQ(site.size, (zendral_geom::Vec2{40.0, 30.0}));
    // The definition handle is compared trimmed and in upper case.
    EXPECT_EQ(image_of(d.model, 0x101), site);

    // A definition no dictionary lists gives an empty name.
    const Image& old = image_of(d.model, 0x102);
    EXPECT_EQ(old.path, "C:\\scans\\old.tif");
    EXPECT_EQ(old.name, "");
    EXPECT_EQ(old.pixelSize, (zendral_geom::Vec2{2.0, 2.0}));
    EXPECT_EQ(old.resolutionUnits, 5);

    // A pixel size of 0 leaves one by one.
    const Image& flat = image_of(d.model, 0x103);
    EXPECT_EQ(flat.path, "flat.png");
    // The dictionary gives this handle as "c0" and the definition as "C0", so the handles in
    // dictionary entries are matched without regard to case too.
    EXPECT_EQ(flat.name, "Zero");
    EXPECT_EQ(flat.pixelSize, (zendral_geom::Vec2{1.0, 1.0}));
    // Only the pixel size is refused; the path, name and units of the same definition are still
    // taken.
    EXPECT_EQ(flat.resolutionUnits, 1);

    // A missing definition, none named, or the handle 0: nothing to take.
    for (const std::uint64_t h : {0x104u, 0x105u, 0x106u}) {
        // In order these name the absent record FF, have no 340 group, and name the handle 0. All
        // three must end alike, with no error from the read.
        SCOPED_TRACE(h);
        const Image& bare = image_of(d.model, h);
        EXPECT_EQ(bare.path, "");
        EXPECT_EQ(bare.name, "");
        EXPECT_EQ(bare.pixelSize, (zendral_geom::Vec2{1.0, 1.0}));
        EXPECT_EQ(bare.resolutionUnits, 0);
    }

    // An image inside a block definition is bound too.
    const auto pic = d.block("Pic");
    // The block lookup may come back empty, so the test stops here before it is dereferenced.
    ASSERT_TRUE(pic);
    EXPECT_EQ(image_of((*pic)->entities, 0x110), site);
}

TEST(DxfImageResolve, OnlyBlocksWithABoundImageAreCopied) {
    using zendral_model::Block;
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    auto put = [&](const std::string& name, std::vector<Entity> entities) {
        Block b = Block::make(name);
        for (auto& e : entities) b.entities.push(std::move(e));
        // Blocks are held through shared pointers, so copying a drawing shares them. That makes
        // the pointer itself the evidence of whether resolve replaced a block.
        d.blocks[name] = std::make_shared<Block>(std::move(b));
    };
    Entity line;
    line.handle = Handle{0x30};
    put("Bound", {image_entity(0x31, "", "")});
    put("Lines", {line});
    put("Unbound", {image_entity(0x32, "", "")});
    d.model.push(image_entity(0x33, "", ""));
    // This copy shares all three blocks with d. Resolve therefore has to build a new block for a
    // change instead of editing the one both drawings hold.
    const zendral_model::Drawing before = d;

    dxf_read::Objects objects;
    std::vector<dxf_read::LayoutRecord> layouts;
    dxf_read::objects_section(
        {S(0, "DICTIONARY"), S(5, "D"), S(3, "Logo"), S(350, "A"), S(0, "IMAGEDEF"), S(5, "A"),
         S(100, "AcDbRasterImageDef"), S(1, "logo.png"), R(11, 3.0), R(21, 4.0), I(281, 2)},
        objects, layouts);
    dxf_read::Rx rx;
    // Image 0x32 has no link, so "Unbound" must keep its block even though it holds an image.
    // Having an image is not enough to cause a copy.
    rx.image_links = {{Handle{0x31}, "A"}, {Handle{0x33}, "A"}};
    dxf_image::resolve(objects, rx, d);

    // Comparing the shared pointers compares addresses, so a copy with equal contents would fail
    // here.
    EXPECT_EQ(d.blocks.at("Lines"), before.blocks.at("Lines"));
    EXPECT_EQ(d.blocks.at("Unbound"), before.blocks.at("Unbound"));
    ASSERT_NE(d.blocks.at("Bound"), before.blocks.at("Bound"));
    // The address of the block's store is taken only after resolve, since before it the entry
    // still pointed at the old block.
    const std::pair<const zendral_model::EntityStore*, std::uint64_t> bound[] = {
        {&d.blocks.at("Bound")->entities, 0x31}, {&d.model, 0x33}};
    for (const auto& [store, handle] : bound) {
        const Image& image = image_of(*store, handle);
        EXPECT_EQ(image.path, "logo.png");
        EXPECT_EQ(image.name, "Logo");
        EXPECT_EQ(image.pixelSize, (zendral_geom::Vec2{3.0, 4.0}));
        EXPECT_EQ(image.resolutionUnits, 2);
    }
    // The copy taken before keeps the images as they were.
    EXPECT_EQ(image_of(before.model, 0x33).path, "");
    // The old block is reachable only through the copy now, and its image still has no path, so
    // the new path went into the new block alone.
    EXPECT_EQ(image_of(before.blocks.at("Bound")->entities, 0x31).path, "");
}

// ---- written and read again ----

// The records of a written file's OBJECTS section by type, and the file read back.
struct Written {
    std::vector<zendral_dxf::Section> objects;
    zendral_model::Drawing back = zendral_model::Drawing::bare();

    // The pointers lead into this object's own record list, so they are valid only while the
    // object lives and the list is unchanged.
    std::vector<const zendral_dxf::Section*> of(std::string_view type) const {
        std::vector<const zendral_dxf::Section*> out;
        for (const auto& r : objects)
            if (r.name == type) out.push_back(&r);
        return out;
    }
};

// The tags are made once and used twice: split into records for checking the OBJECTS section, and
// turned into bytes for the reader. The counts and the drawing read back thus describe the same
// output.
Written write_and_read(const zendral_model::Drawing& d, zendral_dxf::Version release, bool binary) {
    Written out;
    const std::vector<Tag> tags = dxf_write::tags_for(d, release, release);
    for (const auto& s : zendral_dxf::sections(tags))
        if (s.name == "OBJECTS") out.objects = zendral_dxf::records(s.tags);
    // DXF text is UTF-8 from R2007 on and uses a code page before that. Both writers need the same
    // flag, or the bytes would not match the release named in the file.
    const bool utf8 = release >= zendral_dxf::Version::R2007;
    const std::string bytes = binary ? zendral_dxf::write_binary(tags, utf8)
                                     : zendral_dxf::write_ascii_as(tags, utf8);
    // The reader gets only the bytes and must tell binary from ASCII by itself.
    auto back = dxf_read::read(bytes);
    // A fatal assertion cannot be used in a function that returns a value. A failed read is
    // recorded here, and the bare drawing set at the start is returned.
    EXPECT_TRUE(back);
    if (back) out.back = std::move(*back);
    return out;
}

// Only the image parts are copied, in store order. Handles and other entity properties stay out of
// a comparison of two such lists.
std::vector<Image> images_in(const zendral_model::EntityStore& store) {
    std::vector<Image> out;
    for (const auto& e : store)
        if (const Image* image = e->kind.get<Image>()) out.push_back(*image);
    return out;
}

TEST(DxfImageRoundTrip, ReadWrittenAndReadAgainEqual) {
    using test::join;
    using test::section;
    // Images in model space and in a block, two sharing a definition, one
    // with a polygon boundary of its own.
    FileGroups clipped = image_record("103", "B0");
    // The standard boundary has to go before the polygon is added. The first 71 of a record
    // counts, so a leftover 1 would make this a rectangle and its corners would come ahead of the
    // new points.
    clipped.resize(clipped.size() - 6);
    clipped = join({clipped, {{280, "1"}, {71, "2"}, {91, "3"}, {14, "0"}, {24, "0"},
                              {14, "5"},  {24, "0"}, {14, "5"}, {24, "5"}}});
    const zendral_model::Drawing first = test::read_groups(join(
        {section("BLOCKS", join({{{0, "BLOCK"}, {2, "Pic"}, {10, "0"}, {20, "0"}, {30, "0"}},
                                 image_record("110", "A0"),
                                 {{0, "ENDBLK"}}})),
         section("ENTITIES", join({image_record("100", "A0"), image_record("101", "A0"),
                                   image_record("102", "B0"), clipped})),
         section("OBJECTS",
                 join({{{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_IMAGE_DICT"}, {350, "D0"}},
                       {{0, "DICTIONARY"}, {5, "D0"}, {3, "Site"}, {350, "A0"}, {3, "Old scan"},
                        {350, "B0"}},
                       imagedef("A0", "/maps/site.png", "0.25", "2"),
                       imagedef("B0", "C:\\scans\\old.tif", "2", "5")}))}));
    const std::vector<Image> model = images_in(first.model);
    // These checks make sure the first read delivered the polygon and the name. Otherwise
    // something lost on the first read would be missing from both sides of the later comparison
    // and go unnoticed.
    ASSERT_EQ(model.size(), 4u);
    ASSERT_EQ(model[3].clip.size(), 3u);
    ASSERT_EQ(model[3].name, "Old scan");

    // The two releases lie on either side of R2007, so both text encodings are written, each in
    // ASCII and in binary form.
    for (const auto release : {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018}) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(release == zendral_dxf::Version::R2000 ? "2000" : "2018") +
                         (binary ? " binary" : " ascii"));
            const Written w = write_and_read(first, release, binary);
            // One definition per picture, the block's image sharing the
            // first; one reactor per image.
            EXPECT_EQ(w.of("IMAGEDEF").size(), 2u);
            // Four images in model space and one in the block make five reactors, while all of
            // them share two definitions. The plan therefore spans the blocks as well as model
            // space.
            EXPECT_EQ(w.of("IMAGEDEF_REACTOR").size(), 5u);
            EXPECT_EQ(w.of("RASTERVARIABLES").size(), 1u);
            // Equal images mean that the path, pixel size and units came back through the
            // definition and the name through the dictionary, since the IMAGE record holds none of
            // them.
            EXPECT_EQ(images_in(w.back.model), model);
            const auto pic = w.back.block("Pic");
            ASSERT_TRUE(pic);
            EXPECT_EQ(images_in((*pic)->entities), images_in((*first.block("Pic"))->entities));
        }
    }
}

TEST(DxfImageRoundTrip, MissingDefinitionIsWrittenAsImage) {
    using test::section;
    const zendral_model::Drawing first =
        test::read_groups(section("ENTITIES", image_record("100", "FF")));
    // The image was read with an empty path and name because FF names no record. The writer still
    // gives it a definition, so that the dictionary has an entry to point at.
    const Written w = write_and_read(first, zendral_dxf::Version::R2018, false);
    const auto defs = w.of("IMAGEDEF");
    ASSERT_EQ(defs.size(), 1u);
    const Tag* path = nullptr;
    // The first group 1 is the one that counts, as in read_def. Checking the tag itself shows that
    // an empty path is written out and not left off.
    for (const Tag& t : defs[0]->tags)
        if (t.code == 1 && path == nullptr) path = &t;
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->str(), "");
    const Image& back = image_of(w.back.model, 0x100);
    // The name does not survive unchanged here: it was empty after the first read, and the
    // fallback written to the dictionary comes back as the image's name.
    EXPECT_EQ(back.name, "Image");
    EXPECT_EQ(back.path, "");
}

// ---- the sample drawings ----

TEST(DxfImageSamples, ImageReadWithItsDefinition) {
    const auto dir = test::corpus_dir();
    for (const char* name : {"sample_AC1032_ascii.dxf", "sample_AC1032_binary.dxf",
                             "sample_AC1015_ascii.dxf", "sample_AC1015_binary.dxf"}) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        // A skip leaves the whole test and not just this pass of the loop, so the names after a
        // missing sample are not tried.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not here";
        const auto d = test::read_file(path);
        ASSERT_TRUE(d);
        const std::vector<Image> images = images_in(d->model);
        ASSERT_EQ(images.size(), 1u);
        const Image& image = images[0];
        EXPECT_EQ(image.path, ".\\image.JPG");
        EXPECT_EQ(image.name, "image");
        EXPECT_EQ(image.size, (zendral_geom::Vec2{994.0, 965.0}));
        EXPECT_EQ(image.pixelSize, (zendral_geom::Vec2{0.2645833333333333, 0.2645833333333333}));
        EXPECT_EQ(image.resolutionUnits, 5);
        EXPECT_EQ(image.insert, (zendral_geom::Vec3{0.0, 15.0, 0.0}));
        // The boundary is a rectangle held as its two corners. It is present although clipping is
        // off, so the flag and the points are independent of each other.
        EXPECT_EQ(image.clip.size(), 2u);
        EXPECT_FALSE(image.clipping);

        // The picture file is not beside the drawing: the image is drawn as its
        // frame with both diagonals.
        ASSERT_FALSE(std::filesystem::exists(dir / "image.JPG"));
        // The result depends on the picture file being absent, which is why its absence is
        // asserted first.
        const zendral_render::DisplayList list =
            zendral_render::build_space(*d, zendral_model::Space::model(), {}, false);
        // The handle is looked up because the samples may number the image differently. With no
        // image this gives an empty handle, but the size check above has already ruled that out.
        const Handle handle = [&] {
            for (const auto& e : d->model)
                if (e->kind.get<Image>()) return e->handle;
            return Handle{};
        }();
        const auto prims = std::count_if(list.prims.begin(), list.prims.end(),
                                         [&](const auto& p) { return p.handle == handle.value; });
        // One primitive for the frame and one for each diagonal. Other entities of the sample are
        // left out by matching the handle.
        EXPECT_EQ(prims, 3);
        EXPECT_TRUE(png_framed(*d, zendral_model::Space::model(), 160, 120, std::nullopt));
    }
}

TEST(DxfImageDrawn, ExtremeNumbersDoNotStopThePicture) {
    // The frame of this image runs far past what a double holds.
    const zendral_model::Drawing d = test::read_groups(test::section(
        "ENTITIES", {{0, "IMAGE"}, {5, "10"}, {100, "AcDbRasterImage"}, {10, "-1e300"},
                     {20, "1e300"}, {11, "1e300"}, {21, "1e300"}, {12, "-1e300"}, {22, "1e300"},
                     {13, "1e300"}, {23, "1e300"}, {14, "1e300"}, {24, "nan"}}));
    ASSERT_EQ(images_in(d.model).size(), 1u);
    // The y given as "nan" is read as 0, so no NaN enters the boundary, while the finite 1e300 is
    // kept as it is.
    EXPECT_EQ(images_in(d.model)[0].clip, (std::vector<zendral_geom::Vec2>{{1e300, 0.0}}));
    // A picture, or the reason there is none; never a crash.
    const auto png = png_framed(d, zendral_model::Space::model(), 160, 120, std::nullopt);
    // Either outcome passes. The image's far corner needs products such as 1e300 times 1e300,
    // which overflow a double, so fitting the view to the contents may be impossible, but a
    // refusal has to carry a message.
    if (!png) {
        EXPECT_FALSE(png.error().display().empty());
    }
    // With the window given, the view no longer depends on the extent of the contents, so here a
    // picture is required.
    const auto window = png_framed(d, zendral_model::Space::model(), 160, 120,
                                   zendral_geom::Bounds2{{-10, -10}, {10, 10}});
    EXPECT_TRUE(window);
}

} // namespace
} // namespace zendral_io
