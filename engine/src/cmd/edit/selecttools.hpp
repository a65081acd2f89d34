// Working on a few objects without the rest in the way, and growing a
// selection from examples.
//
// ISOLATEOBJECTS hides every other object of the current space, HIDEOBJECTS
// hides the given objects and UNISOLATEOBJECTS shows all of them again. The
// hidden handles live in the drawing's hidden-object set: they travel with
// undo like any other change but are never written to files. SELECTSIMILAR
// selects every shown object of the current space that has the type of one
// of the given objects and agrees with it in the properties a bit code
// (SELECTSIMILARMODE) names.
//
//   run_hide(session, {{"handles", {"2A"}}});             // {"hidden":1,"message":"1 object
//   hidden"} run_selectsimilar(session, {{"handles", {"2A"}}, {"mode", 2}});  // same type and
//   layer
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model {
struct Drawing;
struct EntityKind;
} // namespace zendral_model

namespace zendral_engine::cmd::selecttools {

// The most entities of one space that isolation and select-similar look at,
// in draw order.
inline constexpr std::size_t kMaxWalked = 2'000'000;

// The bits of SELECTSIMILARMODE: the properties two objects must share.
inline constexpr std::uint32_t kSimilarColor = 1;
inline constexpr std::uint32_t kSimilarLayer = 2;
inline constexpr std::uint32_t kSimilarLinetype = 4;
inline constexpr std::uint32_t kSimilarLtscale = 8;
inline constexpr std::uint32_t kSimilarLineweight = 16;
inline constexpr std::uint32_t kSimilarPlotStyle = 32;
inline constexpr std::uint32_t kSimilarObjectStyle = 64;
inline constexpr std::uint32_t kSimilarName = 128;

// The DXF record name of the kind: "LINE", "LWPOLYLINE", "POLYLINE" (the 3D
// polyline), "INSERT", "ACAD_TABLE" ...; a proxy gives the type name it
// recorded (borrowed from the payload).
std::string_view dxf_type_name(const zendral_model::EntityKind& kind);

// "1 object hidden", else the count and " objects hidden" (also for 0).
std::string hidden_message(std::size_t count);

// Adds to the hidden-object set the handles that name an entity of model
// space or a layout and are not hidden yet (each once), and empties the
// selection, also when none was added. Gives the number added; the drawing is
// not touched when that is 0.
EngineResult<std::size_t> hide(Session& session, std::vector<zendral_model::Handle> handles);

// `isolateobjects`: hides every object of the current space that is not a
// target. {hidden, message}
EngineResult<JsonValue> run_isolate(Session& session, const nlohmann::json& args);
// `hideobjects`: hides the targets. {hidden, message}
EngineResult<JsonValue> run_hide(Session& session, const nlohmann::json& args);
// `unisolateobjects`: empties the hidden-object set. {shown, message}
EngineResult<JsonValue> run_unisolate(Session& session, const nlohmann::json& args);

// The shown entities of `space` (the first kMaxWalked in draw order) that
// match at least one reference under `mode`, in draw order. References are
// looked up in model space, then in each layout; unknown handles are skipped.
std::vector<zendral_model::Handle>
similar_objects(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                std::span<const zendral_model::Handle> references, std::uint32_t mode);

// `selectsimilar`: {handles?, mode?: 0..255} → the selection becomes the
// similar objects of the current space. {selected, handles, message}
EngineResult<JsonValue> run_selectsimilar(Session& session, const nlohmann::json& args);

// The typed SELECTSIMILAR: "Select objects" with a SEttings option that asks
// for a new SELECTSIMILARMODE before going on.
class SelectSimilarM final : public Interactive {
  public:
    machines::SelectPhase phase;
    bool settings = false; // asking for SELECTSIMILARMODE

    std::string name() const override { return "SELECTSIMILAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // With pick-first on and a selection made, runs at once on it.
    EngineResult<Step> begin(Session& session) override;

    // Runs the command on the objects and echoes its message.
    static EngineResult<Step> finish(Session& session,
                                     const std::vector<zendral_model::Handle>& handles);
};

// The starters of the rows; none fails.
EngineResult<std::unique_ptr<Interactive>> start_selectsimilar(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_isolate(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_hide(const Session& session);

} // namespace zendral_engine::cmd::selecttools
