// Polyface and polygon meshes of old-style polylines, and the blocks that
// records kept as read name: fixtures of our own read (one entity of its own
// kind), drawn (the pixels of the PNG export) and saved in every release
// (read back by our reader and by the independent reader, which must find
// the same kinds and counts and audit clean).
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "../tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_geom/mat.hpp"

namespace zendral_io {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::PolyMesh;
using zendral_model::Space;
using zendral_model::Unknown;
using Face = std::array<std::int32_t, 4>;

const std::filesystem::path kKindsScript = zendral_test::data_dir() / "dxf_mesh_kinds.py";

// The one mesh of model space; null, with a failure, when there is not
// exactly one entity or it is no mesh.
const PolyMesh* only_mesh(const Drawing& d) {
    if (d.model.size() != 1) {
        ADD_FAILURE() << d.model.size() << " entities in model space";
        return nullptr;
    }
    const auto* mesh = (*d.model.begin())->kind.get<PolyMesh>();
    if (mesh == nullptr) ADD_FAILURE() << "a " << (*d.model.begin())->kind.tag() << ", no mesh";
    return mesh;
}

struct MeshFixture {
    const char* file;
    std::uint64_t handle;
    std::size_t vertices;
    std::vector<Face> faces;
    std::uint32_t m, n;
    // What the independent reader calls it, and the flags it finds.
    const char* mode;
    int flags;
    // Points of the 200 x 200 picture of the window (-5, -5) to (35, 35)
    // (5 pixels a unit): where edges run, and where no edge does.
    std::vector<Vec2> on_edges;
    std::vector<Vec2> off_edges;
};

std::vector<MeshFixture> mesh_fixtures() {
    return {
        // A cube of side 10; its top is two triangles whose diagonal (from
        // (0, 0) to (10, 10) in plan) is hidden in both.
        {"polyface_cube.dxf",
         0x2A,
         8,
         {{1, 2, 3, 4},
          {5, 6, -7, 0},
          {7, 8, -5, 0},
          {1, 2, 6, 5},
          {2, 3, 7, 6},
          {3, 4, 8, 7},
          {4, 1, 5, 8}},
         0,
         0,
         "AcDbPolyFaceMesh",
         64,
         {{5, 0}, {10, 5}, {5, 10}, {0, 5}},
         {{5, 5}, {2.5, 2.5}, {7.5, 7.5}, {20, 5}}},
        // The cube's eight corners without a face record: nothing to draw,
        // but kept and saved as the file gave it.
        {"polyface_no_faces.dxf",
         0x2A,
         8,
         {},
         0,
         0,
         "AcDbPolyFaceMesh",
         64,
         {},
         {{0, 0}, {10, 0}, {5, 0}, {10, 10}, {0, 5}}},
        // Rows at y = 0, 10, 20 of columns at x = 0, 10, 20, 30: the grid's
        // lines, and nothing across its cells.
        {"polygon_mesh_3x4.dxf",
         0x3B,
         12,
         {},
         3,
         4,
         "AcDbPolygonMesh",
         16,
         {{5, 0}, {25, 10}, {15, 20}, {0, 5}, {10, 15}, {30, 15}},
         {{5, 5}, {25, 15}, {15, 25}, {33, 10}}},
    };
}

TEST(DxfMesh, ReadAsOneEntityOfItsOwnKind) {
    for (const MeshFixture& f : mesh_fixtures()) {
        SCOPED_TRACE(f.file);
        const Drawing d = test::fixture_drawing(f.file);
        const PolyMesh* mesh = only_mesh(d);
        ASSERT_NE(mesh, nullptr);
        const auto& e = **d.model.begin();
        EXPECT_EQ(e.handle.value, f.handle);
        EXPECT_EQ(e.common.layer, "MESH");
        EXPECT_EQ(mesh->vertices.size(), f.vertices);
        EXPECT_EQ(mesh->faces, f.faces);
        EXPECT_EQ(mesh->m, f.m);
        EXPECT_EQ(mesh->n, f.n);
        EXPECT_EQ(mesh->polyface(), f.m == 0);
        EXPECT_TRUE(d.dropped_records.empty());
    }
    const Drawing cube = test::fixture_drawing("polyface_cube.dxf");
    ASSERT_NE(only_mesh(cube), nullptr);
    EXPECT_EQ(only_mesh(cube)->vertices[6], (Vec3{10, 10, 10}));
    const Drawing grid = test::fixture_drawing("polygon_mesh_3x4.dxf");
    ASSERT_NE(only_mesh(grid), nullptr);
    EXPECT_EQ(only_mesh(grid)->vertices[7], (Vec3{30, 10, 2}));
}

// Whether any pixel within one of the point (in drawing units) differs
// from the background.
bool inked_near(const zendral_render::raster::Image& img, Vec2 p) {
    const int cx = static_cast<int>((p.x + 5.0) * 5.0);
    const int cy = static_cast<int>((35.0 - p.y) * 5.0);
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (x < 0 || y < 0 || x >= int(img.width) || y >= int(img.height)) continue;
            const std::size_t i = (std::size_t(y) * img.width + std::size_t(x)) * 4;
            if (std::abs(int(img.rgba[i]) - 33) > 48 || std::abs(int(img.rgba[i + 1]) - 40) > 48 ||
                std::abs(int(img.rgba[i + 2]) - 48) > 48)
                return true;
        }
    }
    return false;
}

