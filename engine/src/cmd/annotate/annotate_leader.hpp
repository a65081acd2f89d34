// LEADER and MLEADER: a classic arrowed leader with an optional note (JSON
// only), and a multileader from its arrowhead to its landing with text, a
// block or no content, by JSON or typed.
//
//   run_leader(s, {{"points", {{0, 0}, {4, 3}}}, {"text", "A"}});
//   // {"handles": ["1F", "20"]}: the leader and its note
//   run_mleader(s, {{"points", {{0, 0}, {4, 3}}}, {"text", "NOTE"}});
//   // {"handle": "21"}: landing (4,3), text right of the dogleg
//
//   mleader   Specify leader arrowhead location or [leader Landing first/
//             Content first/Options] <Options>: 0,0
//   Specify leader landing location: 4,3
//   Enter leader text: NOTE
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/annotate/annotate_leader_options.hpp"
#include "zendral_engine/cmd/annotate/mleader_content.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::annotate {

// {points: [[x,y]...], text?} → {handles: [leader, note?]}.
EngineResult<JsonValue> run_leader(Session& session, const nlohmann::json& args);

// {points: [arrow, ..., landing], text?, leaderType?, block?, blockAttach?}
// → {handle}. One point (the location) is enough with leaderType "none".
EngineResult<JsonValue> run_mleader(Session& session, const nlohmann::json& args);

// The multileader the points make (the last is the landing, the others its
// one leader from the arrowhead on) with the current multileader style and
// the text (none when empty), with or without its landing line. Nothing for
// no points or no drawing.
std::optional<zendral_model::EntityKind> mleader_kind(const Session& session,
                                                      std::span<const zendral_geom::Vec2> points,
                                                      std::string_view text, bool landing);

// The typed MLEADER.
class MLeaderM final : public Interactive {
  public:
    // The option prompt on show; Main while points (or the text) are asked.
    enum class Sub : std::uint8_t {
        Main,
        Menu,
        LeaderType,
        Landing,
        ContentType,
        MaxPoints,
        FirstAngle,
        SecondAngle,
        BlockName,
        BlockAttach,
    };

    std::vector<zendral_geom::Vec2> points; // in picking order
    std::string block;
    std::optional<std::string> text;
    std::uint32_t max_points = 2; // 2 to 64
    double first_angle = 0.0;     // radians, 0 = free
    double second_angle = 0.0;    // radians, 0 = free
    bool complete = false;
    bool landing = true;
    bool content = true;
    bool content_block = false;
    bool attach_center = true;
    MLeaderOrder order = MLeaderOrder::ArrowheadFirst;
    mleader_content::LeaderType leader_type = mleader_content::LeaderType::Straight;
    Sub sub = Sub::Main;

    std::string name() const override { return "MLEADER"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Builds and adds the multileader from the state; ends the command.
    EngineResult<Step> finish(Session& session);

    // Whether the next answer is the leader text.
    bool text_wanted() const;
    // The point as the angle constraint of the current leg turns it.
    zendral_geom::Vec2 constrained(zendral_geom::Vec2 p) const;

  private:
    EngineResult<Step> main_input(Session& session, const Input& in);
    EngineResult<Step> option_input(Session& session, const Input& in);
    // The content options of the finished multileader.
    mleader_content::MLeaderContent content_options() const;
    // The points from the arrowhead to the landing.
    std::vector<zendral_geom::Vec2> arrow_to_landing(std::vector<zendral_geom::Vec2> picked) const;
    void save(Session& session) const;
};

// A machine with the session's remembered options.
EngineResult<std::unique_ptr<Interactive>> start_mleader(const Session& session);

} // namespace zendral_engine::cmd::annotate
