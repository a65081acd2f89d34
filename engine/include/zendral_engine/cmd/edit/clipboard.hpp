// The engine clipboard: one per session, shared by every open drawing. It
// holds copies of entities, the definitions drawing those entities need
// (layers, linetypes, styles and blocks, shared and never changed once
// stored), where they came from and their base point.
//
// Copying collects the definitions (`defs_for`); pasting brings them into the
// target without touching what the target already has (`merge`) and gives
// each pasted entity a fresh handle and its blocks' new names (`adopt`). The
// system pasteboard carries the same content as the text of a DXF file
// (`system_text`, `load_system_text`).
//
//   Drawing defs = defs_for(source, entities);   // what the entities use
//   RenameMap renamed = merge(target, defs);     // "*U2" -> "*U7", ...
//   Entity e = adopt(target, entities[0], renamed);
//
// Names are compared with ASCII letters folded to upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_engine::cmd::clipboard {

// The most entities the system pasteboard carries either way.
inline constexpr std::size_t kSystemEntityLimit = 50'000;
// The longest pasteboard text that is read.
inline constexpr std::size_t kSystemTextLimit = std::size_t{1} << 28;
// The file name the pasteboard text is written and read as.
inline constexpr std::string_view kSystemFileName = "clipboard.dxf";
// The most entities of block definitions `defs_for` looks at in one walk.
inline constexpr std::size_t kBlockWalkBudget = 5'000'000;
// The most clipboard entities that follow the cursor while pasting.
inline constexpr std::size_t kShownWhilePasting = 500;

// The name in the form every comparison here uses: a to z raised to A to Z,
// every other byte as it is.
std::string fold(std::string_view name);

// The names one or more entities use, folded. A set answers for any spelling
// of a name (ASCII case ignored) and holds the folded form.
struct Used {
    zendral_model::FoldedSet layers;
    zendral_model::FoldedSet linetypes;
    zendral_model::FoldedSet text_styles;
    zendral_model::FoldedSet dim_styles;
    zendral_model::FoldedSet mleader_styles;
    zendral_model::FoldedSet table_styles;
    zendral_model::FoldedSet blocks; // block definitions the walk has visited

    // Records what the entity uses; gives the block names (spelt as the entity
    // spells them) that must be visited next.
    std::vector<std::string> note(const zendral_model::Entity& entity);
};

// Block name of the definitions drawing -> its name in the target, for every
// block `merge` copied.
using RenameMap = std::map<std::string, std::string>;

// A new drawing with the source's header and exactly the table records and
// block definitions the entities use, directly, through nested blocks and
// through the records' own references; blocks are shared with the source.
zendral_model::Drawing defs_for(const zendral_model::Drawing& source,
                                std::span<const zendral_model::Entity> entities);

// Appends to the target's six record tables (layers, linetypes, text,
// dimension, multileader and table styles) the records of `from` whose names
// it has not (ASCII case ignored), in `from`'s order; the target's own
// records win. Blocks are left alone.
void add_missing_records(zendral_model::Drawing& target, const zendral_model::Drawing& from);

// Adds to the target the records and blocks of `defs` it lacks; what the
// target has wins. Anonymous blocks whose names are taken arrive renamed.
RenameMap merge(zendral_model::Drawing& target, const zendral_model::Drawing& defs);

// The entity ready for the target: the target's next handle, its block
// names (references, dimension blocks) as `merge` renamed them, and a
// dimension's associations dropped.
zendral_model::Entity adopt(zendral_model::Drawing& target, const zendral_model::Entity& entity,
                            const RenameMap& renamed);

// The folded names of the drawing's block definitions.
std::set<std::string> block_names(const zendral_model::Drawing& drawing);

// Replaces the clipboard's content; the serial advances (1 for the first).
void set(Session& session, std::vector<zendral_model::Entity> entities, zendral_model::Drawing defs,
         std::optional<std::uint64_t> doc, zendral_geom::Vec2 base);

// Makes the clipboard's entities a new block of the current drawing, whose
// base point is the clipboard's, and inserts one reference of it at `at` in
// the current space; the reference becomes the selection. All or nothing.
EngineResult<zendral_model::Handle> paste_block(Session& session, zendral_geom::Vec2 at);

// Enabled checks: nothing when pasting (to original coordinates) may run,
// else why not.
std::optional<UserText> has_clip(const Session& session);
std::optional<UserText> can_paste_orig(const Session& session);

// The clipboard as the text of a DXF file for the system pasteboard: its
// entities in model space, their definitions, INSBASE at the base point.
// Nothing when it holds no entities or more than kSystemEntityLimit, when
// there are no file hooks, or when writing fails.
std::optional<std::string> system_text(const Session& session);

// Makes DXF text from the system pasteboard the clipboard's content, with no
// source document. False, with the clipboard unchanged, for text that is not
// a DXF file beginning with a section (silently: ordinary text), and, with a
// line in the history that says why, for text above kSystemTextLimit bytes,
// text the reader refuses, or a model space of no entities or more than
// kSystemEntityLimit. Without file hooks nothing is read.
bool load_system_text(Session& session, std::string_view text);

// Whether the text starts as a DXF file does (a group code 0, then SECTION),
// the test that tells a clipboard drawing from ordinary text.
bool is_drawing_text(std::string_view text);

} // namespace zendral_engine::cmd::clipboard
