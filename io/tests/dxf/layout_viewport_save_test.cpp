// Layouts and their paper-space viewports saved in every release, ASCII and
// binary, and opened again: two layouts with their tab orders and page
// setups, viewports at 1:50 and 1:100, one clipped by a closed lightweight
// polyline and one by a circle, a locked one, one switched off, frozen
// layers and layer colours per viewport. Everything reads back as it was
// written and every clip link names the re-read boundary; the independent
// reader loads each file, audits it clean and finds the same layouts and
// viewports in the standard groups.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dxf_audit_run.hpp"
#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_render/viewport.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;

constexpr const char* kPlans = "Plans";
constexpr const char* kDetails = "Details 1:20";

Handle sheet_add(Drawing& d, const std::string& layout, EntityKind kind, std::string layer = "0") {
    zendral_model::Common c;
    c.layer = std::move(layer);
    const auto h = d.add(Space::paper(layout), std::move(c), std::move(kind));
    EXPECT_TRUE(h.ok()) << layout;
    return h.ok() ? *h : Handle{};
}

// A viewport on the sheet at `center`, `size` paper millimetres, looking at
// `view` in model space at 1:`scale`.
Viewport sheet_viewport(std::uint32_t id, Vec2 center, Vec2 size, Vec2 view, double scale) {
    Viewport v;
    v.id = id;
    v.center = {center.x, center.y, 0.0};
    v.width = size.x;
    v.height = size.y;
    v.viewCenter = view;
    v.viewHeight = size.y * scale;
    return v;
}

// A metric plan (walls, doors, a grid) shown on two sheets. "Plans" (tab 1,
// A3 landscape, no paper view of its own) holds a 1:50 and a locked 1:100
// viewport and a pentagon-clipped one with frozen doors and coloured walls
// and grid; "Details 1:20" (tab 3, A4 upright, a device, a plot style table,
// scale 1:2, centred, its own paper view) holds a circle-clipped viewport
// and one switched off whose frozen list also names a layer that does not
// exist.
Drawing two_sheets() {
    Drawing d = Drawing::new_metric();
    for (const char* layer : {"Walls", "Doors", "Grid", "Viewports"}) d.ensure_layer(layer);
    const auto model_line = [&](Vec2 a, Vec2 b, const char* layer) {
        zendral_model::Common c;
        c.layer = layer;
        EXPECT_TRUE(d.add(Space::model(), c,
                          EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}})
                        .ok());
    };
    for (int i = 0; i <= 10; ++i) {
        const double at = 1000.0 * i;
        model_line({at, 0}, {at, 10000}, "Grid");
        model_line({0, at}, {10000, at}, "Grid");
    }
    model_line({1000, 1000}, {9000, 1000}, "Walls");
    model_line({9000, 1000}, {9000, 7000}, "Walls");
    model_line({4000, 1000}, {4000, 1900}, "Doors");

    d.layouts.clear();
    zendral_model::Layout plans = zendral_model::Layout::make(kPlans, 1);
    plans.page.paper = "ISO A3 (297.00 x 420.00 MM)";
    plans.page.widthMm = 297.0;
    plans.page.heightMm = 420.0;
    plans.page.marginsMm = {7.5, 10.0, 7.5, 12.25};
    plans.page.landscape = true;
    plans.paperView = zendral_model::PaperView{{210.0, 148.5}, 320.0};
    zendral_model::Layout details = zendral_model::Layout::make(kDetails, 3);
    details.page.device = "DWG To PDF.pc3";
    details.page.paper = "ISO A4 (210.00 x 297.00 MM)";
    details.page.widthMm = 210.0;
    details.page.heightMm = 297.0;
    details.page.marginsMm = {5.0, 5.0, 5.0, 5.0};
    details.page.landscape = false;
    details.page.plotArea = "extents";
    details.page.scale = 0.5;
    details.page.center = true;
    details.page.lineweights = false;
    details.page.plotStyleTable = "monochrome.ctb";
    details.page.showPlotStyles = true;
    d.layouts.push_back(std::move(plans));
    d.layouts.push_back(std::move(details));

    // Plans.
    sheet_add(d, kPlans, EntityKind{sheet_viewport(2, {110, 190}, {180, 150}, {3000, 4000}, 50)},
              "Viewports");
    Viewport locked = sheet_viewport(3, {310, 190}, {180, 150}, {5000, 5000}, 100);
    locked.locked = true;
    sheet_add(d, kPlans, EntityKind{locked}, "Viewports");
    zendral_model::LwPolyline pentagon;
    pentagon.closed = true;
    for (const auto& [x, y] :
         {std::pair{160.0, 20.0}, {260.0, 20.0}, {280.0, 70.0}, {210.0, 105.0}, {140.0, 70.0}})
        pentagon.vertices.push_back({{x, y}, 0.0, 0.0, 0.0});
    const Handle pentagon_handle = sheet_add(d, kPlans, EntityKind{pentagon}, "Viewports");
    Viewport clipped = sheet_viewport(4, {210, 62.5}, {140, 85}, {4000, 1500}, 50);
    clipped.clip = pentagon_handle;
    clipped.frozenLayers = {"Doors"};
    clipped.layerColors = {{"Walls", Color::Index{1}},
                           {"Grid", Color::True{zendral_color::Rgb{0, 128, 255}}}};
    sheet_add(d, kPlans, EntityKind{clipped}, "Viewports");

    // Details: its own paper view first, as files bring it.
    sheet_add(d, kDetails,
              EntityKind{sheet_viewport(1, {105, 148.5}, {210, 297}, {105, 148.5}, 1)});
    const Handle circle_handle = sheet_add(
        d, kDetails, EntityKind{zendral_model::Circle{{105.0, 200.0, 0.0}, 60.0}}, "Viewports");
    Viewport round = sheet_viewport(2, {105, 200}, {120, 120}, {4000, 1450}, 20);
    round.clip = circle_handle;
    round.layerColors = {{"Doors", Color::Index{3}}};
    sheet_add(d, kDetails, EntityKind{round});
    Viewport off = sheet_viewport(3, {105, 70}, {150, 90}, {5000, 5000}, 100);
    off.on = false;
    off.frozenLayers = {"Grid", "Walls", "No such layer"};
    sheet_add(d, kDetails, EntityKind{off});
    return d;
}

