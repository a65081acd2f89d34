// The typed VPLAYER command: per-viewport layer freezing, thawing, resetting
// and colours, chosen through option prompts. The machine never writes a
// viewport itself: every change is one call of the "viewport.set" runner, and
// new layers and the layers' default for new viewports go through the
// "layer.new" and "layer.set" runners.
//
//   vplayer
//   Enter an option [?/Color/Freeze/Thaw/Reset/Newfrz/Vpvisdflt]: f
//   Enter layer name(s) to freeze: A*
//   Enter an option [All/Select] <Select>: a
//   // "viewport.set" {"handles": [every usable viewport], "freeze": ["A1", "Axes"]}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::layout::vplayer {

// What is done to the chosen layers in the chosen viewports.
struct Freeze {
    friend bool operator==(const Freeze&, const Freeze&) = default;
};
struct Thaw {
    friend bool operator==(const Thaw&, const Thaw&) = default;
};
// Back to each layer's default for new viewports (its vpFreezeNew flag).
struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
};
// A palette index (1-255) or a true colour.
struct Colour {
    zendral_model::Color color;
    friend bool operator==(const Colour&, const Colour&) = default;
};
using Operation = std::variant<Freeze, Thaw, Reset, Colour>;

class VplayerM final : public Interactive {
  public:
    enum class At {
        Options,
        ListPick,
        Colour,
        TrueColour,
        LayerNames,   // `operation` waits for its layers
        Scope,        // `operation` and `layers` wait for their viewports
        ViewportPick, // ... and `picked` holds the viewports picked so far
        NewFrozen,
        DefaultLayers,
        DefaultChoice, // `layers` wait for Frozen or Thawed
    };
    At at = At::Options;
    Operation operation;
    std::vector<std::string> layers;
    std::vector<zendral_model::Handle> picked; // in pick order, no repeats

    std::string name() const override { return "VPLAYER"; }
    // Refuses the Model tab.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Echoes the layers frozen in the viewport, when it is a usable viewport
    // of the current layout.
    static void list(Session& session, zendral_model::Handle viewport);
    // Runs "viewport.set" for the operation on those layers and viewports
    // (nothing when either list is empty); echoes its refusal.
    static void apply(Session& session, const Operation& operation,
                      const std::vector<std::string>& layers,
                      const std::vector<zendral_model::Handle>& viewports);

  private:
    EngineResult<Step> options(Session& session, const Input& input);
    EngineResult<Step> colour(Session& session, const Input& input);
    EngineResult<Step> scope(Session& session, const Input& input);
    EngineResult<Step> pick(Session& session, const Input& input);
    EngineResult<Step> new_frozen(Session& session, const Input& input);
    EngineResult<Step> default_choice(Session& session, const Input& input);
};

// The stored names of the layers the comma-separated wildcard patterns
// designate, each once (ASCII case folded), in order of first match; echoes
// "Cannot find layer "x"." for each piece that matches no layer.
std::vector<std::string> matching(Session& session, std::string_view text);

// The colour as "viewport.set" reads it: null for ByLayer and ByBlock, the
// palette index, or "r,g,b".
nlohmann::json color_value(const zendral_model::Color& color);

// The usable viewport of the current layout under the point. While the user
// works through a viewport the point is a model point, carried to the sheet
// through that viewport first.
std::optional<zendral_model::Handle> viewport_at(const Session& session, zendral_geom::Vec2 point);

EngineResult<std::unique_ptr<Interactive>> start_vplayer(const Session& session);

} // namespace zendral_engine::cmd::layout::vplayer
