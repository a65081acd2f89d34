// The typed LAYER command (-LAYER): an option prompt, then names and values,
// each answer turned into calls of the layer.new, layer.current and
// layer.set runners, looked up by name, so the typed and the JSON command
// refuse with the same words. The machine itself never changes the drawing.
//
//   -layer
//   Current layer:  "0"
//   Enter an option [?/Make/Set/New/Rename/ON/OFF/Color/...]: c
//   Enter color name or number (1-255) [Truecolor/COlorbook]: 5
//   Enter name list of layer(s) for color 5 <0>: Walls,Doors
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::cmd::layer::prompts {

// A change that waits for its list of layer names. The six toggles carry no
// value; the others carry the one their `layer.set` key takes.
struct Change {
    enum class Kind {
        On,
        Off,
        Freeze,
        Thaw,
        Lock,
        Unlock,
        Color,        // `text`: "5" or "255,128,0"
        Linetype,     // `text`: the linetype's stored name
        Lineweight,   // `mm`
        Transparency, // `percent`
        Plot,         // `plot`
        Description,  // `text`
    };
    Kind kind = Kind::On;
    std::string text;
    double mm = 0.0;
    std::uint32_t percent = 0;
    bool plot = true;

    // Whether the change carries a value (and an empty answer then means the
    // current layer).
    bool has_value() const;
    // The prompt for the list: "Enter name list of layer(s) for color 5", ...
    Prompt prompt(Accept accept) const;
    // The `layer.set` key and value: {"color": "5"}, {"on": false}, ...
    void add_to(nlohmann::json& args) const;
};

class LayerM final : public Interactive {
  public:
    enum class At {
        Option,
        List,
        Make,
        Set,
        New,
        RenameFrom,
        RenameTo, // `rename_from` holds the layer's stored name
        Color,
        TrueColor,
        Linetype,
        Lineweight,
        Transparency,
        Plot,
        Description,
        Names,      // `change` waits for its names
        ConfirmOff, // `off_list` waits for the answer
    };
    At at = At::Option;
    std::string rename_from;
    Change change;
    std::vector<std::string> off_list;

    std::string name() const override { return "-LAYER"; }
    // Says which layer is current.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // The answer at any prompt but the option prompt.
    EngineResult<Step> sub(Session& session, const Input& input);
    // Runs layer.set once per name with the change; a refusal is echoed and
    // the next name is tried.
    static void apply(Session& session, const Change& change,
                      const std::vector<std::string>& names);
};

// The current layer's name: CLAYER when it is a text, else "0" (also
// without a drawing).
std::string current_layer(const Session& session);

// The stored names of the layers the comma-separated wildcard patterns match,
// each once, in the order of their first match. Each pattern that matches no
// layer is echoed as not found. Empty without a drawing.
std::vector<std::string> matching(Session& session, std::string_view patterns);

// Runs the named command's JSON runner directly.
EngineResult<JsonValue> call(Session& session, std::string_view command,
                             const nlohmann::json& args);

// What a failed call shows: the bare message of an argument error, the whole
// text of any other.
std::string message(const EngineError& error);
// The same as a plain message, keeping the template a message has, so that
// it can be echoed in the interface's language.
EngineError as_message(const EngineError& error);
// The refusal of one layer among several: `Layer "Walls": ` and the
// refusal's message (`message`), which is the line's value.
UserText refused_for(std::string_view layer, const EngineError& error);

EngineResult<std::unique_ptr<Interactive>> start_layer(const Session& session);

} // namespace zendral_engine::cmd::layer::prompts
