// Grip dimensions: while a grip is dragged with dynamic input on, boxes next
// to it show the distances and angles the drag changes, and typed values fix
// them. The command line offers them Tab and Enter first; the canvas asks
// them for the point the typed values hold the cursor to.
//
// The boxes are not built yet: they take no key and hold no point, so Tab,
// Enter and the cursor go on as without them.
#pragma once

#include <optional>

#include "zendral_geom/vec.hpp"

namespace zendral_ui {

struct CadApp;

namespace grip_dyn {

// Tab for the boxes; true when they took it.
bool tab(CadApp& app);
// Enter for the boxes; true when they took it.
bool submit(CadApp& app);
// The point the typed grip dimensions give for the cursor point; none when
// no dimension is typed.
std::optional<zendral_geom::Vec2> constrain(CadApp& app, zendral_geom::Vec2 cursor);

} // namespace grip_dyn
} // namespace zendral_ui
