// External references: choosing them by name, their listing with status and
// reference count, attaching a drawing file as a reference (XATTACH), opening
// a reference's file as a document (XOPEN), and loading the references of a
// freshly opened drawing. Loading itself is load.hpp.
//
//   run_xattach(s, {{"path", "../lib/Site Plan.dxf"}});
//   // {"name": "Site Plan", "handle": "2A0", "xref": {name, path, foundAt, type,
//   //  status, references, objects}}
//   run_xref(s, {});      // {"xrefs": [...]} for every top-level reference
//   run_xopen(s, {{"name", "plan"}});  // the result of "open" on PLAN's file
//   run_dash_xref(s, {{"option", "unload"}, {"names", "A*"}});  // {"unloaded": ["A1", "A2"]}
//   run_xbind(s, {{"type", "layer"}, {"names", "X|*"}});  // {"bound": ["X$0$Walls", ...]}
#pragma once

#include <cstddef>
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
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::xref {

namespace load {
struct Outcome;
enum class Sym : std::uint8_t;
}

// Loads the external references that the drawing of document `index` names,
// without marking it modified, fits the view to model space and echoes one
// line per outcome. Nothing happens for a drawing without references.
void after_open(Session& session, std::size_t index);

// --- Status and listing ---------------------------------------------------

// "Unreferenced" for a loaded reference that nothing inserts, else the word
// of its status.
std::string status_word(zendral_model::XrefStatus status, std::uint64_t references);

// The block definitions that are external references, in block-map order.
std::vector<std::shared_ptr<const zendral_model::Block>>
xrefs(const zendral_model::Drawing& drawing);

// The names of the top-level references (no "|") that a comma-separated list
// of wildcard patterns chooses, in block-map order; nothing for a list
// without a non-empty piece.
std::vector<std::string> matching(const zendral_model::Drawing& drawing, std::string_view pattern);

// The references a command's `names` (text, or array of texts joined with
// ",") or `name` choose, "*" when neither is given. Fails with "no active
// document", or with the invalid parameters of "-xref" ("no xref matches
// \"PATTERN\"") when nothing matches.
EngineResult<std::vector<std::string>> named(Session& session, const nlohmann::json& args);

// Block references to `name` (ASCII case ignored) in one store.
std::uint64_t reference_count(const zendral_model::EntityStore& store, std::string_view name);

// The listing record of one definition: {name, path, foundAt, type, status,
// references, objects}, `foundAt` looked up afresh from the host path.
nlohmann::json describe(const zendral_model::Drawing& drawing, const zendral_model::Block& block,
                        const std::optional<std::string>& host_path);

// Echoes a listing ({xrefs: [...]}) as a table of name, type, status and
// path, then "Total xref(s): N".
void list(Session& session, const nlohmann::json* listing);

// One line per outcome: "\"NAME\" loaded from FILE." or
// "Xref \"NAME\" not loaded: DETAIL.".
void echo_all(Session& session, const std::vector<load::Outcome>& outcomes);

// The reference name a file path suggests: the file name without its last
// extension ("plans/Ground Floor.rev.dxf" gives "Ground Floor.rev").
std::string stem(std::string_view path);

// {} → {xrefs: [...]}, every top-level reference of the current drawing.
EngineResult<JsonValue> run_xref(Session& session, const nlohmann::json& args);

// --- XATTACH --------------------------------------------------------------

// Attaches the file as the reference `name` (an overlay when asked), loading
// it on a copy of the drawing that takes the document's place only when the
// load succeeds; the same file under the same name again changes nothing.
// Gives the reference's stored name.
EngineResult<std::string> attach(Session& session, const std::string& name, std::string_view path,
                                 bool overlay);

// {path, name?, overlay?, type?, at?, scale?, rotation?} → {name, handle, xref}.
EngineResult<JsonValue> run_xattach(Session& session, const nlohmann::json& args);
// The typed XATTACH: asks for the file, then places the reference.
EngineResult<std::unique_ptr<Interactive>> start_xattach(const Session& session);

// --- XOPEN ----------------------------------------------------------------

// {name} | {handles} → the result of "open" on the reference's file.
EngineResult<JsonValue> run_xopen(Session& session, const nlohmann::json& args);
// The typed XOPEN: "Select xref", then run_xopen on the selection.
EngineResult<std::unique_ptr<Interactive>> start_xopen(const Session& session);

// --- -XREF ---------------------------------------------------------------

// {option, names?, name?, path?, insert?, overlay?, and XATTACH's keys} →
// the result of one option: the listing, reload, unload, detach, bind, path,
// type, attach or overlay. Bind changes the drawing only when every chosen
// reference binds.
EngineResult<JsonValue> run_dash_xref(Session& session, const nlohmann::json& args);

// run_dash_xref for the typed command: a parameter error is echoed as its
// message alone and gives no value; other errors are returned.
EngineResult<std::optional<JsonValue>> run_option(Session& session, nlohmann::json args);

// The typed -XREF: the option, then the names (or the paths, or the file).
EngineResult<std::unique_ptr<Interactive>> start_dash_xref(const Session& session);

// --- XBIND ----------------------------------------------------------------

// The dependent names ("|" inside) of one kind that a comma-separated list
// of wildcard patterns chooses: table order, block-map order for blocks.
std::vector<std::string> dependents(const zendral_model::Drawing& drawing, load::Sym sym,
                                    std::string_view names);

// {type: block|dimstyle|layer|linetype|style, names: text | [texts]} →
// {bound: [new names]}: each chosen dependent symbol X|S copied as X$0$S,
// with what it depends on, all or nothing.
EngineResult<JsonValue> run_xbind(Session& session, const nlohmann::json& args);

// The typed XBIND: the symbol type, then the names.
EngineResult<std::unique_ptr<Interactive>> start_xbind(const Session& session);

} // namespace zendral_engine::cmd::xref
