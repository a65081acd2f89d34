// The typed LAYMCH: select the objects (a pick-first selection is taken as
// it is), then type the layer they move to. The move itself is the JSON
// runner's, so the typed and the JSON forms make and refuse the same layers
// with the same words.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::layer {

namespace {

constexpr Accept kLayerName{.text = true, .enter = true};

class LayerMatch final : public Interactive {
  public:
    std::string name() const override { return "LAYMCH"; }

    Prompt prompt(const Session&) override {
        if (phase) return phase->prompt();
        return Prompt::make("Enter target layer name", kLayerName);
    }

    EngineResult<Step> begin(Session& session) override {
        phase = machines::SelectPhase::begin(session);
        if (phase->done) {
            targets = phase->picked;
            phase.reset();
        }
        return Step::Continue;
    }

    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        if (phase) {
            auto chosen = machines::feed_phase(phase, session, in);
            if (!chosen) return Step::Continue;
            if (chosen->empty()) return Step::Done;
            targets = std::move(*chosen);
            return Step::Continue;
        }
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        const auto* typed = std::get_if<Input::Text>(&in.v);
        if (typed == nullptr) return Step::Continue;
        nlohmann::json list = nlohmann::json::array();
        for (zendral_model::Handle h : targets) list.push_back(h.hex());
        // A refused name is reported and asked for again.
        auto moved = run_laymch(session, {{"handles", std::move(list)}, {"layer", typed->text}});
        if (!moved) return zendral_base::fail(moved.error());
        session.set_selection({});
        return Step::Done;
    }

  private:
    std::optional<machines::SelectPhase> phase;
    std::vector<zendral_model::Handle> targets;
};

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_laymch(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LayerMatch>());
}

} // namespace zendral_engine::cmd::layer
