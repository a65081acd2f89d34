// The Constraint Settings window: inference, the visibility of constraint
// bars and dimensional constraints, the bar transparency, the kinds
// AUTOCONSTRAIN applies and its two tolerances. It only reads the drawing;
// each edit comes back as one `constraintsettings` request holding the one
// key that changed, which the manager dispatcher runs through the
// application (one undo step, clamped by the command).
//
//   bool open = true;
//   if (auto r = managers::constraint_settings(app.session, open))
//       app.run(r->command, r->args.get());
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::managers {

// The kinds offered for AUTOCONSTRAIN, in the order of their check boxes.
inline constexpr std::array<std::string_view, 9> kAutoKinds{
    "Coincident", "Collinear", "Parallel",   "Perpendicular", "Horizontal",
    "Vertical",   "Tangent",   "Concentric", "Equal"};

// Whether `kind` is among `types`, ignoring ASCII case.
bool has_kind(const std::vector<std::string>& types, std::string_view kind);

// The list sent when the box of `toggled` becomes `ticked`: the offered kinds
// in their order, each kept when it is the toggled one and now ticked, or
// another one already in `types`. Entries that are not offered drop out.
std::vector<std::string> toggled_kinds(const std::vector<std::string>& types,
                                       std::string_view toggled, bool ticked);

// Draws the window for one frame; the request of the last widget changed in
// it, if any. Without a drawing it says so and asks nothing.
std::optional<Request> constraint_settings(zendral_engine::Session& session, bool& open);

// The manager window "csettings" for one frame, its request run through
// the application.
void csettings_dialog(CadApp& app, bool& open);

} // namespace zendral_ui::managers
