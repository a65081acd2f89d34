// What other programs' records hold that the model holds only in part
// survives a save: a dimension's own overrides of the text fill, the
// background fill of a multileader's text and the leader lines of a
// multileader that hides them, and the pointers of a layout viewport to its
// visual style, UCS, background and the like. Each drawing is opened from a
// real sample or from a file made the way another program writes it, saved
// through the file dispatch, opened again in the program and in the
// independent reader, and saved once more: the second save is the first.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "kept_saves.hpp"
#include "save_round_trip.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using test::entity_of;
using zendral_model::Drawing;
using zendral_model::RawTag;

std::filesystem::path groups_script() {
    return zendral_test::data_dir() / "dxf_kept_groups.py";
}

// ---- dimension overrides -------------------------------------------------------------------

const zendral_model::Dimension* dimension_of(const Drawing& d, const char* handle) {
    const zendral_model::Entity* e = entity_of(d, handle);
    return e ? e->kind.get<zendral_model::Dimension>() : nullptr;
}

// dimension_fill_overrides.dxf: three linear dimensions of another program;
// 100 overrides the text height (2.5) and fills its text with colour 97
// (DIMTFILL 2, DIMTFILLCLR 97), 101 fills its text with the window's colour
// (DIMTFILL 1), 102 overrides nothing. A sample of the corpus overrides the
// cursor placement of text (DIMUPT 1) of its dimensions 51F and 522.
TEST(DxfKeptGroupsSave, DimensionOverridesTheModelDoesNotHoldAreSavedAsRead) {
    struct Source {
        std::string what;
        std::string bytes;
        std::map<std::string, std::vector<RawTag>> kept; // handle -> kept overrides
    };
    std::vector<Source> sources{{"made dimensions",
                                 test::fixture_bytes("dimension_fill_overrides.dxf"),
                                 {{"100", {{69, "2"}, {70, "97"}}}, {"101", {{69, "1"}}}, {"102", {}}}}};
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (!sample.empty())
        sources.push_back({"sample_AC1032_ascii.dxf", sample, {{"51F", {{288, "1"}}}, {"522", {{288, "1"}}}}});
    const bool reader = test::independent_reader_present();
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto d = read(source.bytes, "dimensions.dxf");
        ASSERT_TRUE(d) << d.error().display();
        for (const auto& [handle, kept] : source.kept) {
            const zendral_model::Dimension* dim = dimension_of(*d, handle.c_str());
            ASSERT_NE(dim, nullptr) << handle;
            EXPECT_EQ(dim->keptOverrides, kept) << handle;
        }
        if (source.kept.contains("100")) {
            EXPECT_EQ(dimension_of(*d, "100")->overrides.get(), json({{"textHeight", 2.5}}));
        }
        const std::vector<test::KeptSave> saves =
            test::saved_twice(*d, test::kept_save_ways(), "dimensions");
        for (const test::KeptSave& s : saves) {
            SCOPED_TRACE(s.way.name());
            for (const auto& [handle, kept] : source.kept) {
                const zendral_model::Dimension* was = dimension_of(*d, handle.c_str());
                const zendral_model::Dimension* back = dimension_of(s.opened, handle.c_str());
                ASSERT_NE(back, nullptr) << handle;
                EXPECT_EQ(back->keptOverrides, kept) << handle;
                EXPECT_EQ(back->overrides.get(), was->overrides.get()) << handle;
            }
        }
        if (!reader) continue;
        const test::KeptListing found =
            test::listed(groups_script(), source.bytes, saves, "dimensions");
        ASSERT_TRUE(found.original.is_object());
        const json original = found.original["dimension_overrides"];
        if (source.kept.contains("100")) {
            EXPECT_EQ(original["100"], json({{"dimtxt", 2.5}, {"dimtfill", 2}, {"dimtfillclr", 97}}));
            EXPECT_EQ(original["101"], json({{"dimtfill", 1}}));
        } else {
            EXPECT_EQ(original["51F"], json({{"dimupt", 1}}));
        }
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            EXPECT_EQ(found.saves[k]["dimension_overrides"], original);
        }
    }
}