// One saved file of the drawing: where it is and what it was saved as.
struct SheetFile {
    std::string label;
    std::filesystem::path path;
};

// The drawing saved in every release, ASCII and binary, into a private
// folder that goes with the test program; a failing save fails the test.
const std::vector<SheetFile>& sheet_files() {
    static const auto all = [] {
        std::vector<SheetFile> out;
        static const test::ScratchDir dir("zendral-layout-save");
        const Drawing d = two_sheets();
        for (const test::SaveRelease& r : test::kSaveReleases) {
            for (const bool binary : {false, true}) {
                SheetFile f;
                f.label = std::string(r.name) + (binary ? " binary" : " ascii");
                f.path =
                    dir.path / (std::string(r.name) + (binary ? "-binary" : "-ascii") + ".dxf");
                const auto bytes = write_with(d, f.path.string(), SaveAs{binary, r.version});
                if (!bytes) {
                    ADD_FAILURE() << f.label << ": " << bytes.error().display();
                    continue;
                }
                std::ofstream(f.path, std::ios::binary) << *bytes;
                out.push_back(std::move(f));
            }
        }
        return out;
    }();
    return all;
}

// The entities of a layout as JSON (handle, layer, kind), for a readable
// difference.
nlohmann::json sheet_json(const zendral_model::EntityStore& store) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : store)
        out.push_back({{"handle", e->handle.hex()},
                       {"layer", e->common.layer},
                       {"kind", zendral_model::to_json_value(e->kind)}});
    return out;
}

// The boundary a viewport's clip link names in its own layout, and the
// polygon the renderer clips to; none when the link leads nowhere.
struct ClipSeen {
    std::string kind;
    std::vector<Vec2> polygon;
};

std::optional<ClipSeen> clip_seen(const Drawing& d, const std::string& layout, const Entity& e) {
    const Viewport* vp = e.kind.get<Viewport>();
    if (!vp || !vp->clip) return std::nullopt;
    const zendral_model::EntityStore* sheet = d.space(Space::paper(layout));
    const zendral_model::EntityPtr* boundary = sheet ? sheet->get(*vp->clip) : nullptr;
    if (!boundary) return std::nullopt;
    const auto clip = zendral_render::viewport_clip(d, e.handle, *vp);
    if (!clip) return std::nullopt;
    return ClipSeen{zendral_model::to_json_value((*boundary)->kind).value("type", ""),
                    clip->polygon};
}

