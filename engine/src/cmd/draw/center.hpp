// CENTERMARK and CENTERLINE: centre lines drawn as plain line entities on the
// "CENTER" linetype, a cross through each chosen circle or arc, or the line
// between two lines, lengthened at both ends by the drawing's CENTEREXE.
//
//   run_centermark(s, {{"handle", "2A"}});          // {"handles": ["2B", "2C"]}
//   run_centerline(s, {{"h1", "2A"}, {"h2", 43}});  // {"handle": "2D"}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// How far centre lines reach past what they mark: CENTEREXE read as a real,
// else 3.5 in a metric drawing (MEASUREMENT 1) and 0.12 otherwise or without
// a drawing. Zero and negative values are used as they are.
double center_extension(const Session& session);

// Adds the line (x1, y1)–(x2, y2) on the "CENTER" linetype, first appending
// the standard "CENTER" linetype to the drawing when it has none by that name
// in any letter case.
EngineResult<zendral_model::Handle> add_center_line(Session& session, double x1, double y1,
                                                    double x2, double y2);

// The cross of a circle or arc (an arc marked as its whole circle): the
// horizontal line, then the vertical one, as upper-case hexadecimal handles.
EngineResult<std::vector<std::string>> center_mark(Session& session, zendral_model::Handle handle);

// The centre line of two lines: from the midpoint of their first ends to the
// midpoint of their second ends (ends paired along their common direction).
EngineResult<zendral_model::Handle> center_line(Session& session, zendral_model::Handle first,
                                                zendral_model::Handle second);

// {handle | handles}, else the selection → {handles: [...]}, two per target.
EngineResult<JsonValue> run_centermark(Session& session, const nlohmann::json& args);
// {h1, h2} → the added-entity result.
EngineResult<JsonValue> run_centerline(Session& session, const nlohmann::json& args);

// Picks one object per click: any number of circles and arcs to mark, or the
// two lines of one centre line.
class CenterM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> first; // the first line picked
    bool mark = true;

    explicit CenterM(bool mark) : mark(mark) {}

    std::string name() const override { return mark ? "centermark" : "centerline"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_centermark(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_centerline(const Session& session);

} // namespace zendral_engine::cmd::draw2
