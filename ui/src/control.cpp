#include "zendral_ui/control.hpp"

#include <nlohmann/json.hpp>

#include "zendral_ui/input.hpp"

namespace zendral_ui::control {

namespace {
zendral_base::JsonBox refusal(const char* what) {
    return zendral_base::JsonBox(nlohmann::json{{"ok", false}, {"error", what}});
}
} // namespace

// The control channel's methods come with the control server; until then a
// request is answered, never left waiting.
Handled handle(CadApp&, Frame&, const ControlRequest&) {
    return refusal("control requests are not handled in this build");
}

zendral_base::JsonBox save_screenshot(const Screenshot&, const std::optional<std::string>&) {
    return refusal("screenshots are not saved in this build");
}

} // namespace zendral_ui::control
