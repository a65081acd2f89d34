// What the dynamic-block grips keep in the canvas state between frames: the
// grips of the selection as last collected, and the services of the model
// and the engine they are collected and operated through, which the
// application hands in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}
namespace zendral_engine {
class Session;
}

namespace zendral_ui::dyngrips {

using zendral_model::Handle;
using zendral_model::dynblock::CustomProperty;
using zendral_model::dynblock::DynGrip;
using zendral_model::dynblock::GripPart;
using zendral_model::dynblock::GripShape;

// A grip of one reference.
using Hit = std::pair<Handle, DynGrip>;
// The grips of the selection: shared and read-only, so that a caller may
// hold it while the cache moves on to a newer one.
using GripList = std::shared_ptr<const std::vector<Hit>>;

// A grip as it is named across frames: its reference, node and part.
struct GripId {
    Handle handle;
    std::int32_t node = 0;
    GripPart part = GripPart::At;
    friend bool operator==(const GripId&, const GripId&) = default;
};

// The grip list and what it was collected for; `grips` is null until the
// first collection.
struct Cache {
    std::uint64_t doc_id = 0;
    std::uint64_t revision = 0;
    std::vector<Handle> selection;
    GripList grips;
};

// The grips of one reference (empty for one that is not a dynamic block).
using GripsOf = std::function<std::vector<DynGrip>(const zendral_model::Drawing&, Handle)>;
// The custom properties of one reference, with its definition's name.
using PropertiesOf =
    std::function<std::optional<std::pair<std::string, std::vector<CustomProperty>>>(
        const zendral_model::Drawing&, Handle)>;
// Starts the engine's drag of a grip (the running command "grip").
using DragStart = std::function<zendral_engine::EngineResult<void>(
    zendral_engine::Session&, Handle, std::int32_t node, GripPart)>;

struct Services {
    GripsOf grips;           // empty: no reference has grips
    PropertiesOf properties; // empty: no property has a value
    DragStart start_drag;    // empty: no grip can be dragged
};

} // namespace zendral_ui::dyngrips
