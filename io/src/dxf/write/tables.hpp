// The first tables of the TABLES section: viewports (VPORT), linetypes
// (LTYPE) and layers (LAYER), and what they leave behind for later tables,
// entities and objects: linetype and layer handles by upper-cased name and the
// linetype elements whose text-style handle is known only once the STYLE table
// is written.
//
//   TablesState st;
//   begin_tables(w);                                  // 0 SECTION, 2 TABLES
//   write_vport_table(w, d.header, d.vport_configs, model_extents);
//   write_ltype_table(w, ctx, d.linetypes, st);
//   write_layer_table(w, d.layers);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf/write/state.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_io::dxf_write {

// A text or shape element of a linetype whose 340 group was written as "0":
// the STYLE table replaces the group at `position` in the output list with the
// handle of the text style (text element) or shape-file record (shape
// element) named `style`.
struct PendingStyleRef {
    std::optional<std::string> style;
    std::size_t position = 0;
    bool shape = false;
};

// What the TABLES and OBJECTS writing keeps between tables.
struct TablesState {
    // Upper-case linetype name -> handle; the first record of a name keeps it.
    std::unordered_map<std::string, std::string> linetype_handles;
    std::vector<PendingStyleRef> pending_styles;
};

// One record of the VPORT table.
struct VportEntry {
    std::string name;
    zendral_model::VportTile tile;
};

// The VPORT records: the current configuration's tiles (or one default tile
// built from the model-space extents) named "*Active", then the tiles of every
// other named configuration.
std::vector<VportEntry> vport_entries(const std::vector<zendral_model::VportConfig>& configs,
                                      const zendral_geom::Bounds2& model_extents);

// 0 SECTION, 2 TABLES.
void begin_tables(W& w);

// The VPORT table; snap and grid settings come from the header.
void write_vport_table(W& w, const zendral_model::Header& header,
                       const std::vector<zendral_model::VportConfig>& configs,
                       const zendral_geom::Bounds2& model_extents);

// The LTYPE table. Fills the linetype map of `ctx` and of `state` and queues
// a pending style reference for every text and shape element.
void write_ltype_table(W& w, Ctx& ctx, const std::vector<zendral_model::Linetype>& linetypes,
                       TablesState& state);

// The LAYER table. Fills `w.layer_handles` (the last layer of a name wins);
// plot styles are looked up in `w.plot_style_handles`.
void write_layer_table(W& w, const std::vector<zendral_model::Layer>& layers);

// The first `max_bytes` bytes of `text` or fewer, never cutting a UTF-8
// character in two.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

} // namespace zendral_io::dxf_write
