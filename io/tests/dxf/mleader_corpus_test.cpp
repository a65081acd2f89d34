// The multileaders of the sample drawings: every release, ASCII and binary,
// opens with them as multileaders (none left as proxies), as many as the
// independent reader finds, each drawing something, and a save by our writer
// read back gives the same multileaders. Hostile files still open, and a
// record far past the limits reads within them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus_saves.hpp"
#include "../io_test_util.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::MLeader;

// Multileaders in each sample drawing, all in model space, as the independent
// reader counts them: python3-ezdxf (run with /usr/bin/python3), counting the
// MULTILEADER and MLEADER entities of the model space, of every layout and of
// every block definition. The release-12 drawings cannot hold any.
constexpr struct {
    const char* file;
    std::size_t count;
} kSampleMultileaders[] = {
    {"sample_AC1009_ascii.dxf", 0},  {"sample_AC1009_binary.dxf", 0},
    {"sample_AC1015_ascii.dxf", 15}, {"sample_AC1015_binary.dxf", 15},
    {"sample_AC1018_ascii.dxf", 15}, {"sample_AC1018_binary.dxf", 15},
    {"sample_AC1021_ascii.dxf", 15}, {"sample_AC1021_binary.dxf", 15},
    {"sample_AC1024_ascii.dxf", 15}, {"sample_AC1024_binary.dxf", 15},
    {"sample_AC1027_ascii.dxf", 15}, {"sample_AC1027_binary.dxf", 15},
    {"sample_AC1032_ascii.dxf", 15}, {"sample_AC1032_binary.dxf", 15},
};

// The multileaders of every space and block definition, by handle; and how
// many records were kept as multileader proxies.
struct MlFound {
    std::map<std::uint64_t, MLeader> by_handle;
    std::vector<const Entity*> entities;
    std::size_t proxies = 0;
};

MlFound ml_found(const Drawing& d) {
    MlFound out;
    const auto take = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            if (const auto* ml = e->kind.get<MLeader>()) {
                out.by_handle.emplace(e->handle.value, *ml);
                out.entities.push_back(e.get());
            } else if (const auto* u = e->kind.get<zendral_model::Unknown>()) {
                if (u->dxf_type == "MULTILEADER" || u->dxf_type == "MLEADER") ++out.proxies;
            }
        }
    };
    take(d.model);
    for (const auto& l : d.layouts) take(l.entities);
    for (const auto& [name, block] : d.blocks) take(block->entities);
    return out;
}

bool ml_near(const Vec3& a, const Vec3& b) {
    return std::abs(a.x - b.x) <= 1e-9 && std::abs(a.y - b.y) <= 1e-9 &&
           std::abs(a.z - b.z) <= 1e-9;
}

// What differs between two multileaders, numbers within 1e-9; empty when
// they agree.
std::string ml_difference(const MLeader& a, const MLeader& b) {
    std::string out;
    const auto note = [&](bool same, const char* what) {
        if (!same) out += std::string(" ") + what;
    };
    bool leaders = a.leaders.size() == b.leaders.size();
    for (std::size_t k = 0; leaders && k < a.leaders.size(); ++k) {
        leaders = a.leaders[k].size() == b.leaders[k].size();
        for (std::size_t v = 0; leaders && v < a.leaders[k].size(); ++v)
            leaders = ml_near(a.leaders[k][v], b.leaders[k][v]);
    }
    note(leaders, "leaders");
    note(ml_near(a.landing, b.landing), "landing");
    note(std::abs(a.dogleg - b.dogleg) <= 1e-9, "dogleg");
    note(std::abs(a.arrowSize - b.arrowSize) <= 1e-9, "arrowSize");
    note(a.spline == b.spline, "spline");
    note(a.style == b.style, "style");
    note(a.text.has_value() == b.text.has_value(), "text content");
    if (a.text && b.text) {
        const auto& x = *a.text;
        const auto& y = *b.text;
        note(x.contents == y.contents && x.style == y.style && x.attach == y.attach &&
                 x.lineSpacingExact == y.lineSpacingExact,
             "text");
        note(ml_near(x.insert, y.insert) && std::abs(x.height - y.height) <= 1e-9 &&
                 std::abs(x.width - y.width) <= 1e-9 && std::abs(x.rotation - y.rotation) <= 1e-9 &&
                 std::abs(x.lineSpacing - y.lineSpacing) <= 1e-9,
             "text placement");
    }
    note(a.block.has_value() == b.block.has_value(), "block content");
    if (a.block && b.block) {
        const auto& x = *a.block;
        const auto& y = *b.block;
        bool attribs = x.attribs.size() == y.attribs.size();
        for (std::size_t k = 0; attribs && k < x.attribs.size(); ++k)
            attribs = x.attribs[k].tag == y.attribs[k].tag &&
                      x.attribs[k].text.value == y.attribs[k].text.value;
        note(x.block == y.block && attribs, "block");
        note(ml_near(x.insert, y.insert) && ml_near(x.scale, y.scale) &&
                 std::abs(x.rotation - y.rotation) <= 1e-9,
             "block placement");
    }
    return out;
}

