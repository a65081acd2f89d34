/*
 * Runs docking actions on small layouts and checks the resulting layout or error. Most cases are
 * table rows: the text notation is parsed into a Layout, one action goes through
 * apply_with_permissions, and the layout is printed back and compared as text. Trees at the depth
 * limit are built node by node in loops instead. The last two tests look at the entry point
 * itself: what it checks before and after an action, how it differs from apply_inner, and which
 * panels it asks permission for, in which order.
 */
#include "loom_ui/docking_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docking_notation.hpp"
#include "loom_ui/docking_model_impl.hpp"

namespace docking_actions_test {
namespace {

using namespace loom_ui::docking;
using docking_notation::parse;
using docking_notation::show;

using Id = std::string;
using A = Action<Id>;
using Pl = Placement<Id>;

// The act_ helpers wrap one alternative in an Action, whose kind member is a variant, so that a
// table row reads as a single call.
A act_move(Id panel, Id anchor, Pl placement) {
    return {A::Move{panel, anchor, placement}};
}
A act_open_at(Id panel, Id anchor, Pl placement) {
    return {A::OpenAt{panel, anchor, placement}};
}
// Without an anchor the panel can only open where there is no docked tree; on a docked tree the
// action fails with MissingDestination.
A act_open(Id panel, std::optional<Id> anchor = std::nullopt) {
    return {A::Open{panel, anchor}};
}
A act_float(Id panel, Rect rect) {
    return {A::Float{panel, rect}};
}
A act_move_floating(Id panel, Rect rect) {
    return {A::MoveFloating{panel, rect}};
}
A act_close(Id panel) {
    return {A::Close{panel}};
}
A act_activate(Id panel) {
    return {A::Activate{panel}};
}
// The path leads from the root to a split: false steps into the first side, true into the second,
// and an empty path means the root itself.
A act_resize_split(std::vector<bool> path, SplitSize size) {
    return {A::ResizeSplit{std::move(path), size}};
}
A act_stack_open(Id panel, bool open) {
    return {A::SetStackOpen{panel, open}};
}
// A height sets the entry's weight, written ":120" after its name; nullopt clears it.
A act_resize_stack(Id panel, std::optional<float> height) {
    return {A::ResizeStack{panel, height}};
}

// Grants all four permissions, so an error in the tables comes from the action or the layout and
// not from a refusal.
Permissions everything(const Id&) {
    return {true, true, true, true};
}

// In the notation [a b*] is a tab group showing b and {a-:280 b} a stack with a collapsed at
// weight 280. H<220 fixes the first side of a split, H>300 the second, and H0.25 is a ratio.
// Floating windows follow ";" with x, y, width and height after "@", and "-" stands for no docked
// tree.
struct Case {
    const char* what;
    const char* layout;
    A action;
    // One field serves both outcomes, because run picks the comparison by whether the action
    // succeeded. An unexpected error therefore shows up as its message against the expected layout
    // text.
    std::string expected; // the layout after, or the error's message
};

// Each case through the guarded entry: on success the expected layout, on
// failure the error and the layout exactly as it was.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A fresh layout for each row, so that rows don't depend on their order.
        Layout<Id> layout = parse(c.layout);
        DockResult r = layout.apply_with_permissions(c.action, everything);
        if (r) {
            EXPECT_EQ(show(layout), c.expected) << c.what;
        } else {
            EXPECT_EQ(std::string(message_of(r.error())), c.expected) << c.what;
            // This compares with the row's own text, so the layout of a failing row has to be
            // spelled exactly as show prints it. A star on the first tab, for instance, is
            // dropped: activating b in [b c*] prints [b c].
            EXPECT_EQ(show(layout), c.layout) << c.what;
        }
    }
}

// The texts come from message_of, so rewording a message doesn't break the tables.
const std::string kMissingPanel(message_of(DockError::MissingPanel));
const std::string kMissingDestination(message_of(DockError::MissingDestination));
const std::string kUnsupported(message_of(DockError::UnsupportedPlacement));
const std::string kGeometry(message_of(DockError::InvalidGeometry));
const std::string kTooLarge(message_of(DockError::TooLarge));

