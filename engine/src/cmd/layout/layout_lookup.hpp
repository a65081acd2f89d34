// How the layout and viewport commands find the layout they act on. A name a
// user or caller gives is matched ignoring ASCII case (A-Z equal a-z, every
// other byte exact); from then on the layout's stored name is used.
//
//   layout_name("plot", d, "LAYOUT1");             // "Layout1"
//   layout_name("plot", d, "Layout 1");            // invalid parameters for `plot`:
//                                                  //   no layout `Layout 1`
//   target_layout(s, "mview", {{"layout", "layout1"}});   // "Layout1"
//   target_layout(s, "mview", json::object());     // the current layout tab, or
//   // "** Command not allowed in Model Tab ** (switch to a layout or pass `layout`)"
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::layout {

// The refusal of a viewport command on the Model tab without a `layout`.
inline constexpr std::string_view kModelTabRefusal =
    "** Command not allowed in Model Tab ** (switch to a layout or pass `layout`)";

// The stored name of the layout whose name equals `name` ignoring ASCII case,
// or the invalid-parameters error of `command` "no layout `{name}`" with the
// text as passed. "Model" in any case is model space, never a layout.
EngineResult<std::string> layout_name(std::string_view command, const zendral_model::Drawing& d,
                                      std::string_view name);

// The layout a viewport command works in: the layout named by a text `layout`
// member of `args` (the no-document error when no drawing is open), else the
// current layout tab, else the Model-tab refusal under `command`. A `layout`
// that is neither a text nor null is refused rather than ignored, so that a
// mistyped argument never sends the command to another layout.
EngineResult<std::string> target_layout(const Session& session, std::string_view command,
                                        const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout
