// INSERT: a reference of a named block, or of a drawing file taken as a
// block, placed in the current space with scale, rotation and attribute
// values; "*NAME" leaves the exploded contents instead of the reference.
//
//   run_insert(s, {{"name", "Door"}, {"at", {5, 0}}, {"scale", {2, -1}}, {"rotation", 90},
//                  {"attribs", {{"WIDTH", 900}}}});
//   // {"handle": "1A3"}, with "unknownTags" when a tag matches no attribute
//
//   insert          Enter block name or [?]: Door
//   Specify insertion point or [Basepoint/Scale/Rotate]: 5,0
//   Enter X scale factor, specify opposite corner or [Corner] <1>: 2
//   Enter Y scale factor <use X scale factor>: -1
//   Specify rotation angle <0>: 90
//   Door width <900>: <Enter>
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/blocks/insert_file.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::blocks {

// {name ("*NAME": exploded), file?, at, scale?: number | [x, y], rotation?
// (degrees), basePoint?, attribs?: {TAG: value}, explode?} → {handle,
// unknownTags?}, or the result of `explode` when exploded. A run that fails
// leaves the drawing as it was, a block defined from `file` included; one
// that succeeds records the block as the one the typed INSERT offers next.
EngineResult<JsonValue> run_insert(Session& session, const nlohmann::json& args);

// Records the block name (as the drawing stores it) in INSNAME, the name the
// typed INSERT offers on Enter; nothing changes when it holds that name.
EngineResult<void> remember_inserted(Session& session, const std::string& stored);

// The typed INSERT.
class InsertM final : public Interactive {
  public:
    enum class State : std::uint8_t {
        BlockName,
        Redefine,
        InsertionPoint,
        BasePoint,
        UniformScale,
        RotationFirst,
        XScale,
        Corner,
        YScale,
        Rotation,
        Attribute,
    };

    // One non-constant attribute definition of the chosen block, asked in turn.
    struct AttDef {
        std::string tag;
        std::string prompt;
        std::string fallback; // the definition's own text, taken on Enter
        friend bool operator==(const AttDef&, const AttDef&) = default;
    };

    // Everything the answers so far decided; an input that fails puts it back.
    struct Fields {
        std::optional<zendral_geom::Vec2> insertion;
        std::optional<zendral_geom::Vec2> base; // block coordinates
        std::optional<double> x_scale;          // while the Y factor is asked
        std::optional<std::pair<double, double>> scale;
        std::optional<double> rotation; // radians
        std::vector<AttDef> attdefs;
        std::size_t asked = 0;                       // attribute definitions answered so far
        std::optional<std::string> block;            // the stored name of the chosen block
        std::optional<insert_file::FileRef> pending; // waits for the redefine answer
        std::map<std::string, std::string> values;   // tag → answer
        bool explode = false;
        State state = State::BlockName;
        // The drawing before a block was defined from a file in this run, and
        // its document: a failure to place the reference takes that back too.
        DrawingPtr before_file;
        std::uint64_t file_doc = 0;
    };
    Fields f;

    std::string name() const override { return "INSERT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The reference as it would be placed at the cursor; in the base-point
    // state the block at its own base point.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Takes the block of that name: its attribute definitions, INSNAME, and
    // the insertion point next. An unknown name is echoed and asked again.
    EngineResult<Step> choose(Session& session, const std::string& block);
    // Defines the block from the file, then takes it; a failure is echoed and
    // the block name asked again.
    EngineResult<Step> choose_file(Session& session, const insert_file::FileRef& ref);
    // The scale from the insertion point to an opposite corner.
    EngineResult<Step> corner(Session& session, zendral_geom::Vec2 at);
    // The next question, or the reference placed when nothing is left.
    EngineResult<Step> advance(Session& session);

  private:
    EngineResult<Step> step(Session& session, const Input& in);
    EngineResult<Step> block_name(Session& session, const std::string& text);
    EngineResult<Step> place(Session& session);

    // Set when a failed input started the command over, so that the fields
    // from before that input are not put back.
    bool restarted_ = false;
};

EngineResult<std::unique_ptr<Interactive>> start_insert(const Session& session);

} // namespace zendral_engine::cmd::blocks
