// Blocks survive a save: a block made of lines and attribute definitions, a
// block that holds a reference of it, and references with attribute values
// are written in every release, ASCII and binary, read back unchanged, and
// an independent reader audits the files clean.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../independent_audit.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_model::Attrib;
using zendral_model::Drawing;
using zendral_model::Insert;

void run_ok(zendral_engine::Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    ASSERT_TRUE(r.ok()) << command << ": " << r.error().text();
}

// A drawing with the block TAG (two lines, a visible and an invisible
// attribute definition), the block FRAME that holds a reference of TAG, and
// references of both with attribute values.
void make_tagged_drawing(Harness& h) {
    zendral_engine::Session& s = h.session();
    run_ok(s, "line", {{"points", {{0, 0}, {20, 0}}}});
    run_ok(s, "line", {{"points", {{0, 0}, {0, 8}}}});
    run_ok(s, "attdef",
           {{"tag", "part_no"},
            {"prompt", "Part number"},
            {"default", "P-0"},
            {"at", {1, 1}},
            {"height", 2.5}});
    run_ok(s, "attdef",
           {{"tag", "weight"},
            {"default", "0"},
            {"at", {1, 5}},
            {"height", 1.5},
            {"invisible", true}});
    run_ok(s, "selectall", json::object());
    run_ok(s, "block", {{"name", "TAG"}, {"base", {0, 0}}, {"description", "A tag"}});

    auto placed = zendral_engine::cmd::blocks::insert_with(
        s, "TAG", std::nullopt, json{{"PART_NO", "A-12"}, {"weight", 3.5}}, {50, 10}, 2, 2, 0.5);
    ASSERT_TRUE(placed.ok()) << placed.error().text();

    run_ok(s, "circle", {{"center", {100, 0}}, {"radius", 4}});
    auto circle = h.drawing().model.handles();
    ASSERT_FALSE(circle.empty());
    run_ok(
        s, "block",
        {{"name", "FRAME"}, {"base", {100, 0}}, {"handles", {placed->hex(), circle.back().hex()}}});
}

// What must come back: every named block with its base point and entity
// payloads, and every model-space object's payload, in order.
struct BlockDxfShape {
    std::vector<std::string> names;
    std::vector<zendral_geom::Vec3> bases;
    std::vector<std::vector<zendral_model::EntityKind>> contents;
    std::vector<zendral_model::EntityKind> model;
    friend bool operator==(const BlockDxfShape&, const BlockDxfShape&) = default;
};

// An entity's payload without the note of the record each attribute was
// read from, which only a drawing read from a file has.
zendral_model::EntityKind as_made(zendral_model::EntityKind kind) {
    if (auto* insert = kind.get<Insert>())
        for (zendral_model::Attrib& a : insert->attribs) a.readFrom.reset();
    return kind;
}

BlockDxfShape block_dxf_shape(const Drawing& d) {
    BlockDxfShape shape;
    for (const auto& [key, def] : d.blocks) {
        if (def->anonymous) continue;
        shape.names.push_back(def->name);
        shape.bases.push_back(def->base);
        std::vector<zendral_model::EntityKind> kinds;
        for (const auto& e : def->entities) kinds.push_back(as_made(e->kind));
        shape.contents.push_back(std::move(kinds));
    }
    for (const auto& e : d.model) shape.model.push_back(as_made(e->kind));
    return shape;
}

TEST(BlockDxf, BlocksWithAttributesSurviveEverySaveAndAuditClean) {
    Harness h;
    make_tagged_drawing(h);
    if (::testing::Test::HasFatalFailure()) return;
    const Drawing& d = h.drawing();
    const BlockDxfShape made = block_dxf_shape(d);
    ASSERT_EQ(made.names, (std::vector<std::string>{"FRAME", "TAG"}));
    ASSERT_EQ(made.model.size(), 2u); // FRAME's and TAG's references
    const Insert* tag_ref = made.model[0].get<Insert>();
    ASSERT_NE(tag_ref, nullptr);
    ASSERT_EQ(tag_ref->attribs.size(), 2u);
    EXPECT_EQ(tag_ref->attribs[0].text.value, "P-0");

    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_block_dxf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    for (Version v : {Version::R2000, Version::R2004, Version::R2007, Version::R2010,
                      Version::R2013, Version::R2018}) {
        const auto tags = zendral_io::dxf_write::tags_for(d, v, v);
        const bool utf8 = v >= Version::R2007;
        for (bool binary : {false, true}) {
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, utf8)
                                             : zendral_dxf::write_ascii_as(tags, utf8);
            const std::string label =
                std::string(zendral_dxf::to_string(v)) + (binary ? " binary" : " ascii");
            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok()) << label;
            const BlockDxfShape read = block_dxf_shape(*back);
            EXPECT_EQ(read.names, made.names) << label;
            EXPECT_EQ(read.bases, made.bases) << label;
            EXPECT_EQ(read.contents, made.contents) << label;
            EXPECT_EQ(read.model, made.model) << label;
            EXPECT_EQ((*back->block("TAG"))->description, "A tag") << label;

            const auto path = dir / ("blocks_" + std::string(zendral_dxf::to_string(v)) +
                                     (binary ? "_bin" : "_ascii") + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
        }
    }
    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace
