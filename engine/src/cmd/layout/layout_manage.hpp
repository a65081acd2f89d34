// Making, copying, deleting, renaming and listing the paper-space layouts of
// the current drawing, the `layout` entry point that dispatches among them,
// and the rules for new layout names.
//
//   run_new(s, {{"name", "Plan"}});              // {"name": "Plan", "viewport": "1A2"}
//   run_copy(s, {{"from", "plan"}});             // {"name": "Plan (2)"}
//   run_rename(s, {{"from", "Plan"}, {"to", "Site"}});   // {"from": "Plan", "to": "Site"}
//   run_delete(s, {{"name", "Site"}});           // {"deleted": "Site"}
//   run_layout(s, {{"option", "c"}, {"name", "Plan (2)"}});   // `name` stands for `from`
//
// Names the user gives are looked up ignoring ASCII case; the stored name is
// what every result reports. No name repeats within a drawing (ASCII case
// ignored), and none is "Model" in any case, which always means model space.
// Every refusal comes before the first change, so a failed operation leaves
// the drawing and the document state as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_model {
struct Drawing;
struct Layout;
} // namespace zendral_model

namespace zendral_engine::cmd::layout {

// The most numbered names tried for a new layout ("Layout1" ...) or a copy
// ("Plan (2)" ...).
inline constexpr std::uint32_t kMostNumberedNames = 10000;
// The longest layout name, in characters.
inline constexpr std::size_t kLongestLayoutName = 255;

// The proposed name without surrounding white space, when it may name a new
// layout among `layouts`; otherwise the refusal under `command`: empty, over
// 255 characters, a forbidden or control character, "Model", or a name that
// another layout has (ignoring ASCII case). A layout named `except` (ignoring
// ASCII case) does not count as a clash: a rename passes the old name.
EngineResult<std::string> check_name(std::string_view command,
                                     std::span<const zendral_model::Layout> layouts,
                                     std::string_view proposed,
                                     std::optional<std::string_view> except = std::nullopt);

// The name a new layout gets when none is given: the first free "Layout{n}"
// for n from 1 to 10000, else "Layout", else the first free "Layout{n}"
// beyond 10000.
std::string next_layout_name(const zendral_model::Drawing& drawing);

// The name a copy of `source` gets when none is given: the first free
// "{source} ({n})" for n from 2 to 10000; none when all are taken.
std::optional<std::string> copy_name(const zendral_model::Drawing& drawing,
                                     std::string_view source);

// --- Runners ---

// layout.new {name?, viewport?}: a new layout with the default page (A4 in a
// metric drawing) and, unless `viewport` is false, one viewport filling the
// printable area. {"name", "viewport": handle text | null}.
EngineResult<JsonValue> run_new(Session& session, const nlohmann::json& args);
// layout.copy {from, to?}: a copy of a layout whose entities take new
// handles. {"name"}.
EngineResult<JsonValue> run_copy(Session& session, const nlohmann::json& args);
// layout.delete {name}: removes a layout; the last one stays. {"deleted"}.
EngineResult<JsonValue> run_delete(Session& session, const nlohmann::json& args);
// layout.rename {from?, to}: `from` defaults to the current layout.
// {"from", "to"}.
EngineResult<JsonValue> run_rename(Session& session, const nlohmann::json& args);
// layout.list: [{"current", "name", "page", "tabOrder", "viewports"}] in tab
// order.
EngineResult<JsonValue> run_list(Session& session, const nlohmann::json& args);
// layout {option?, ...}: one of the operations above, or layout.set; no
// option lists.
EngineResult<JsonValue> run_layout(Session& session, const nlohmann::json& args);

// --- Services to the plotting commands ---

// The sheets a `layouts` list names, in list order: "Model" for "model" in any
// ASCII case, else the stored layout name. The first item that is not a text
// fails under `command` with `not_text` (the plotting command's own message),
// the first unknown name with "no layout `{name}`"; a value that is not an
// array fails with `not_text` too.
EngineResult<std::vector<std::string>> sheet_names(std::string_view command,
                                                   const zendral_model::Drawing& drawing,
                                                   const nlohmann::json& items,
                                                   std::string_view not_text);

// The papers a page setup offers: the first alias of each standard paper, in
// table order ("A0" ... "ARCH E").
std::vector<std::string_view> page_papers();

} // namespace zendral_engine::cmd::layout
