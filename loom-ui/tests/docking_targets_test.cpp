// Where a dragged tab lands: the side a pointer chooses in a rectangle, the
// half a side stands for, and the drop the frontmost target under the
// pointer offers, carried out on the layout it was drawn from.
#include "loom_ui/docking_targets.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "docking_notation.hpp"
#include "loom_ui/docking_model_impl.hpp"
#include "loom_ui/layout_geometry.hpp"

namespace docking_targets_test {
namespace {

using namespace loom_ui::docking;
using namespace loom_ui::docking::targets;
using docking_notation::parse;
using docking_notation::show;
using loom_ui::ScreenPoint;
using loom_ui::layout::geometry::split_rect;

using R = loom_ui::ScreenRect;
using Id = std::string;
using Target = DropTarget<Id>;
using Pl = Placement<Id>;

// A double, because it stands in for a pointer coordinate; kInfF below is a float, because
// rectangle corners and header heights are floats.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// Compares with gtest's few-ULP tolerance and without aborting, so one bad corner still lets the
// other three report. `what` names the table row, since a line number alone would not tell the
// rows apart.
void expect_rect(const R& got, const R& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.min_x, want.min_x) << what;
    EXPECT_FLOAT_EQ(got.min_y, want.min_y) << what;
    EXPECT_FLOAT_EQ(got.max_x, want.max_x) << what;
    EXPECT_FLOAT_EQ(got.max_y, want.max_y) << what;
}

// --- The side a pointer chooses ---

TEST(DropZone, TheOuterQuarterNextToASideChoosesIt) {
    const R r{0, 0, 400, 200};
    struct Case {
        ScreenPoint p;
        Zone want;
    };
    // A distance counts as a share of the rectangle's own width or height, not in points. At {20,
    // 20} the pointer is 20 points from two sides, yet 20/400 = 0.05 beats 20/200 = 0.1. The tied
    // rows pin the order of preference: left wins over top, and right wins over top and bottom.
    // The quarter itself still belongs to the side.
    const std::vector<Case> cases = {
        {{100, 100}, Zone::Left},    // exactly a quarter from the left
        {{101, 100}, Zone::Center},  // just past it
        {{300, 100}, Zone::Right},   // exactly a quarter from the right
        {{299, 100}, Zone::Center},
        {{20, 20}, Zone::Left},      // left 0.05 is nearer than top 0.1
        {{0, 0}, Zone::Left},        // a tie goes to the earlier side
        {{400, 0}, Zone::Right},     // right and top both 0
        {{400, 200}, Zone::Right},   // right and bottom both 0
        {{200, 20}, Zone::Top},
        {{200, 190}, Zone::Bottom},
        {{200, 50}, Zone::Top},      // exactly a quarter from the top
        {{200, 100}, Zone::Center},  // every side 0.5 away
        {{390, 195}, Zone::Right},   // right and bottom both 0.025
        {{395, 195}, Zone::Right},   // right 0.0125 before bottom 0.025
        {{390, 199}, Zone::Bottom},  // bottom 0.005 before right 0.025
    };
    for (const Case& c : cases) {
        const std::optional<Zone> got = drop_zone(r, 0.0f, c.p);
        // Has to be fatal: the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(got.has_value()) << c.p.x << "," << c.p.y;
        EXPECT_EQ(*got, c.want) << c.p.x << "," << c.p.y;
    }
}

TEST(DropZone, TheHeaderBandIsTheCentre) {
    const R r{0, 0, 400, 200};
    // Without the band this point would be Left, being 5/400 = 0.0125 from that side, so the
    // result shows that the band is tested before the sides.
    EXPECT_EQ(drop_zone(r, 30.0f, {5, 10}), Zone::Center);
    EXPECT_EQ(drop_zone(r, 30.0f, {5, 30}), Zone::Left) << "the band ends above y 30";
    EXPECT_EQ(drop_zone(r, 1000.0f, {200, 199}), Zone::Center) << "a band taller than r";
    // At y 200 the distance to the bottom is 0. The band is cut off at the rectangle's lower edge
    // and excludes it, just as it excludes y 30 above, so the bottom side wins even under a header
    // of 1000.
    EXPECT_EQ(drop_zone(r, 1000.0f, {200, 200}), Zone::Bottom) << "the bottom edge is not in it";
}

// Each call has one thing wrong and is otherwise usable, so a refusal can be put down to that one
// argument.
TEST(DropZone, UnusableArgumentsGiveNothing) {
    const R r{0, 0, 400, 200};
    EXPECT_FALSE(drop_zone(r, 0.0f, {401, 100})) << "outside";
    EXPECT_FALSE(drop_zone(r, 0.0f, {100, -0.5})) << "above";
    EXPECT_FALSE(drop_zone(r, 0.0f, {kNan, 100})) << "NaN pointer";
    EXPECT_FALSE(drop_zone(r, -1.0f, {100, 100})) << "negative header";
    EXPECT_FALSE(drop_zone(r, kInfF, {100, 100})) << "infinite header";
    // The pointer lies on the zero-width rectangle, so the missing width is the reason for the
    // refusal and not a pointer outside. The next two rows likewise keep the pointer inside.
    EXPECT_FALSE(drop_zone({0, 0, 0, 200}, 0.0f, {0, 100})) << "no width";
    EXPECT_FALSE(drop_zone({0, 0, 2'000'000, 200}, 0.0f, {10, 100})) << "too wide";
    EXPECT_FALSE(drop_zone({0, 0, kInfF, 200}, 0.0f, {10, 100})) << "infinite corner";
}

TEST(ZoneRect, ASideStandsForItsHalf) {
    const R r{0, 0, 400, 200};
    expect_rect(*zone_rect(r, Zone::Center), r, "centre");
    expect_rect(*zone_rect(r, Zone::Left), {0, 0, 200, 200}, "left");
    expect_rect(*zone_rect(r, Zone::Right), {200, 0, 400, 200}, "right");
    expect_rect(*zone_rect(r, Zone::Top), {0, 0, 400, 100}, "top");
    expect_rect(*zone_rect(r, Zone::Bottom), {0, 100, 400, 200}, "bottom");
    // An origin other than zero catches a half computed from the size alone: the height is 60 - 20
    // = 40, so the middle is at 20 + 20 = 40 and not at 20.
    expect_rect(*zone_rect({10, 20, 30, 60}, Zone::Bottom), {10, 40, 30, 60}, "offset");
    EXPECT_FALSE(zone_rect({0, 0, -5, 200}, Zone::Left));
    // The size limit applies to the centre too, although no halving is needed there. A rectangle
    // is checked before its zone is looked at.
    EXPECT_FALSE(zone_rect({0, 0, 400, 1'000'001}, Zone::Center));
}

// --- Targets registered by hand ---

// A strip 24 high along the top of `bounds` with one 100-point tab per name.
Target strip_target(const std::vector<Id>& names, const R& bounds, const Id& anchor) {
    // Positional initialisation: tabs, bounds, strip, allow_sides, allow_tabs, anchor. The two
    // flags are both bool, so swapping them would still compile.
    Target t{{}, bounds, R{bounds.min_x, bounds.min_y, bounds.max_x, bounds.min_y + 24},
             true, true, anchor};
    // Tabs are placed edge to edge from the left and are not clipped to `bounds`. Three names in a
    // strip 400 wide end at 300 and leave 100 points of empty strip, while five names would run
    // past it.
    float x = bounds.min_x;
    for (const Id& name : names) {
        t.tabs.push_back({name, R{x, bounds.min_y, x + 100, bounds.min_y + 24}});
        x += 100;
    }
    return t;
}

TEST(ResolveDrop, OnAStripTheTabGoesBeforeTheFirstTabRightOfThePointer) {
    // Tab centres at 50, 150 and 250; a fourth member has no visible tab.
    Target t = strip_target({"a", "b", "c"}, {0, 0, 400, 300}, "a");
    // An empty rectangle must be skipped. If its centre counted, or its right edge served as the
    // end of the row, the bar for an append would not sit at 300, the right edge of "c".
    t.tabs.push_back({"hidden", R{}});
    struct Case {
        double x;
        std::optional<Id> before;
        R bar;
    };
    // The bar is 2 wide and centred on the edge where the tab would go in. Before "b" that edge is
    // 100, giving 99..101. Before "a" it is 0, and the half left of the strip is cut away, leaving
    // 0..1. At 260 no centre lies to the right, so there is no tab to go before, and the bar sits
    // at the end of the last visible tab.
    const std::vector<Case> cases = {
        {10, "a", {0, 0, 1, 24}},       // the bar stays on the strip
        {50, "b", {99, 0, 101, 24}},    // a centre exactly at the pointer is not right of it
        {120, "b", {99, 0, 101, 24}},
        {260, std::nullopt, {299, 0, 301, 24}},
        {399, std::nullopt, {299, 0, 301, 24}},
    };
    const std::vector<Target> found{t};
    for (const Case& c : cases) {
        // The pointer's y of 12 is inside the 24-point strip. "z" is not a member of the group, so
        // the rules for a group's own tabs do not come into play here.
        const auto got = resolve_drop<Id>(found, {c.x, 12}, "z");
        ASSERT_TRUE(got.has_value()) << c.x;
        EXPECT_EQ(got->placement, Pl::tab(c.before)) << c.x;
        EXPECT_EQ(got->anchor, "a");
        // A drop on the strip joins the whole group, so the preview covers the full bounds and
        // only the bar changes with the pointer.
        expect_rect(got->preview, t.bounds, "preview");
        ASSERT_TRUE(got->insertion_bar.has_value());
        expect_rect(*got->insertion_bar, c.bar, "bar at " + std::to_string(c.x));
    }
}

// With no visible tab to measure against, the tab is appended and the bar falls on the strip's
// left edge, x 10. Centred there it would be 9..11; cut to the strip it is 10..11.
TEST(ResolveDrop, AStripWithoutUsableTabsPutsTheBarAtItsLeftEdge) {
    Target t{{{"a", R{}}}, {10, 10, 400, 300}, R{10, 10, 400, 34}, true, true, "a"};
    const std::vector<Target> found{t};
    const auto got = resolve_drop<Id>(found, {200, 20}, "z");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->placement, Pl::tab());
    expect_rect(*got->insertion_bar, {10, 10, 11, 34}, "bar");
}

