// MLEADERALIGN: lines up the contents of several multileaders. Each one gets
// a single displacement that moves its landing and its content (text or
// block) together; arrowheads and middle leader points stay, so only the
// segment that runs into the landing changes.
//
//   current     landings dropped square onto a line through the reference
//               multileader's landing;
//   distribute  landings spread evenly from a first to a last point, in their
//               order along that line;
//   parallel    each landing swung about the last point of its first leader
//               so that segment runs the way the reference's does;
//   spacing     landings put on the reference's line at fixed steps, on the
//               side of the reference where each one lies now.
//
//   run_align(s, {{"handles", {"2A", "2B"}}, {"to", "29"}, {"angle", 90}});
//   // {"aligned": 2}: both landings now share the landing x of 29
//
//   mleaderalign   Select objects: ... <Enter>
//   Select multileader to align to or [Options]: (pick)
//   Specify direction (first point): 0,0
//   Specify direction (second point): 0,1
//   2 multileader(s) aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct DocError;
} // namespace zendral_model

namespace zendral_engine::cmd::mleader_edit {

// The most multileaders one alignment moves.
inline constexpr std::size_t kMaxAlignedMLeaders = 10000;

// How the landings are placed.
struct AlignOption {
    struct Current {
        friend bool operator==(const Current&, const Current&) = default;
    };
    struct Distribute {
        friend bool operator==(const Distribute&, const Distribute&) = default;
    };
    struct Parallel {
        friend bool operator==(const Parallel&, const Parallel&) = default;
    };
    // The distance between neighbouring landings: finite, zero or more.
    struct Spacing {
        double distance = 0.0;
        friend bool operator==(const Spacing&, const Spacing&) = default;
    };

    std::variant<Current, Distribute, Parallel, Spacing> v;

    friend bool operator==(const AlignOption&, const AlignOption&) = default;
};

// Two points: for current and spacing only their direction counts; for
// distribute they are the first and the last landing position.
struct AlignLine {
    zendral_geom::Vec2 first;
    zendral_geom::Vec2 second;

    friend bool operator==(const AlignLine&, const AlignLine&) = default;
};

// Moves the landings of the multileaders among `handles` (in that order;
// repeats, the reference itself, objects on locked layers and anything that
// is not a multileader are passed over) and gives how many moves were
// computed. The reference only lends its geometry. Every check comes before
// the first change, and a failure leaves the drawing as it was. Neither
// echoes nor touches the selection.
EngineResult<std::uint64_t> align(Session& session, std::span<const zendral_model::Handle> handles,
                                  std::optional<zendral_model::Handle> to,
                                  const AlignOption& option, std::optional<AlignLine> line);

// Adds `delta` to the landing and to the insertion point of the text or block
// content of the multileader `handle` (x and y only). Another kind of entity
// is left alone; a handle that no space holds is the document's error.
zendral_base::Result<void, zendral_model::DocError> move_content(zendral_model::Drawing& drawing,
                                                                 zendral_model::Handle handle,
                                                                 zendral_geom::Vec2 delta);

// {handles?, option?: current|distribute|parallel|spacing, spacing?, to?,
//  angle? | direction?: [[x,y],[x,y]] | points?: [[x,y],[x,y]]} → {aligned}.
// A spacing selects the spacing option whatever `option` says.
EngineResult<JsonValue> run_align(Session& session, const nlohmann::json& args);

// The typed MLEADERALIGN: objects, then the reference (or, for distribute,
// the two end positions), then the direction; the option keywords work at
// every prompt after the objects.
class AlignM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> to;
    std::optional<zendral_geom::Vec2> first;
    // Unset until chosen; unset works as current.
    std::optional<AlignOption> option;
    machines::SelectPhase select;
    std::vector<zendral_model::Handle> handles;
    // The reference pick, one object.
    machines::SelectPhase pick;
    bool selected = false;
    bool asking_spacing = false;

    std::string name() const override { return "MLEADERALIGN"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection as the objects.
    EngineResult<Step> begin(Session& session) override;

    // Aligns with what was gathered; on success clears the selection, echoes
    // "n multileader(s) aligned." and ends. A failure is answered as it is
    // and the machine stays.
    EngineResult<Step> finish(Session& session, std::optional<AlignLine> line);
};

EngineResult<std::unique_ptr<Interactive>> start_align(const Session& session);

} // namespace zendral_engine::cmd::mleader_edit