TEST(DxfMesh, DrawnAsItsVisibleEdges) {
    for (const MeshFixture& f : mesh_fixtures()) {
        SCOPED_TRACE(f.file);
        const Drawing d = test::fixture_drawing(f.file);
        const auto png = png_framed(d, Space::model(), 200, 200, Bounds2{{-5, -5}, {35, 35}});
        ASSERT_TRUE(png) << png.error().display();
        const auto img = test::decode_png(*png);
        ASSERT_TRUE(img);
        for (const Vec2 p : f.on_edges) EXPECT_TRUE(inked_near(*img, p)) << p.x << ", " << p.y;
        for (const Vec2 p : f.off_edges) EXPECT_FALSE(inked_near(*img, p)) << p.x << ", " << p.y;
    }
}

TEST(DxfMesh, SavedAsAMeshPolylineInEveryRelease) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    static const test::ScratchDir dir("zendral-mesh-save");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const MeshFixture& f : mesh_fixtures()) {
        Drawing d = test::fixture_drawing(f.file);
        ASSERT_NE(only_mesh(d), nullptr);
        // The grid closed both ways too, so that the flags are seen to go out.
        if (f.m != 0) {
            Drawing closed = d;
            const auto changed =
                closed.modify_entity((*closed.model.begin())->handle, [](zendral_model::Entity& e) {
                    e.kind.get<PolyMesh>()->closed_m = true;
                    e.kind.get<PolyMesh>()->closed_n = true;
                });
            ASSERT_TRUE(changed);
            d = std::move(closed);
        }
        const PolyMesh original = *only_mesh(d);
        const int flags = f.flags + (original.closed_m ? 1 : 0) + (original.closed_n ? 32 : 0);
        for (const test::SaveRelease& r : test::kSaveReleases) {
            for (const bool binary : {false, true}) {
                const std::string label =
                    std::string(f.file) + " " + r.name + (binary ? " binary" : " ascii");
                SCOPED_TRACE(label);
                const auto bytes = write_with(d, "mesh.dxf", SaveAs{binary, r.version});
                ASSERT_TRUE(bytes) << bytes.error().display();
                const auto path =
                    dir.path / (std::string(r.name) + (binary ? "b-" : "a-") + f.file);
                test::write_bytes(path, *bytes);

                const auto back = test::read_file(path);
                ASSERT_TRUE(back);
                const PolyMesh* mesh = only_mesh(*back);
                ASSERT_NE(mesh, nullptr);
                EXPECT_EQ(*mesh, original);

                theirs_of.add(label, path, [f, flags](const nlohmann::json& theirs) {
                    ASSERT_EQ(theirs.size(), 1u) << theirs.dump();
                    const auto& p = theirs.at(0);
                    EXPECT_EQ(p.at("type"), "POLYLINE");
                    EXPECT_EQ(p.at("mode"), f.mode);
                    EXPECT_EQ(p.at("flags"), flags);
                    EXPECT_EQ(p.at("vertices"), f.vertices);
                    EXPECT_EQ(p.at("faces"), f.faces.size());
                    if (f.m != 0) {
                        EXPECT_EQ(p.at("m"), f.m);
                        EXPECT_EQ(p.at("n"), f.n);
                    }
                });
            }
        }
    }
    theirs_of.run();
}

