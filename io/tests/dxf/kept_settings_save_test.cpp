// Settings of other programs' drawings that the model holds only in part, or
// not at all, survive a save: the frames and doglegs of multileaders, the
// text fill of dimension styles, the view of an isometric paper-space
// viewport and the fit of a curve-fit polyline. Each drawing is opened from
// a real sample or from a file made the way another program writes it,
// saved through the file dispatch, opened again in the program and in the
// independent reader, and saved once more: the second save is the first.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "save_round_trip.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using test::Groups;
using zendral_dxf::Version;
using zendral_geom::kPi;
using zendral_model::Drawing;
using zendral_model::Entity;

// The independent reader's listing of the settings these tests look at.
std::filesystem::path settings_script() {
    return zendral_test::data_dir() / "dxf_kept_settings.py";
}

// The saves a drawing gets: the newest release in ASCII, the first one with
// multileader records in binary, and release 2000 written as one list.
std::vector<test::SaveWay> save_ways() {
    return {{{Version::R2018, "2018"}, false, true},
            {{Version::R2007, "2007"}, true, true},
            {{Version::R2000, "2000"}, false, false}};
}

using test::Saved;
using test::saved_twice;

// What the independent reader lists of the file a drawing was opened from
// and of each of its saves, in the order of the saves; null, with a test
// failure, for a file it cannot read.
struct Listing {
    json original;
    std::vector<json> saves;
};

Listing listed(const std::string& source, const std::vector<Saved>& saves,
               const std::string& what) {
    const std::filesystem::path file = test::save_folder() / what / "source.dxf";
    std::ofstream(file, std::ios::binary) << source;
    std::vector<std::string> files;
    for (const Saved& s : saves) files.push_back(s.file);
    files.push_back(file.string());
    Listing out;
    for (auto& one : test::reader_arrays(settings_script(), files))
        out.saves.push_back(one && one->size() == 1 ? (*one)[0] : json());
    out.original = out.saves.back();
    out.saves.pop_back();
    return out;
}

// The entity of a handle in model space or a layout.
const Entity* entity_of(const Drawing& d, std::string_view handle) {
    const auto h = zendral_model::Handle::parse_hex(handle);
    const zendral_model::EntityPtr* e = h ? d.entity(*h) : nullptr;
    return e ? e->get() : nullptr;
}

// ---- multileaders --------------------------------------------------------------------------

// A MULTILEADER with text content as another program writes it, a group a
// line ("code value"): the leader type (170), the dogleg switch (291) and
// length (41), the length its leader gives (40) and the frame switch (292)
// stand for the arguments.
constexpr const char* kMultileader = R"(0 MULTILEADER
5 HANDLE
100 AcDbEntity
8 0
100 AcDbMLeader
270 2
300 CONTEXT_DATA{
40 1.0
10 3.0
20 -2.0
30 0.0
41 4.0
140 4.0
145 2.0
174 1
175 1
176 0
177 0
290 1
304 Hello
11 0.0
21 0.0
31 1.0
12 5.0
22 0.0
32 0.0
13 1.0
23 0.0
33 0.0
42 0.0
43 0.0
44 0.0
45 1.0
170 1
90 -1056964608
171 1
172 1
91 -939524096
141 1.5
92 0
291 0
292 0
173 0
293 0
142 0.0
143 0.0
294 0
295 1
296 0
110 0.0
120 0.0
130 0.0
111 1.0
121 0.0
131 0.0
112 0.0
122 1.0
132 0.0
297 0
302 LEADER{
290 1
291 1
10 -5.0
20 -2.0
30 0.0
11 1.0
21 0.0
31 0.0
90 0
40 LEADER_LENGTH
304 LEADER_LINE{
10 -20.0
20 -15.0
30 0.0
91 0
305 }
271 0
303 }
272 9
273 9
301 }
90 2147483647
170 LEADER_TYPE
91 -1056964608
171 -2
290 1
291 DOGLEG
41 LENGTH
42 4.0
172 2
173 1
95 1
174 1
175 0
92 -1056964608
292 FRAME
293 0
294 0
178 0
179 1
45 1.0
271 0
272 9
273 9
295 0)";

Groups multileader(const std::string& handle, int leader_type, int dogleg, double length,
                   double leader_length, int frame) {
    const std::map<std::string, std::string> values{
        {"HANDLE", handle},
        {"LEADER_TYPE", std::to_string(leader_type)},
        {"DOGLEG", std::to_string(dogleg)},
        {"LENGTH", std::to_string(length)},
        {"LEADER_LENGTH", std::to_string(leader_length)},
        {"FRAME", std::to_string(frame)}};
    Groups out;
    std::istringstream lines(kMultileader);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        std::string value = line.substr(space + 1);
        if (const auto it = values.find(value); it != values.end()) value = it->second;
        out.emplace_back(std::stoi(line.substr(0, space)), value);
    }
    return out;
}