// A split left with one side gives way to that side: taking a out of V0.3(H<100([a] | [b]) | [c])
// removes the H split, while the outer 0.3 stays. Zone::Center joins the anchor's group as a tab
// would, and it works in a floating window, where side splits are refused. Stack settings travel
// only from stack to stack.
TEST(DockingActions, MoveTakesThePanelAndPutsItBesideTheAnchor) {
    run({
        {"into another tab group", "H([a b*] | [c])", act_move("b", "c", Pl::tab()),
         "H([a] | [c b*])"},
        {"a lone member: its split collapses into the other side", "V0.3(H<100([a] | [b]) | [c])",
         act_move("a", "c", Pl::tab()), "V0.3([b] | [c a*])"},
        {"a side split beside the anchor's group", "[a b c]",
         act_move("a", "c", Pl::split(Zone::Top)), "V([a] | [b c])"},
        {"within its own group, in front of another", "[a b c*]", act_move("c", "a", Pl::tab("a")),
         "[c a b]"},
        {"a stack entry keeps its settings in another stack", "H({a-:280 b} | {c})",
         act_move("a", "c", Pl::tab()), "H({b} | {c a-:280})"},
        {"into a tab group only the panel arrives", "H({a-:280 b} | [c])",
         act_move("a", "c", Pl::tab()), "H({b} | [c a*])"},
        {"into a floating window", "[a b] ; [c] @0,0,50,50",
         act_move("a", "c", Pl::split(Zone::Center)), "[b] ; [c a*] @0,0,50,50"},
        {"before the moved panel itself, in the same group: nothing changes", "[a b* c]",
         act_move("b", "c", Pl::tab("b")), "[a b* c]"},
        {"before the moved panel itself, from another group", "H([a] | [b c])",
         act_move("a", "b", Pl::tab("a")), kUnsupported},
        {"onto itself", "[a b]", act_move("a", "a", Pl::split(Zone::Left)), kUnsupported},
        {"to an anchor that is gone", "[a b]", act_move("a", "z", Pl::tab()), kMissingDestination},
        {"before a panel that is not beside the anchor", "H([a] | [b c])",
         act_move("a", "b", Pl::tab("x")), kMissingDestination},
        {"a panel that is not there", "[a b]", act_move("z", "a", Pl::tab()), kMissingPanel},
        {"a side split at an anchor in a window", "[a] ; [c] @0,0,50,50",
         act_move("a", "c", Pl::split(Zone::Right)), kUnsupported},
    });
}

// Open and OpenAt differ for a panel that is already there. Open leaves it in place and shows or
// expands it, even when an anchor is given, while OpenAt moves it: c leaves [b c] and lands to the
// left of a.
TEST(DockingActions, OpenAndOpenAtAddPanels) {
    run({
        {"at the end of the anchor's tab group, shown", "[a* b]", act_open("x", "a"), "[a b x*]"},
        {"at the end of a stack, open and without height", "{a:5 b-}", act_open("x", "b"),
         "{a:5 b- x}"},
        {"into the anchor's window", "[a] ; [b c] @0,0,9,9", act_open("x", "b"),
         "[a] ; [b c x*] @0,0,9,9"},
        {"alone into a layout with only windows", "- ; [w] @0,0,9,9", act_open("x"),
         "[x] ; [w] @0,0,9,9"},
        {"without an anchor on a docked tree", "[a]", act_open("x"), kMissingDestination},
        {"at an anchor that is gone", "[a]", act_open("x", "z"), kMissingDestination},
        {"at an anchor with no tree and no window", "-", act_open("x", "a"), kMissingDestination},
        {"a present panel in a stack is expanded", "H([a] | {b c-})", act_open("c"),
         "H([a] | {b c})"},
        {"a present panel in a tab group is shown", "[a b c]", act_open("c", "a"), "[a b c*]"},
        {"OpenAt with a side split", "H>300([a] | {b})",
         act_open_at("x", "a", Pl::split(Zone::Right)), "H>300(H([a] | [x]) | {b})"},
        {"OpenAt in front of a member", "{a b}", act_open_at("x", "b", Pl::tab("a")), "{x a b}"},
        {"OpenAt before a panel that is not beside the anchor", "H([a] | [b])",
         act_open_at("x", "a", Pl::tab("b")), kMissingDestination},
        {"OpenAt of a present panel moves it", "H([a] | [b c])",
         act_open_at("c", "a", Pl::split(Zone::Left)), "H(H([c] | [a]) | [b])"},
    });
}