TEST(ResolveDrop, OnlyTheFrontmostTargetUnderThePointerDecides) {
    const Target docked = strip_target({"a"}, {0, 0, 400, 300}, "a");
    // In front: a floating window holding nothing but the dragged panel.
    Target window = strip_target({"z"}, {100, 100, 300, 250}, "z");
    window.allow_sides = false;
    // Targets are ordered back to front, so the last one containing the pointer is the frontmost.
    // Swapping the two would let the group answer at {200, 200}.
    const std::vector<Target> found{docked, window};
    // The window contains the pointer but refuses its own only tab. That refusal is final: the
    // search must not go on to the group behind, or the panel would dock underneath the window the
    // user is pointing at.
    EXPECT_FALSE(resolve_drop<Id>(found, {200, 200}, "z")) << "the window hides the group";
    // x 20 is left of the window, which starts at 100, and 20/400 = 0.05 chooses the group's left
    // side. y 150 is below the strip, so there is no insertion bar.
    const auto beside = resolve_drop<Id>(found, {20, 150}, "z");
    ASSERT_TRUE(beside.has_value()) << "outside the window the group decides";
    EXPECT_EQ(beside->placement, Pl::split(Zone::Left));
    expect_rect(beside->preview, {0, 0, 200, 300}, "left half");
    EXPECT_FALSE(beside->insertion_bar.has_value());
}

