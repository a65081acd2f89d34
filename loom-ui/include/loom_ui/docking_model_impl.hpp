// The definitions of the docking model's templates (docking_model.hpp). The
// library instantiates them for the application's Panel; include this file
// only where the model is used with another panel type.
#pragma once

#include <algorithm>
#include <cmath>

#include "loom_ui/docking_model.hpp"

namespace loom_ui::docking {

namespace detail {

template <class P>
bool holds(const std::vector<P>& list, const P& panel) {
    return std::find(list.begin(), list.end(), panel) != list.end();
}

// Tests a single group. A split gives false even when one of its subtrees holds the panel, because
// descending is the job of group_of.
template <class P>
bool group_holds(const Node<P>& node, const P& panel) {
    if (const auto* tabs = std::get_if<typename Node<P>::Tabs>(&node.kind))
        return holds(tabs->panels, panel);
    if (const auto* stack = std::get_if<typename Node<P>::Stack>(&node.kind)) {
        for (const StackEntry<P>& e : stack->entries)
            if (e.panel == panel) return true;
    }
    return false;
}

// The first group depth-first that holds the panel, or null.
template <class P>
Node<P>* group_of(Node<P>& node, const P& panel) {
    if (auto* split = std::get_if<typename Node<P>::Split>(&node.kind)) {
        if (Node<P>* found = group_of(*split->first, panel)) return found;
        return group_of(*split->second, panel);
    }
    return group_holds(node, panel) ? &node : nullptr;
}

// The const_cast is sound because the overload it calls reads the tree without writing, and the
// result goes back to being a pointer to const.
template <class P>
const Node<P>* group_of(const Node<P>& node, const P& panel) {
    return group_of(const_cast<Node<P>&>(node), panel);
}

// The group's members, in list order.
template <class P>
std::vector<P> group_members(const Node<P>& group) {
    if (const auto* tabs = std::get_if<typename Node<P>::Tabs>(&group.kind)) return tabs->panels;
    // Entries are copied out in index order, so a position found in this list is also valid in the
    // stack's own entries. A split yields an empty list.
    std::vector<P> out;
    if (const auto* stack = std::get_if<typename Node<P>::Stack>(&group.kind))
        for (const StackEntry<P>& e : stack->entries) out.push_back(e.panel);
    return out;
}

// Where a panel goes in a list for a placement that joins the group: right
// after the anchor for Center, in front of `before`, or at the end.
template <class P>
std::size_t join_position(const std::vector<P>& members, const P& anchor,
                          const Placement<P>& placement) {
    // insert_node and Layout::insert deal with side splits before calling, so a Split placement
    // seen here means Center. With members {a, b, c} and anchor a the result is 1, giving {a, new,
    // b, c}.
    if (std::holds_alternative<typename Placement<P>::Split>(placement.kind)) {
        auto at = std::find(members.begin(), members.end(), anchor);
        return at == members.end() ? members.size()
                                   : static_cast<std::size_t>(at - members.begin()) + 1;
    }
    const auto& tab = std::get<typename Placement<P>::Tab>(placement.kind);
    if (!tab.before) return members.size();
    // A `before` panel that is not listed gives the end position, so the new panel is appended
    // without any error. Callers that want a strict match check same_group first.
    auto at = std::find(members.begin(), members.end(), *tab.before);
    return static_cast<std::size_t>(at - members.begin());
}

// Removes the first occurrence of the panel and keeps the shown member
// shown; when the shown member itself went, the one that moved into its
// index (or the new last one) is shown. False when the panel is not listed.
template <class P>
bool remove_member(std::vector<P>& panels, std::size_t& active, const P& panel) {
    auto at = std::find(panels.begin(), panels.end(), panel);
    if (at == panels.end()) return false;
    const std::size_t k = static_cast<std::size_t>(at - panels.begin());
    // The old size is taken before the erase so that the next test can tell a valid `active` from
    // one that was already out of range. The latter is repaired by the else branch.
    const std::size_t n = panels.size();
    panels.erase(at);
    if (active < n && active != k) {
        // Members after the removed one slide down by one. In {a, b, c, d} with active 2, removing
        // a makes active 1, which is still c.
        if (active > k) --active;
    } else {
        // In {a, b, c, d} with active 2, removing c gives min(2, 2) = 2, now d. With active 3,
        // removing d gives min(3, 2) = 2, again the last one. An emptied list gets 0.
        active = panels.empty() ? 0 : std::min(k, panels.size() - 1);
    }
    return true;
}

// A new split of the panel, alone in a tab group, and `other`, the panel on
// the zone's side.
template <class P>
Node<P> wrap(Node<P> other, const P& panel, Zone zone, SplitSize size) {
    // Center has no case of its own here and would be treated like Right, so callers test
    // side_split() before they get this far.
    const SplitAxis axis =
        zone == Zone::Top || zone == Zone::Bottom ? SplitAxis::Vertical : SplitAxis::Horizontal;
    Node<P> alone = Node<P>::tabs({panel}, 0);
    // The order of the children expresses the side: Left and Top put the new panel first, Right
    // and Bottom put it second. node_location reads the side back by the same convention.
    if (zone == Zone::Left || zone == Zone::Top)
        return Node<P>::split(axis, size, std::move(alone), std::move(other));
    return Node<P>::split(axis, size, std::move(other), std::move(alone));
}

// Tracks the distinct panels of a walk: TooLarge past 4096, DuplicatePanel
// for one seen before.
template <class P>
DockResult see(std::unordered_set<P>& seen, const P& panel) {
    // The count is tested before the insertion, so once the set is full even a repeated panel
    // reports TooLarge and not DuplicatePanel.
    if (seen.size() >= kMaxPanels) return zendral_base::fail(DockError::TooLarge);
    if (!seen.insert(panel).second) return zendral_base::fail(DockError::DuplicatePanel);
    return {};
}

} // namespace detail

// --- Operations on a subtree ---

template <class P>
std::optional<P> first_panel(const Node<P>& node) {
    using N = Node<P>;
    if (const auto* split = std::get_if<typename N::Split>(&node.kind)) {
        // An empty first subtree does not end the search; the second one is tried next. The result
        // is null when the subtree lists no panel at all.
        if (std::optional<P> p = first_panel(*split->first)) return p;
        return first_panel(*split->second);
    }
    if (const auto* tabs = std::get_if<typename N::Tabs>(&node.kind)) {
        if (tabs->panels.empty()) return std::nullopt;
        // This is the first panel in list order, which need not be the shown one.
        return tabs->panels.front();
    }
    const auto& stack = std::get<typename N::Stack>(node.kind);
    if (stack.entries.empty()) return std::nullopt;
    return stack.entries.front().panel;
}

// Appends to `out` without clearing it, first subtree before second, and keeps duplicates. The
// recursion depends on the appending, and callers that reuse a list must empty it themselves.
template <class P>
void node_members(const Node<P>& node, std::vector<P>& out) {
    using N = Node<P>;
    if (const auto* split = std::get_if<typename N::Split>(&node.kind)) {
        node_members(*split->first, out);
        node_members(*split->second, out);
        return;
    }
    std::vector<P> members = detail::group_members(node);
    out.insert(out.end(), members.begin(), members.end());
}

// Returns false and leaves the tree alone when the anchor is not in it. It does not look for
// entry.panel elsewhere in the tree, so the caller has to take the panel out first or know that it
// is absent.
template <class P>
bool insert_node(Node<P>& node, const StackEntry<P>& entry, const P& anchor,
                 const Placement<P>& placement) {
    using N = Node<P>;
    N* group = detail::group_of(node, anchor);
    if (group == nullptr) return false;
    if (placement.side_split()) {
        const Zone zone = std::get<typename Placement<P>::Split>(placement.kind).zone;
        // The group is moved out and then its own slot is overwritten with the new split, which
        // holds the old group as a child. The parent keeps pointing at the same slot, so no link
        // above needs to change. The new panel starts in a tab group, so the entry's open state
        // and height are dropped.
        N old = std::move(*group);
        *group = detail::wrap(std::move(old), entry.panel, zone, SplitSize::ratio(0.5f));
        return true;
    }
    if (auto* tabs = std::get_if<typename N::Tabs>(&group->kind)) {
        const std::size_t at = detail::join_position(tabs->panels, anchor, placement);
        tabs->panels.insert(tabs->panels.begin() + static_cast<std::ptrdiff_t>(at), entry.panel);
        // The inserted tab becomes the shown one. With tabs {a, b} and Center on a, the position
        // is 1, the list becomes {a, new, b} and active is 1.
        tabs->active = at;
        return true;
    }
    auto& stack = std::get<typename N::Stack>(group->kind);
    const std::size_t at = detail::join_position(detail::group_members(*group), anchor, placement);
    // The whole entry goes in, so a panel moved from one stack to another keeps its open state and
    // height.
    stack.entries.insert(stack.entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return true;
}

// Consumes the node and returns what is left of it, or null when nothing is. Groups that are empty
// are pruned on the way, whether or not they held the panel. `removed` is written just when the
// panel is found, so the caller must pass it in empty to tell the cases apart.
template <class P>
std::optional<Node<P>> remove_node(Node<P> node, const P& panel,
                                   std::optional<StackEntry<P>>& removed) {
    using N = Node<P>;
    if (auto* split = std::get_if<typename N::Split>(&node.kind)) {
        // Both sides are processed even after a hit, because each child has been moved from and
        // must be handed back. Axis and size are not touched by those moves and can still be read
        // below.
        std::optional<N> first = remove_node(std::move(*split->first), panel, removed);
        std::optional<N> second = remove_node(std::move(*split->second), panel, removed);
        if (first && second)
            return N::split(split->axis, split->size, std::move(*first), std::move(*second));
        // When one side vanishes, the survivor takes the place of the split, whose size is lost.
        // Removing a from a split of {a} and {b} leaves the plain group {b}.
        if (first) return first;
        return second;
    }
    if (auto* tabs = std::get_if<typename N::Tabs>(&node.kind)) {
        // Tab groups store no stack state, so an open entry without a height is made up for the
        // panel.
        if (detail::remove_member(tabs->panels, tabs->active, panel))
            removed = StackEntry<P>{panel, true, std::nullopt};
        if (tabs->panels.empty()) return std::nullopt;
        return node;
    }
    auto& stack = std::get<typename N::Stack>(node.kind);
    auto at = std::find_if(stack.entries.begin(), stack.entries.end(),
                           [&](const StackEntry<P>& e) { return e.panel == panel; });
    if (at != stack.entries.end()) {
        // The entry is copied before the erase, which would invalidate the iterator.
        removed = *at;
        stack.entries.erase(at);
    }
    if (stack.entries.empty()) return std::nullopt;
    return node;
}

// Describes where the panel sits so that Layout::restore can put it back later. The group itself
// supplies the anchor if it has other members; otherwise the anchor stays empty and an enclosing
// split fills it in while the recursion unwinds. A panel that is the whole tree ends up with no
// anchor.
template <class P>
std::optional<Location<P>> node_location(const Node<P>& node, const P& panel) {
    using N = Node<P>;
    if (const auto* split = std::get_if<typename N::Split>(&node.kind)) {
        bool in_first = true;
        std::optional<Location<P>> loc = node_location(*split->first, panel);
        if (!loc) {
            in_first = false;
            loc = node_location(*split->second, panel);
        }
        // An anchor that is already set came from a deeper level, which is the closer description,
        // so outer splits leave it alone.
        if (!loc || loc->anchor) return loc;
        // Alone on its side: remembered by the subtree on the other side.
        const N& other = in_first ? *split->second : *split->first;
        std::optional<P> anchor = first_panel(other);
        // The other side lists no panel to anchor to, so the search goes on with the next split
        // up.
        if (!anchor) return loc;
        loc->anchor = anchor;
        Zone zone;
        if (split->axis == SplitAxis::Horizontal)
            zone = in_first ? Zone::Left : Zone::Right;
        else
            zone = in_first ? Zone::Top : Zone::Bottom;
        // Replaces the tab placement that the group set. For a horizontal split of {a} and {b, c},
        // the location of a becomes anchor b, zone Left, the split's size and sibling {b, c}.
        loc->placement = Placement<P>::split(zone);
        loc->size = split->size;
        loc->sibling.clear();
        node_members(other, loc->sibling);
        return loc;
    }
    const std::vector<P> members = detail::group_members(node);
    auto at = std::find(members.begin(), members.end(), panel);
    if (at == members.end()) return std::nullopt;
    Location<P> loc;
    // Any other member will do as anchor, since it just identifies the group; the exact position
    // is carried by `before`. For b in {a, b, c} the anchor is a and `before` is c.
    for (const P& m : members) {
        if (!(m == panel)) {
            loc.anchor = m;
            break;
        }
    }
    std::optional<P> before;
    // The last member has no successor, and an empty `before` means the end of the list when it is
    // put back.
    if (at + 1 != members.end()) before = *(at + 1);
    loc.placement = Placement<P>::tab(before);
    // Recorded even if the panel is alone in its stack, so that restoring can build a stack again
    // and not a tab group.
    if (const auto* stack = std::get_if<typename N::Stack>(&node.kind)) {
        const StackEntry<P>& e = stack->entries[static_cast<std::size_t>(at - members.begin())];
        loc.stack = typename Location<P>::Stack{e.open, e.height};
    }
    return loc;
}

// Null means either that the panel is absent or that it sits in a tab group. The pointer refers
// into the entries vector, so it must not be kept across an insertion, a removal or a change of
// the group.
template <class P>
StackEntry<P>* stack_entry_mut(Node<P>& node, const P& panel) {
    using N = Node<P>;
    if (auto* split = std::get_if<typename N::Split>(&node.kind)) {
        if (StackEntry<P>* e = stack_entry_mut(*split->first, panel)) return e;
        return stack_entry_mut(*split->second, panel);
    }
    if (auto* stack = std::get_if<typename N::Stack>(&node.kind)) {
        for (StackEntry<P>& e : stack->entries)
            if (e.panel == panel) return &e;
    }
    return nullptr;
}

template <class P>
bool activate(Node<P>& node, const P& panel) {
    using N = Node<P>;
    N* group = detail::group_of(node, panel);
    if (group == nullptr) return false;
    if (auto* tabs = std::get_if<typename N::Tabs>(&group->kind)) {
        // group_of has already found the panel in this group, so the search cannot reach the end
        // and the index is valid.
        tabs->active = static_cast<std::size_t>(
            std::find(tabs->panels.begin(), tabs->panels.end(), panel) - tabs->panels.begin());
        return true;
    }
    // In a stack, activating means opening. The other entries keep their state, since several may
    // be open at once.
    for (StackEntry<P>& e : std::get<typename N::Stack>(group->kind).entries) {
        if (e.panel == panel) {
            e.open = true;
            break;
        }
    }
    return true;
}

// Converts a tab group holding just this panel into a stack of one. A group with other members is
// left as it is, so a panel that joined existing tabs stays a tab.
template <class P>
void restore_stack_kind(Node<P>& node, const P& panel) {
    using N = Node<P>;
    if (auto* split = std::get_if<typename N::Split>(&node.kind)) {
        restore_stack_kind(*split->first, panel);
        restore_stack_kind(*split->second, panel);
        return;
    }
    if (auto* tabs = std::get_if<typename N::Tabs>(&node.kind)) {
        // The assignment destroys the alternative that `tabs` points to, so nothing may use that
        // pointer afterwards.
        if (tabs->panels.size() == 1 && tabs->panels.front() == panel)
            node = N::stack({StackEntry<P>{panel, true, std::nullopt}});
    }
}

// Finds the split that has the panel, alone in a tab group, as a direct child and gives it the
// size. Returns false when the panel shares its group or is the whole tree, as no split then
// belongs to it alone.
template <class P>
bool restore_parent_size(Node<P>& node, const P& panel, SplitSize size) {
    using N = Node<P>;
    auto* split = std::get_if<typename N::Split>(&node.kind);
    if (split == nullptr) return false;
    auto alone = [&](const N& child) {
        // A stack of one does not count as alone, so this has to run before restore_stack_kind
        // turns the tab group into a stack.
        const auto* tabs = std::get_if<typename N::Tabs>(&child.kind);
        return tabs != nullptr && tabs->panels.size() == 1 && tabs->panels.front() == panel;
    };
    if (alone(*split->first) || alone(*split->second)) {
        split->size = size;
        return true;
    }
    return restore_parent_size(*split->first, panel, size) ||
           restore_parent_size(*split->second, panel, size);
}

// Searches from the top for the subtree whose panels are the given set and splits the new panel
// off it. The order and the arrangement inside the subtree do not matter.
template <class P>
bool restore_around_subtree(Node<P>& node, const P& panel, const std::unordered_set<P>& set,
                            Zone zone, SplitSize size) {
    using N = Node<P>;
    std::vector<P> members;
    node_members(node, members);
    // Equal counts plus membership prove that the two sets are equal only if the subtree has no
    // duplicates, which Layout::restore establishes by validating first. With the set {b, c} and a
    // tree of {d} beside a split of {b} and {c}, the root fails with three members, {d} fails, and
    // the inner split matches.
    const bool matches =
        members.size() == set.size() &&
        std::all_of(members.begin(), members.end(), [&](const P& m) { return set.count(m) > 0; });
    if (matches) {
        N old = std::move(node);
        node = detail::wrap(std::move(old), panel, zone, size);
        return true;
    }
    auto* split = std::get_if<typename N::Split>(&node.kind);
    if (split == nullptr) return false;
    return restore_around_subtree(*split->first, panel, set, zone, size) ||
           restore_around_subtree(*split->second, panel, set, zone, size);
}

// --- Layout ---

template <class P>
DockResult Layout<P>::validate() const {
    using N = Node<P>;
    using zendral_base::fail;
    if (floating.size() > kMaxWindows) return fail(DockError::TooLarge);
    // One set serves the tree and the floating windows, so a panel present in both counts as a
    // duplicate.
    std::unordered_set<P> seen;
    if (root) {
        // An explicit work list replaces recursion, so a tree of any depth meets the depth limit
        // without using up the call stack. The root counts as level 1.
        std::vector<std::pair<const N*, std::size_t>> todo{{&*root, 1}};
        std::size_t taken = 0;
        while (!todo.empty()) {
            // The pair is copied, not referenced, because pop_back destroys the element.
            const auto [node, depth] = todo.back();
            todo.pop_back();
            ++taken;
            if (depth > kMaxDepth || taken > kMaxNodes) return fail(DockError::TooLarge);
            if (const auto* tabs = std::get_if<typename N::Tabs>(&node->kind)) {
                if (tabs->panels.size() > kMaxMembers) return fail(DockError::TooLarge);
                // An empty tab group in the tree is accepted if its active index is 0. Otherwise
                // the index must name a member.
                if (tabs->active >= tabs->panels.size() &&
                    !(tabs->panels.empty() && tabs->active == 0))
                    return fail(DockError::ActiveOutOfBounds);
                for (const P& p : tabs->panels)
                    if (DockResult r = detail::see(seen, p); !r) return r;
            } else if (const auto* split = std::get_if<typename N::Split>(&node->kind)) {
                if (!usable_size(split->size)) return fail(DockError::InvalidGeometry);
                // The second child is pushed first so that the first one is popped first, which
                // makes the walk depth-first in list order.
                todo.emplace_back(&*split->second, depth + 1);
                todo.emplace_back(&*split->first, depth + 1);
            } else {
                const auto& stack = std::get<typename N::Stack>(node->kind);
                if (stack.entries.size() > kMaxMembers) return fail(DockError::TooLarge);
                for (const StackEntry<P>& e : stack.entries) {
                    if (!usable_height(e.height)) return fail(DockError::InvalidGeometry);
                    if (DockResult r = detail::see(seen, e.panel); !r) return r;
                }
            }
        }
    }
    // Unlike a tab group in the tree, a floating window must have at least one panel.
    for (const Floating<P>& window : floating) {
        if (!usable_rect(window.rect) || window.panels.empty())
            return fail(DockError::InvalidGeometry);
        if (window.panels.size() > kMaxMembers) return fail(DockError::TooLarge);
        if (window.active >= window.panels.size()) return fail(DockError::ActiveOutOfBounds);
        for (const P& p : window.panels)
            if (DockResult r = detail::see(seen, p); !r) return r;
    }
    return {};
}

// Lists the tree's panels first and then the windows', without requiring a valid layout: the node,
// window and panel limits bound the work and the result.
template <class P>
std::vector<P> Layout<P>::panels() const {
    using N = Node<P>;
    std::vector<P> out;
    auto add = [&](const P& p) {
        if (out.size() >= kMaxPanels) return false;
        out.push_back(p);
        return true;
    };
    if (root) {
        std::vector<const N*> todo{&*root};
        std::size_t taken = 0;
        while (!todo.empty() && taken < kMaxNodes && out.size() < kMaxPanels) {
            const N* node = todo.back();
            todo.pop_back();
            ++taken;
            if (const auto* split = std::get_if<typename N::Split>(&node->kind)) {
                todo.push_back(&*split->second);
                todo.push_back(&*split->first);
                continue;
            }
            // The break leaves just this inner loop; the size test in the outer condition then
            // ends the walk.
            for (const P& p : detail::group_members(*node))
                if (!add(p)) break;
        }
    }
    const std::size_t windows = std::min(floating.size(), kMaxWindows);
    for (std::size_t w = 0; w < windows && out.size() < kMaxPanels; ++w)
        for (const P& p : floating[w].panels)
            if (!add(p)) break;
    return out;
}

template <class P>
bool Layout<P>::contains(const P& panel) const {
    // Builds the full list for each call, and so works within the limits of panels().
    return detail::holds(panels(), panel);
}

template <class P>
bool Layout<P>::same_group(const P& a, const P& b) const {
    if (root) {
        // Every group of the tree, not only the first that holds a.
        std::vector<const Node<P>*> todo{&*root};
        while (!todo.empty()) {
            const Node<P>* node = todo.back();
            todo.pop_back();
            if (const auto* split = std::get_if<typename Node<P>::Split>(&node->kind)) {
                todo.push_back(&*split->second);
                todo.push_back(&*split->first);
            } else if (detail::group_holds(*node, a) && detail::group_holds(*node, b)) {
                return true;
            }
        }
    }
    for (const Floating<P>& window : floating)
        if (detail::holds(window.panels, a) && detail::holds(window.panels, b)) return true;
    return false;
}

// Removes the panel from the tree or, failing that, from the first window that holds it, and
// returns its entry so that it can be inserted elsewhere. Null means it was not found.
template <class P>
std::optional<StackEntry<P>> Layout<P>::take(const P& panel) {
    std::optional<StackEntry<P>> removed;
    if (root) {
        // remove_node consumes its argument, so the tree is moved out and the remainder assigned
        // back. Taking the last panel leaves no root.
        Node<P> old = std::move(*root);
        root = remove_node(std::move(old), panel, removed);
    }
    if (!removed) {
        for (Floating<P>& window : floating) {
            if (detail::remove_member(window.panels, window.active, panel)) {
                removed = StackEntry<P>{panel, true, std::nullopt};
                break;
            }
        }
    }
    // Dropping windows waits until the loop is over, because erasing inside it would invalidate
    // the iteration. validate() rejects empty windows, so one that lost its last panel has to go.
    std::erase_if(floating, [](const Floating<P>& w) { return w.panels.empty(); });
    return removed;
}

// Looks for the anchor in the windows first and then in the tree. It does not check that the
// entry's panel is absent; callers make sure of that.
template <class P>
DockResult Layout<P>::insert(const StackEntry<P>& entry, const P& anchor,
                             const Placement<P>& placement) {
    using zendral_base::fail;
    for (Floating<P>& window : floating) {
        if (!detail::holds(window.panels, anchor)) continue;
        // A window is a flat list of tabs with no tree inside, so there is nothing to split.
        if (placement.side_split()) return fail(DockError::UnsupportedPlacement);
        const std::size_t at = detail::join_position(window.panels, anchor, placement);
        window.panels.insert(window.panels.begin() + static_cast<std::ptrdiff_t>(at), entry.panel);
        window.active = at;
        return {};
    }
    if (!root || !insert_node(*root, entry, anchor, placement))
        return fail(DockError::MissingDestination);
    return {};
}

namespace detail {

// Adds a panel that is not present beside the anchor: a `before` panel must
// share the anchor's group or window.
template <class P>
DockResult open_at(Layout<P>& layout, const P& panel, const P& anchor,
                   const Placement<P>& placement) {
    if (const auto* tab = std::get_if<typename Placement<P>::Tab>(&placement.kind)) {
        // Checked here because join_position would quietly append when `before` is not in the
        // anchor's list.
        if (tab->before && !layout.same_group(*tab->before, anchor))
            return zendral_base::fail(DockError::MissingDestination);
    }
    return layout.insert(StackEntry<P>{panel, true, std::nullopt}, anchor, placement);
}

} // namespace detail

// Puts back a panel that is not in the layout at a location of the kind node_location produces.
// The changes are made on a copy that replaces the layout after the last check, so a failure
// leaves the layout as it was.
template <class P>
DockResult Layout<P>::restore(const P& panel, const Location<P>& location) {
    using zendral_base::fail;
    if (DockResult valid = validate(); !valid) return valid;
    if (contains(panel)) return fail(DockError::DuplicatePanel);
    if (location.size && !usable_size(*location.size)) return fail(DockError::InvalidGeometry);
    if (location.stack && !usable_height(location.stack->height))
        return fail(DockError::InvalidGeometry);

    Layout copy = *this;
    if (location.floating) {
        if (!usable_rect(*location.floating)) return fail(DockError::InvalidGeometry);
        if (location.anchor) {
            // The anchor may have been docked in the tree since, and then it no longer stands for
            // the remembered window. When the window still exists the panel joins it, and the
            // remembered rectangle is not applied.
            const bool in_window =
                std::any_of(copy.floating.begin(), copy.floating.end(), [&](const Floating<P>& w) {
                    return detail::holds(w.panels, *location.anchor);
                });
            if (!in_window) return fail(DockError::MissingDestination);
            if (DockResult r = detail::open_at(copy, panel, *location.anchor, location.placement);
                !r)
                return r;
        } else {
            copy.floating.push_back(Floating<P>{{panel}, 0, *location.floating});
        }
    } else if (location.anchor) {
        const P& anchor = *location.anchor;
        if (!copy.contains(anchor)) return fail(DockError::MissingDestination);
        // With a sibling list the panel goes back beside the entire subtree it used to border, not
        // just beside the anchor's group. If those panels no longer form one subtree, restoring
        // fails.
        if (location.placement.side_split() && !location.sibling.empty()) {
            if (location.sibling.size() > kMaxPanels) return fail(DockError::TooLarge);
            std::unordered_set<P> set;
            for (const P& p : location.sibling)
                if (!set.insert(p).second) return fail(DockError::UnsupportedPlacement);
            if (set.count(anchor) == 0) return fail(DockError::UnsupportedPlacement);
            if (!copy.root) return fail(DockError::MissingDestination);
            const Zone zone = std::get<typename Placement<P>::Split>(location.placement.kind).zone;
            if (!restore_around_subtree(*copy.root, panel, set, zone,
                                        location.size.value_or(SplitSize::ratio(0.5f))))
                return fail(DockError::MissingDestination);
        } else {
            if (DockResult r = detail::open_at(copy, panel, anchor, location.placement); !r)
                return r;
            // The result is ignored on purpose of the placement: a panel that joined a group has
            // no split of its own to size.
            if (location.size && copy.root) restore_parent_size(*copy.root, panel, *location.size);
        }
    } else {
        // No anchor means the panel was the whole tree, so it can return only while the tree is
        // empty.
        if (copy.root) return fail(DockError::MissingDestination);
        copy.root = Node<P>::tabs({panel}, 0);
    }
    // Comes after the size step, which recognises the panel by its tab group. A panel that landed
    // in a stack gets its old state back; for one among tabs or in a window the lookup gives null
    // and the state is dropped.
    if (location.stack && copy.root) {
        restore_stack_kind(*copy.root, panel);
        if (StackEntry<P>* e = stack_entry_mut(*copy.root, panel)) {
            e->open = location.stack->open;
            e->height = location.stack->height;
        }
    }
    // The additions may have pushed the copy past a limit such as depth or group size, so it is
    // validated again before it is accepted.
    if (DockResult valid = copy.validate(); !valid) return valid;
    *this = std::move(copy);
    return {};
}

// Works directly on the layout. In a move, insert can still refuse after take has removed the
// panel, for instance for a side split beside a floating anchor, so a caller that needs all or
// nothing must run this on a copy.
template <class P>
DockResult Layout<P>::apply_inner(const Action<P>& action) {
    using A = Action<P>;
    using zendral_base::fail;
    if (const auto* m = std::get_if<typename A::Move>(&action.kind)) {
        // The panel is taken out before it is inserted, so it could not serve as its own anchor.
        if (m->panel == m->anchor) return fail(DockError::UnsupportedPlacement);
        if (!contains(m->anchor)) return fail(DockError::MissingDestination);
        if (const auto* tab = std::get_if<typename Placement<P>::Tab>(&m->placement.kind);
            tab && tab->before) {
            if (*tab->before == m->panel) {
                // Placing a panel in front of itself within the anchor's group changes nothing, so
                // this succeeds without touching the layout.
                if (same_group(m->panel, m->anchor)) return {};
                return fail(DockError::UnsupportedPlacement);
            }
            if (!same_group(*tab->before, m->anchor)) return fail(DockError::MissingDestination);
        }
        // Taking first means that the position is worked out in a list without the panel. Moving a
        // before c in {a, b, c} leaves {b, c}, finds index 1 and gives {b, a, c}.
        std::optional<StackEntry<P>> entry = take(m->panel);
        if (!entry) return fail(DockError::MissingPanel);
        return insert(*entry, m->anchor, m->placement);
    }
    if (const auto* f = std::get_if<typename A::Float>(&action.kind)) {
        // The rectangle is checked before the panel is taken, so a bad one leaves the layout
        // unchanged.
        if (!usable_rect(f->rect)) return fail(DockError::InvalidGeometry);
        if (!take(f->panel)) return fail(DockError::MissingPanel);
        floating.push_back(Floating<P>{{f->panel}, 0, f->rect});
        return {};
    }
    if (const auto* c = std::get_if<typename A::Close>(&action.kind)) {
        if (!take(c->panel)) return fail(DockError::MissingPanel);
        return {};
    }
    if (const auto* a = std::get_if<typename A::Activate>(&action.kind)) {
        if (root && activate(*root, a->panel)) return {};
        for (Floating<P>& window : floating) {
            auto at = std::find(window.panels.begin(), window.panels.end(), a->panel);
            if (at == window.panels.end()) continue;
            window.active = static_cast<std::size_t>(at - window.panels.begin());
            return {};
        }
        return fail(DockError::MissingPanel);
    }
    if (const auto* o = std::get_if<typename A::Open>(&action.kind)) {
        // Opening a panel that is already present just shows it where it is; the anchor is
        // ignored.
        if (contains(o->panel)) return apply_inner(A{typename A::Activate{o->panel}});
        if (!o->anchor) {
            if (root) return fail(DockError::MissingDestination);
            root = Node<P>::tabs({o->panel}, 0);
            return {};
        }
        for (Floating<P>& window : floating) {
            if (!detail::holds(window.panels, *o->anchor)) continue;
            window.panels.push_back(o->panel);
            window.active = window.panels.size() - 1;
            return {};
        }
        if (!root || !insert_node(*root, StackEntry<P>{o->panel, true, std::nullopt}, *o->anchor,
                                  Placement<P>::tab()))
            return fail(DockError::MissingDestination);
        return {};
    }
    if (const auto* o = std::get_if<typename A::OpenAt>(&action.kind)) {
        // For a panel already present this becomes a move, with all the checks of that branch.
        if (contains(o->panel))
            return apply_inner(A{typename A::Move{o->panel, o->anchor, o->placement}});
        return detail::open_at(*this, o->panel, o->anchor, o->placement);
    }
    if (const auto* mf = std::get_if<typename A::MoveFloating>(&action.kind)) {
        if (!usable_rect(mf->rect)) return fail(DockError::InvalidGeometry);
        for (Floating<P>& window : floating) {
            // The panel merely identifies its window; the rectangle applies to the window with all
            // its tabs.
            if (!detail::holds(window.panels, mf->panel)) continue;
            window.rect = mf->rect;
            return {};
        }
        return fail(DockError::MissingPanel);
    }
    if (const auto* rs = std::get_if<typename A::ResizeSplit>(&action.kind)) {
        // 63 steps reach the deepest split of a tree of 64 levels.
        if (rs->path.size() >= kMaxDepth) return fail(DockError::TooLarge);
        if (!usable_size(rs->size)) return fail(DockError::InvalidGeometry);
        if (!root) return fail(DockError::MissingDestination);
        Node<P>* node = &*root;
        // Each step picks a child: false the first, true the second. The path {false, true} leads
        // to the second child of the root's first child, and an empty path means the root itself.
        for (const bool second : rs->path) {
            auto* split = std::get_if<typename Node<P>::Split>(&node->kind);
            if (split == nullptr) return fail(DockError::MissingDestination);
            node = second ? &*split->second : &*split->first;
        }
        auto* split = std::get_if<typename Node<P>::Split>(&node->kind);
        if (split == nullptr) return fail(DockError::MissingDestination);
        split->size = rs->size;
        return {};
    }
    if (const auto* so = std::get_if<typename A::SetStackOpen>(&action.kind)) {
        // Stacks exist just in the tree, so a floating panel or one among tabs also reports
        // MissingPanel.
        StackEntry<P>* e = root ? stack_entry_mut(*root, so->panel) : nullptr;
        if (e == nullptr) return fail(DockError::MissingPanel);
        e->open = so->open;
        return {};
    }
    // The last remaining kind has no test of its own: std::get throws for any other alternative,
    // so a new action kind needs a branch above this line.
    const auto& rh = std::get<typename A::ResizeStack>(action.kind);
    if (!usable_height(rh.height)) return fail(DockError::InvalidGeometry);
    StackEntry<P>* e = root ? stack_entry_mut(*root, rh.panel) : nullptr;
    if (e == nullptr) return fail(DockError::MissingPanel);
    e->height = rh.height;
    return {};
}

} // namespace loom_ui::docking
