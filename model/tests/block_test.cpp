/*
 * Checks blocks, layouts, page setups and viewport configurations, mostly as their factories or
 * defaults leave them. Blocks own their entities in a store that copies share until one side
 * changes, and layouts start with the default page setup, whose JSON form is compared in full
 * further down. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

#include "zendral_model/block.hpp"

namespace {

using namespace zendral_model;

// The first character alone decides: "*" is enough, while a blank before the asterisk or an
// asterisk at the end is not. The name is kept as given, the empty one included.
TEST(Block, NewBlocksAreAnonymousOnlyWithALeadingAsterisk) {
    struct Case {
        const char* name;
        bool anonymous;
    };
    const Case cases[] = {{"*U12", true}, {"*", true},     {"Door", false},
                          {"", false},    {" *U1", false}, {"A*", false}};
    for (const Case& c : cases) {
        const Block b = Block::make(c.name);
        EXPECT_EQ(b.name, c.name);
        EXPECT_EQ(b.anonymous, c.anonymous) << c.name;
        EXPECT_EQ(b.base, (zendral_geom::Vec3{0, 0, 0}));
        EXPECT_TRUE(b.explodable);
        EXPECT_EQ(b.xrefStatus, XrefStatus::notLoaded);
        EXPECT_STREQ(xref_status_text(b.xrefStatus), "Not loaded");
        EXPECT_EQ(b.units, 0);
        EXPECT_TRUE(b.entities.empty());
        EXPECT_EQ(b.description, "");
        EXPECT_FALSE(b.path.has_value());
        EXPECT_FALSE(b.overlay);
        EXPECT_FALSE(b.array.has_value());
        EXPECT_FALSE(b.annotative);
    }
}

TEST(Block, XrefStatusTexts) {
    EXPECT_STREQ(xref_status_text(XrefStatus::notLoaded), "Not loaded");
    EXPECT_STREQ(xref_status_text(XrefStatus::loaded), "Loaded");
    EXPECT_STREQ(xref_status_text(XrefStatus::unloaded), "Unloaded");
    EXPECT_STREQ(xref_status_text(XrefStatus::notFound), "Not Found");
    EXPECT_STREQ(xref_status_text(XrefStatus::unresolved), "Unresolved");
}

TEST(Block, CopySharesTheEntitiesUntilOneSideChanges) {
    Block a = Block::make("Door");
    Entity e;
    e.handle = Handle{0x100};
    e.kind.v = Line{};
    a.entities.push(e);
    const Block b = a;
    ASSERT_EQ(b.entities.size(), 1u);
    // Equal chunk addresses show that copying the block did not copy its entities. The push below
    // must then leave the shared chunk as `b` sees it, or `b` would gain an entity.
    EXPECT_EQ(a.entities.chunk_slices()[0].first, b.entities.chunk_slices()[0].first);

    e.handle = Handle{0x101};
    a.entities.push(e);
    EXPECT_EQ(a.entities.size(), 2u);
    EXPECT_EQ(b.entities.size(), 1u);
}

TEST(Layout, NewLayoutHasTheDefaultPageAndNoView) {
    const Layout l = Layout::make("Layout3", 3);
    EXPECT_EQ(l.name, "Layout3");
    EXPECT_EQ(l.tabOrder, 3u);
    EXPECT_EQ(l.page, PageSetup{});
    EXPECT_FALSE(l.paperView.has_value());
    EXPECT_TRUE(l.entities.empty());
}

// A and B share tab 1, C and D share tab 2. The sort has to be stable: an unstable one could give
// "EBADC", which is also in tab order.
TEST(Layout, SortingByTabOrderKeepsTiesInListOrder) {
    std::vector<Layout> layouts{Layout::make("C", 2), Layout::make("A", 1), Layout::make("D", 2),
                                Layout::make("B", 1), Layout::make("E", 0)};
    sort_by_tab_order(layouts);
    std::string order;
    for (const Layout& l : layouts) order += l.name;
    EXPECT_EQ(order, "EABCD");
}

TEST(PageSetup, DefaultWrittenAsJsonValue) {
    const nlohmann::json v = to_json_value(PageSetup{});
    // The whole value is compared, so a key too many fails as surely as a missing one. Sizes are
    // in millimetres: 8.5 inches x 25.4 = 215.9.
    EXPECT_EQ(v, nlohmann::json::parse(R"J({"device":"None","paper":"ANSI A (8.50 x 11.00 Inches)",
        "widthMm":215.9,"heightMm":279.4,"marginsMm":[6.35,6.35,6.35,6.35],"landscape":true,
        "plotArea":"layout","scaleToFit":false,"scale":1.0,"plotStyleTable":"","center":false,
        "lineweights":true,"showPlotStyles":false,"plotTransparency":false})J"));
    // The record keys, sorted, never the command's argument names.
    std::vector<std::string> keys;
    for (const auto& [k, _] : v.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"center", "device", "heightMm", "landscape",
                                              "lineweights", "marginsMm", "paper", "plotArea",
                                              "plotStyleTable", "plotTransparency", "scale",
                                              "scaleToFit", "showPlotStyles", "widthMm"}));
}

TEST(PageSetup, MarginsKeepTheirOrderAndNonFiniteNumbersAreNull) {
    PageSetup p;
    p.marginsMm = {1, 2, 3, 4};
    // JSON has no notation for infinity or NaN, so such numbers become null, while the finite
    // height beside them is still written as a number.
    p.scale = std::numeric_limits<double>::infinity();
    p.widthMm = std::numeric_limits<double>::quiet_NaN();
    const nlohmann::json v = to_json_value(p);
    EXPECT_EQ(v["marginsMm"], nlohmann::json::parse("[1.0,2.0,3.0,4.0]"));
    EXPECT_TRUE(v["scale"].is_null());
    EXPECT_TRUE(v["widthMm"].is_null());
    EXPECT_EQ(v["heightMm"], 279.4);
}

// Case is the one thing ignored: the asterisk is required, and a trailing blank makes a different
// name.
TEST(VportConfig, ActiveConfigurationIsFoundIgnoringAsciiCase) {
    EXPECT_TRUE((VportConfig{"*Active", {}}).is_active());
    EXPECT_TRUE((VportConfig{"*ACTIVE", {}}).is_active());
    EXPECT_FALSE((VportConfig{"Active", {}}).is_active());
    EXPECT_FALSE((VportConfig{"*Active ", {}}).is_active());
}

} // namespace
