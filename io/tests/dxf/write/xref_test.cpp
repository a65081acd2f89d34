// The drawing as saved: the symbols of attached references left out and the
// reference blocks emptied, the drawing itself untouched.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dxf/write/xref.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace xref_test {

using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Linetype;
using zendral_io::dxf_xref::saved_view;

Entity line(std::uint64_t handle, const std::string& linetype = "ByLayer") {
    Entity e{Handle{handle}, {}, EntityKind{Line{}}};
    e.common.linetype = linetype;
    return e;
}

void add_block(Drawing& d, const std::string& name, int lines, std::optional<std::string> path) {
    Block b = Block::make(name);
    for (int k = 0; k < lines; ++k) b.entities.push(line(0x100 + static_cast<std::uint64_t>(k)));
    b.path = std::move(path);
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

template <class Records>
std::vector<std::string> names(const Records& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.name);
    return out;
}

std::vector<std::string> block_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& [name, block] : d.blocks) out.push_back(name);
    return out;
}

// A drawing with no reference and a bar only where it does not count.
Drawing local_drawing() {
    Drawing d = Drawing::bare();
    add_block(d, "Door", 2, std::nullopt);
    d.layers.push_back(zendral_model::Layer::make("Site|Walls"));
    d.mline_styles.back().name = "Site|Double";
    d.model.push(line(0x300));
    return d;
}

TEST(DxfXref, NothingToLeaveOutGivesNone) {
    EXPECT_EQ(saved_view(Drawing::bare()), std::nullopt);
    // Bars in layer and multiline style names are not looked at.
    EXPECT_EQ(saved_view(local_drawing()), std::nullopt);
}

TEST(DxfXref, AnyOneDependentSymbolOrReferenceBlockAsksForACopy) {
    const struct {
        const char* what;
        void (*change)(Drawing&);
    } cases[] = {
        {"reference block with an empty path, no entities",
         [](Drawing& d) { add_block(d, "Site", 0, ""); }},
        {"block name with a bar", [](Drawing& d) { add_block(d, "Site|Door", 1, std::nullopt); }},
        {"linetype",
         [](Drawing& d) {
             d.linetypes.push_back(Linetype{"Site|DASHED", "", {}});
         }},
        {"text style", [](Drawing& d) { d.text_styles.back().name = "Site|Notes"; }},
        {"dimension style", [](Drawing& d) { d.dim_styles.back().name = "Site|ISO"; }},
        {"multileader style", [](Drawing& d) { d.mleader_styles.back().name = "Site|Callout"; }},
        {"table style", [](Drawing& d) { d.table_styles.back().name = "|"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = local_drawing();
        c.change(d);
        EXPECT_TRUE(saved_view(d).has_value());
    }
}

TEST(DxfXref, BlocksOfReferences) {
    Drawing d = local_drawing();
    // A reference block with contents, its path empty.
    Block site = Block::make("Site");
    site.entities.push(line(0x200));
    site.entities.push(line(0x201));
    site.path = "";
    site.base = {1.0, 2.0, 3.0};
    site.description = "The site";
    d.blocks["Site"] = std::make_shared<Block>(std::move(site));
    add_block(d, "Over", 0, "over.dwg"); // a reference block already empty
    add_block(d, "Site|Door", 1, std::nullopt);
    add_block(d, "Site|Frame", 1, "frame.dwg");
    // A reference to a removed block stays as it is.
    zendral_model::Insert ins;
    ins.block = "Site|Door";
    d.model.push(Entity{Handle{0x301}, {}, EntityKind{ins}});

    const std::optional<Drawing> saved = saved_view(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(block_names(*saved), (std::vector<std::string>{"Door", "Over", "Site"}));

    const Block& emptied = *saved->blocks.at("Site");
    EXPECT_TRUE(emptied.entities.empty());
    EXPECT_EQ(emptied.name, "Site");
    EXPECT_EQ(emptied.path, "");
    EXPECT_EQ(emptied.base, (zendral_geom::Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(emptied.description, "The site");

    // Unchanged definitions are shared, not copied; the emptied one is a copy.
    EXPECT_EQ(saved->blocks.at("Door"), d.blocks.at("Door"));
    EXPECT_EQ(saved->blocks.at("Over"), d.blocks.at("Over"));
    EXPECT_NE(saved->blocks.at("Site"), d.blocks.at("Site"));

    // Entities are left alone, the reference to the removed block included,
    // and share their storage with the drawing's.
    EXPECT_EQ(saved->model.handles(), d.model.handles());
    EXPECT_EQ(saved->model.chunk_slices()[0].first, d.model.chunk_slices()[0].first);

    // The drawing itself is unchanged.
    EXPECT_EQ(block_names(d),
              (std::vector<std::string>{"Door", "Over", "Site", "Site|Door", "Site|Frame"}));
    EXPECT_EQ(d.blocks.at("Site")->entities.size(), 2u);
}

TEST(DxfXref, DependentLinetypesStayOnlyWhenALayerNamesThem) {
    Drawing d = local_drawing();
    d.linetypes.push_back(Linetype{"Site|DASHED", "", {}});
    d.linetypes.push_back(Linetype{"Site|CENTER", "", {}});
    d.linetypes.push_back(Linetype{"Hidden", "", {}});
    d.linetypes.push_back(Linetype{"Site|DASHED2", "", {}});
    d.layers.back().linetype = "site|dashed"; // another letter case
    d.model.push(line(0x302, "Site|CENTER")); // entities do not keep a linetype

    const std::optional<Drawing> saved = saved_view(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(names(saved->linetypes), (std::vector<std::string>{"ByBlock", "ByLayer", "Continuous",
                                                                 "Site|DASHED", "Hidden"}));
    EXPECT_EQ(names(d.linetypes).size(), 7u);
}

TEST(DxfXref, DependentStylesGoEvenWhenCurrent) {
    Drawing d = local_drawing();
    d.text_styles.push_back(zendral_model::TextStyle{});
    d.text_styles.back().name = "Site|Notes";
    d.text_styles.push_back(zendral_model::TextStyle{});
    d.text_styles.back().name = "Titles";
    d.header.set_str("TEXTSTYLE", "Site|Notes");
    d.dim_styles.push_back(zendral_model::DimStyle{});
    d.dim_styles.back().name = "Site|ISO";
    d.header.set_str("DIMSTYLE", "Site|ISO");
    d.mleader_styles.push_back(zendral_model::MLeaderStyle{});
    d.mleader_styles.back().name = "Site|Callout";
    d.table_styles.front().name = "Site|Schedule";

    const std::optional<Drawing> saved = saved_view(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(names(saved->text_styles), (std::vector<std::string>{"Standard", "Titles"}));
    EXPECT_EQ(names(saved->dim_styles), (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(names(saved->mleader_styles), (std::vector<std::string>{"Standard"}));
    EXPECT_TRUE(saved->table_styles.empty());

    // What is not filtered is copied whole: header, layers, multiline styles.
    EXPECT_EQ(saved->header, d.header);
    EXPECT_EQ(saved->layers, d.layers);
    EXPECT_EQ(names(saved->mline_styles), names(d.mline_styles));
    EXPECT_EQ(names(d.text_styles).size(), 3u);
    EXPECT_EQ(names(d.table_styles).size(), 1u);
}

} // namespace xref_test
} // namespace
} // namespace zendral_io
