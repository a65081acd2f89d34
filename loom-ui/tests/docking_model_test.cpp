/*
 * Checks the docking layout operations through tables of cases: a layout is parsed from short
 * text, one operation is run on it, and the layout is written back as text and compared. Layouts
 * at the size limits are built in code instead, because the tables test counts in the thousands
 * and exact float edges. Operations that can fail are checked on both sides, for the error message
 * and for a layout left as it was. The closing tests chain the operations, so that a panel's
 * location is read, the panel taken and then restored from that location.
 */
#include "loom_ui/docking_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "docking_notation.hpp"
#include "loom_ui/docking_model_impl.hpp"

namespace docking_model_test {
namespace {

using namespace loom_ui::docking;
using docking_notation::parse;
using docking_notation::parse_node;
using docking_notation::show;

// Panels named by text, so that layouts of thousands of panels can be built.
using Id = std::string;
using L = Layout<Id>;
using N = Node<Id>;
using Pl = Placement<Id>;
using Loc = Location<Id>;

// Success becomes "ok" and a failure its message, so one expected string per case covers both
// results, and a mismatch prints readable text instead of an enum number.
std::string outcome(const DockResult& r) {
    return r ? "ok" : std::string(message_of(r.error()));
}
std::string error_text(DockError e) {
    return std::string(message_of(e));
}

// NaN fails every ordered comparison, so a range check written as "reject if below or above" would
// let it through. The cases built from it catch that.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The other tests compare against show() output, so their expected texts must be in the exact form
// it writes. Defaults are left out of that form: a split without a number has ratio 0.5, and a tab
// group without a star shows its first member.
TEST(DockingModel, NotationReadsBackWhatItWrites) {
    for (const char* text : {"-", "[a]", "[a b* c]", "{a:280 b- c-:0.5}", "[]", "{}",
                             "H<220([t] | H>300([c] | {l:280 p}))", "V0.3([a] | [b])",
                             "[x] ; [a b*] @10,20,300,200 ; [c] @-5,0,1,1"})
        EXPECT_EQ(show(parse(text)), text);
}

// The shown tab is an index that has to be corrected after a removal. Taking a from "[a b c*]"
// moves it from 2 to 1, so c stays shown. Taking b from "[a b* c]" leaves it at 1, which is now c.
// Taking c from "[a b c*]" would leave 2 in a group of two, so it drops to 1.
TEST(DockingModel, TakeRemovesThePanelAndCollapsesWhatIsLeft) {
    struct Case {
        const char* what;
        const char* layout;
        const char* panel;
        const char* expected;
        const char* entry; // the taken entry in stack notation, or "" for none
    };
    // A split that loses one side is replaced by its other side, and its own size goes with it:
    // the 220 of the first case is gone from the result. The last case shows that an empty return
    // value does not mean an unchanged tree, since empty groups are dropped even when the panel is
    // not found.
    const Case cases[] = {
        {"a lone first side gives its place to the second", "H<220([a] | V([b c*] | [d]))", "a",
         "V([b c*] | [d])", "{a}"},
        {"a lone second side gives its place to the first", "V0.3([b] | [a])", "a", "[b]", "{a}"},
        {"the shown last member: the new last one is shown", "[a b c*]", "c", "[a b*]", "{c}"},
        {"a member in front of the shown one: the same panel stays shown", "[a b c*]", "a",
         "[b c*]", "{a}"},
        {"the shown middle member: the one that moves into its index", "[a b* c]", "b", "[a c*]",
         "{b}"},
        {"a stack entry is taken whole", "{a:280 b-:40 c}", "b", "{a:280 c}", "{b-:40}"},
        {"a stack left empty goes", "H([x] | {a-:10})", "a", "[x]", "{a-:10}"},
        {"a window's member", "[x] ; [a b* c] @0,0,10,10", "b", "[x] ; [a c*] @0,0,10,10", "{b}"},
        {"a window left empty goes, the others keep their order",
         "[x] ; [b] @1,1,10,10 ; [a] @0,0,10,10 ; [c] @2,2,10,10", "a",
         "[x] ; [b] @1,1,10,10 ; [c] @2,2,10,10", "{a}"},
        {"the last docked panel leaves no tree", "[a] ; [b] @0,0,10,10", "a", "- ; [b] @0,0,10,10",
         "{a}"},
        {"an absent panel changes nothing", "H([a] | [b])", "z", "H([a] | [b])", ""},
        {"empty groups go on the way, even when the panel is elsewhere", "H([] | {a b})", "z",
         "{a b}", ""},
    };
    for (const Case& c : cases) {
        L layout = parse(c.layout);
        std::optional<StackEntry<Id>> entry = layout.take(c.panel);
        EXPECT_EQ(show(layout), c.expected) << c.what;
        if (*c.entry == '\0') {
            EXPECT_FALSE(entry) << c.what;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the optional. A
            // failure here ends the whole test, so the remaining cases do not run.
            ASSERT_TRUE(entry) << c.what;
            // The entry is wrapped in a one-entry stack so that show() can print its settings too.
            // A panel taken from a tab group has none and prints as "{a}", while one from a stack
            // keeps them, as in "{b-:40}".
            EXPECT_EQ(show(N::stack({*entry})), c.entry) << c.what;
        }
    }
}

// The anchor picks the group and the placement picks the spot. A side split wraps the anchor's
// group alone: in "H([q] | V0.2([r] | [a]))" the bottom split replaces [a] with V([a] | [x]) at
// ratio 0.5, and the 0.2 above it is untouched.
TEST(DockingModel, InsertPlacesThePanelBesideItsAnchor) {
    struct Case {
        const char* what;
        const char* layout;
        const char* entry; // in stack notation
        const char* anchor;
        Pl placement;
        const char* expected; // the layout, or the error's message
    };
    // Entry settings survive only where the target is a stack: "{x-:50}" keeps them in "{a x-:50
    // b}", but a side split puts the panel in a new tab group without them. Floating windows are
    // searched before the tree, so an anchor found in both places resolves to the window.
    const Case cases[] = {
        {"a left split wraps the whole stack group and drops the entry's settings", "{a:280 b}",
         "{x-:90}", "a", Pl::split(Zone::Left), "H([x] | {a:280 b})"},
        {"right", "[a b]", "{x}", "b", Pl::split(Zone::Right), "H([a b] | [x])"},
        {"top", "[a]", "{x}", "a", Pl::split(Zone::Top), "V([x] | [a])"},
        {"bottom, deep in the tree", "H([q] | V0.2([r] | [a]))", "{x}", "a",
         Pl::split(Zone::Bottom), "H([q] | V0.2([r] | V([a] | [x])))"},
        {"center goes right after the anchor and is shown", "[a* b]", "{x}", "a",
         Pl::split(Zone::Center), "[a x* b]"},
        {"a tab goes in front of its before panel", "[a b*]", "{x}", "a", Pl::tab("a"), "[x a b]"},
        {"a before panel outside the group: at the end", "H([a b*] | [c])", "{x}", "a",
         Pl::tab("c"), "H([a b x*] | [c])"},
        {"no before panel: at the end", "[a* b]", "{x}", "b", Pl::tab(), "[a b x*]"},
        {"a stack group takes the whole entry", "{a b}", "{x-:50}", "a", Pl::tab("b"),
         "{a x-:50 b}"},
        {"the first group that holds the anchor", "H([a] | [a])", "{x}", "a", Pl::tab(),
         "H([a x*] | [a])"},
        {"a window before the tree; center shows the panel", "[a] ; [a b] @0,0,9,9", "{x}", "a",
         Pl::split(Zone::Center), "[a] ; [a x* b] @0,0,9,9"},
        {"no side split in a window", "[c] ; [a b] @0,0,9,9", "{x}", "a", Pl::split(Zone::Top),
         "docking destination does not support this placement"},
        {"no tree", "-", "{x}", "a", Pl::tab(), "docking destination is no longer present"},
        {"no group holds the anchor", "H([a] | {b})", "{x}", "z", Pl::tab(),
         "docking destination is no longer present"},
    };
    for (const Case& c : cases) {
        L layout = parse(c.layout);
        // The entry is copied while the parsed node still exists; a reference would dangle once
        // this statement ends. The text must describe a stack with at least one entry, as std::get
        // throws for another kind of node and front() needs an element.
        const StackEntry<Id> entry = std::get<N::Stack>(parse_node(c.entry).kind).entries.front();
        DockResult r = layout.insert(entry, c.anchor, c.placement);
        if (r) {
            EXPECT_EQ(show(layout), c.expected) << c.what;
        } else {
            EXPECT_EQ(error_text(r.error()), c.expected) << c.what;
            // A refused insert must leave the layout as it was. Comparing with the input text
            // works because the inputs are already in the form show() writes.
            EXPECT_EQ(show(layout), c.layout) << c.what;
        }
    }
}

TEST(DockingModel, FirstPanelAndMembersFollowDepthFirstOrder) {
    // The first panel is the first member, not the shown one: b is starred here, yet a is the
    // answer. Empty groups are skipped, and a tree made of nothing else gives nullopt.
    EXPECT_EQ(first_panel(parse_node("[a b*]")), "a");
    EXPECT_EQ(first_panel(parse_node("H([] | V({} | {c d}))")), "c");
    EXPECT_EQ(first_panel(parse_node("H([] | {})")), std::nullopt);

    // The list starts non-empty to prove that node_members appends to it and does not clear it.
    std::vector<Id> members{"pre"};
    node_members(parse_node("V(H([a b] | {c}) | [d e])"), members);
    EXPECT_EQ(members, (std::vector<Id>{"pre", "a", "b", "c", "d", "e"}));

    // Panels of the tree come first, then those of the windows in their order.
    const L layout = parse("H([a b] | {c}) ; [d e] @0,0,1,1 ; [f] @0,0,1,1");
    EXPECT_EQ(layout.panels(), (std::vector<Id>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(layout.contains("f"));
    EXPECT_FALSE(layout.contains("g"));
    EXPECT_TRUE(layout.same_group("a", "b"));
    EXPECT_TRUE(layout.same_group("e", "d"));
    EXPECT_FALSE(layout.same_group("b", "c"));
    EXPECT_FALSE(layout.same_group("c", "d"));
    EXPECT_TRUE(layout.same_group("c", "c")); // anywhere at all
    // A panel shares a group with itself only if it is present somewhere, so an absent one gives
    // false.
    EXPECT_FALSE(layout.same_group("g", "g"));
    // Every group counts, not only the first that holds one of the two.
    EXPECT_TRUE(parse("H([a] | [a b])").same_group("a", "b"));
}

// The list is cut at 4096 names, p0 to p4095, even though the group holds 5000. The tree uses up
// the whole allowance, so w in the window is not listed, and contains() reports it as absent
// although it is there.
TEST(DockingModel, PanelsStopsAt4096) {
    L layout;
    std::vector<Id> many;
    for (int i = 0; i < 5000; ++i) many.push_back("p" + std::to_string(i));
    layout.root = N::tabs(many);
    layout.floating.push_back({{"w"}, 0, {0, 0, 1, 1}});
    const std::vector<Id> listed = layout.panels();
    ASSERT_EQ(listed.size(), 4096u);
    EXPECT_EQ(listed.back(), "p4095");
    EXPECT_FALSE(layout.contains("w"));
}

// A Loc holds, in order: the window rectangle, the anchor, the placement, the split size, the
// stack settings and the panels on the other side of the split. The rectangle is nullopt
// throughout, as node_location is given a tree node and no windows.
TEST(DockingModel, LocationRemembersANeighbourOrTheSubtreeBeside) {
    struct Case {
        const char* tree;
        const char* panel;
        std::optional<Loc> expected;
    };
    // In a shared group the anchor is the first other member, not the nearest one: for p in "[a c
    // p*]" it is a. The before panel is the member that follows, or none at the end. A panel alone
    // in its group is described by the split instead: the zone is the side it stood on, the anchor
    // is the first panel opposite, and the split's size is kept. Stack settings are recorded for a
    // lone entry too, so that its group can come back as a stack.
    const Case cases[] = {
        {"[a p c]", "p", Loc{std::nullopt, "a", Pl::tab("c"), std::nullopt, std::nullopt, {}}},
        {"[a p c]", "a", Loc{std::nullopt, "p", Pl::tab("p"), std::nullopt, std::nullopt, {}}},
        {"[a c p*]", "p", Loc{std::nullopt, "a", Pl::tab(), std::nullopt, std::nullopt, {}}},
        {"{a p-:40 c}", "p",
         Loc{std::nullopt, "a", Pl::tab("c"), std::nullopt, Loc::Stack{false, 40.0f}, {}}},
        {"H0.3([p] | V([x y] | [z]))", "p",
         Loc{std::nullopt,
             "x",
             Pl::split(Zone::Left),
             SplitSize::ratio(0.3f),
             std::nullopt,
             {"x", "y", "z"}}},
        {"V<100([x] | {p-:50})", "p",
         Loc{std::nullopt,
             "x",
             Pl::split(Zone::Bottom),
             SplitSize::fixed_first(100),
             Loc::Stack{false, 50.0f},
             {"x"}}},
        {"H>300(V([q] | [r]) | [p])", "p",
         Loc{std::nullopt,
             "q",
             Pl::split(Zone::Right),
             SplitSize::fixed_second(300),
             std::nullopt,
             {"q", "r"}}},
        // The nearest split with panels on the other side answers.
        {"V(H([] | [p]) | [z])", "p",
         Loc{std::nullopt, "z", Pl::split(Zone::Top), SplitSize::ratio(0.5f), std::nullopt, {"z"}}},
        {"[p]", "p", Loc{std::nullopt, std::nullopt, Pl::tab(), std::nullopt, std::nullopt, {}}},
        {"H([a] | [b])", "p", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node_location(parse_node(c.tree), Id(c.panel)), c.expected)
            << c.tree << " " << c.panel;
}

// Layouts built in code for the limits.
N chain(std::size_t depth) { // a tree `depth` levels deep
    N node = N::tabs({"leaf"});
    // Counting starts at 1 because the leaf is itself a level: chain(64) makes 63 splits above it.
    // The second sides are empty groups, so even chain(65) has just 129 nodes and one panel, and
    // depth is the only limit it can break.
    for (std::size_t d = 1; d < depth; ++d)
        node = N::split(SplitAxis::Vertical, SplitSize::ratio(0.5f), std::move(node), N::tabs({}));
    return node;
}

L with_root(N root) {
    L layout;
    layout.root = std::move(root);
    return layout;
}

L tabs_of(std::size_t count) {
    std::vector<Id> panels;
    // The names are numbered to be distinct; otherwise a case about counts could fail as a
    // duplicate.
    for (std::size_t i = 0; i < count; ++i) panels.push_back("p" + std::to_string(i));
    return with_root(N::tabs(std::move(panels)));
}

L windows(std::size_t count) {
    L layout;
    for (std::size_t i = 0; i < count; ++i)
        layout.floating.push_back({{"w" + std::to_string(i)}, 0, {0, 0, 10, 10}});
    return layout;
}

L split_sized(SplitSize size) {
    return with_root(N::split(SplitAxis::Horizontal, size, N::tabs({"a"}), N::tabs({"b"})));
}

L window_at(Rect rect) {
    L layout;
    layout.floating.push_back({{"a"}, 0, rect});
    return layout;
}

L stack_height(float h) {
    return with_root(N::stack({{"a", true, h}}));
}

TEST(DockingModel, ValidateEnforcesTheLimitsInOrder) {
    const std::string too_large = error_text(DockError::TooLarge);
    const std::string geometry = error_text(DockError::InvalidGeometry);
    const std::string active = error_text(DockError::ActiveOutOfBounds);
    const std::string duplicate = error_text(DockError::DuplicatePanel);
    // nextafter gives the smallest float above the limit, so these cases test the exact edge. Near
    // 1,000,000 floats are 0.0625 apart, which makes above_limit 1000000.0625.
    const float above_one = std::nextafter(1.0f, 2.0f);
    const float above_limit = std::nextafter(1'000'000.0f, 2e6f);
    struct Case {
        const char* what;
        L layout;
        std::string expected;
    };
    // The limits themselves are allowed and the next value is refused. An active index must be
    // below the member count, so 2 fails for "[a b]", except that an empty tab group accepts 0.
    // Empty groups in the tree pass, but a floating window without members is refused as bad
    // geometry. Negative zero passes because it compares equal to zero.
    std::vector<Case> cases = {
        {"the default arrangement", parse("H<220([t] | H>300([c] | {l:280 p}))"), "ok"},
        {"no tree, no windows", parse("-"), "ok"},
        {"64 levels", with_root(chain(64)), "ok"},
        {"65 levels", with_root(chain(65)), too_large},
        {"4096 panels", tabs_of(4096), "ok"},
        {"a 4097th member of one group", tabs_of(4097), too_large},
        {"4096 windows", windows(4096), "ok"},
        {"a 4097th window", windows(4097), too_large},
        {"Ratio 1.0", split_sized(SplitSize::ratio(1.0f)), "ok"},
        {"Ratio just above 1.0", split_sized(SplitSize::ratio(above_one)), geometry},
        {"Ratio of negative zero", split_sized(SplitSize::ratio(-0.0f)), "ok"},
        {"Ratio below zero", split_sized(SplitSize::ratio(-0.1f)), geometry},
        {"Ratio NaN", split_sized(SplitSize::ratio(kNan)), geometry},
        {"FixedFirst 1,000,000", split_sized(SplitSize::fixed_first(1'000'000.0f)), "ok"},
        {"FixedSecond just above 1,000,000", split_sized(SplitSize::fixed_second(above_limit)),
         geometry},
        {"FixedFirst infinite", split_sized(SplitSize::fixed_first(kInf)), geometry},
        {"stack height 1,000,000", stack_height(1'000'000.0f), "ok"},
        {"stack height NaN", stack_height(kNan), geometry},
        {"stack height below zero", stack_height(-1.0f), geometry},
        {"active equal to the member count", parse("[a b]!2"), active},
        {"an empty tab group with active 0", parse("H([] | [a])"), "ok"},
        {"an empty tab group with active 1", parse("H([]!1 | [a])"), active},
        {"an empty stack group", parse("H({} | [a])"), "ok"},
        {"an empty floating window",
         [] {
             L l;
             l.floating.push_back({{}, 0, {0, 0, 10, 10}});
             return l;
         }(),
         geometry},
        {"a window's active past its members",
         [] {
             L l = parse("- ; [a b] @0,0,10,10");
             l.floating[0].active = 2;
             return l;
         }(),
         active},
        {"a window of width 0", window_at({0, 0, 0, 10}), geometry},
        {"a window of negative height", window_at({0, 0, 10, -1}), geometry},
        {"a window at -1,000,000", window_at({-1'000'000.0f, 0, 10, 10}), "ok"},
        {"a window beyond 1,000,000", window_at({above_limit, 0, 10, 10}), geometry},
        {"a window height that is NaN", window_at({0, 0, 10, kNan}), geometry},
        {"a panel twice in a group", parse("[a b a]"), duplicate},
        {"a panel in the tree and in a window", parse("H([a] | {b}) ; [c b] @0,0,5,5"), duplicate},
        {"a panel in two windows", parse("- ; [a] @0,0,5,5 ; [a] @0,0,5,5"), duplicate},
        // The first fault found is the one reported.
        {"a bad size at the root before the depth below it",
         [] {
             // This tree has two faults, a NaN ratio at the root and 66 levels in all. Expecting
             // the geometry error fixes the order: a split's own size is checked before its
             // children are visited.
             N deep = chain(65);
             return with_root(N::split(SplitAxis::Horizontal, SplitSize::ratio(kNan),
                                       std::move(deep), N::tabs({"x"})));
         }(),
         geometry},
        {"the tree before the windows", parse("[a a] ; [b] @0,0,0,0"), duplicate},
        {"the window count before the tree",
         [] {
             // The tree holds x twice, so DuplicatePanel would be the answer if the tree were
             // checked before the number of windows.
             L l = windows(4097);
             l.root = N::tabs({"x", "x"});
             return l;
         }(),
         too_large},
    };
    // 8192 nodes pass; one more fails. A balanced tree of 4096 empty groups
    // has 8191 nodes.
    auto balanced = [](auto& self, int depth) -> N {
        // The lambda receives itself as self because it cannot refer to its own name. Depth 12
        // gives 4096 groups and 4095 splits, 8191 nodes. Each split adds two nodes to a tree, so
        // the total is always odd and the next possible size is 8193. With 13 levels and no
        // panels, neither the depth nor the panel limit interferes.
        if (depth == 0) return N::tabs({});
        return N::split(SplitAxis::Vertical, SplitSize::ratio(0.5f), self(self, depth - 1),
                        self(self, depth - 1));
    };
    cases.push_back({"8191 nodes", with_root(balanced(balanced, 12)), "ok"});
    cases.push_back({"8193 nodes",
                     with_root(N::split(SplitAxis::Vertical, SplitSize::ratio(0.5f),
                                        balanced(balanced, 12), N::tabs({}))),
                     too_large});
    cases.push_back({"4096 panels over groups and windows pass, one more fails",
                     [] {
                         // 4000 panels in the tree and 97 windows of one panel make 4097. Each
                         // part is within its own limit, so the error shows that the sum is what
                         // counts. The p and w names cannot clash.
                         L l = tabs_of(4000);
                         for (int i = 0; i < 97; ++i)
                             l.floating.push_back({{"w" + std::to_string(i)}, 0, {0, 0, 1, 1}});
                         return l;
                     }(),
                     too_large});
    for (const Case& c : cases) EXPECT_EQ(outcome(c.layout.validate()), c.expected) << c.what;
}

// Restore is stricter than insert about the before panel: insert falls back to the end of the
// group when that panel is elsewhere, while restore reports a missing destination.
TEST(DockingModel, RestorePutsAPanelBackWhereItsLocationSays) {
    const std::string missing = error_text(DockError::MissingDestination);
    const std::string unsupported = error_text(DockError::UnsupportedPlacement);
    const std::string geometry = error_text(DockError::InvalidGeometry);
    struct Case {
        const char* what;
        const char* layout;
        const char* panel;
        Loc location;
        std::string expected; // the layout, or the error's message
    };
    const Rect win{10, 20, 300, 200};
    // With siblings listed, the split goes around the subtree that holds exactly those panels, in
    // any order: {"b", "a"} matches H([a] | [b]), but neither [a] nor the whole tree with z.
    // Without siblings it goes around the anchor's group. A recorded size is set on the new split
    // only, so in "H0.2([x] | V>300([a] | [p]))" the outer 0.2 stays. When the anchor's window
    // still exists, it keeps its present rectangle and the recorded one is not applied.
    const Case cases[] = {
        {"beside its neighbour in a tab group", "[a c*]", "p",
         Loc{{}, "a", Pl::tab("c"), {}, {}, {}}, "[a p* c]"},
        {"into a stack with its old settings", "{a:280}", "p",
         Loc{{}, "a", Pl::tab(), {}, Loc::Stack{false, 40.0f}, {}}, "{a:280 p-:40}"},
        {"a lone tab group becomes a stack again", "[a]", "p",
         Loc{{}, "a", Pl::split(Zone::Right), {}, Loc::Stack{true, 30.0f}, {}}, "H([a] | {p:30})"},
        {"the split size is set on the split that holds it", "H0.2([x] | [a])", "p",
         Loc{{}, "a", Pl::split(Zone::Bottom), SplitSize::fixed_second(300), {}, {}},
         "H0.2([x] | V>300([a] | [p]))"},
        {"around the whole tree, with its size", "H>300([c] | {l p})", "t",
         Loc{{}, "c", Pl::split(Zone::Left), SplitSize::fixed_first(220), {}, {"c", "l", "p"}},
         "H<220([t] | H>300([c] | {l p}))"},
        {"around the largest matching subtree", "V(H([a] | [b]) | [z])", "t",
         Loc{{}, "a", Pl::split(Zone::Top), {}, {}, {"b", "a"}}, "V(V([t] | H([a] | [b])) | [z])"},
        {"no sibling subtree with those panels", "H([a] | [b])", "p",
         Loc{{}, "a", Pl::split(Zone::Left), {}, {}, {"a", "z"}}, missing},
        {"the anchor not among the siblings", "H([a] | [b])", "p",
         Loc{{}, "a", Pl::split(Zone::Left), {}, {}, {"b"}}, unsupported},
        {"a sibling named twice", "H([a] | [b])", "p",
         Loc{{}, "a", Pl::split(Zone::Left), {}, {}, {"a", "a"}}, unsupported},
        {"into a new floating window", "[a]", "t", Loc{win, {}, Pl::tab(), {}, {}, {}},
         "[a] ; [t] @10,20,300,200"},
        {"into the window of its anchor", "[x] ; [a b*] @0,0,50,50", "t",
         Loc{win, "b", Pl::split(Zone::Center), {}, {}, {}}, "[x] ; [a b t*] @0,0,50,50"},
        {"the anchor's window is gone", "[a]", "p", Loc{win, "a", Pl::tab(), {}, {}, {}}, missing},
        {"a side split in a window", "- ; [a] @0,0,50,50", "p",
         Loc{win, "a", Pl::split(Zone::Left), {}, {}, {}}, unsupported},
        {"a window rectangle of width 0", "[a]", "p",
         Loc{Rect{0, 0, 0, 5}, {}, Pl::tab(), {}, {}, {}}, geometry},
        {"a size out of range", "[a]", "p",
         Loc{{}, "a", Pl::split(Zone::Left), SplitSize::ratio(1.5f), {}, {}}, geometry},
        {"a stack height out of range", "[a]", "p",
         Loc{{}, "a", Pl::tab(), {}, Loc::Stack{true, -2.0f}, {}}, geometry},
        {"the anchor is gone", "[a]", "p", Loc{{}, "z", Pl::tab(), {}, {}, {}}, missing},
        {"the before panel is not beside the anchor", "H([a] | [b])", "p",
         Loc{{}, "a", Pl::tab("b"), {}, {}, {}}, missing},
        {"no anchor, no window: only into an empty tree", "- ; [w] @0,0,5,5", "t",
         Loc{{}, {}, Pl::tab(), {}, {}, {}}, "[t] ; [w] @0,0,5,5"},
        {"no anchor, no window, a tree already there", "[a]", "p",
         Loc{{}, {}, Pl::tab(), {}, {}, {}}, missing},
        {"already present", "[a t]", "t", Loc{{}, "a", Pl::tab(), {}, {}, {}},
         "panel occurs in more than one docking location"},
        {"the layout was invalid before", "[a]!3", "p", Loc{{}, "a", Pl::tab(), {}, {}, {}},
         "active docking tab is out of bounds"},
    };
    for (const Case& c : cases) {
        L layout = parse(c.layout);
        const Id panel = c.panel;
        DockResult r = layout.restore(panel, c.location);
        if (r) {
            EXPECT_EQ(show(layout), c.expected) << c.what;
        } else {
            EXPECT_EQ(error_text(r.error()), c.expected) << c.what;
            EXPECT_EQ(show(layout), c.layout) << c.what;
        }
    }
}

TEST(DockingModel, RestoreRefusesAResultThatBreaksTheLimits) {
    // Restoring beside the deepest leaf would make the tree 65 levels deep.
    L layout = with_root(chain(64));
    // A full copy taken beforehand lets the whole layout be compared after the refusal. The
    // 64-level tree is valid by itself, so the error comes from the result and not from the
    // starting layout.
    const L before = layout;
    DockResult r = layout.restore("p", Loc{{}, "leaf", Pl::split(Zone::Left), {}, {}, {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), DockError::TooLarge);
    EXPECT_EQ(layout, before);
}

TEST(DockingModel, TakenPanelsComeBackWhereTheyWere) {
    // Each panel is located, taken and restored; the layout comes back the
    // same (the shown tab being the restored one).
    struct Case {
        const char* layout;
        const char* panel;
    };
    // Taking t from the first layout leaves "H>300([c] | {l:280 p})". Its location says left of c,
    // l and p with the first side fixed at 220, so restoring wraps that whole tree again. The
    // shown panel b is taken while c takes over its index, and is shown again on return.
    const Case cases[] = {
        {"H<220([t] | H>300([c] | {l:280 p}))", "t"},
        {"H<220([t] | H>300([c] | {l:280 p}))", "c"},
        {"H<220([t] | H>300([c] | {l:280 p}))", "l"},
        {"H<220([t] | H>300([c] | {l:280 p}))", "p"},
        {"V0.25([a b* c] | H([d] | {e- f:10}))", "b"},
        {"V0.25([a b* c] | H([d] | {e- f:10}))", "d"},
        {"V0.25([a b* c] | H([d] | {e- f:10}))", "e"},
        {"V0.25([a b* c] | H([d] | {e- f:10}))", "f"},
        {"H(V([a] | [b]) | V>80([c] | {d-}))", "d"},
    };
    for (const Case& c : cases) {
        L layout = parse(c.layout);
        // The location has to be read before the panel is taken: afterwards the panel is gone, and
        // so may be the group and the split that describe its place.
        std::optional<Loc> loc = node_location(*layout.root, Id(c.panel));
        ASSERT_TRUE(loc) << c.layout << " " << c.panel;
        ASSERT_TRUE(layout.take(c.panel));
        DockResult r = layout.restore(c.panel, *loc);
        ASSERT_TRUE(r) << c.layout << " " << c.panel << ": " << outcome(r);
        EXPECT_EQ(show(layout), c.layout) << c.panel;
    }
}

TEST(DockingModel, CopiesAreDeepAndEqualityComparesValues) {
    L a = parse("H0.3([a b*] | {c:5})");
    L b = a;
    EXPECT_EQ(a, b);
    // The change is made deep inside the copy, below a split, where copying only the pointer to
    // the child would let it show up in a as well.
    std::get<N::Tabs>(std::get<N::Split>(b.root->kind).first->kind).panels.push_back("z");
    EXPECT_NE(a, b);
    EXPECT_EQ(show(a), "H0.3([a b*] | {c:5})");
    // A NaN is never equal, not even to itself.
    L nan = split_sized(SplitSize::ratio(kNan));
    // Comparing a layout with itself must still go through the values; a shortcut for identical
    // addresses would call these two equal.
    EXPECT_NE(nan, nan);
    // The shown tab is part of a layout's value, so the same panels in the same order still differ
    // when another one is shown.
    EXPECT_NE(parse("[a b*]"), parse("[a* b]"));
}

} // namespace
} // namespace docking_model_test
