/*
 * Checks the numbers a docking layout is built from, puts docking errors into words and compiles
 * the layout templates for the application's panels. The usable_ checks only answer yes or no:
 * they clamp nothing, and naming a DockError is left to the caller.
 */
#include "zendral_ui/docking_model.hpp"

#include <cmath>

#include "zendral_ui/docking.hpp"
#include "zendral_ui/docking_model_impl.hpp"

namespace zendral_ui::docking {

std::string_view message_of(DockError error) {
    switch (error) {
    case DockError::TooLarge:
        return "docking layout exceeds its size or depth limit";
    case DockError::DuplicatePanel:
        return "panel occurs in more than one docking location";
    case DockError::MissingPanel:
        return "source panel is not present in the docking layout";
    case DockError::MissingDestination:
        return "docking destination is no longer present";
    case DockError::ActiveOutOfBounds:
        return "active docking tab is out of bounds";
    case DockError::InvalidGeometry:
        return "docking geometry is not finite and bounded";
    case DockError::UnsupportedPlacement:
        return "docking destination does not support this placement";
    case DockError::NotAllowed:
        return "this panel does not allow the requested docking operation";
    }
    // Reached by a value that matches no case; with no default above, a compiler can still warn of
    // an enumerator without text.
    return "docking operation failed";
}

namespace {

// Finite and from 0 to `limit`; negative zero passes.
bool within(float v, float limit) {
    return std::isfinite(v) && v >= 0.0f && v <= limit;
}

bool bounded(float v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxExtent;
}

} // namespace

// A Ratio is a share of at most 1, so 1.5 fails; under another rule the value is an extent up to
// kMaxExtent. Zero passes either way.
bool usable_size(SplitSize size) {
    return within(size.value, size.rule == SplitSize::Rule::Ratio ? 1.0f : kMaxExtent);
}

bool usable_height(std::optional<float> height) {
    return !height || within(*height, kMaxExtent);
}

bool usable_rect(const Rect& rect) {
    const auto [x, y, width, height] = rect;
    // Each number is limited by itself, so x + width may exceed kMaxExtent.
    return bounded(x) && bounded(y) && bounded(width) && bounded(height) && width > 0.0f &&
           height > 0.0f;
}

// The application's panels; other panel types include the definitions.
template struct Layout<Panel>;
// Instantiating Layout covers its members only. A free template needs its own line here, or
// callers that see just its declaration fail to link.
template std::optional<Panel> first_panel(const Node<Panel>&);
template void node_members(const Node<Panel>&, std::vector<Panel>&);
template bool insert_node(Node<Panel>&, const StackEntry<Panel>&, const Panel&,
                          const Placement<Panel>&);
template std::optional<Node<Panel>> remove_node(Node<Panel>, const Panel&,
                                                std::optional<StackEntry<Panel>>&);
template std::optional<Location<Panel>> node_location(const Node<Panel>&, const Panel&);
template StackEntry<Panel>* stack_entry_mut(Node<Panel>&, const Panel&);
template bool activate(Node<Panel>&, const Panel&);
template void restore_stack_kind(Node<Panel>&, const Panel&);
template bool restore_parent_size(Node<Panel>&, const Panel&, SplitSize);
template bool restore_around_subtree(Node<Panel>&, const Panel&, const std::unordered_set<Panel>&,
                                     Zone, SplitSize);

} // namespace zendral_ui::docking
