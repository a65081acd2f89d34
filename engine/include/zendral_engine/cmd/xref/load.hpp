// Loading external references: finding the file a reference names, reading it
// through the file hooks, loading the references nested in it, and copying its
// model space and its symbols into the reference block of the host drawing.
//
// A load never fails the command that asked for it: every problem becomes an
// `Outcome` with its status and a sentence, and the reference is left empty.
// The work of one top-level load is bounded: 16 levels of nesting, 1000 files,
// 512 MiB a file and 4,000,000 objects over all files; a file that is its own
// ancestor is reported as a circular reference and not read again.
//
//   std::vector<Outcome> out = load::load(drawing, "PLAN", "/w/site.dxf");
//   // out[0]: {"PLAN", "/w/plan.dxf", Loaded}, then one note per failed nested xref
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::xref::load {

using zendral_model::XrefStatus;

// The deepest nesting that loads (the top-level reference is depth 0).
inline constexpr unsigned kMaxDepth = 15;
// The most files one top-level load sets out to read.
inline constexpr std::uint64_t kMaxFiles = 1000;
// The largest referenced file read, in bytes (512 MiB; exactly this is read).
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{512} * 1024 * 1024;
// The most objects one top-level load imports, counted over all its files.
inline constexpr std::uint64_t kMaxObjects = 4'000'000;

// The result of loading one reference: the block's own name (the name asked
// for when there is no such block; empty for a note about a nested
// reference), the file read on success or else the failure, and the status.
struct Outcome {
    std::string name;
    std::string detail;
    XrefStatus status = XrefStatus::notLoaded;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The stores imported into one drawing, by the store they were copied
// from. A store none of whose entities names anything the import renames
// (everything on layer 0 with the standard linetypes, no styles, no blocks)
// comes out the same for every reference that imports it, handles aside:
// the first import makes the copy and every later one shares it, so a file
// attached many times, at any level, is held once. The handles of a shared
// copy therefore repeat in the blocks that share it; block contents are
// never looked up by handle, and binding gives a repeated handle a new one.
struct StoreShare {
    struct Entry {
        zendral_model::EntityStore source; // held, so that its chunks stay the ones compared
        zendral_model::EntityStore made;
    };
    // By the identity of the source's first chunk and its size.
    std::multimap<std::pair<const void*, std::size_t>, Entry> entries;

    // The copy made before from a store sharing every chunk with `source`.
    const zendral_model::EntityStore* find(const zendral_model::EntityStore& source) const;
    void add(const zendral_model::EntityStore& source, const zendral_model::EntityStore& made);
};

// A referenced file as its nested references left it, kept for the other
// references to the same file (from the same folder) in the pass, with what
// its nested loads did, so that a later reference can tell whether loading
// the file again where it stands would have come out the same.
struct LoadedFile {
    zendral_model::Drawing drawing;
    std::vector<std::string> notes; // the notes its nested loads made
    std::vector<std::string> keys;  // the files loaded below it
    unsigned height = 0;            // levels of nesting below it
    std::uint64_t files = 0;        // files its nested loads counted
};

// What one pass over references (one load, or loading all of a drawing's
// references into one host drawing) keeps between its loads. Each file is
// read and parsed once a pass, however many references name it (a failed
// read is kept as its sentence); each file's nested references are loaded
// once where that comes out the same wherever it stands; and the stores the
// host imports are shared as `StoreShare` says. The objects count runs over
// the whole pass: it counts what the imports copied, shared copies once.
struct ReadCache {
    std::map<std::string, zendral_base::Result<zendral_model::Drawing, std::string>> files;
    std::map<std::string, LoadedFile> loaded; // by file key and nested folder
    StoreShare host;
    std::uint64_t objects = 0;
};

// What one top-level load and every load nested under it share.
struct LoadContext {
    // The files being loaded, outermost first (the host drawing's own file
    // first), canonical where that can be made.
    std::vector<std::string> chain;
    std::vector<std::string> notes; // one per nested reference that failed
    std::uint64_t objects = 0;      // imported so far in the pass, saturating
    std::uint64_t files = 0;        // files set out to read
    ReadCache* cache = nullptr;     // the files of the pass, never null inside a load
    // The copies made for the drawing being loaded into; none shares nothing.
    StoreShare* share = nullptr;
    // What a loaded file's record needs: failures that depend on where the
    // load stands (circular, too deep, too many files, too many objects),
    // the deepest level reached and the files loaded, in order.
    std::uint64_t placed_faults = 0;
    unsigned deepest = 0;
    std::vector<std::string> keys;
};

// The file a saved path names: the host folder joined with the path (the path
// itself when it is absolute or there is no folder), else the file of the same
// name in the host folder; the first that is a regular file (links followed).
// Backslashes count as slashes. None for a blank path, a path holding a NUL,
// or when neither candidate is a regular file.
std::optional<std::filesystem::path> find(std::string_view saved,
                                          const std::optional<std::filesystem::path>& host_folder);

// The folder relative saved paths of a drawing at `host_path` start from: its
// parent ("." for a bare file name); none without a path or for a root.
std::optional<std::filesystem::path> host_folder(const std::optional<std::string>& host_path);

// Loads the reference named `name` (found exact name first, then ignoring
// ASCII case) into `drawing`, with a fresh context. The first outcome is the
// reference's own; notes about failed nested references follow. Loads into
// one drawing that hand in the same `cache` form one pass (see `ReadCache`);
// without one, the load is a pass of its own.
std::vector<Outcome> load(zendral_model::Drawing& drawing, std::string_view name,
                          const std::optional<std::string>& host_path, ReadCache* cache = nullptr);

// One step of the recursion: loads `name` of `drawing` from `folder` at
// `depth`, sharing `ctx`. Gives the status recorded in the block and its detail.
std::pair<XrefStatus, std::string> load_in(zendral_model::Drawing& drawing, std::string_view name,
                                           const std::optional<std::filesystem::path>& folder,
                                           LoadContext& ctx, unsigned depth);

// Loads every top-level reference (no "|" in its name) that is not unloaded,
// in name order, as one pass; the outcomes one after the other.
std::vector<Outcome> load_all(zendral_model::Drawing& drawing,
                              const std::optional<std::string>& host_path);

// Empties the reference block `name` and removes every block definition its
// loads brought in (names beginning with `name` and "|", ASCII case ignored).
// Path, type, status and the dependent table records stay.
void clear(zendral_model::Drawing& drawing, std::string_view name);

// Whether `name` begins with `owner` followed by "|", ASCII case ignored.
bool has_dependent_prefix(std::string_view name, std::string_view owner);

// Clears the reference `name` (the block's own key) and marks it Unloaded, so
// that loading all references skips it until it is reloaded by name. Its
// path, type, dependent table records and block references stay.
void unload(zendral_model::Drawing& drawing, std::string_view name);

// Removes the reference `name` altogether: what its loads brought in, its
// definition, its dependent layers, linetypes and styles, and every block
// reference to it in model space, in the layouts and inside other block
// definitions. Gives the number of block references erased.
std::uint64_t detach(zendral_model::Drawing& drawing, std::string_view name);

// --- Import --------------------------------------------------------------

// The kinds of named symbol that an entity refers to, in this order.
enum class Sym : std::uint8_t { Layer, Linetype, TextStyle, DimStyle, Block, MLeaderStyle, TableStyle };

// A new name for a symbol reference, or none to keep it.
using Rename = std::function<std::optional<std::string>(Sym, std::string_view)>;

// Passes every symbol reference of the entity through `rename`: its layer and
// linetype; the text style of texts, multiline texts and attribute
// definitions (with their own layer and linetype when set); the block of a
// block reference and the text style, layer and linetype of its attributes;
// the style and geometry block of dimensions; the style of leaders; the
// style, text style and content block of multileaders; the style of tables.
void rename_refs(zendral_model::Entity& entity, const Rename& rename);

// The import's renaming for a reference named `owner`: S becomes owner|S,
// except empty names, the linetypes ByBlock, ByLayer and Continuous (any
// case) and the layer "0".
std::optional<std::string> dependent_name(std::string_view owner, Sym sym, std::string_view name);

// Copies the foreign drawing into the reference block `name` of `host`: its
// model space becomes the block's contents, its layers, linetypes and styles
// arrive as name|S unless the host has them, its block definitions as
// ordinary blocks name|K, its INSBASE and INSUNITS as the block's base point
// and units. Stores shared through `ctx.share` are not copied again and add
// nothing to the count. Fails, with the host unchanged, when the running
// object count goes above 4,000,000 ("more than 4000000 objects").
zendral_base::Result<void, std::string> import(zendral_model::Drawing& host, std::string_view name,
                                               zendral_model::Drawing foreign, LoadContext& ctx);

} // namespace zendral_engine::cmd::xref::load
