// PAGESETUP: the page setup of a paper-space layout set from JSON arguments
// (device, paper or a custom size, orientation, margins, plot area, scale,
// plot style table and plot options), reported, or, in model space with
// nothing to set, the listing of what a page setup can be made of.
//
//   run_pagesetup(s, {{"layout", "layout1"}, {"paper", "a4"}});
//   // {"layout": "Layout1", "page": {..., "paper": "ISO A4 (210.00 x 297.00 MM)", ...}}
//   run_pagesetup(s, nullptr);   // in model space:
//   // {"devices": [...], "layouts": [{"name", "page"}], "papers": [...], "plotStyleTables": [...]}
//
// Every refusal comes before the change is stored, so a failed call leaves
// the layout's page setup as it was; a call that sets every field to what it
// already holds changes nothing.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::layout {

EngineResult<JsonValue> run_pagesetup(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout
