// The docking layout: a binary tree of splits whose leaves are panel groups
// (tab groups and stack groups), plus a list of floating windows, generic over
// the panel identifier type P. P is a small value that is copied freely,
// compared with == and hashed with std::hash. A panel occurs at most once in a
// whole layout.
//
// This header holds the types and what can be called; the definitions of the
// templates are in docking_model_impl.hpp, which the code that settles on a
// panel type includes to compile them for it (once, with explicit
// instantiations, where many files share that type).
//
// Depth-first order, everywhere here: a split's `first` subtree entirely
// before its `second`; inside a group, members in list order. Searches run in
// that order and the first match wins. Nothing here draws or knows a window.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"

namespace loom_ui::docking {

// --- Limits of a valid layout (all inclusive) ---

inline constexpr std::size_t kMaxDepth = 64;     // the root is at depth 1
inline constexpr std::size_t kMaxNodes = 8192;   // nodes in the tree
inline constexpr std::size_t kMaxMembers = 4096; // of one group or floating window
inline constexpr std::size_t kMaxWindows = 4096; // floating windows
inline constexpr std::size_t kMaxPanels = 4096;  // panels in the whole layout
inline constexpr float kMaxExtent = 1'000'000.0f;

enum class DockError {
    TooLarge,
    DuplicatePanel,
    MissingPanel,
    MissingDestination,
    ActiveOutOfBounds,
    InvalidGeometry,
    UnsupportedPlacement,
    NotAllowed,
};

// The sentence shown to the user, e.g. "docking destination is no longer present".
std::string_view message_of(DockError error);

using DockResult = zendral_base::Result<void, DockError>;

// --- Split geometry values ---

// Horizontal: the children side by side, `first` on the left. Vertical: one
// above the other, `first` on top.
enum class SplitAxis { Horizontal, Vertical };

// How a split shares its extent: a fraction of it (Ratio, 0 to 1), or the
// extent kept by the first or the second child (0 to 1,000,000).
struct SplitSize {
    enum class Rule { Ratio, FixedFirst, FixedSecond };
    Rule rule = Rule::Ratio;
    float value = 0.5f;

    static SplitSize ratio(float v) { return {Rule::Ratio, v}; }
    static SplitSize fixed_first(float v) { return {Rule::FixedFirst, v}; }
    static SplitSize fixed_second(float v) { return {Rule::FixedSecond, v}; }

    bool operator==(const SplitSize&) const = default;
};

// x, y, width, height.
using Rect = std::array<float, 4>;

// The number rules shared by validation, restoring and the actions.
// Finite, from 0 (negative zero passes), at most 1 for Ratio and 1,000,000 for
// the fixed rules.
bool usable_size(SplitSize size);
// No height, or a finite one from 0 to 1,000,000.
bool usable_height(std::optional<float> height);
// All four finite and within 1,000,000 in magnitude; width and height above 0.
bool usable_rect(const Rect& rect);

// Left and Right make Horizontal splits, Top and Bottom Vertical ones; Left
// and Top put the new panel first.
enum class Zone { Center, Left, Right, Top, Bottom };

// --- The model ---

// A value held on the heap so that a node can hold nodes; copies are deep and
// == compares the values. Never empty.
template <class T>
class Boxed {
  public:
    explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : p_(std::make_unique<T>(*other.p_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) p_ = std::make_unique<T>(*other.p_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }

    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.p_ == *b.p_; }

  private:
    std::unique_ptr<T> p_;
};

// How a panel goes beside an anchor panel.
template <class P>
struct Placement {
    // Join the anchor's group in front of `before`, or at the end when
    // `before` is none or not a member of that group.
    struct Tab {
        std::optional<P> before;
        bool operator==(const Tab&) const = default;
    };
    // A side zone replaces the anchor's whole group by a split of the group
    // and a new tab group of the panel; Center joins the group right after
    // the anchor.
    struct Split {
        Zone zone = Zone::Center;
        bool operator==(const Split&) const = default;
    };
    std::variant<Tab, Split> kind;

    static Placement tab(std::optional<P> before = std::nullopt) { return {Tab{before}}; }
    static Placement split(Zone zone) { return {Split{zone}}; }

    // Split with a zone other than Center.
    bool side_split() const {
        const Split* s = std::get_if<Split>(&kind);
        return s != nullptr && s->zone != Zone::Center;
    }

    bool operator==(const Placement&) const = default;
};

// One member of a stack group. `height` is its weight against the other open
// entries; none when the surface uses its default.
template <class P>
struct StackEntry {
    P panel;
    bool open = true;
    std::optional<float> height;
    bool operator==(const StackEntry&) const = default;
};

template <class P>
struct Node {
    struct Split {
        SplitAxis axis = SplitAxis::Horizontal;
        SplitSize size;
        Boxed<Node> first;
        Boxed<Node> second;
        bool operator==(const Split&) const = default;
    };
    // `active` is the index of the shown member.
    struct Tabs {
        std::vector<P> panels;
        std::size_t active = 0;
        bool operator==(const Tabs&) const = default;
    };
    // Members shown one under the other, each expandable.
    struct Stack {
        std::vector<StackEntry<P>> entries;
        bool operator==(const Stack&) const = default;
    };