TEST(ResolveDrop, WhatATargetRefusesGivesNothing) {
    const R bounds{0, 0, 400, 300};
    // No strip, sides allowed, tabs refused: the shape register_node below gives to a lone panel
    // without permissions.
    Target canvas{{}, bounds, std::nullopt, true, false, "canvas"};
    Target canvas_tabs = strip_target({"canvas", "x"}, bounds, "canvas");
    canvas_tabs.allow_tabs = false;
    Target pair = strip_target({"a", "b"}, bounds, "a");
    Target alone = strip_target({"a"}, bounds, "a");
    Target floating = strip_target({"a", "b"}, bounds, "a");
    floating.allow_sides = false;
    struct Case {
        const char* what;
        Target target;
        ScreenPoint p;
        Id dragged;
        bool offered;
    };
    // At {20, 150} the pointer is near the left side, at {200, 150} in the centre, and at y 10 on
    // the strip. Taking one of two tabs out to a side leaves a group behind, so it is a real move;
    // the only tab beside its own group would change nothing. Dropping a member on its own centre
    // changes nothing either, while on the strip it can still change the order.
    const std::vector<Case> cases = {
        {"beside a group without a strip", canvas, {20, 150}, "a", true},
        {"into a group that takes no tabs", canvas, {200, 150}, "a", false},
        {"on the strip of a group that takes no tabs", canvas_tabs, {150, 10}, "a", false},
        {"the only tab over its own group", alone, {200, 150}, "a", false},
        {"the only tab beside its own group", alone, {20, 150}, "a", false},
        {"the only tab on its own strip", alone, {50, 10}, "a", false},
        {"one of two over its own group's centre", pair, {200, 150}, "b", false},
        {"one of two beside its own group", pair, {20, 150}, "b", true},
        {"one of two on its own strip: a reorder", pair, {20, 10}, "b", true},
        {"into the centre of another group", pair, {200, 150}, "z", true},
        {"a window offers no sides", floating, {20, 150}, "z", true},
        {"a window does not take its own member", floating, {20, 150}, "b", false},
        {"a pointer that is not finite", pair, {kNan, 150}, "z", false},
        {"a pointer outside every target", pair, {500, 150}, "z", false},
    };
    for (const Case& c : cases) {
        const std::vector<Target> found{c.target};
        EXPECT_EQ(resolve_drop<Id>(found, c.p, c.dragged).has_value(), c.offered) << c.what;
    }
    const std::vector<Target> found{floating};
    // The pointer is near the left side, but the window allows no sides, so the drop falls back to
    // the centre. Such a drop in the body is a split placement with Zone::Center; Pl::tab is what
    // a drop on the strip gives.
    EXPECT_EQ(resolve_drop<Id>(found, {20, 150}, "z")->placement, Pl::split(Zone::Center));
}

TEST(ResolveDrop, TooManyTargetsOrTabsOfferNothing) {
    const Target one = strip_target({"a"}, {0, 0, 400, 300}, "a");
    // Copies of one target, so the pointer hits whichever is examined and only the number can make
    // the difference. One past the limit refuses the drop outright instead of dropping the
    // surplus.
    std::vector<Target> found(kMaxTargets, one);
    EXPECT_TRUE(resolve_drop<Id>(found, {200, 150}, "z")) << "4096 targets";
    found.push_back(one);
    EXPECT_FALSE(resolve_drop<Id>(found, {200, 150}, "z")) << "4097 targets";
    EXPECT_FALSE(resolve_drop<Id>(std::vector<Target>{}, {200, 150}, "z")) << "none at all";

    Target crowded = one;
    // The added tabs have empty rectangles, and the pointer is in the body, away from the strip.
    // The limit therefore counts entries, visible or not, and applies even where the tabs play no
    // part in the answer.
    crowded.tabs.resize(kMaxTabs, {"a", R{}});
    EXPECT_TRUE(resolve_drop<Id>(std::vector<Target>{crowded}, {200, 150}, "z"));
    crowded.tabs.push_back({"b", R{}});
    EXPECT_FALSE(resolve_drop<Id>(std::vector<Target>{crowded}, {200, 150}, "z"));
}

TEST(ResolveDrop, ATargetWithUnusableBoundsIsPassedOver) {
    const Target back = strip_target({"a"}, {0, 0, 400, 300}, "a");
    Target broken = strip_target({"b"}, {0, 0, 400, 300}, "b");
    // Only the bounds are spoiled; the strip stays valid. This target is last and so in front, but
    // unlike one that refuses a drop, a target with unusable bounds does not hide what is behind
    // it.
    broken.bounds = {0, 0, kInfF, 300};
    const std::vector<Target> found{back, broken};
    const auto got = resolve_drop<Id>(found, {200, 150}, "z");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->anchor, "a");
}

// --- Targets drawn from a layout ---

// Like the dock surface: splits with a gap of 4, tab groups with a strip 24
// high and tabs 100 wide, a group of one panel that allows nothing without a
// strip, stack entries sharing their group's height with a 24-point header,
// floating windows after the tree.
Permissions permissions_of(const Id& p) {
    // A default Permissions grants nothing. register_node compares against that same value to
    // decide that a lone panel gets no strip.
    if (p == "canvas") return {};
    return {true, true, true, true};
}

