// DIVIDE and MEASURE: markers along a curve, either point entities or
// references to a named block (turned to follow the curve when aligned), at
// equal fractions of its length or at a fixed spacing. The curve itself is
// left as it is. The typed machine collects the answers and runs the same
// JSON runners.
//
//   run_divide(s, {{"handle", "2A"}, {"segments", 4}});    // {"handles": ["2B", "2C", "2D"]}
//   run_measure(s, {{"handle", "2A"}, {"length", 3}, {"from", {9, 0}}});
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// {handle | handles, segments: 2..32767, block?, align?} → {"handles": [...]}.
EngineResult<JsonValue> run_divide(Session& session, const nlohmann::json& args);
// {handle | handles, length, block?, align?, from?} → {"handles": [...]}; an
// open curve is walked from the end nearer to `from`.
EngineResult<JsonValue> run_measure(Session& session, const nlohmann::json& args);

// Nothing to check without a name; else the block must exist.
EngineResult<void> check_block(const Session& session, const std::optional<std::string>& name);

// Marker positions cutting the chain into n equal lengths: n − 1 inside an
// open chain, n on a closed one (the first at its start).
std::vector<curves::PointDir> divide_points(const curves::Chain& chain, std::size_t segments);
// Marker positions every `length` from the start, neither at the start nor at
// the end, at most 20000.
std::vector<curves::PointDir> measure_points(const curves::Chain& chain, double length);

// Adds one marker per position, in order, and gives their handles as
// upper-case hexadecimal. A block marker turns with the curve when `align`.
EngineResult<std::vector<std::string>> place_markers(Session& session,
                                                     std::span<const curves::PointDir> positions,
                                                     const std::optional<std::string>& block,
                                                     bool align);

class DivideM final : public Interactive {
  public:
    explicit DivideM(bool measure) : measure(measure) {}

    // The object chosen and where it was picked.
    std::optional<std::pair<zendral_model::Handle, zendral_geom::Vec2>> picked;
    std::optional<std::string> block;
    bool measure = false;
    bool align = true;
    // 0 the object, 1 the count or length, 2 the block name, 3 the alignment.
    int step = 0;

    std::string name() const override { return measure ? "MEASURE" : "DIVIDE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> value(Session& session, double v);
};

EngineResult<std::unique_ptr<Interactive>> start_divide(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_measure(const Session& session);

} // namespace zendral_engine::cmd::draw2