// Three multileaders of another program: hidden leader lines with the
// dogleg on and a frame, a leader whose own dogleg has no length with the
// dogleg on, and a plain one with a dogleg and no frame.
std::string multileader_file() {
    const Groups header = {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$INSUNITS"}, {70, "4"}};
    return test::dxf_text(
        test::join({test::section("HEADER", header),
                    test::section("ENTITIES", test::join({multileader("A0", 0, 1, 8.0, 8.0, 1),
                                                          multileader("A1", 1, 1, 8.0, 0.0, 0),
                                                          multileader("A2", 1, 1, 8.0, 8.0, 0)})),
                    {{0, "EOF"}}}));
}

// The switches and lengths the independent reader finds, handle by handle.
json multileader_switches(const json& found) {
    json out = json::object();
    for (const auto& [handle, one] : found["multileaders"].items())
        out[handle] = {one["dogleg"], one["frame"], one["dogleg_length"]};
    return out;
}

// The frames a multileader draws around its text: the closed five-point
// outlines of its display list that the same multileader without a frame
// does not draw.
std::size_t drawn_frames(const Drawing& d, const Entity& e) {
    const auto polylines = [&](const Entity& one) {
        std::size_t n = 0;
        for (const auto& prim : zendral_render::build_entities(d, one, {}).prims)
            if (prim.kind == zendral_render::kPolyline && prim.count == 5) ++n;
        return n;
    };
    Entity plain = e;
    if (auto* ml = plain.kind.get<zendral_model::MLeader>(); ml && ml->text) ml->text->fill.reset();
    return polylines(e) - polylines(plain);
}

TEST(DxfKeptSettingsSave, MultileaderFramesAndDoglegsAreSavedAsTheFileHasThem) {
    struct Source {
        std::string what;
        std::string bytes;
    };
    std::vector<Source> sources{{"made multileaders", multileader_file()}};
    for (const char* sample : {"sample_AC1032_ascii.dxf", "sample_AC1021_binary.dxf"}) {
        const std::string bytes = test::file_bytes(test::corpus_dir() / sample);
        if (!bytes.empty()) sources.push_back({sample, bytes});
    }
    const bool reader = test::independent_reader_present();
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto d = read(source.bytes, "multileaders.dxf");
        ASSERT_TRUE(d) << d.error().display();
        // The multileaders that frame their text draw the frame, before the
        // save and after it.
        std::map<std::string, bool> framed;
        for (const zendral_model::EntityPtr& e : d->model) {
            const auto* ml = e->kind.get<zendral_model::MLeader>();
            if (ml == nullptr) continue;
            framed[e->handle.hex()] = ml->text && ml->text->fill && ml->text->fill->framed();
            EXPECT_EQ(drawn_frames(*d, *e), framed[e->handle.hex()] ? 1u : 0u) << e->handle.hex();
        }
        ASSERT_FALSE(framed.empty());
        const std::vector<Saved> saves =
            saved_twice(*d, {save_ways()[0], save_ways()[1]}, "multileaders");
        for (const Saved& s : saves) {
            SCOPED_TRACE(s.way.name());
            for (const auto& [handle, frame] : framed) {
                const Entity* e = entity_of(s.opened, handle);
                ASSERT_NE(e, nullptr) << handle;
                const auto* ml = e->kind.get<zendral_model::MLeader>();
                ASSERT_NE(ml, nullptr) << handle;
                const auto* was = entity_of(*d, handle)->kind.get<zendral_model::MLeader>();
                EXPECT_EQ(ml->text && ml->text->fill && ml->text->fill->framed(), frame) << handle;
                EXPECT_EQ(ml->dogleg, was->dogleg) << handle;
                EXPECT_EQ(ml->hiddenDogleg, was->hiddenDogleg) << handle;
                EXPECT_EQ(drawn_frames(s.opened, *e), frame ? 1u : 0u) << handle;
            }
        }
        if (!reader) continue;
        const Listing found = listed(source.bytes, saves, "multileaders");
        ASSERT_TRUE(found.original.is_object());
        std::size_t frames = 0;
        for (const auto& [handle, one] : found.original["multileaders"].items())
            frames += one["frame"] == 1 ? 1 : 0;
        EXPECT_GT(frames, 0u);
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            EXPECT_EQ(multileader_switches(found.saves[k]), multileader_switches(found.original));
        }
    }
}

