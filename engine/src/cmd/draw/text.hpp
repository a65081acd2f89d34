// Single-line text: the JSON runner that adds one text entity, and the typed
// TEXT command that asks once for a start point, a height and a rotation and
// then turns every typed line into a text entity, each one line pitch
// (5/3 of the height) below the one before.
//
//   run_text(s, {{"at", {0, 0}}, {"text", "Hello"}, {"justify", "MC"}});
//   justify("tc");   // {center, top}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw {

// {at, text, height?, rotation? (degrees), justify?}.
EngineResult<JsonValue> run_text(Session& session, const nlohmann::json& args);

// The text entity: the point is the insertion point and, for every
// justification but left/baseline, also the alignment point; the style is
// the drawing's TEXTSTYLE ("Standard" when that is not a text).
zendral_model::EntityKind make_text(const Session& session, std::string text,
                                  zendral_model::HAlign halign, zendral_model::VAlign valign,
                                  zendral_geom::Vec2 point, double height, double rotation);

// The alignment a justification code names ("L", "LEFT", "TC", ... in any
// ASCII case, nothing trimmed); none for an unknown code.
std::optional<std::pair<zendral_model::HAlign, zendral_model::VAlign>> justify(std::string_view code);

// The default text height: the drawing's TEXTSIZE read as a real, else 0.2.
double default_text_height(const Session& session);

class TextM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> start;
    std::optional<double> height;
    std::optional<double> rotation; // radians
    std::uint64_t placed = 0;       // lines added so far
    zendral_model::HAlign halign = zendral_model::HAlign::left;
    zendral_model::VAlign valign = zendral_model::VAlign::baseline;
    bool asking_justify = false;
    bool one_line = false; // end after the first line (a Lisp program drives the command)

    std::string name() const override { return "TEXT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;

  private:
    EngineResult<Step> height_input(Session& session, const Input& input);
    EngineResult<Step> rotation_input(const Session& session, const Input& input);
    EngineResult<Step> text_input(Session& session, const Input& input);
};

// One line only while a Lisp program runs.
EngineResult<std::unique_ptr<Interactive>> start_text(const Session& session);

} // namespace zendral_engine::cmd::draw
