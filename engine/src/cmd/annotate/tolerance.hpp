// Feature control frames as the commands see them: TOLERANCE, which places a
// frame from its finished text or from its parts (JSON) or from one row asked
// for part by part (typed), and a frame exploded into the entities it is
// drawn with.
//
//   run_tolerance(s, {{"at", {0, 0}}, {"symbol", "position"}, {"tol1", "%%c0.1(M)"},
//                     {"datums", {"A", "B"}}});
//   // {"handle": "2A", "text": "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%vA%%vB"}
//
//   tolerance   Enter geometric characteristic or [POsition/.../None] <Position>: pa
//               Enter first tolerance value <none>: 0.05
//               ...
//               Enter tolerance location: 10,10
//
//   std::vector<Entity> pieces = tolerance::explode(drawing, frame);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/gdt.hpp"

namespace zendral_engine::cmd::tolerance {

// --- Reading the parts of a frame from JSON ---

// A row from an object's "symbol", "tol1", "tol2" and "datums"; any other
// value gives an empty row. Fails with "unknown geometric characteristic
// `...`" when "symbol" names no characteristic (the diameter, material and
// projected-zone symbols are no characteristics).
EngineResult<zendral_model::GdtLine> line_value(const nlohmann::json& value);

// A tolerance cell from a number (its JSON text), a string (`parse_tol`) or an
// object {value, diameter?, material?}; none for anything else or nothing.
std::optional<zendral_model::GdtTol> tol_value(const nlohmann::json* value);

// Typed tolerance text: an optional diameter prefix ("%%c", "Ø", "ø", "⌀",
// "dia " or "DIA ") and an optional material condition at its end ("(M)").
zendral_model::GdtTol parse_tol(std::string_view text);

// A text without its trailing "(M)", "(L)" or "(S)" (either case, no blanks
// inside the parentheses), and that condition as an upper-case letter.
struct MaterialSplit {
    std::string value;
    std::optional<std::string> material;
    friend bool operator==(const MaterialSplit&, const MaterialSplit&) = default;
};
MaterialSplit split_material(std::string_view text);

// A datum cell from text such as "A(M)": the letter as typed, not checked.
zendral_model::GdtDatum parse_datum(std::string_view text);

// The datum cells of the first three elements of an array: strings through
// `parse_datum`, objects {letter, material?}; other elements are skipped but
// still count among the three.
std::vector<zendral_model::GdtDatum> datums_value(const nlohmann::json& array);

// The style a new frame is drawn with: the header's DIMSTYLE when it holds
// text, else "Standard".
std::string current_dimstyle(const Session& session);

// Whether a frame text shows nothing: no symbol and no text that is not blank.
bool frame_is_empty(std::string_view text);

// {at, text? | symbol?, tol1?, tol2?, datums?, line2?, height?, projected?,
//  datumId?, rotation? (degrees), style?} → {handle, text}.
EngineResult<JsonValue> run_tolerance(Session& session, const nlohmann::json& args);

// --- The typed command ---

// Asks for one row: its characteristic, two tolerances and up to three
// datums, then for the frame's location. The frame follows the cursor at the
// location prompt.
class ToleranceM final : public Interactive {
  public:
    // What is asked for next: 0 characteristic, 1 and 2 the tolerances, 3 to 5
    // the datums, 6 the location.
    enum Stage : std::uint8_t {
        kSymbol = 0,
        kTol1 = 1,
        kTol2 = 2,
        kDatum1 = 3,
        kDatum3 = 5,
        kLocation = 6,
    };

    zendral_model::GdtLine line{zendral_model::GdtSymbol::position, {}, {}, {}};
    std::string style;
    std::uint8_t stage = kSymbol;

    explicit ToleranceM(std::string dim_style) : style(std::move(dim_style)) {}

    std::string name() const override { return "TOLERANCE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The frame text of the row collected so far.
    std::string text() const;
    // On to the location prompt; cancelled, with a word, when the row shows
    // nothing.
    Step at_location(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_tolerance(const Session& session);

// --- Explosion ---

// The entity one primitive of a laid-out frame becomes: a line for a path of
// two points, an open polyline for a longer path, a circle of the absolute
// radius, an arc with both angles brought into [0, 2π), a solid whose fourth
// corner repeats the third. None for a path of fewer than two points.
std::optional<zendral_model::EntityKind> prim_kind(const zendral_model::GdtPrim& prim);

// The frame laid out with its dimension style (ASCII case ignored, else the
// default style), as entities: its box edges, the strokes of its symbols
// (a line for a two-point path, an open polyline for a longer one, circles,
// arcs, and a solid for each filled triangle), and a single-line text for
// each run of text, left on its baseline, in the style's text style with that
// text style's width factor. They carry the frame's common properties without
// annotation scales or extended data; edges take the style's dimension-line
// colour and symbols and texts its text colour when those are palette or true
// colours. Empty for any other kind.
std::vector<zendral_model::Entity> explode(const zendral_model::Drawing& drawing,
                                           const zendral_model::Entity& frame);

} // namespace zendral_engine::cmd::tolerance