// Position limits are checked at both ends: -1,000,000 is accepted and 1,000,001 is not, and width
// and height must be above 0. Floating a window's only member removes that window and appends a
// new one, so with windows b and c the order becomes c, b.
TEST(DockingActions, FloatCloseActivateAndMoveFloating) {
    const Rect r{10, 20, 300, 200};
    run({
        {"float appends a new window and drops stack settings", "H([a] | {b-:40 c})",
         act_float("b", r), "H([a] | {c}) ; [b] @10,20,300,200"},
        {"floating the last member of a window moves it to the end",
         "[a] ; [b] @0,0,5,5 ; [c] @1,1,5,5", act_float("b", r),
         "[a] ; [c] @1,1,5,5 ; [b] @10,20,300,200"},
        {"float of a width of 0", "[a b]", act_float("a", {0, 0, 0, 5}), kGeometry},
        {"float of a negative height", "[a b]", act_float("a", {0, 0, 5, -1}), kGeometry},
        {"float at 1,000,001", "[a b]", act_float("a", {1'000'001.0f, 0, 5, 5}), kGeometry},
        {"float at -1,000,000", "[a b]", act_float("a", {-1'000'000.0f, 0, 5, 5}),
         "[b] ; [a] @-1e+06,0,5,5"},
        {"float of a panel that is not there", "[a b]", act_float("z", r), kMissingPanel},
        {"close", "H([a] | [b c*])", act_close("c"), "H([a] | [b])"},
        {"close a window's only member", "[a] ; [b] @0,0,5,5", act_close("b"), "[a]"},
        {"close a panel that is not there", "[a]", act_close("z"), kMissingPanel},
        {"close the last docked panel", "[a]", act_close("a"), "-"},
        {"activate a tab", "[a b c]", act_activate("b"), "[a b* c]"},
        {"activate expands a stack entry", "{a- b}", act_activate("a"), "{a b}"},
        {"activate a window's member", "[a] ; [b c*] @0,0,5,5", act_activate("b"),
         "[a] ; [b c] @0,0,5,5"},
        {"activate a panel that is not there", "[a]", act_activate("z"), kMissingPanel},
        {"move a floating window", "[a] ; [b c] @0,0,5,5", act_move_floating("c", r),
         "[a] ; [b c] @10,20,300,200"},
        {"move a floating window to a bad rectangle", "[a] ; [b] @0,0,5,5",
         act_move_floating("b", {0, 0, 5, 0}), kGeometry},
        {"a docked panel is not floated by moving a window", "[a] ; [b] @0,0,5,5",
         act_move_floating("a", r), kMissingPanel},
        {"no windows at all", "[a]", act_move_floating("a", r), kMissingPanel},
    });
}