    std::variant<Split, Tabs, Stack> kind;

    static Node split(SplitAxis axis, SplitSize size, Node first, Node second) {
        return {Split{axis, size, Boxed<Node>(std::move(first)), Boxed<Node>(std::move(second))}};
    }
    static Node tabs(std::vector<P> panels, std::size_t active = 0) {
        return {Tabs{std::move(panels), active}};
    }
    static Node stack(std::vector<StackEntry<P>> entries) { return {Stack{std::move(entries)}}; }

    bool is_group() const { return !std::holds_alternative<Split>(kind); }

    bool operator==(const Node&) const = default;
};

template <class P>
struct Floating {
    std::vector<P> panels;
    std::size_t active = 0;
    Rect rect{};
    bool operator==(const Floating&) const = default;
};

// Where a panel that was taken out can go back.
template <class P>
struct Location {
    // The stack entry's `open` and `height`, when the panel was in a stack group.
    struct Stack {
        bool open = true;
        std::optional<float> height;
        bool operator==(const Stack&) const = default;
    };

    std::optional<Rect> floating;  // reopen in a floating window with this rectangle
    std::optional<P> anchor;       // the panel beside which it goes back
    Placement<P> placement;        // how it goes back beside the anchor
    std::optional<SplitSize> size; // the size of the split to recreate
    std::optional<Stack> stack;
    // The panels on the other side of its split, depth-first; empty when it
    // shared a group.
    std::vector<P> sibling;

    bool operator==(const Location&) const = default;
};

// Four flags a permission function gives for one panel.
struct Permissions {
    bool movable = false;      // moved, placed with OpenAt, floated, its window moved
    bool floatable = false;    // floated
    bool closable = false;     // closed
    bool accepts_tabs = false; // others may join its group as a tab or stack entry
    bool operator==(const Permissions&) const = default;
};

// One change to a layout.
template <class P>
struct Action {
    // Take the panel from where it is and put it beside the anchor.
    struct Move {
        P panel;
        P anchor;
        Placement<P> placement;
        bool operator==(const Move&) const = default;
    };
    // Take the panel out and put it alone in a new floating window.
    struct Float {
        P panel;
        Rect rect{};
        bool operator==(const Float&) const = default;
    };
    struct Close {
        P panel;
        bool operator==(const Close&) const = default;
    };
    // The shown tab of its group or window, or an expanded stack entry.
    struct Activate {
        P panel;
        bool operator==(const Activate&) const = default;
    };
    // At the end of the anchor's group, or alone in an empty layout.
    struct Open {
        P panel;
        std::optional<P> anchor;
        bool operator==(const Open&) const = default;
    };
    struct OpenAt {
        P panel;
        P anchor;
        Placement<P> placement;
        bool operator==(const OpenAt&) const = default;
    };
    // A new rectangle for the floating window that holds the panel.
    struct MoveFloating {
        P panel;
        Rect rect{};
        bool operator==(const MoveFloating&) const = default;
    };
    // The split reached from the root by `path` (false: first, true: second).
    struct ResizeSplit {
        std::vector<bool> path;
        SplitSize size;
        bool operator==(const ResizeSplit&) const = default;
    };
    struct SetStackOpen {
        P panel;
        bool open = true;
        bool operator==(const SetStackOpen&) const = default;
    };
    // Sets or (with none) clears the weight of the panel's stack entry.
    struct ResizeStack {
        P panel;
        std::optional<float> height;
        bool operator==(const ResizeStack&) const = default;
    };

    std::variant<Move, Float, Close, Activate, Open, OpenAt, MoveFloating, ResizeSplit,
                 SetStackOpen, ResizeStack>
        kind;

    bool operator==(const Action&) const = default;
};

// Whether the permission function allows the action; the first missing flag
// gives NotAllowed.
template <class P, class F>
DockResult check_permissions(const Action<P>& action, F&& permissions);

template <class P>
struct Layout {
    std::optional<Node<P>> root; // none when nothing is docked
    std::vector<Floating<P>> floating;

    // Success, or the first broken limit, index, duplicate or number rule.
    DockResult validate() const;

    // At most 4096 panels: the tree's depth-first, then each window's.
    std::vector<P> panels() const;
    bool contains(const P& panel) const;

    // Whether one group of the tree, or one floating window, holds both.
    bool same_group(const P& a, const P& b) const;

    // Removes the panel; its entry, or none when it was not in the layout.
    // Groups and windows left empty go.
    std::optional<StackEntry<P>> take(const P& panel);

