// The section writers that the writing run calls in file order, after
// preparation and the HEADER, CLASSES, VPORT, LTYPE and LAYER writers.
#pragma once

#include "dxf/write/prepare.hpp"
#include "dxf/write/state.hpp"
#include "dxf/write/tables.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/version.hpp"

namespace zendral_io::dxf_write {

// The STYLE, VIEW, UCS, APPID and DIMSTYLE tables, after LAYER. Fills
// `ctx.text_styles` and resolves the linetype elements' pending style
// references. The dimension-style records follow the header release.
void write_style_tables(W& w, Ctx& ctx, const zendral_model::Drawing& saved, TablesState& state,
                        zendral_dxf::Version header_release);

// The BLOCK_RECORD table (the last table; closes the TABLES section).
void write_block_record_table(W& w, const Prep& prep);
// The BLOCKS section; gives the generated blocks' entities without a handle
// one first.
void write_blocks(W& w, const Ctx& ctx, Prep& prep);
// The ENTITIES section.
void write_entities(W& w, const Ctx& ctx, const Prep& prep);

// The OBJECTS section up to the table styles: the root dictionary, groups,
// multileader styles, multiline styles, table styles. Opens the section.
void write_objects_head(W& w, const Ctx& ctx, const Prep& prep, const TablesState& state);
// The rest of OBJECTS: plot-style names, application data, scales,
// associativity objects, layouts, images. Does not close the section.
void write_objects_tail(W& w, const Ctx& ctx, const Prep& prep);
// The entries of the sort tables write_objects_tail began, from the records
// of the finished file.
void fill_sort_tables(std::vector<zendral_dxf::Tag>& tags, const Prep& prep);

} // namespace zendral_io::dxf_write