// Path length is checked before the walk: 64 steps give TooLarge even on a tree with a single
// split, while 63 steps are tried and give MissingDestination where the splits end.
TEST(DockingActions, ResizeSplitsAndStackEntries) {
    run({
        {"the root split", "H<220([a] | [b])", act_resize_split({}, SplitSize::fixed_first(240)),
         "H<240([a] | [b])"},
        {"the rule changes too", "H<220([a] | [b])",
         act_resize_split({}, SplitSize::fixed_second(1500)), "H>1500([a] | [b])"},
        {"down the path", "H([a] | V([b] | H([c] | [d])))",
         act_resize_split({true, true}, SplitSize::ratio(0.25f)),
         "H([a] | V([b] | H0.25([c] | [d])))"},
        {"a root that is a group", "[a b]", act_resize_split({}, SplitSize::ratio(0.5f)),
         kMissingDestination},
        {"a path that leaves the splits", "H([a] | [b])",
         act_resize_split({false, true}, SplitSize::ratio(0.5f)), kMissingDestination},
        {"a path that ends at a group", "H([a] | [b])",
         act_resize_split({true}, SplitSize::ratio(0.5f)), kMissingDestination},
        {"no tree", "-", act_resize_split({}, SplitSize::ratio(0.5f)), kMissingDestination},
        {"a ratio of 1.5", "H([a] | [b])", act_resize_split({}, SplitSize::ratio(1.5f)), kGeometry},
        {"64 steps", "H([a] | [b])",
         act_resize_split(std::vector<bool>(64, false), SplitSize::ratio(0.5f)), kTooLarge},
        {"63 steps go as far as the tree allows", "H([a] | [b])",
         act_resize_split(std::vector<bool>(63, false), SplitSize::ratio(0.5f)),
         kMissingDestination},
        {"collapse a stack entry", "H([a] | {b c})", act_stack_open("c", false), "H([a] | {b c-})"},
        {"expand a stack entry", "{b- c}", act_stack_open("b", true), "{b c}"},
        {"a panel in a tab group has no stack entry", "H([a] | {b c})", act_stack_open("a", false),
         kMissingPanel},
        {"nor does a panel in a window", "[a] ; [b] @0,0,5,5", act_resize_stack("b", 4.0f),
         kMissingPanel},
        {"set a stack weight", "{b c}", act_resize_stack("c", 120.0f), "{b c:120}"},
        {"clear a stack weight", "{b:280 c}", act_resize_stack("b", std::nullopt), "{b c}"},
        {"a weight of 1,000,001", "{b c}", act_resize_stack("b", 1'000'001.0f), kGeometry},
        {"a weight for a panel in a tab group", "[b c]", act_resize_stack("b", 1.0f),
         kMissingPanel},
    });
    // A path of 63 steps reaches the deepest split of a 64-level tree.
    Node<Id> deep = Node<Id>::tabs({"leaf"});
    // The loop wraps the tree 63 times, always as the first side, which gives 63 nested splits
    // with the leaf at level 64. The root split needs no step, so 62 steps of false reach the
    // deepest split.
    for (int d = 1; d < 64; ++d)
        deep = Node<Id>::split(SplitAxis::Vertical, SplitSize::ratio(0.5f), std::move(deep),
                               Node<Id>::tabs({}));
    Layout<Id> layout;
    layout.root = std::move(deep);
    ASSERT_TRUE(layout.apply_with_permissions(
        act_resize_split(std::vector<bool>(62, false), SplitSize::ratio(0.75f)), everything));
    const Node<Id>* node = &*layout.root;
    // Walks the same 62 first sides by hand; std::get would throw if the chain ended early.
    for (int i = 0; i < 62; ++i) node = &*std::get<Node<Id>::Split>(node->kind).first;
    EXPECT_EQ(std::get<Node<Id>::Split>(node->kind).size, SplitSize::ratio(0.75f));
}

TEST(DockingActions, TheGuardedEntryChecksBeforeAndAfter) {
    // An invalid layout is reported before anything is tried.
    Layout<Id> broken = parse("[a a]");
    // The action alone would be possible, since a is present and everything is permitted, so the
    // error can only come from checking the layout first.
    DockResult r = broken.apply_with_permissions(act_close("a"), everything);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), DockError::DuplicatePanel);
    EXPECT_EQ(show(broken), "[a a]");

    // A move that would nest the tree deeper than 64 levels is refused whole:
    // the leaf already sits at level 64. (The groups beside the chain hold a
    // panel each: empty ones would go as the panel is taken.)
    Node<Id> deep = Node<Id>::tabs({"leaf"});
    // These 62 wraps make 63 levels, and the root split below adds the 64th.
    for (int d = 1; d < 63; ++d)
        deep = Node<Id>::split(SplitAxis::Vertical, SplitSize::ratio(0.5f), std::move(deep),
                               Node<Id>::tabs({"s" + std::to_string(d)}));
    Layout<Id> tall;
    // The second panel y matters: with x alone, taking it would empty this group and collapse the
    // root, and the tree would be one level shorter before the insert and fit again.
    tall.root = Node<Id>::split(SplitAxis::Horizontal, SplitSize::ratio(0.5f), std::move(deep),
                                Node<Id>::tabs({"x", "y"}));
    // Exactly 64 levels still pass, so the failure below comes from the move, which would put the
    // leaf at level 65.
    ASSERT_TRUE(tall.validate());
    const Layout<Id> before = tall;
    r = tall.apply_with_permissions(act_move("x", "leaf", Pl::split(Zone::Left)), everything);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), DockError::TooLarge);
    EXPECT_EQ(tall, before);

    // Unguarded, a move whose insert fails has already taken its panel.
    Layout<Id> partial = parse("[a b] ; [c] @0,0,5,5");
    // apply_inner takes a out first and then finds that a window can't be split, and it doesn't
    // put a back. Callers who need all or nothing have to go through apply_with_permissions.
    r = partial.apply_inner(act_move("a", "c", Pl::split(Zone::Bottom)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), DockError::UnsupportedPlacement);
    EXPECT_EQ(show(partial), "[b] ; [c] @0,0,5,5");
}