TEST(DxfLayoutViewportSave, EveryFieldComesBackInEveryReleaseAndEncoding) {
    const Drawing original = two_sheets();
    // The fixture holds what it says: two clips that resolve, a locked and
    // an off viewport.
    ASSERT_EQ(original.layouts.size(), 2u);
    std::size_t clips = 0, locked = 0, off = 0;
    for (const auto& layout : original.layouts)
        for (const auto& e : layout.entities)
            if (const Viewport* vp = e->kind.get<Viewport>()) {
                clips += clip_seen(original, layout.name, *e) ? 1 : 0;
                locked += vp->locked ? 1 : 0;
                off += vp->on ? 0 : 1;
            }
    ASSERT_EQ(clips, 2u);
    ASSERT_EQ(locked, 1u);
    ASSERT_EQ(off, 1u);
    ASSERT_EQ(sheet_files().size(), 12u);
    for (const SheetFile& f : sheet_files()) {
        SCOPED_TRACE(f.label);
        const std::optional<Drawing> back = test::read_file(f.path);
        ASSERT_TRUE(back) << "does not read back";
        ASSERT_EQ(back->layouts.size(), original.layouts.size());
        for (std::size_t i = 0; i < original.layouts.size(); ++i) {
            const zendral_model::Layout& a = original.layouts[i];
            const zendral_model::Layout& b = back->layouts[i];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.tabOrder, a.tabOrder) << a.name;
            EXPECT_EQ(b.page, a.page)
                << a.name << ": " << zendral_model::to_json_value(a.page).dump() << " became "
                << zendral_model::to_json_value(b.page).dump();
            EXPECT_EQ(b.paperView, a.paperView) << a.name;
            // Entity by entity, handles included: viewports with every
            // field, the boundaries with their geometry.
            const nlohmann::json want = sheet_json(a.entities);
            const nlohmann::json got = sheet_json(b.entities);
            EXPECT_EQ(got, want) << a.name << "\nwritten: " << want.dump()
                                 << "\nread:    " << got.dump();
            for (const auto& e : a.entities) {
                if (!e->kind.get<Viewport>() || !e->kind.get<Viewport>()->clip) continue;
                const zendral_model::EntityPtr* again = b.entities.get(e->handle);
                ASSERT_NE(again, nullptr) << a.name << " viewport " << e->handle.hex();
                const std::optional<ClipSeen> was = clip_seen(original, a.name, *e);
                const std::optional<ClipSeen> now = clip_seen(*back, b.name, **again);
                ASSERT_TRUE(was && now)
                    << a.name << " viewport " << e->handle.hex() << ": the clip link leads nowhere";
                EXPECT_EQ(now->kind, was->kind);
                EXPECT_EQ(now->polygon, was->polygon);
            }
        }
    }
}

// A viewport as other programs write it: the frozen layers only as layer
// handles in group 331, no list of our own; a handle without a layer record
// is passed over.
TEST(DxfLayoutViewportSave, FrozenLayerHandlesOfOtherWritersAreRead) {
    using test::Groups;
    const auto layer = [](const char* handle, const char* name) {
        return Groups{{0, "LAYER"},
                      {5, handle},
                      {100, "AcDbSymbolTableRecord"},
                      {100, "AcDbLayerTableRecord"},
                      {2, name},
                      {70, "0"},
                      {62, "7"},
                      {6, "Continuous"}};
    };
    const Drawing d = test::read_groups(test::join({
        test::section("TABLES", test::join({Groups{{0, "TABLE"}, {2, "LAYER"}, {70, "3"}},
                                            layer("10", "0"), layer("2A", "Walls"),
                                            layer("2B", "Doors"), Groups{{0, "ENDTAB"}}})),
        test::section("ENTITIES", Groups{{0, "VIEWPORT"}, {5, "40"},    {100, "AcDbEntity"},
                                         {67, "1"},       {8, "0"},     {100, "AcDbViewport"},
                                         {10, "100"},     {20, "80"},   {30, "0"},
                                         {40, "120"},     {41, "90"},   {68, "2"},
                                         {69, "2"},       {12, "500"},  {22, "400"},
                                         {45, "4500"},    {331, "2B"},  {331, "2a"},
                                         {331, "77"},     {90, "32768"}}),
    }));
    ASSERT_FALSE(d.layouts.empty());
    const zendral_model::EntityPtr* e = d.layouts[0].entities.get(Handle{0x40});
    ASSERT_NE(e, nullptr);
    const Viewport* vp = (*e)->kind.get<Viewport>();
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->frozenLayers, (std::vector<std::string>{"Doors", "Walls"}));
    EXPECT_EQ(vp->viewHeight, 4500.0);
}

// What the independent reader finds in one file: the layouts in tab order
// with their page groups, and each layout's viewports.
nlohmann::json reader_sheets(const std::filesystem::path& file) {
    return test::reader_array(zendral_test::data_dir() / "dxf_layout_viewports.py", file)
        .value_or(nullptr);
}