    // The entry's panel beside the anchor (a floating window's before the
    // tree): UnsupportedPlacement for a side split in a window,
    // MissingDestination when no group or window holds the anchor.
    DockResult insert(const StackEntry<P>& entry, const P& anchor, const Placement<P>& placement);

    // Puts a panel that is not in the layout back where the location says.
    // On failure the layout is unchanged.
    DockResult restore(const P& panel, const Location<P>& location);

    // Carries the action out with no permission check. On failure the layout
    // may be partly changed (a Move whose insert fails has taken its panel).
    DockResult apply_inner(const Action<P>& action);

    // The guarded entry: checks the layout, the permissions, applies the
    // action to a copy, checks the copy and only then replaces the layout.
    // `permissions` maps a panel to its Permissions.
    template <class F>
    DockResult apply_with_permissions(Action<P> action, F&& permissions) {
        if (DockResult valid = validate(); !valid) return valid;
        if (DockResult allowed = check_permissions(action, permissions); !allowed) return allowed;
        Layout copy = *this;
        if (DockResult applied = copy.apply_inner(action); !applied) return applied;
        if (DockResult valid = copy.validate(); !valid) return valid;
        *this = std::move(copy);
        return {};
    }

    bool operator==(const Layout&) const = default;
};

template <class P, class F>
DockResult check_permissions(const Action<P>& action, F&& permissions) {
    using A = Action<P>;
    auto need = [&](const P& panel, bool Permissions::*flag) -> bool {
        const Permissions given = permissions(panel);
        return given.*flag;
    };
    bool ok = true;
    if (const auto* m = std::get_if<typename A::Move>(&action.kind)) {
        ok = need(m->panel, &Permissions::movable) &&
             (m->placement.side_split() || need(m->anchor, &Permissions::accepts_tabs));
    } else if (const auto* o = std::get_if<typename A::OpenAt>(&action.kind)) {
        ok = need(o->panel, &Permissions::movable) &&
             (o->placement.side_split() || need(o->anchor, &Permissions::accepts_tabs));
    } else if (const auto* f = std::get_if<typename A::Float>(&action.kind)) {
        ok = need(f->panel, &Permissions::floatable) && need(f->panel, &Permissions::movable);
    } else if (const auto* c = std::get_if<typename A::Close>(&action.kind)) {
        ok = need(c->panel, &Permissions::closable);
    } else if (const auto* op = std::get_if<typename A::Open>(&action.kind)) {
        ok = !op->anchor || need(*op->anchor, &Permissions::accepts_tabs);
    } else if (const auto* mf = std::get_if<typename A::MoveFloating>(&action.kind)) {
        ok = need(mf->panel, &Permissions::movable);
    }
    if (!ok) return zendral_base::fail(DockError::NotAllowed);
    return {};
}

// --- Operations on a subtree ---

// The first panel depth-first (a tab group's first member, not its shown
// one), or none when the subtree holds no panel.
template <class P>
std::optional<P> first_panel(const Node<P>& node);

// Appends every panel of the subtree, depth-first.
template <class P>
void node_members(const Node<P>& node, std::vector<P>& out);

// Inserts the entry's panel at the anchor's group; false when no group of
// the subtree holds the anchor. A side split drops the entry's open and
// height; a stack group takes the whole entry; a tab group shows the panel.
template <class P>
bool insert_node(Node<P>& node, const StackEntry<P>& entry, const P& anchor,
                 const Placement<P>& placement);

// The subtree without the panel (both sides of every split are visited),
// or none when nothing is left; `removed` receives the panel's entry.
template <class P>
std::optional<Node<P>> remove_node(Node<P> node, const P& panel,
                                   std::optional<StackEntry<P>>& removed);

// Where the panel could go back after being taken, or none when the subtree
// does not hold it.
template <class P>
std::optional<Location<P>> node_location(const Node<P>& node, const P& panel);

// The panel's entry in the first stack group that holds it, or null.
template <class P>
StackEntry<P>* stack_entry_mut(Node<P>& node, const P& panel);

// Makes the panel visible in its group: the shown tab, or an open entry.
template <class P>
bool activate(Node<P>& node, const P& panel);

// Turns every one-member tab group of the panel into a stack group.
template <class P>
void restore_stack_kind(Node<P>& node, const P& panel);

// Gives the size to the split nearest the root that directly holds the
// panel's one-member tab group.
template <class P>
bool restore_parent_size(Node<P>& node, const P& panel, SplitSize size);

// Wraps the largest subtree whose panels are exactly `set` in a new split
// with the panel in a tab group of its own on the zone's side.
template <class P>
bool restore_around_subtree(Node<P>& node, const P& panel, const std::unordered_set<P>& set,
                            Zone zone, SplitSize size);

} // namespace loom_ui::docking
