// The state of a pending in-place reference edit.
//
// While a block reference is edited in place, the drawing holds working copies
// of the block's entities in the reference's space and hides the reference.
// `RefEdit` remembers what is needed to end that state; `Drawing::committed`
// and `Drawing::end_refedit_discard` (drawing.hpp) end it without saving.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_geom/mat.hpp"

namespace zendral_model {

struct Drawing;

// One member of the working set.
struct WorkItem {
    // The block entity this object is the working copy of; none for an object
    // of the drawing itself that was added to the working set.
    std::optional<Handle> source;
    Handle host; // the object in the drawing

    friend bool operator==(const WorkItem&, const WorkItem&) = default;
};

// Copied field by field; a copy shares nothing with its source.
struct RefEdit {
    std::string block;             // the block being edited
    std::vector<WorkItem> working; // in the order members were added
    // Context copies: the faded copy in the drawing, then the block entity it shows.
    std::vector<std::pair<Handle, Handle>> faded;
    // Block entities, in block coordinates, edited while in the working set and
    // later taken out of it; saving the edit uses them in place of the block's.
    std::vector<Entity> kept;
    Space space;              // holds the edited reference
    Handle insert;            // the edited reference
    zendral_geom::Mat3 xform; // block coordinates to drawing coordinates of the reference
    bool was_visible = true;  // the reference's visibility before the edit
    // Layers the drawing lacked until copies of block entities on them were
    // placed; a discarded edit takes them away again while nothing uses them.
    std::vector<std::string> made_layers;

    friend bool operator==(const RefEdit&, const RefEdit&) = default;
};

// Removes the layers the edit made (`made_layers`) that no entity of model
// space or a layout is on and that are not current (CLAYER), so that
// discarding an edit leaves the layer table as it was. The block's own
// entities do not keep them: the drawing lacked them before the edit too.
void drop_made_layers(Drawing& drawing, const RefEdit& edit);

} // namespace zendral_model