// Polyface meshes whose face records name two vertices each (edges of the
// mesh), as another program writes them, beside an ordinary one: both are
// kept, the two-corner records drawn as their edges, and every save writes
// each face record back with the vertex numbers it named.
TEST(DxfMesh, TwoCornerFaceRecordsAreKeptAndDrawnAsEdges) {
    const std::filesystem::path file = test::corpus_dir() / "hostile" / "polyface_edges.dxf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    const auto read = test::read_file(file);
    ASSERT_TRUE(read);
    const Drawing& d = *read;
    ASSERT_EQ(d.model.size(), 2u);
    const auto* edges_entity = d.entity(zendral_model::Handle{0x2F});
    ASSERT_NE(edges_entity, nullptr);
    const PolyMesh* edges = (*edges_entity)->kind.get<PolyMesh>();
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->vertices.size(), 4u);
    EXPECT_EQ(edges->faces, (std::vector<Face>{{1, 2, 0, 0}, {3, 4, 0, 0}}));
    EXPECT_EQ(edges->edges(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {2, 3}}));
    EXPECT_TRUE(d.dropped_records.empty());

    // The two edges along y = 0 and y = 5 and nothing between them; the
    // whole face beside them.
    const auto png = png_framed(d, Space::model(), 200, 200, Bounds2{{-5, -5}, {35, 35}});
    ASSERT_TRUE(png) << png.error().display();
    const auto img = test::decode_png(*png);
    ASSERT_TRUE(img);
    for (const Vec2 p : {Vec2{5, 0}, Vec2{5, 5}, Vec2{25, 0}, Vec2{30, 2.5}, Vec2{20, 2.5}})
        EXPECT_TRUE(inked_near(*img, p)) << p.x << ", " << p.y;
    for (const Vec2 p : {Vec2{0, 2.5}, Vec2{10, 2.5}, Vec2{5, 2.5}})
        EXPECT_FALSE(inked_near(*img, p)) << p.x << ", " << p.y;

    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    const auto original = test::reader_array(kKindsScript, file);
    ASSERT_TRUE(original);
    ASSERT_EQ(original->size(), 2u) << original->dump();
    EXPECT_EQ(original->at(0).at("faceRecords"), nlohmann::json::parse("[[1, 2], [3, 4]]"));
    static const test::ScratchDir dir("zendral-polyface-edges");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const test::SaveRelease& r : test::kSaveReleases) {
        for (const bool binary : {false, true}) {
            const std::string label = std::string(r.name) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const auto bytes = write_with(d, "edges.dxf", SaveAs{binary, r.version});
            ASSERT_TRUE(bytes) << bytes.error().display();
            const auto path = dir.path / (std::string(r.name) + (binary ? "b" : "a") + ".dxf");
            test::write_bytes(path, *bytes);
            const auto back = test::read_file(path);
            ASSERT_TRUE(back);
            ASSERT_EQ(back->model.size(), 2u);
            for (const auto& e : d.model) {
                const auto* again = back->entity(e->handle);
                ASSERT_NE(again, nullptr) << e->handle.hex();
                EXPECT_EQ((*again)->kind, e->kind) << e->handle.hex();
            }
            theirs_of.add(label, path, [&original](const nlohmann::json& theirs) {
                ASSERT_EQ(theirs.size(), 2u) << theirs.dump();
                for (std::size_t i = 0; i < 2; ++i) {
                    for (const char* key :
                         {"mode", "flags", "vertices", "faces", "vertexFlags", "faceRecords"})
                        EXPECT_EQ(theirs.at(i).at(key), original->at(i).at(key)) << i << " " << key;
                }
            });
        }
    }
    theirs_of.run();
}

// The block of that name, or null.
const zendral_model::Block* block_of(const Drawing& d, const char* name) {
    const auto* found = d.block(name);
    return found ? found->get() : nullptr;
}