// Walks the tree depth first and appends a target for each tab group and each stack entry; splits
// only divide the rectangle. Siblings do not overlap, so their order among themselves does not
// affect which target the pointer hits.
void register_node(const Node<Id>& node, const R& rect, std::vector<Target>& out) {
    using N = Node<Id>;
    if (const auto* s = std::get_if<N::Split>(&node.kind)) {
        const auto parts = split_rect(rect, s->axis, s->size, 4.0f, 40.0f);
        // When the rectangle cannot be split, the whole subtree goes unregistered, so no drop is
        // offered in it.
        if (!parts) return;
        register_node(*s->first, parts->first, out);
        register_node(*s->second, parts->second, out);
        return;
    }
    if (const auto* t = std::get_if<N::Tabs>(&node.kind)) {
        // A stale `active` past the end is clamped to the last panel. The group must not be empty:
        // size() - 1 would wrap around and the index would read past the end.
        const Id& active = t->panels[std::min(t->active, t->panels.size() - 1)];
        if (t->panels.size() == 1 && permissions_of(active) == Permissions{}) {
            out.push_back({{}, rect, std::nullopt, true, false, active});
            return;
        }
        Target target = strip_target(t->panels, rect, active);
        // The active panel speaks for its group: it is the anchor, and its permission decides
        // whether further tabs may join.
        target.allow_tabs = permissions_of(active).accepts_tabs;
        out.push_back(std::move(target));
        return;
    }
    const auto& entries = std::get<N::Stack>(node.kind).entries;
    // Entries share the height equally. Two entries in a column 600 high get 300 each, which is
    // where the 300 in the stack cases below comes from.
    const float h = rect.height() / static_cast<float>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const float top = rect.min_y + h * static_cast<float>(i);
        const R bounds{rect.min_x, top, rect.max_x, top + h};
        const R header{rect.min_x, top, rect.max_x, top + 24};
        // Each entry is a target of its own, with its whole header as its single tab. The centre
        // that decides before or after is therefore the middle of the header: for a column at
        // 502..1000 that is x 751.
        out.push_back({{{entries[i].panel, header}}, bounds, header, true,
                       permissions_of(entries[i].panel).accepts_tabs, entries[i].panel});
    }
}

std::vector<Target> register_layout(const Layout<Id>& layout) {
    std::vector<Target> out;
    // The size the pointers and previews in the tables below are worked out for; changing it
    // invalidates their numbers.
    if (layout.root) register_node(*layout.root, {0, 0, 1000, 600}, out);
    for (const Floating<Id>& w : layout.floating) {
        // A floating rectangle is stored as x, y, width, height, while R holds two corners:
        // @100,100,300,200 becomes 100..400 by 100..300.
        const R bounds{w.rect[0], w.rect[1], w.rect[0] + w.rect[2], w.rect[1] + w.rect[3]};
        Target t = strip_target(w.panels, bounds, w.panels[std::min(w.active, w.panels.size() - 1)]);
        t.allow_sides = false;
        t.allow_tabs = permissions_of(t.anchor).accepts_tabs;
        // Windows are appended after the whole tree, because a later target counts as being in
        // front.
        out.push_back(std::move(t));
    }
    return out;
}

// One release, from the layout in notation form to the layout it leaves. When `after` is empty the
// preview is not looked at, so those rows leave it out.
struct LayoutCase {
    const char* what;
    const char* layout;
    Id dragged;
    ScreenPoint pointer;
    // The layout after the release, or "" when nothing is offered.
    const char* after;
    R preview{};
};