// The calls are compared as well as the outcome, so asking once more, once less or in another
// order fails the test. A refusal ends the asking: a move into tabs asks a, then b, but stops at a
// when a grants nothing.
TEST(DockingActions, PermissionsAreAskedPerAction) {
    struct Asked {
        std::vector<std::string> calls;
        Permissions give;
        Permissions operator()(const Id& p) {
            calls.push_back(p);
            return give;
        }
    };
    struct Case {
        A action;
        Permissions give;
        bool allowed;
        std::vector<std::string> calls;
    };
    const Permissions none{};
    const Permissions all{true, true, true, true};
    // Without the fourth permission, joining a group is refused, Zone::Center included, but a side
    // split goes through and doesn't ask the anchor at all.
    const Permissions no_tabs{true, true, true, false};
    // Without the second permission floating is refused at the first question; when it is granted,
    // the same panel is asked a second time.
    const Permissions no_float{true, false, true, true};
    const Case cases[] = {
        {act_move("a", "b", Pl::tab()), all, true, {"a", "b"}},
        {act_move("a", "b", Pl::tab()), no_tabs, false, {"a", "b"}},
        {act_move("a", "b", Pl::split(Zone::Center)), no_tabs, false, {"a", "b"}},
        {act_move("a", "b", Pl::split(Zone::Left)), no_tabs, true, {"a"}},
        {act_move("a", "b", Pl::tab()), none, false, {"a"}},
        {act_open_at("x", "b", Pl::split(Zone::Bottom)), no_tabs, true, {"x"}},
        {act_float("a", {0, 0, 5, 5}), all, true, {"a", "a"}},
        {act_float("a", {0, 0, 5, 5}), no_float, false, {"a"}},
        {act_close("a"), none, false, {"a"}},
        {act_open("x", "b"), no_tabs, false, {"b"}},
        {act_open("x"), none, true, {}}, // allowed; it then fails: the tree is docked
        {act_move_floating("a", {0, 0, 5, 5}), none, false, {"a"}},
        {act_activate("a"), none, true, {}},
        {act_stack_open("a", true), none, true, {}},
        {act_resize_split({}, SplitSize::ratio(0.5f)), none, true, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Layout<Id> layout = parse("H([a] | {b}) ; [w] @0,0,5,5");
        // In the shared layout a is docked, so the row that moves a window gets a layout where a
        // floats.
        if (std::holds_alternative<A::MoveFloating>(c.action.kind))
            layout = parse("[b] ; [a] @0,0,5,5");
        Asked asked{{}, c.give};
        // Passed by reference so that the calls are recorded in this object and not in a copy.
        DockResult r = layout.apply_with_permissions(c.action, std::ref(asked));
        // Only NotAllowed counts as a refusal. Opening x without an anchor fails on the docked
        // tree with another error and still counts as allowed.
        const bool not_allowed = !r && r.error() == DockError::NotAllowed;
        EXPECT_EQ(!not_allowed, c.allowed) << "case " << i;
        EXPECT_EQ(asked.calls, c.calls) << "case " << i;
    }
}

} // namespace
} // namespace docking_actions_test
