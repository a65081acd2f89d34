// Dimensions saved as DXF: every dimension without a block of its own gets an
// anonymous "*D" block drawing it as it is laid out (lines, arrowhead solids,
// its text), the records name their blocks and carry what they measure, the
// arrowheads the styles name get blocks of their own, and an independent
// reader loads the files and audits them clean.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "dim_fixture.hpp"
#include "../../independent_audit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"

namespace {

using zendral_engine::dim_test::dimension_of;
using zendral_engine::dim_test::DimSheet;
using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

constexpr double kDimDxfPi = 3.141592653589793;

// The kinds of a block's entities in order, one letter each: L line,
// S solid, M multiline text, ? anything else.
std::string dimdxf_kinds(const zendral_model::Block& b) {
    std::string out;
    for (const zendral_model::EntityPtr& e : b.entities) {
        if (e->kind.get<zendral_model::Line>()) {
            out += 'L';
        } else if (e->kind.get<zendral_model::Solid>()) {
            out += 'S';
        } else if (e->kind.get<zendral_model::MText>()) {
            out += 'M';
        } else {
            out += '?';
        }
    }
    return out;
}

// Lines, then the solids of the arrowheads, then the text.
bool dimdxf_drawn(const std::string& kinds, std::size_t solids) {
    const std::size_t lines = kinds.find_first_not_of('L');
    if (lines == 0 || lines == std::string::npos) return false;
    return kinds.substr(lines) == std::string(solids, 'S') + "M";
}

struct DimDxfCase {
    const char* name;
    Handle handle;
    double measures;        // what it measures
    const char* text;       // the text of its block
    std::size_t solids;     // its dot arrowheads: 24 triangles each
};

TEST(DimDxf, DimensionsGetDrawnBlocksAndReadBackWithTheirMeasurements) {
    DimSheet f;
    f.setup().ensure_layer("Dims");
    std::vector<DimDxfCase> cases;
    cases.push_back({"linear", f.linear({0, 0}, {10, 0}, {10, 5}), 10.0, "10", 48});
    cases.push_back({"aligned", f.aligned({0, 0}, {30, 40}, {-4, 3}), 50.0, "50", 48});
    f.circle({100, 0}, 5);
    cases.push_back({"radius", f.radius({100, 0}, {105, 0}), 5.0, "R5", 24});
    cases.push_back({"diameter",
                     f.add_dimension(dimension_of(DimKind{DimKind::Diameter{}}, {80, 0}, {}, {}, {60, 0})),
                     20.0, "\u230020", 24});
    cases.push_back({"angular",
                     f.add_dimension(dimension_of(DimKind{DimKind::Angular3P{}}, {0, 80}, {10, 60},
                                                  {0, 70}, {0, 60})),
                     kDimDxfPi / 2, "90\u00b0", 48});
    // A dimension naming a block the drawing does not have gets a new one,
    // and so does one on another layer; the existing "*D1" keeps its name
    // and is skipped by the numbering.
    {
        Dimension d = dimension_of(DimKind{DimKind::Linear{0.0}}, {0, -20}, {0, -30}, {7, -30});
        d.block = "*D99";
        cases.push_back({"stale block", f.add_dimension(std::move(d)), 7.0, "7", 48});
    }
    {
        Dimension d = dimension_of(DimKind{DimKind::Linear{kDimDxfPi / 2}}, {20, 0}, {30, 0},
                                   {30, 4});
        const Handle h = f.add(zendral_model::EntityKind{zendral_model::Boxed<Dimension>(d)},
                               zendral_model::Space::model(), "Dims");
        cases.push_back({"vertical on a layer", h, 4.0, "4", 48});
    }
    {
        auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make("*D1"));
        zendral_model::Common c;
        b->entities.push(Entity{Handle{0x9000}, c, zendral_model::EntityKind{zendral_model::Line{}}});
        f.setup().blocks["*D1"] = std::move(b);
        zendral_model::Insert ins;
        ins.block = "*D1"; // keeps "*D1" a user block
        f.add(zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Insert>(ins)});
    }
    // An arrowhead named by the style: its block is made for the file.
    zendral_model::DimStyle* standard = nullptr;
    for (zendral_model::DimStyle& s : f.setup().dim_styles)
        if (s.name == "Standard") standard = &s;
    ASSERT_NE(standard, nullptr);
    standard->arrowBlock = "Dot";
    standard->decimals = 0;
    // The records keep the measurement the dimensions hold.
    for (const DimDxfCase& c : cases) {
        const auto changed = f.setup().modify_entity(c.handle, [&](Entity& e) {
            e.kind.get<Dimension>()->measurement = c.measures;
        });
        ASSERT_TRUE(changed);
    }
    const Drawing& d = f.drawing();

    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_dim_dxf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    for (Version v : {Version::R2000, Version::R2018}) {
        const auto tags = zendral_io::dxf_write::tags_for(d, v, v);
        for (bool binary : {false, true}) {
            const std::string label =
                std::string(zendral_dxf::to_string(v)) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            // As a save writes them: UTF-8 from 2007 on, escaped code points before.
            const bool utf8 = v >= Version::R2007;
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, utf8)
                                             : zendral_dxf::write_ascii_as(tags, utf8);
            const auto path = dir / ("dims_" + std::string(zendral_dxf::to_string(v)) +
                                     (binary ? "_bin" : "_ascii") + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());

            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok());
            std::map<std::string, std::string> block_of;
            for (const DimDxfCase& c : cases) {
                SCOPED_TRACE(c.name);
                const zendral_model::EntityPtr* e = back->entity(c.handle);
                ASSERT_NE(e, nullptr);
                const auto* dim = (*e)->kind.get<Dimension>();
                ASSERT_NE(dim, nullptr);
                EXPECT_NEAR(dim->measurement, c.measures, 1e-9);
                ASSERT_TRUE(dim->block.has_value());
                EXPECT_TRUE(dim->block->starts_with("*D")) << *dim->block;
                EXPECT_NE(*dim->block, "*D1");
                EXPECT_NE(*dim->block, "*D99");
                EXPECT_TRUE(block_of.emplace(*dim->block, c.name).second)
                    << *dim->block << " is also the block of " << block_of[*dim->block];
                const std::shared_ptr<const zendral_model::Block>* b = back->block(*dim->block);
                ASSERT_NE(b, nullptr) << *dim->block;
                const std::string kinds = dimdxf_kinds(**b);
                EXPECT_TRUE(dimdxf_drawn(kinds, c.solids)) << kinds;
                const zendral_model::MText* text = nullptr;
                for (const zendral_model::EntityPtr& part : (*b)->entities)
                    text = part->kind.get<zendral_model::MText>();
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->contents, c.text);
                for (const zendral_model::EntityPtr& part : (*b)->entities) {
                    EXPECT_EQ(part->common.layer, (*e)->common.layer);
                    EXPECT_EQ(part->common.color,
                              zendral_model::Color{zendral_model::Color::ByBlock{}});
                }
            }
            // The user block stays as it was.
            const auto* user = back->block("*D1");
            ASSERT_NE(user, nullptr);
            EXPECT_EQ(dimdxf_kinds(**user), "L");
            // The reader leaves standard arrowhead blocks out of the drawing,
            // so the dot's block is looked at in the file: 24 filled triangles.
            if (!binary) {
                // Lines may end in CR LF: values are matched up to the CR.
                std::size_t head = std::string::npos;
                for (std::size_t at = bytes.find("AcDbBlockBegin"); at != std::string::npos;
                     at = bytes.find("AcDbBlockBegin", at + 1)) {
                    if (bytes.substr(at, 40).find("\n_Dot\r") != std::string::npos ||
                        bytes.substr(at, 40).find("\n_Dot\n") != std::string::npos)
                        head = at;
                }
                ASSERT_NE(head, std::string::npos);
                const std::string body = bytes.substr(head, bytes.find("ENDBLK", head) - head);
                std::size_t solids = 0;
                for (std::size_t at = body.find("\nSOLID"); at != std::string::npos;
                     at = body.find("\nSOLID", at + 1))
                    ++solids;
                EXPECT_EQ(solids, 24u);
                EXPECT_EQ(body.find("\nLINE"), std::string::npos);
            }
        }
    }

    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace
