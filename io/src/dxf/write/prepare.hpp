// Preparing a drawing for writing: which copy of the drawing is written, the
// layouts in tab order with their block names, the blocks the file holds and
// under which names, and the handle of every prepared record. The sections
// only read what this leaves; nothing after it renames or reorders.
//
//   W w;
//   Ctx ctx;
//   Prep prep;
//   prepare(prep, w, ctx, drawing, Version::R2018);
//   write_header(w, prep.saved(), Version::R2018);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dxf/ext/arrow.hpp"
#include "dxf/image.hpp"
#include "dxf/write/state.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/version.hpp"

namespace zendral_io::dxf_write {

struct TableBlock;

// A block the writer makes for this file only (dimension, arrowhead and table
// blocks). Entities made here carry handle 0 until the BLOCKS section gives
// them one. A table's block holds its geometry instead (`table`), from which
// its entities are made as they are written: the BLOCKS section gives them
// the handles from `first_handle` on, one each, in order.
struct GeneratedBlock {
    std::string name;
    std::string handle; // block-record handle
    std::vector<zendral_model::Entity> entities;
    std::shared_ptr<TableBlock> table;
    std::uint64_t first_handle = 0;
};

// One layout in tab order with the paper-space block it is written as.
struct LayoutEntry {
    std::string block_name;   // "*Paper_Space", "*Paper_Space0", ...
    std::string block_handle; // block-record handle
    std::size_t index = 0;    // into the drawing's layouts (stored order)
};

// A block definition written as itself.
struct UserBlock {
    std::string name;
    std::string handle; // block-record handle
    std::shared_ptr<const zendral_model::Block> block;
};

// One application data record of the OBJECTS section.
struct AppData {
    std::string handle;
    std::string name; // "ZENDRAL_HANDSEED", ...
    std::vector<std::string> chunks;
};

// Which existing "*D" blocks dimensions keep, and which unreferenced "*D"
// blocks are not written as user blocks.
struct DimBlockPlan {
    std::unordered_map<zendral_model::Handle, std::shared_ptr<const zendral_model::Block>> reuse;
    std::set<std::string> skip; // upper-cased names
};

// A space whose store is not in handle order keeps its draw order for
// other programs in a SORTENTSTABLE, which the space's block record reaches
// through its extension dictionary; the OBJECTS section fills it from the
// records written.
struct SortEnts {
    std::string owner;      // the space's block record
    std::string dictionary; // the block record's extension dictionary
    std::string table;      // the SORTENTSTABLE object
};

// Whether a store's order is not the order of its handles.
bool out_of_handle_order(const zendral_model::EntityStore& store);

// Everything preparation leaves for the sections. Holds pointers into the
// drawing it keeps, so it stays where it was made.
struct Prep {
    Prep() = default;
    Prep(const Prep&) = delete;
    Prep& operator=(const Prep&) = delete;

    std::optional<zendral_model::Committed> committed;
    std::optional<zendral_model::Drawing> saved_copy; // set when the saved view differs
    // The drawing as saved: every section reads this one.
    const zendral_model::Drawing& saved() const {
        return saved_copy ? *saved_copy : committed->get();
    }

    std::vector<LayoutEntry> layouts; // tab order
    // Model space, then each layout's store in stored layout order.
    std::vector<const zendral_model::EntityStore*> space_stores;
    // Every entity of the space stores, then of every block (name order).
    std::vector<const zendral_model::Entity*> entity_list;
    std::vector<UserBlock> user_blocks; // byte order of the names
    DimBlockPlan dim_plan;
    std::vector<GeneratedBlock> dim_blocks;
    std::vector<GeneratedBlock> arrow_blocks;
    std::vector<GeneratedBlock> table_blocks;
    std::vector<AppData> app_data;
    std::vector<std::pair<zendral_model::AnnoScale, std::string>> scales; // (scale, handle)
    std::vector<std::pair<std::string, std::string>> plot_style_names;  // (name, handle)
    std::vector<std::string> layout_handles; // LAYOUT objects, one per `layouts` entry
    // Model space first, then layouts in tab order; only spaces out of handle order.
    std::vector<SortEnts> sort_ents;

    // Handles of single records.
    std::string model_space; // "*Model_Space" block record
    std::string root_dictionary;
    std::string group_dictionary;
    std::string layout_dictionary;
    std::string table_style_dictionary;
    std::string scale_dictionary;
    std::string plot_style_dictionary;
    std::string model_layout; // the "Model" LAYOUT object
};

// The services of other modules that preparation calls, gathered so that a
// test can stand in for them. `standard` holds the real ones.
struct PrepHooks {
    using Chunks =
        std::function<std::optional<std::vector<std::string>>(const zendral_model::Drawing&)>;

    // Arrow name -> the name of the block that draws it and the arrowhead
    // kind it holds; none for a name that names no arrowhead.
    std::function<std::optional<dxf_ext::ArrowBlockName>(std::string_view)> arrow_block;
    // (style field name, override value) -> the value normalised for the
    // field; none when rejected.
    std::function<std::optional<nlohmann::json>(std::string_view, const nlohmann::json&)> canonical;
    std::function<dxf_image::Plan(const std::vector<const zendral_model::Entity*>&, W&)> image_plan;
    Chunks constraint_chunks;
    Chunks layer_state_chunks;
    Chunks plot_style_chunks;
    Chunks anno_chunks;
    Chunks header_text_chunks;

    static PrepHooks standard();
};

// Runs the preparation stage: sets `w`'s counter from the drawing, fills
// `w`'s reactors and plot-style handles, `ctx` (its version the record
// release) and `prep`.
void prepare(Prep& prep, W& w, Ctx& ctx, const zendral_model::Drawing& drawing,
             zendral_dxf::Version record_release);
// The same with the given services in place of the standard ones.
void prepare_with(Prep& prep, W& w, Ctx& ctx, const zendral_model::Drawing& drawing,
                  zendral_dxf::Version record_release, const PrepHooks& hooks);

} // namespace zendral_io::dxf_write
