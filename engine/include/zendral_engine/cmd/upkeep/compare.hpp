// Drawing comparison: COMPARE pairs the objects of the shown space of the
// current drawing with those of another drawing (an open document, a file or
// base64 bytes), keeps the outcome as the session's active comparison
// (comparison.hpp) and answers with the lists and counts; COMPARE.NEXT and
// COMPARE.PREVIOUS zoom to the change areas in turn, COMPARECLOSE ends it.
//
// Objects are told apart by two 64-bit signatures: the geometry (the kind's
// data as JSON with numbers rounded to six decimals, and for a block
// reference the content of its block) and the look (layer, colour,
// linetype, lineweight, linetype scale).
//
//   run_compare(session, {{"path", "/plans/b.dxf"}});
//   // {"other":"b.dxf","added":[],"removed":[],"changed":[{"handle":"2A",...}],
//   //  "counts":{...},"regions":[[[0,0],[10,5]]],"truncated":false,"message":...}
//   step(session, +1);   // {"region":0,"of":1,"message":"Change area 1 of 1."}
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/comparison.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::file::compare {

// The most objects compared per drawing, the most entries of each result
// list, the most block-content entities signed per drawing.
inline constexpr std::size_t kMaxObjects = 200'000;
inline constexpr std::size_t kMaxListed = 1'000;
inline constexpr std::uint64_t kBlockBudget = 1'000'000;
// Deepest block level whose content is signed (the compared space is 0).
inline constexpr std::uint32_t kMaxBlockDepth = 15;

// --- Signatures ---

// Signs the entities of one drawing; block contents are hashed once per
// block and drawing.
struct Signer {
    const zendral_model::Drawing* drawing = nullptr;
    // Lower-cased block name → content hash.
    std::unordered_map<std::string, std::uint64_t> memo;
    // Block-content entities signed so far; never reset.
    std::uint64_t hashed = 0;

    explicit Signer(const zendral_model::Drawing& d) : drawing(&d) {}

    // The geometry signature; `depth` is 0 in the compared space and one
    // more per block level entered.
    std::uint64_t geometry(const zendral_model::Entity& entity, std::uint32_t depth);
};

// The property signature: layer, colour, linetype, lineweight and linetype
// scale (letter case of names ignored).
std::uint64_t properties(const zendral_model::Entity& entity);

// Rounds every floating-point number of the value to six decimals in place
// (half away from zero; -0 becomes 0, a non-finite result null). Values
// nested deeper than 64 levels are left as they are.
void round(nlohmann::json& value, std::uint32_t depth = 0);

// --- Pairing ---

// One object of a compared space.
struct Obj {
    const zendral_model::Entity* entity = nullptr; // inside its drawing's store
    std::uint64_t geometry = 0;
    std::uint64_t properties = 0;
};

// The objects of model space (no layout) or of the layout named byte for
// byte, in store order; at most kMaxObjects, `truncated` set when more were
// there. Empty when the drawing has no such layout.
std::vector<Obj> objects(const zendral_model::Drawing& drawing,
                         const std::optional<std::string>& layout, bool& truncated);

// The other drawing of a COMPARE request and its display name.
struct Other {
    std::shared_ptr<const zendral_model::Drawing> drawing;
    std::string name;
};
// Finds it from `document`, `path` or `data` (and `name`); the error is the
// message alone, without the command.
zendral_base::Result<Other, std::string> other_drawing(const Session& session,
                                                       const nlohmann::json& args);

// How two object lists pair up.
struct Changed {
    std::size_t here = 0;  // position in this list
    std::size_t there = 0; // position in the other list
    bool geometry = false; // the geometry signatures differ
    bool properties = false;
};
struct Pairing {
    std::vector<std::size_t> added;   // positions in this list, in order
    std::vector<std::size_t> removed; // positions in the other list, in order
    std::vector<Changed> changed;     // in this list's order
    std::uint64_t common = 0;
};
// Same handle and signatures first, then same signatures under another
// handle (first unpaired in the other list's order), then same handle and
// kind as a change.
Pairing pair(std::span<const Obj> here, std::span<const Obj> there);

// --- Regions ---

// The change areas: each object's displayed box goes to the cell of a 32 × 32
// grid over all the boxes that holds its centre; each cell used gives the
// union of its boxes. Top row first, left to right. Handles are looked up in
// model space, then the layouts.
std::vector<zendral_geom::Bounds2>
regions(const zendral_model::Drawing& here, const zendral_model::Drawing& there,
        std::span<const zendral_model::Handle> added,
        std::span<const zendral_model::Handle> removed,
        std::span<const std::pair<zendral_model::Handle, zendral_model::Handle>> changed);

// --- Commands ---

// COMPARE {document | path | data, name?}.
EngineResult<JsonValue> run_compare(Session& session, const nlohmann::json& args);
// COMPARE.NEXT (+1) and COMPARE.PREVIOUS (-1): zoom to the next change area.
EngineResult<JsonValue> step(Session& session, int direction);
EngineResult<JsonValue> run_next(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_previous(Session& session, const nlohmann::json& args);
// COMPARECLOSE: {"closed": whether there was a comparison}.
EngineResult<JsonValue> run_close(Session& session, const nlohmann::json& args);
// The typed COMPARE: asks for an open drawing's name or a file path.
EngineResult<std::unique_ptr<Interactive>> start_compare(const Session& session);

} // namespace zendral_engine::cmd::file::compare