// A record kept as read, the arc-length dimension of another program here,
// names the anonymous block that draws it; the block is kept through read
// and written with its block record in every release.
TEST(DxfKeptBlocks, ArcLengthDimensionKeepsItsBlock) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    const Drawing d = test::fixture_drawing("arc_dimension_kept.dxf");
    std::size_t kept = 0;
    for (const auto& e : d.model) {
        if (const auto* u = e->kind.get<Unknown>()) {
            EXPECT_EQ(u->dxf_type, "ARC_DIMENSION");
            ++kept;
        }
    }
    ASSERT_EQ(kept, 1u);
    const zendral_model::Block* block = block_of(d, "*D1");
    ASSERT_NE(block, nullptr);
    const std::size_t block_size = block->entities.size();
    EXPECT_EQ(block_size, 11u);

    static const test::ScratchDir dir("zendral-kept-blocks");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const test::SaveRelease& r : test::kSaveReleases) {
        for (const bool binary : {false, true}) {
            const std::string label = std::string(r.name) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const auto bytes = write_with(d, "dim.dxf", SaveAs{binary, r.version});
            ASSERT_TRUE(bytes) << bytes.error().display();
            const auto path = dir.path / (std::string(r.name) + (binary ? "b" : "a") + ".dxf");
            test::write_bytes(path, *bytes);

            const auto back = test::read_file(path);
            ASSERT_TRUE(back);
            const zendral_model::Block* again = block_of(*back, "*D1");
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->entities.size(), block_size);

            theirs_of.add(label, path, [block_size](const nlohmann::json& theirs) {
                ASSERT_EQ(theirs.size(), 2u) << theirs.dump();
                const auto& dim = theirs.at(1);
                EXPECT_EQ(dim.at("type"), "ARC_DIMENSION");
                EXPECT_EQ(dim.at("block"), "*D1");
                EXPECT_EQ(dim.at("blockEntities"), block_size);
            });
        }
    }
    theirs_of.run();
}

// A kept record may name its block by the handle the block's record had in
// the file read; that block is written too. Without the reference an unused
// dimension block is left out, as before.
TEST(DxfKeptBlocks, BlockNamedByHandleIsWritten) {
    const auto with_block = [](bool referenced) {
        Drawing d = Drawing::bare();
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("*D7"));
        block->entities.push(zendral_model::Entity{
            zendral_model::Handle{0x300}, {}, {zendral_model::Line{{0, 0, 0}, {5, 0, 0}}}});
        d.blocks["*D7"] = block;
        std::vector<zendral_model::RawTag> tags = {{100, "AcDbEntity"}, {8, "0"}};
        if (referenced) tags.push_back({340, "1F"});
        d.model.push(zendral_model::Entity{
            zendral_model::Handle{0x310}, {}, {Unknown{"LARGE_RADIAL_DIMENSION", tags}}});
        zendral_model::make_mut(d.foreign).handle_identities[zendral_model::Handle{0x1F}] = {
            "BLOCK_RECORD", "*D7"};
        d.next_handle = 0x400;
        return d;
    };
    for (const bool referenced : {true, false}) {
        SCOPED_TRACE(referenced);
        const auto bytes = write_with(with_block(referenced), "dim.dxf", SaveAs{});
        ASSERT_TRUE(bytes) << bytes.error().display();
        const auto back = dxf_read::read(*bytes);
        ASSERT_TRUE(back);
        const zendral_model::Block* block = block_of(*back, "*D7");
        EXPECT_EQ(block != nullptr, referenced);
        if (block != nullptr) {
            EXPECT_EQ(block->entities.size(), 1u);
        }
    }
}

// A block that the block records list and two references name, but that the
// BLOCKS section leaves out (as a converter of another format may write
// it), is kept as an empty definition with a note; the references stay,
// draw nothing, and every saved release names only blocks it defines.
TEST(DxfKeptBlocks, ListedBlockWithoutDefinitionIsKeptEmpty) {
    const Drawing d = test::fixture_drawing("block_listed_not_defined.dxf");
    const zendral_model::Block* door = block_of(d, "DOOR");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->name, "DOOR");
    EXPECT_EQ(door->entities.size(), 0u);
    EXPECT_EQ(d.notes, (std::vector<std::string>{
                           "the block \"DOOR\" is listed but not defined in the file; 2 "
                           "references to it draw nothing (kept as an empty block)"}));
    ASSERT_EQ(d.model.size(), 3u);

    // The line draws; the references to the empty block add nothing.
    const auto png = png_framed(d, Space::model(), 200, 200, Bounds2{{-5, -5}, {35, 35}});
    ASSERT_TRUE(png) << png.error().display();
    const auto img = test::decode_png(*png);
    ASSERT_TRUE(img);
    EXPECT_TRUE(inked_near(*img, {15, 5}));
    EXPECT_FALSE(inked_near(*img, {5, 0}));

    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    static const test::ScratchDir dir("zendral-listed-block");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const test::SaveRelease& r : test::kSaveReleases) {
        for (const bool binary : {false, true}) {
            const std::string label = std::string(r.name) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const auto bytes = write_with(d, "door.dxf", SaveAs{binary, r.version});
            ASSERT_TRUE(bytes) << bytes.error().display();
            const auto path = dir.path / (std::string(r.name) + (binary ? "b" : "a") + ".dxf");
            test::write_bytes(path, *bytes);

            const auto back = test::read_file(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->model.size(), 3u);
            EXPECT_NE(block_of(*back, "DOOR"), nullptr);
            EXPECT_TRUE(back->notes.empty());

            // The audit deletes references to blocks a file does not define.
            theirs_of.add(label, path, [](const nlohmann::json& theirs) {
                ASSERT_EQ(theirs.size(), 3u) << theirs.dump();
                EXPECT_EQ(theirs.at(1).at("type"), "INSERT");
                EXPECT_EQ(theirs.at(2).at("type"), "INSERT");
            });
        }
    }
    theirs_of.run();
}