bool sheet_near(const nlohmann::json& value, double want) {
    return value.is_number() &&
           std::abs(value.get<double>() - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

TEST(DxfLayoutViewportSave, IndependentReaderAuditsCleanAndSeesTheSameViewports) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    std::vector<std::string> paths;
    for (const SheetFile& f : sheet_files()) paths.push_back(f.path.string());
    ASSERT_EQ(paths.size(), 12u);
    const auto audit = test::run_dxf_audit(zendral_test::data_dir() / "dxf_audit.py", paths);
    ASSERT_TRUE(audit.has_value());
    EXPECT_EQ(audit->status, 0) << audit->output;

    const Drawing original = two_sheets();
    for (const SheetFile& f : sheet_files()) {
        SCOPED_TRACE(f.label);
        const nlohmann::json sheets = reader_sheets(f.path);
        ASSERT_TRUE(sheets.is_array());
        ASSERT_EQ(sheets.size(), original.layouts.size()) << sheets.dump();
        for (std::size_t i = 0; i < original.layouts.size(); ++i) {
            const zendral_model::Layout& a = original.layouts[i];
            const nlohmann::json& s = sheets[i];
            EXPECT_EQ(s["name"], a.name);
            EXPECT_EQ(s["taborder"], a.tabOrder);
            // The plot settings as the standard groups carry them: the
            // upright paper turned a quarter for landscape, margins left,
            // bottom, right, top.
            EXPECT_TRUE(sheet_near(s["paper_width"], a.page.widthMm) &&
                        sheet_near(s["paper_height"], a.page.heightMm))
                << s.dump();
            EXPECT_EQ(s["rotation"], a.page.landscape ? 1 : 0) << s.dump();
            EXPECT_EQ(s["style_sheet"], a.page.plotStyleTable);
            for (std::size_t m = 0; m < 4; ++m)
                EXPECT_TRUE(sheet_near(s["margins"][m], a.page.marginsMm[m])) << s.dump();

            // The viewports by handle, the layout's own paper view (ID 1)
            // included whether the drawing holds one or the writer made it.
            std::map<std::string, nlohmann::json> theirs;
            for (const auto& v : s["viewports"]) theirs[v["handle"].get<std::string>()] = v;
            std::size_t paper_views = 0;
            for (const auto& [handle, v] : theirs) paper_views += v["id"] == 1 ? 1 : 0;
            EXPECT_EQ(paper_views, 1u) << s.dump();
            for (const auto& e : a.entities) {
                const Viewport* vp = e->kind.get<Viewport>();
                if (!vp) continue;
                const auto found = theirs.find(e->handle.hex());
                if (found == theirs.end()) {
                    ADD_FAILURE() << a.name << ": viewport " << e->handle.hex() << " not found in "
                                  << s.dump();
                    continue;
                }
                const nlohmann::json& v = found->second;
                const std::string tag = a.name + " viewport " + e->handle.hex() + ": " + v.dump();
                EXPECT_EQ(v["id"], vp->id) << tag;
                EXPECT_TRUE(sheet_near(v["center"][0], vp->center.x) &&
                            sheet_near(v["center"][1], vp->center.y))
                    << tag;
                EXPECT_TRUE(sheet_near(v["width"], vp->width) &&
                            sheet_near(v["height"], vp->height))
                    << tag;
                EXPECT_TRUE(sheet_near(v["view_center"][0], vp->viewCenter.x) &&
                            sheet_near(v["view_center"][1], vp->viewCenter.y) &&
                            sheet_near(v["view_height"], vp->viewHeight))
                    << tag;
                EXPECT_EQ(v["locked"], vp->locked) << tag;
                EXPECT_EQ(v["off"], !vp->on) << tag;
                // An off viewport has status 0; one on screen a positive one.
                EXPECT_EQ(v["status"].get<int>() > 0, vp->on) << tag;
                if (vp->clip) {
                    const zendral_model::EntityPtr* boundary = a.entities.get(*vp->clip);
                    ASSERT_NE(boundary, nullptr);
                    EXPECT_EQ(v["clip"], vp->clip->hex()) << tag;
                    EXPECT_EQ(v["clip_type"], (*boundary)->kind.get<zendral_model::Circle>()
                                                  ? "CIRCLE"
                                                  : "LWPOLYLINE")
                        << tag;
                } else {
                    EXPECT_TRUE(v["clip"].is_null()) << tag;
                }
                // The frozen layers that have a layer record, by the record.
                std::vector<std::string> frozen;
                for (const std::string& name : vp->frozenLayers)
                    if (original.layer(name)) frozen.push_back(name);
                EXPECT_EQ(v["frozen"], frozen) << tag;
            }
        }
    }
}

} // namespace
} // namespace zendral_io