// ---- multileaders --------------------------------------------------------------------------

const zendral_model::MLeader* mleader_of(const Drawing& d, const std::string& handle) {
    const zendral_model::Entity* e = entity_of(d, handle);
    return e ? e->kind.get<zendral_model::MLeader>() : nullptr;
}

// The kept background groups as numbers, code by code.
std::vector<std::pair<std::int32_t, double>> fill_values(const zendral_model::MLeader& ml) {
    std::vector<std::pair<std::int32_t, double>> out;
    for (const RawTag& g : ml.keptTextFill) out.emplace_back(g.code, std::stod(g.value));
    return out;
}

// multileader_fills.dxf: two multileaders of another program. A0 shows its
// text on a background of the true colour (200, 100, 50), scale 1.25, of
// transparency 127, both switches on; A1 hides its two leader lines (leader
// type 0), one of them of two vertices, and fills its text's background.
// The corpus sample's multileaders B22 to B24 have a background colour with
// its switch on.
TEST(DxfKeptGroupsSave, MultileaderTextBackgroundsAndHiddenLeaderLinesAreSavedAsRead) {
    struct Source {
        std::string what;
        std::string bytes;
        // handle -> the background groups kept as numbers
        std::map<std::string, std::vector<std::pair<std::int32_t, double>>> fills;
    };
    std::vector<Source> sources{
        {"made multileaders",
         test::fixture_bytes("multileader_fills.dxf"),
         {{"A0", {{91, -1027054542}, {141, 1.25}, {92, 127}, {291, 1}, {292, 1}}},
          {"A1", {{91, -939524096}, {141, 1.5}, {92, 0}, {291, 0}, {292, 1}}}}}};
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (!sample.empty())
        sources.push_back({"sample_AC1032_ascii.dxf",
                           sample,
                           {{"B22", {{91, -1027028792}, {141, 1.5}, {92, 0}, {291, 1}, {292, 0}}}}});
    const bool reader = test::independent_reader_present();
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto d = read(source.bytes, "multileaders.dxf");
        ASSERT_TRUE(d) << d.error().display();
        for (const auto& [handle, fill] : source.fills) {
            const zendral_model::MLeader* ml = mleader_of(*d, handle);
            ASSERT_NE(ml, nullptr) << handle;
            EXPECT_EQ(fill_values(*ml), fill) << handle;
        }
        if (source.fills.contains("A1")) {
            const zendral_model::MLeader& hidden = *mleader_of(*d, "A1");
            EXPECT_TRUE(hidden.leaders.empty());
            const std::vector<std::vector<zendral_geom::Vec3>> lines{
                {{-20.0, -15.0, 0.0}}, {{-20.0, 10.0, 0.0}, {-12.0, 4.0, 0.0}}};
            EXPECT_EQ(hidden.hiddenLeaders, lines);
            EXPECT_EQ(mleader_of(*d, "A0")->leaders.size(), 1u);
        }
        // Releases before 2007 have no multileader record.
        const std::vector<test::KeptSave> saves = test::saved_twice(
            *d, {test::kept_save_ways()[0], test::kept_save_ways()[1]}, "multileaders");
        for (const test::KeptSave& s : saves) {
            SCOPED_TRACE(s.way.name());
            for (const zendral_model::EntityPtr& e : d->model) {
                const auto* was = e->kind.get<zendral_model::MLeader>();
                if (was == nullptr) continue;
                const zendral_model::MLeader* back = mleader_of(s.opened, e->handle.hex());
                ASSERT_NE(back, nullptr) << e->handle.hex();
                EXPECT_EQ(fill_values(*back), fill_values(*was)) << e->handle.hex();
                EXPECT_EQ(back->hiddenLeaders, was->hiddenLeaders) << e->handle.hex();
                EXPECT_EQ(back->leaders, was->leaders) << e->handle.hex();
            }
        }
        if (!reader) continue;
        const test::KeptListing found =
            test::listed(groups_script(), source.bytes, saves, "multileaders");
        ASSERT_TRUE(found.original.is_object());
        const json original = found.original["multileaders"];
        if (source.fills.contains("A1")) {
            EXPECT_EQ(original["A1"]["leader_type"], 0);
            EXPECT_EQ(original["A1"]["lines"],
                      json::parse("[[[[-20.0, -15.0]], [[-20.0, 10.0], [-12.0, 4.0]]]]"));
        }
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            for (const auto& [handle, one] : original.items()) {
                SCOPED_TRACE(handle);
                const json& saved = found.saves[k]["multileaders"][handle];
                for (const char* key : {"leader_type", "background", "lines"})
                    EXPECT_EQ(saved[key], one[key]) << key;
            }
        }
    }
}