// A table record of a newer release that holds no cells but names its
// block, as a converter of another format writes it: the block is kept and
// the table is drawn from it, with a note; it stays a table, which moves and
// turns its picture with it, and every saved release writes it as a table
// record naming that same block, so other readers find both whole.
constexpr const char* kCelllessNote =
    "table 30: its cells could not be read; it is drawn from its block \"*T1\"";

const zendral_model::Table* only_table(const Drawing& d) {
    if (d.model.size() != 1) {
        ADD_FAILURE() << d.model.size() << " entities in model space";
        return nullptr;
    }
    const auto* table = (*d.model.begin())->kind.get<zendral_model::Table>();
    if (table == nullptr) ADD_FAILURE() << "a " << (*d.model.begin())->kind.tag() << ", no table";
    return table;
}

// The 200 x 200 picture of the window (-5, -5) to (35, 35).
std::optional<zendral_render::raster::Image> picture(const Drawing& d) {
    const auto png = png_framed(d, Space::model(), 200, 200, Bounds2{{-5, -5}, {35, 35}});
    if (!png) {
        ADD_FAILURE() << png.error().display();
        return std::nullopt;
    }
    return test::decode_png(*png);
}

// The drawing with its one entity moved by the matrix.
Drawing transformed(const Drawing& d, const zendral_geom::Mat3& m) {
    Drawing out = d;
    const auto changed = out.modify_entity((*out.model.begin())->handle,
                                           [&](zendral_model::Entity& e) { e.kind.transform(m); });
    EXPECT_TRUE(changed);
    return out;
}

// Where the kept block's grid (20 wide, 10 high, below its origin, a line
// across its middle) is drawn with the table at (5, 20); then moved 15 down;
// then turned a quarter clockwise about the table's corner, so that its rows
// run down at x = 5, 0 and -5 and its ends across at y = 20 and 0.
struct Placement {
    const char* what;
    zendral_geom::Mat3 m;
    Vec3 insert;
    double rotation;
    std::vector<Vec2> on;
    std::vector<Vec2> off;
};

std::vector<Placement> placements() {
    const double quarter = std::acos(-1.0) / 2.0;
    return {
        {"read",
         zendral_geom::Mat3::identity(),
         {5, 20, 0},
         0.0,
         {{15, 20}, {15, 15}, {15, 10}, {5, 12}, {25, 18}},
         {{15, 30}, {15, 0}, {0, 15}}},
        {"moved",
         zendral_geom::Mat3::translate({0, -15}),
         {5, 5, 0},
         0.0,
         {{15, 5}, {15, 0}, {5, -3}, {25, 3}},
         {{15, 20}, {15, 15}, {15, 10}, {25, 18}}},
        {"turned",
         zendral_geom::Mat3::rotate_about({5, 20}, -quarter),
         {5, 20, 0},
         3.0 * quarter,
         {{5, 10}, {0, 10}, {2, 20}, {2, 0}},
         {{15, 20}, {15, 15}, {15, 10}, {25, 18}}},
    };
}