// The made file's multileaders open with the dogleg and frame as the file
// gives them: the hidden leader lines draw no dogleg but keep it switched on.
TEST(DxfKeptSettingsSave, MultileaderDoglegsTheModelDoesNotDrawAreKept) {
    auto d = read(multileader_file(), "multileaders.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const auto ml = [&](const char* handle) {
        const Entity* e = entity_of(*d, handle);
        return e ? *e->kind.get<zendral_model::MLeader>() : zendral_model::MLeader{};
    };
    EXPECT_TRUE(ml("A0").leaders.empty());
    EXPECT_EQ(ml("A0").dogleg, 0.0);
    EXPECT_EQ(ml("A0").hiddenDogleg, std::optional<double>(8.0));
    ASSERT_TRUE(ml("A0").text && ml("A0").text->fill);
    EXPECT_TRUE(ml("A0").text->fill->framed());
    EXPECT_FALSE(ml("A0").text->fill->fills());
    EXPECT_EQ(ml("A1").leaders.size(), 1u);
    EXPECT_EQ(ml("A1").dogleg, 0.0);
    EXPECT_EQ(ml("A1").hiddenDogleg, std::optional<double>(8.0));
    EXPECT_FALSE(ml("A1").text->fill);
    EXPECT_EQ(ml("A2").dogleg, 8.0);
    EXPECT_FALSE(ml("A2").hiddenDogleg);
}

// ---- dimension style fill ------------------------------------------------------------------

// The text fill of each dimension style the independent reader finds.
json style_fills(const json& found) {
    json out = json::object();
    for (const auto& [name, one] : found["dimstyles"].items())
        out[name] = {one["fill"], one["fill_color"]};
    return out;
}

TEST(DxfKeptSettingsSave, DimensionStyleTextFillIsSavedAsRead) {
    const bool reader = test::independent_reader_present();
    std::size_t samples = 0;
    for (const char* sample : {"sample_AC1032_ascii.dxf", "sample_AC1021_binary.dxf"}) {
        SCOPED_TRACE(sample);
        const std::filesystem::path path = test::corpus_dir() / sample;
        const auto d = test::read_file(path);
        if (!d) continue;
        ++samples;
        // The style "custom_dim_style" fills its texts with colour 97.
        const zendral_model::DimStyle* style = d->dim_styles.find("custom_dim_style");
        ASSERT_NE(style, nullptr);
        const std::vector<zendral_model::RawTag> fill{{69, "2"}, {70, "97"}};
        EXPECT_EQ(style->kept, fill);
        const std::vector<Saved> saves = saved_twice(*d, save_ways(), "dimstyles");
        for (const Saved& s : saves) {
            for (const zendral_model::DimStyle& was : d->dim_styles) {
                const zendral_model::DimStyle* now = s.opened.dim_styles.find(was.name);
                ASSERT_NE(now, nullptr) << s.way.name() << ": " << was.name;
                EXPECT_EQ(now->kept, was.kept) << s.way.name() << ": " << was.name;
            }
        }
        if (!reader) continue;
        const Listing found = listed(test::file_bytes(path), saves, "dimstyles");
        ASSERT_TRUE(found.original.is_object());
        const json original = style_fills(found.original);
        EXPECT_EQ(original["custom_dim_style"], json({2, 97}));
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            // Release 2000 has no groups for a text fill: the style keeps it
            // in its own extended data there, which only the program reads.
            json expected = original;
            if (saves[k].way.release.version == Version::R2000)
                for (auto& [name, fill] : expected.items()) fill = {nullptr, nullptr};
            EXPECT_EQ(style_fills(found.saves[k]), expected);
        }
    }
    if (samples == 0) GTEST_SKIP() << "no samples in " << test::corpus_dir();
}

// ---- an isometric viewport -----------------------------------------------------------------

// isometric_viewport.dxf: a layout viewport of another program looking at
// the model from the front, left and above (view direction -1, -1, 1) at the
// target (5, 5, 0), turned by a twist of 30 degrees, with its snap, grid,
// UCS and shading settings, flagged to hide lines when plotted (2048).

// The viewport of handle 31 in the drawing's first layout.
const zendral_model::Viewport* viewport_31(const Drawing& d) {
    const Entity* e = entity_of(d, "31");
    return e ? e->kind.get<zendral_model::Viewport>() : nullptr;
}