TEST(ResolveDrop, AReleaseMovesThePanelWhereThePreviewShowed) {
    // H<220: tools at 0..220; H>300: canvas at 224..696, the right column at
    // 700..1000, split at y 298..302.
    const char* workspace = "H<220([tools] | H>300([canvas] | V([layers] | [props])))";
    // The first row traced: {250, 300} is (250 - 224)/472 = 0.055 from the canvas's left side, so
    // the preview is the left half, 224 to 224 + 236 = 460. Taking "layers" out empties its group,
    // and the column collapses to [props]. In the reorder row the first tab spans 502..602, so x
    // 510 is left of its centre and "c" goes first. A side drop on a stack entry previews half of
    // that entry but lands beside the whole stack.
    const std::vector<LayoutCase> cases = {
        {"beside the canvas on its left", workspace, "layers", {250, 300},
         "H<220([tools] | H>300(H([layers] | [canvas]) | [props]))", {224, 0, 460, 600}},
        {"beside the canvas below it", workspace, "tools", {460, 590},
         "H>300(V([canvas] | [tools]) | V([layers] | [props]))", {224, 300, 696, 600}},
        {"not into the canvas", workspace, "layers", {460, 300}, ""},
        {"onto the layers strip, after its tab", workspace, "props", {850, 10},
         "H<220([tools] | H>300([canvas] | [layers props*]))", {700, 0, 1000, 298}},
        {"onto the layers strip, before its tab", workspace, "tools", {740, 10},
         "H>300([canvas] | V([tools layers] | [props]))", {700, 0, 1000, 298}},
        {"into the centre of the properties", workspace, "tools", {850, 450},
         "H>300([canvas] | V([layers] | [props tools*]))", {700, 302, 1000, 600}},
        {"the lone tab over its own group", workspace, "props", {850, 450}, ""},
        {"a reorder on its own strip", "H([canvas] | [a b c])", "c", {510, 10},
         "H([canvas] | [c a b])", {502, 0, 1000, 600}},
        {"a stack header's left half", "H([a] | {s t})", "a", {600, 10}, "{a s t}",
         {502, 0, 1000, 300}},
        {"beside a stack entry", "H([a] | {s t})", "a", {990, 450},
         "H({s t} | [a])", {751, 300, 1000, 600}},
        {"a floating window above the tree", "H([a] | [b]) ; [c] @100,100,300,200", "a",
         {150, 250}, "[b] ; [c a*] @100,100,300,200", {100, 100, 400, 300}},
        {"a floating window offers no side", "H([a] | [b]) ; [c] @100,100,300,200", "b",
         {105, 250}, "[a] ; [c b*] @100,100,300,200", {100, 100, 400, 300}},
    };
    for (const LayoutCase& c : cases) {
        // Parsed anew for each row, since a successful apply changes the layout.
        Layout<Id> layout = parse(c.layout);
        const std::vector<Target> found = register_layout(layout);
        const auto drop = resolve_drop<Id>(found, c.pointer, c.dragged);
        if (std::string(c.after).empty()) {
            EXPECT_FALSE(drop.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(drop.has_value()) << c.what;
        expect_rect(drop->preview, c.preview, c.what);
        // The drop is resolved against the targets first and only then handed to the model, which
        // checks the permissions itself. An offer the model refuses would fail here.
        ASSERT_TRUE(layout.apply_with_permissions(drop_action(*drop, c.dragged), permissions_of))
            << c.what;
        // The dropped panel is the active one in its new group. The expected text stars it when it
        // is not first, as in [layers props*], and leaves the star out when it is, as in [tools
        // layers].
        EXPECT_EQ(show(layout), c.after) << c.what;
    }
}

TEST(ResolveDrop, APreviewTheModelRefusesLeavesTheLayoutAsItWas) {
    // A side drop in a floating window is offered by a target that allows
    // sides; the model refuses the split and the layout stays.
    Layout<Id> layout = parse("[a] ; [c d] @100,100,300,200");
    std::vector<Target> found = register_layout(layout);
    // back() is the window, because register_layout appends floating windows last. This makes the
    // target promise something the model does not grant.
    found.back().allow_sides = true;
    // The window starts at x 100 and is 300 wide, so 10/300 = 0.033 picks the left side.
    const auto drop = resolve_drop<Id>(found, {110, 250}, "a");
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->placement, Pl::split(Zone::Left));
    const Layout<Id> before = layout;
    EXPECT_FALSE(layout.apply_with_permissions(drop_action(*drop, Id("a")), permissions_of));
    // Compared with a full copy because a false return alone would not show whether the panel had
    // already been removed from its old group.
    EXPECT_EQ(layout, before);
}

} // namespace
} // namespace docking_targets_test