TEST(DxfKeptBlocks, TableWithoutCellsIsDrawnFromItsBlock) {
    const Drawing d = test::fixture_drawing("table_without_cells_2010.dxf");
    EXPECT_EQ(d.notes, std::vector<std::string>{kCelllessNote});
    const zendral_model::Table* table = only_table(d);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::string((*d.model.begin())->kind.tag()), "table");
    ASSERT_TRUE(table->keptBlock);
    EXPECT_EQ(*table->keptBlock, (zendral_model::TableKeptBlock{"*T1", 0.0, {1, 1, 1}}));
    EXPECT_EQ(table->insert, (Vec3{5, 20, 0}));
    EXPECT_TRUE(table->cells.empty());
    EXPECT_TRUE(table->rowHeights.empty());
    EXPECT_TRUE(table->colWidths.empty());
    const zendral_model::Block* block = block_of(d, "*T1");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->entities.size(), 7u);

    for (const Placement& p : placements()) {
        SCOPED_TRACE(p.what);
        const Drawing at = transformed(d, p.m);
        const zendral_model::Table* t = only_table(at);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->keptBlock);
        EXPECT_NEAR(t->insert.x, p.insert.x, 1e-9);
        EXPECT_NEAR(t->insert.y, p.insert.y, 1e-9);
        EXPECT_NEAR(t->keptBlock->rotation, p.rotation, 1e-9);

        // Its extents are those of a reference to its block in its place.
        zendral_model::Insert ref;
        ref.block = "*T1";
        ref.insert = t->insert;
        ref.rotation = t->keptBlock->rotation;
        const zendral_model::Entity as_ref{(*at.model.begin())->handle, {}, {ref}};
        const Bounds2 box = zendral_model::extents::entity_bounds(at, **at.model.begin(), 0);
        EXPECT_TRUE(box.is_valid());
        EXPECT_EQ(box, zendral_model::extents::entity_bounds(at, as_ref, 0));

        const auto img = picture(at);
        ASSERT_TRUE(img);
        for (const Vec2 q : p.on) EXPECT_TRUE(inked_near(*img, q)) << q.x << ", " << q.y;
        for (const Vec2 q : p.off) EXPECT_FALSE(inked_near(*img, q)) << q.x << ", " << q.y;
    }
}

TEST(DxfKeptBlocks, TableWithoutCellsIsSavedAsATableWithItsBlock) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    const Drawing d = test::fixture_drawing("table_without_cells_2010.dxf");
    ASSERT_NE(only_table(d), nullptr);
    static const test::ScratchDir dir("zendral-cellless-table");
    const auto original =
        test::reader_array(kKindsScript, zendral_test::data_dir() / "table_without_cells_2010.dxf");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->size(), 1u) << original->dump();
    EXPECT_EQ(original->at(0).at("type"), "ACAD_TABLE");

    test::ReaderChecks theirs_of{kKindsScript};
    for (const Placement& p : placements()) {
        const Drawing at = transformed(d, p.m);
        const zendral_model::Table& saved = *only_table(at);
        for (const test::SaveRelease& r : test::kSaveReleases) {
            for (const bool binary : {false, true}) {
                const std::string label =
                    std::string(p.what) + " " + r.name + (binary ? " binary" : " ascii");
                SCOPED_TRACE(label);
                const auto bytes = write_with(at, "table.dxf", SaveAs{binary, r.version});
                ASSERT_TRUE(bytes) << bytes.error().display();
                const auto path = dir.path / (std::string(p.what) + "-" + r.name +
                                              (binary ? "b" : "a") + ".dxf");
                test::write_bytes(path, *bytes);

                // Reopened, it is again a table its block draws, said so.
                const auto back = test::read_file(path);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->notes, std::vector<std::string>{kCelllessNote});
                const zendral_model::Table* again = only_table(*back);
                ASSERT_NE(again, nullptr);
                ASSERT_TRUE(again->keptBlock);
                EXPECT_EQ(again->keptBlock->block, "*T1");
                EXPECT_NEAR(again->keptBlock->rotation, p.rotation, 1e-9);
                EXPECT_EQ(again->keptBlock->scale, saved.keptBlock->scale);
                EXPECT_EQ(again->insert, saved.insert);
                const zendral_model::Block* kept = block_of(*back, "*T1");
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->entities.size(), 7u);

                // The same kinds as in the file it came from, the table
                // record at its place naming the block, which holds all.
                const nlohmann::json insert{saved.insert.x, saved.insert.y, saved.insert.z};
                theirs_of.add(label, path, [insert](const nlohmann::json& theirs) {
                    ASSERT_EQ(theirs.size(), 1u) << theirs.dump();
                    EXPECT_EQ(theirs.at(0).at("type"), "ACAD_TABLE");
                    EXPECT_EQ(theirs.at(0).at("block"), "*T1");
                    EXPECT_EQ(theirs.at(0).at("blockEntities"), 7);
                    EXPECT_EQ(theirs.at(0).at("insert"), insert);
                });
            }
        }
    }
    theirs_of.run();
}

} // namespace
} // namespace zendral_io