TEST(DxfKeptSettingsSave, AnIsometricViewportIsSavedWithItsView) {
    const std::string source = test::fixture_bytes("isometric_viewport.dxf");
    auto d = read(source, "viewport.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const zendral_model::Viewport* vp = viewport_31(*d);
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->keptFlags, 2048u);
    const std::vector<zendral_model::RawTag> direction{{16, "-1.0"}, {26, "-1.0"}, {36, "1.0"}};
    EXPECT_NE(std::search(vp->kept.begin(), vp->kept.end(), direction.begin(), direction.end()),
              vp->kept.end());

    const std::vector<Saved> saves = saved_twice(*d, save_ways(), "viewport");
    for (const Saved& s : saves) {
        SCOPED_TRACE(s.way.name());
        const zendral_model::Viewport* back = viewport_31(s.opened);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back, *vp);
    }
    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const Listing found = listed(source, saves, "viewport");
    ASSERT_TRUE(found.original.is_object());
    const json original = found.original["viewports"]["31"];
    EXPECT_EQ(original["direction"], json({-1.0, -1.0, 1.0}));
    EXPECT_EQ(original["twist"], json(30.0));
    for (std::size_t k = 0; k < saves.size(); ++k) {
        SCOPED_TRACE(saves[k].file);
        if (!found.saves[k].is_object()) continue;
        EXPECT_EQ(found.saves[k]["viewports"]["31"], original);
    }
}

// ---- a curve-fit polyline ------------------------------------------------------------------

// curve_fit_polyline.dxf: a polyline (handle 40) curve-fit through (0, 0),
// (10, 10) and (20, 0) as another program writes it: the three placed
// vertices (flag 2, a tangent given) and the two joints the fit added
// between them (flag 3), each segment a pair of arcs turning 45 degrees
// clockwise. Flags and tangents in degrees, vertex by vertex:
constexpr std::pair<int, double> kFitVertices[] = {
    {2, 90.0}, {3, 45.0}, {2, 0.0}, {3, 315.0}, {2, 270.0}};

// What the independent reader finds of the polyline of handle 40: its
// flags and each vertex's flags and tangent.
json fit_listed(const json& found) {
    return found["polylines"].contains("40") ? found["polylines"]["40"] : json();
}

TEST(DxfKeptSettingsSave, ACurveFitPolylineIsSavedWithItsFit) {
    const std::string source = test::fixture_bytes("curve_fit_polyline.dxf");
    auto d = read(source, "curve_fit.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const Entity* e = entity_of(*d, "40");
    ASSERT_NE(e, nullptr);
    const auto* pl = e->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    ASSERT_TRUE(pl->curve_fitted());
    ASSERT_EQ(pl->curve_fit.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(pl->curve_fit[k].added, kFitVertices[k].first == 3) << k;
        ASSERT_TRUE(pl->curve_fit[k].tangent) << k;
        EXPECT_NEAR(*pl->curve_fit[k].tangent, kFitVertices[k].second * kPi / 180.0, 1e-12) << k;
    }
    const std::vector<zendral_geom::PolyVertex> placed = pl->placed_vertices();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].p, (zendral_geom::Vec2{10.0, 10.0}));

    const std::vector<Saved> saves = saved_twice(*d, save_ways(), "curve_fit");
    for (const Saved& s : saves) {
        SCOPED_TRACE(s.way.name());
        const Entity* back = entity_of(s.opened, "40");
        ASSERT_NE(back, nullptr);
        const auto* again = back->kind.get<zendral_model::LwPolyline>();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->curve_fitted());
        EXPECT_EQ(again->vertices, pl->vertices);
        ASSERT_EQ(again->curve_fit.size(), pl->curve_fit.size());
        for (std::size_t k = 0; k < pl->curve_fit.size(); ++k) {
            EXPECT_EQ(again->curve_fit[k].added, pl->curve_fit[k].added) << k;
            ASSERT_TRUE(again->curve_fit[k].tangent) << k;
            EXPECT_NEAR(*again->curve_fit[k].tangent, *pl->curve_fit[k].tangent, 1e-12) << k;
        }
    }
    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const Listing found = listed(source, saves, "curve_fit");
    ASSERT_TRUE(found.original.is_object());
    const json original = fit_listed(found.original);
    ASSERT_TRUE(original.is_object());
    EXPECT_EQ(original["flags"].get<int>() & 2, 2);
    for (std::size_t k = 0; k < saves.size(); ++k) {
        SCOPED_TRACE(saves[k].file);
        if (!found.saves[k].is_object()) continue;
        const json saved = fit_listed(found.saves[k]);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved["flags"], original["flags"]);
        ASSERT_EQ(saved["vertices"].size(), original["vertices"].size());
        for (std::size_t v = 0; v < saved["vertices"].size(); ++v) {
            EXPECT_EQ(saved["vertices"][v][0], original["vertices"][v][0]) << v;
            EXPECT_NEAR(saved["vertices"][v][1].get<double>(),
                        original["vertices"][v][1].get<double>(), 1e-9)
                << v;
        }
    }
}

} // namespace
} // namespace zendral_io
