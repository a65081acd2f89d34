// Collecting multileaders: several multileaders whose content is a block
// become one. The first keeps every leader and moves its landing to the
// collection point; the blocks are laid out from there in a row, a column or
// rows no wider than a width; the other multileaders go, their blocks stay as
// plain block references with the kept multileader's properties.
//
//   collect(s, {a, b, c}, CollectMode::horizontal(), 0.5, {10, 20});
//   // {"handle": "A", "blocks": ["1F0", "1F1"], "collected": 3}
//
//   mleadercollect   Select objects: (three multileaders) (Enter)
//   Specify collected multileader location or [Vertical/Horizontal/Wrap] <Horizontal>: W
//   Specify width: 5
//   Specify collected multileader location or [Vertical/Horizontal/Wrap] <Horizontal>: 10,20
//   3 multileader(s) collected.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::mleader_edit {

// The most multileaders one collection takes.
inline constexpr std::size_t kMaxCollected = 10000;

// How the blocks are laid out: one row, one column, or rows no wider than
// `width` (a block wider than that gets a row of its own).
struct CollectMode {
    enum class Kind { Horizontal, Vertical, Wrap };
    Kind kind = Kind::Horizontal;
    double width = 0.0; // Wrap only: finite and above 0

    static CollectMode horizontal() { return {}; }
    static CollectMode vertical() { return {Kind::Vertical, 0.0}; }
    static CollectMode wrap(double width) { return {Kind::Wrap, width}; }
};

// Collects the multileaders with block content among the handles (others,
// repeats and those on locked layers are passed over) with the first one
// kept; `at` is the top left corner of the laid-out blocks. Without a spacing
// the gap is the kept multileader's style's landing gap (0.09 when the style
// is missing). Fails, changing nothing, with fewer than two or more than
// kMaxCollected of them. Neither echoes nor touches the selection.
EngineResult<JsonValue> collect(Session& session, std::span<const zendral_model::Handle> handles,
                                CollectMode mode, std::optional<double> spacing,
                                zendral_geom::Vec2 at);

// {handles?, at, mode?: horizontal|vertical|wrap, width?, spacing?} →
// collect's result.
EngineResult<JsonValue> run_collect(Session& session, const nlohmann::json& args);

// The typed collection: the objects (or the pick-first selection), then the
// location, with the layout chosen by keyword before it.
class CollectM final : public Interactive {
  public:
    CollectMode::Kind mode = CollectMode::Kind::Horizontal;
    double width = 0.0;                         // the wrap width once given
    machines::SelectPhase select;               // Select objects
    std::vector<zendral_model::Handle> handles; // the objects to collect
    bool selected = false;                      // `handles` is known
    bool asking_width = false;                  // from "Wrap" until a valid width

    std::string name() const override { return "MLEADERCOLLECT"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> locate(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_collect(const Session& session);

} // namespace zendral_engine::cmd::mleader_edit
