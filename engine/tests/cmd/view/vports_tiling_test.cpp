// Tiled model viewports: dividing a rectangle, joining two, installing a
// tiling and the lookups of configurations by name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmd/view/vports.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {
namespace {

using zendral_geom::Vec2;
using zendral_model::VportConfig;
using zendral_model::VportTile;
namespace vp = cmd::view::vports;
using vp::Rect;
using Rects = std::vector<Rect>;

constexpr Rect kFull{{0.0, 0.0}, {1.0, 1.0}};

Rect rc(double x0, double y0, double x1, double y1) {
    return Rect{{x0, y0}, {x1, y1}};
}

// std::to_string gives six decimals, so two rectangles that differ by less can look the same in a
// failure message.
std::string shown(const std::optional<Rects>& rects) {
    if (!rects) return "none";
    std::string out;
    for (const Rect& r : *rects) {
        out += "(" + std::to_string(r.first.x) + "," + std::to_string(r.first.y) + ")-(" +
               std::to_string(r.second.x) + "," + std::to_string(r.second.y) + ") ";
    }
    return out;
}

TEST(VportsSplit, PiecesComeInTheOrderOfTheArrangement) {
    const double third = 1.0 / 3, two_thirds = 2.0 / 3;
    struct Case {
        std::size_t count;
        const char* arrangement;
        std::optional<Rects> pieces;
    };
    // The order matters because callers make the first piece current: with three tiles the large
    // one leads. An empty arrangement means vertical for two and right for three, while four takes
    // no notice of the text. Words are trimmed, read without regard to case, and may be given by
    // their first letter. An arrangement that does not suit the count, or a count outside 2 to 4,
    // gives no pieces.
    const Case cases[] = {
        {2, "", Rects{rc(0, 0, 0.5, 1), rc(0.5, 0, 1, 1)}},
        {2, "V", Rects{rc(0, 0, 0.5, 1), rc(0.5, 0, 1, 1)}},
        {2, "horizontal", Rects{rc(0, 0.5, 1, 1), rc(0, 0, 1, 0.5)}},
        {3, "", Rects{rc(0.5, 0, 1, 1), rc(0, 0.5, 0.5, 1), rc(0, 0, 0.5, 0.5)}},
        {3, " Left ", Rects{rc(0, 0, 0.5, 1), rc(0.5, 0.5, 1, 1), rc(0.5, 0, 1, 0.5)}},
        {3, "a", Rects{rc(0, 0.5, 1, 1), rc(0, 0, 0.5, 0.5), rc(0.5, 0, 1, 0.5)}},
        {3, "below", Rects{rc(0, 0, 1, 0.5), rc(0, 0.5, 0.5, 1), rc(0.5, 0.5, 1, 1)}},
        {3, "vertical",
         Rects{rc(0, 0, third, 1), rc(third, 0, two_thirds, 1), rc(two_thirds, 0, 1, 1)}},
        {3, "h", Rects{rc(0, two_thirds, 1, 1), rc(0, third, 1, two_thirds), rc(0, 0, 1, third)}},
        {4, "anything",
         Rects{rc(0, 0.5, 0.5, 1), rc(0.5, 0.5, 1, 1), rc(0, 0, 0.5, 0.5), rc(0.5, 0, 1, 0.5)}},
        {2, "left", std::nullopt},
        {3, "diagonal", std::nullopt},
        {1, "", std::nullopt},
        {5, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = vp::split(kFull, c.count, c.arrangement);
        EXPECT_EQ(got, c.pieces) << c.count << " '" << c.arrangement << "': " << shown(got);
    }
}

TEST(VportsSplit, DividesTheGivenRectangleNotTheCanvas) {
    // The cut lies at 0.5 + 0.5 / 2 = 0.75, the middle of the given rectangle, and the height
    // stays 0 to 0.5.
    const auto got = vp::split(rc(0.5, 0, 1, 0.5), 2, "v");
    EXPECT_EQ(got, (Rects{rc(0.5, 0, 0.75, 0.5), rc(0.75, 0, 1, 0.5)})) << shown(got);
}

TEST(VportsJoined, TilesJoinOnlyAlongAWholeSharedEdge) {
    struct Case {
        const char* what;
        Rect a, b;
        std::optional<Rect> merged;
    };
    // The order of the two does not matter. Edges less than 1e-6 apart count as shared, so a gap
    // of 5e-7 is closed and the result spans the outer corners. With half an edge the union would
    // be an L and no rectangle.
    const Case cases[] = {
        {"side by side", rc(0, 0, 0.5, 1), rc(0.5, 0, 1, 1), kFull},
        {"side by side, other order", rc(0.5, 0, 1, 1), rc(0, 0, 0.5, 1), kFull},
        {"stacked", rc(0, 0, 0.5, 0.5), rc(0, 0.5, 0.5, 1), rc(0, 0, 0.5, 1)},
        {"only a corner", rc(0, 0, 0.5, 0.5), rc(0.5, 0.5, 1, 1), std::nullopt},
        {"half an edge", rc(0, 0, 0.5, 1), rc(0.5, 0, 1, 0.5), std::nullopt},
        {"a gap of 1e-6", rc(0, 0, 0.5, 1), rc(0.5 + 1e-6, 0, 1, 1), std::nullopt},
        {"a gap under 1e-6", rc(0, 0, 0.5, 1), rc(0.5 + 5e-7, 0, 1, 1), kFull},
        {"apart", rc(0, 0, 0.25, 1), rc(0.75, 0, 1, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vp::joined(c.a, c.b), c.merged) << c.what;
    }
}

// The aspect is always 1.0 here, which lets a test tell a stored tile from one worked out from the
// canvas.
VportTile tile_of(Rect r, Vec2 center, double height) {
    return VportTile{r.first, r.second, center, height, 1.0};
}

class VportsApply : public ::testing::Test {
  protected:
    void SetUp() override { s.new_drawing(true); }
    DocState& doc() { return s.docs[s.current]; }
    // Each check asks for the list anew, since an installation can put another drawing into the
    // document and a reference kept from before would not show it.
    const std::vector<VportConfig>& configs() { return doc().drawing->vport_configs; }

    Session s = Session::empty();
};

TEST_F(VportsApply, InstallsTheTilesWithTheCurrentOneFirst) {
    {
        // Two spellings of the active name stand around an ordinary entry. Both must go, and a
        // single "*Active" must take the front, or the drawing would hold several live tilings.
        auto d = s.doc_mut();
        (*d)->vport_configs = {VportConfig{"*ACTIVE", {tile_of(kFull, {0, 0}, 1)}},
                               VportConfig{"Kept", {tile_of(kFull, {0, 0}, 1)}},
                               VportConfig{"*active", {tile_of(kFull, {0, 0}, 1)}}};
    }
    // The revision is read after the edit above, so the difference of one belongs to the
    // installation alone.
    const std::uint64_t before = doc().revision;
    const VportTile left = tile_of(rc(0, 0, 0.5, 1), {1, 2}, 10);
    const VportTile right = tile_of(rc(0.5, 0, 1, 1), {30, 40}, 20);
    // Index 1 makes the right tile current, so it is moved to the front: stored and live tiles
    // become {right, left}, the active index is 0, and the document takes over the right tile's
    // centre and height.
    ASSERT_TRUE(vp::apply(s, {left, right}, 1));

    ASSERT_EQ(configs().size(), 2u);
    EXPECT_EQ(configs()[0], (VportConfig{"*Active", {right, left}}));
    EXPECT_EQ(configs()[1].name, "Kept");
    EXPECT_EQ(doc().tiles.rects, (Rects{rc(0.5, 0, 1, 1), rc(0, 0, 0.5, 1)}));
    EXPECT_EQ(doc().tiles.active, 0u);
    EXPECT_EQ(doc().view(), (View{{30, 40}, 20}));
    EXPECT_EQ(doc().revision, before + 1);
    EXPECT_EQ(vp::live(doc(), 600, 800).current, 0u);
}

TEST_F(VportsApply, OneTileLeavesModelSpaceUndivided) {
    ASSERT_TRUE(vp::apply(
        s, {tile_of(rc(0, 0, 0.5, 1), {1, 2}, 10), tile_of(rc(0.5, 0, 1, 1), {3, 4}, 10)}, 0));
    // The index 9 is past the end of the one-tile list, and the installation still succeeds. The
    // tiling of the call before is cleared from the drawing and from the live state, while the
    // tile's view becomes that of the document.
    ASSERT_TRUE(vp::apply(s, {tile_of(kFull, {7, 8}, 5)}, 9));
    EXPECT_TRUE(configs().empty());
    EXPECT_TRUE(doc().tiles.rects.empty());
    EXPECT_TRUE(doc().tiles.views.empty());
    EXPECT_TRUE(s.model_tiles().empty());
    EXPECT_EQ(doc().view(), (View{{7, 8}, 5}));
}

TEST_F(VportsApply, ABadViewIsNotStoredButTheTilingIsInstalled) {
    const View start = doc().view();
    // The current tile has the height 0.0, which cannot be shown as a view. The document keeps the
    // view it had, and the two tiles are stored all the same.
    ASSERT_TRUE(vp::apply(
        s, {tile_of(rc(0, 0, 0.5, 1), {1, 2}, 0.0), tile_of(rc(0.5, 0, 1, 1), {3, 4}, 10)}, 0));
    EXPECT_EQ(configs().size(), 1u);
    EXPECT_EQ(doc().view(), start);
}

TEST_F(VportsApply, RefusesAnEmptyListAndNeedsADocument) {
    const auto drawing = doc().drawing;
    // The list is checked before anything is written, so the drawing stays the same one. Restoring
    // a saved configuration without tiles ends in this error too.
    auto empty = vp::apply(s, {}, 0);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "A viewport configuration needs a viewport.");
    EXPECT_EQ(doc().drawing, drawing);

    // One past the last document stands for no active document.
    s.current = s.docs.size();
    auto none = vp::apply(s, {tile_of(kFull, {0, 0}, 1)}, 0);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "no active document");
}

TEST_F(VportsApply, ConfigurationsAreFoundByNameIgnoringCase) {
    const VportTile a = tile_of(rc(0, 0, 0.5, 1), {1, 2}, 10);
    const VportTile b = tile_of(rc(0.5, 0, 1, 1), {3, 4}, 10);
    {
        auto d = s.doc_mut();
        (*d)->vport_configs = {VportConfig{"Plan", {a, b}}, VportConfig{"*Active", {b}},
                               VportConfig{"plan", {b}}, VportConfig{"Side", {b, a}}};
    }
    // "*Active" is left out of the names. "Plan" and "plan" are both listed, as a drawing may hold
    // names that differ only in case.
    EXPECT_EQ(vp::config_names(s), (std::vector<std::string>{"Plan", "plan", "Side"}));
    // The name is trimmed, and the first match in stored order wins: the tiles are {a, b} of
    // "Plan", not {b} of "plan".
    EXPECT_EQ(vp::config_tiles(s, "  PLAN "), (std::vector<VportTile>{a, b}));
    EXPECT_EQ(vp::config_tiles(s, "Elevation"), std::nullopt);

    // "*Active" answers with the live tiles: here the one full tile, as the
    // only "*Active" configuration has a single tile.
    s.canvas_size = {900, 300};
    const auto live = vp::config_tiles(s, " *active ");
    ASSERT_TRUE(live);
    ASSERT_EQ(live->size(), 1u);
    EXPECT_EQ((*live)[0].lowerLeft, (Vec2{0, 0}));
    EXPECT_EQ((*live)[0].upperRight, (Vec2{1, 1}));
    // The full tile has the aspect of the canvas, 900 / 300 = 3, and not the 1.0 stored in b.
    EXPECT_EQ((*live)[0].aspect, 3.0);

    s.current = s.docs.size();
    // Without a document the lookups give an empty list or no value, where apply reports an error.
    EXPECT_TRUE(vp::config_names(s).empty());
    EXPECT_EQ(vp::config_tiles(s, "*Active"), std::nullopt);
    EXPECT_EQ(vp::config_tiles(s, "Plan"), std::nullopt);
}

} // namespace
} // namespace zendral_engine