// ---- viewport pointers ---------------------------------------------------------------------

// The pointer groups a viewport keeps, by code, in order.
std::vector<std::int32_t> pointer_codes(const Drawing& d, const std::string& handle) {
    const zendral_model::Entity* e = entity_of(d, handle);
    const auto* vp = e ? e->kind.get<zendral_model::Viewport>() : nullptr;
    EXPECT_NE(vp, nullptr) << "no viewport " << handle;
    std::vector<std::int32_t> out;
    if (vp == nullptr) return out;
    for (const RawTag& g : vp->kept)
        if ((g.code >= 320 && g.code <= 369) || (g.code >= 390 && g.code <= 399))
            out.push_back(g.code);
    return out;
}

// viewport_pointers.dxf: the isometric layout viewport 31 of another program
// looking through the named UCS "Front" (345, and 346 for its base), with a
// visual style (348), a solid background (332) and a sun of its own (361),
// and a shade plot pointer (333) that names no record of the file. The
// corpus sample's layout viewports name their visual style.
TEST(DxfKeptGroupsSave, ViewportPointersAreSavedToWhatTheyNameInTheSave) {
    struct Source {
        std::string what;
        std::string bytes;
        std::map<std::string, std::vector<std::int32_t>> read; // handle -> pointer codes
        std::vector<std::int32_t> saved;                       // of each, in every save
    };
    std::vector<Source> sources{{"made viewport",
                                 test::fixture_bytes("viewport_pointers.dxf"),
                                 {{"31", {345, 346, 333, 348, 332, 361}}},
                                 {345, 346, 348, 332, 361}}};
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (!sample.empty())
        sources.push_back(
            {"sample_AC1032_ascii.dxf", sample, {{"240", {348}}, {"26B", {348}}}, {348}});
    const bool reader = test::independent_reader_present();
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto d = read(source.bytes, "viewports.dxf");
        ASSERT_TRUE(d) << d.error().display();
        for (const auto& [handle, codes] : source.read)
            EXPECT_EQ(pointer_codes(*d, handle), codes) << handle;
        const std::vector<test::KeptSave> saves =
            test::saved_twice(*d, test::kept_save_ways(), "viewports");
        for (const test::KeptSave& s : saves) {
            SCOPED_TRACE(s.way.name());
            for (const auto& [handle, codes] : source.read)
                EXPECT_EQ(pointer_codes(s.opened, handle), source.saved) << handle;
        }
        if (!reader) continue;
        const test::KeptListing found =
            test::listed(groups_script(), source.bytes, saves, "viewports");
        ASSERT_TRUE(found.original.is_object());
        std::vector<std::string> files;
        for (const test::KeptSave& s : saves) files.push_back(s.file);
        const std::vector<json> census = test::census_of(files);
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            for (const auto& [handle, codes] : source.read) {
                // Each pointer names a record of the kind it named in the
                // file read, the one that named nothing left out.
                json expected = json::array();
                for (const json& pointer : found.original["viewports"][handle])
                    if (!pointer[1].is_null()) expected.push_back(pointer);
                EXPECT_EQ(expected.size(), source.saved.size()) << handle;
                EXPECT_EQ(found.saves[k]["viewports"][handle], expected) << handle;
            }
            if (k >= census.size() || !census[k].is_object()) continue;
            for (const auto& [key, n] : census[k]["dangling"].items())
                EXPECT_FALSE(key.starts_with("VIEWPORT")) << key << ": " << n;
        }
    }
}

} // namespace
} // namespace zendral_io