TEST(DxfMLeaderCorpus, SamplesOpenWithTheirMultileadersDrawnAndSavedAgain) {
    const std::filesystem::path dir = test::corpus_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no sample corpus at " << dir;
    // The first test to look at the saves writes them all and starts the
    // independent reader's comparison of them, which then reads them while
    // this test and the corpus round trip read them back with ours.
    test::start_corpus_save_report();
    std::size_t files = 0;
    for (const auto& sample : kSampleMultileaders) {
        SCOPED_TRACE(sample.file);
        // The saves are those of this run's part of the corpus.
        if (!test::in_corpus_part(sample.file)) continue;
        if (test::file_bytes(dir / sample.file).empty()) continue;
        ++files;
        const auto read = test::read_file(dir / sample.file);
        ASSERT_TRUE(read);
        const Drawing& d = *read;
        const MlFound found = ml_found(d);
        EXPECT_EQ(found.proxies, 0u);
        ASSERT_EQ(found.by_handle.size(), sample.count);

        for (const Entity* e : found.entities) {
            const zendral_render::DisplayList list =
                zendral_render::build_entities(d, *e, zendral_render::Options{});
            EXPECT_FALSE(list.prims.empty())
                << "multileader " << e->handle.hex() << " draws nothing";
        }
        if (sample.count == 0) continue;

        // The releases that hold MULTILEADER records; earlier ones carry a
        // multileader as separate leaders, text and block references. The
        // saves are those the corpus round trip looks at, written once per
        // test program, and read back once for both.
        std::size_t saves = 0;
        for (const test::CorpusSave& save : test::corpus_saves(sample.file)) {
            const Version release = save.release.version;
            if (release != Version::R2007 && release != Version::R2018) continue;
            ++saves;
            SCOPED_TRACE(std::string(save.binary ? "binary " : "ASCII ") + save.release.name);
            const auto back = test::read_back(save);
            ASSERT_TRUE(back);
            const MlFound again = ml_found(*back);
            EXPECT_EQ(again.proxies, 0u);
            ASSERT_EQ(again.by_handle.size(), found.by_handle.size());
            for (const auto& [handle, ml] : found.by_handle) {
                const auto it = again.by_handle.find(handle);
                ASSERT_NE(it, again.by_handle.end()) << "multileader " << handle << " lost";
                EXPECT_EQ(ml_difference(ml, it->second), "") << "multileader " << handle;
            }
        }
        EXPECT_EQ(saves, 4u) << "saves in 2007 and 2018, ASCII and binary";
    }
    if (files == 0) GTEST_SKIP() << "no sample drawings in " << dir;
}

// Every multileader of the samples has the text content and the leader the
// file gives it, its text style and its style resolved by name.
TEST(DxfMLeaderCorpus, SampleMultileadersCarryTheirNames) {
    const std::filesystem::path dir = test::corpus_dir();
    const auto d = test::read_file(dir / "sample_AC1032_ascii.dxf");
    if (!d) GTEST_SKIP() << "no sample_AC1032_ascii.dxf in " << dir;
    const MlFound found = ml_found(*d);
    ASSERT_EQ(found.by_handle.size(), 15u);
    for (const auto& [handle, ml] : found.by_handle) {
        SCOPED_TRACE(handle);
        ASSERT_TRUE(ml.text);
        EXPECT_FALSE(ml.block);
        EXPECT_FALSE(ml.text->contents.empty());
        EXPECT_NE(d->text_style(ml.text->style), nullptr);
        EXPECT_NE(d->mleader_styles.find(ml.style), nullptr);
        EXPECT_EQ(ml.leaders.size(), 1u);
    }
}

// The hostile drawings still open; and a multileader record far past every
// limit, read as part of a whole file, keeps only what the limits allow.
TEST(DxfMLeaderCorpus, HostileInputStaysWithinTheLimits) {
    const std::filesystem::path hostile = test::corpus_dir() / "hostile";
    if (std::filesystem::is_directory(hostile)) {
        for (const auto& entry : std::filesystem::directory_iterator(hostile)) {
            if (entry.path().extension() != ".dxf") continue;
            EXPECT_TRUE(test::read_file(entry.path())) << entry.path().filename();
        }
    }

    test::Groups record{
        {0, "MULTILEADER"}, {5, "2A"}, {100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"}};
    for (int leader = 0; leader < 300; ++leader) {
        record.insert(record.end(), {{302, "LEADER{"}, {10, "1"}, {20, "1"}});
        for (int line = 0; line < 20; ++line) {
            record.emplace_back(304, "LEADER_LINE{");
            for (int v = 0; v < 30; ++v) record.insert(record.end(), {{10, "2"}, {20, "3"}});
            record.emplace_back(305, "}");
        }
        record.emplace_back(303, "}");
    }
    record.emplace_back(301, "}");
    for (int k = 0; k < 5000; ++k) record.insert(record.end(), {{330, "A"}, {302, "x"}});
    const Drawing d = test::read_groups(test::section("ENTITIES", record));
    ASSERT_EQ(d.model.size(), 1u);
    const auto* ml = (*d.model.begin())->kind.get<MLeader>();
    ASSERT_NE(ml, nullptr);
    std::size_t vertices = 0;
    for (const auto& line : ml->leaders) vertices += line.size();
    // 100,000 vertices fill 3334 lines of 30 (the last one 10); the lines
    // after them keep no vertex and draw nothing. Each line but the first
    // leader's 20 ends at its leader's connection point.
    EXPECT_EQ(ml->leaders.size(), 3334u);
    EXPECT_EQ(ml->leaders.back().size(), 11u);
    EXPECT_EQ(vertices, 100'000u + 3334u - 20u);
}

} // namespace
} // namespace zendral_io
