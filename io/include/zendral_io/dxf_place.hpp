// Blocks, layouts and entity placement: the BLOCKS section cut into block
// bodies, and after the section walk the layouts built, every block body
// turned into model-space content, a layout's paper-space content or a block
// definition, and every ENTITIES entity put into model space or a layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendral_doc/block.hpp"
#include "zendral_doc/drawing.hpp"
#include "zendral_doc/handle.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_walker.hpp"

namespace zendral_io::dxf_read {

// One BLOCK record with the entities up to its ENDBLK.
struct BlockBody {
    std::string name;        // group 2, empty when absent
    std::string description; // group 4
    std::vector<PendingEntity> entities;
    zendral_doc::Vec3 base;      // groups 10, 20, 30
    std::int64_t xref_flags = 0; // group 70 masked with 12: 4 external reference, 8 overlay
};

// One LAYOUT object of the OBJECTS section.
struct LayoutRecord {
    std::string name;
    std::uint32_t tab_order = 0;
    std::string block_record; // handle text of its block record, upper case
    zendral_doc::PageSetup page;
};

// One SORTENTSTABLE object: the block record whose contents it orders and
// the sort handle of each entity it lists.
struct SortTable {
    std::string owner; // block-record handle text, upper case
    std::unordered_map<zendral_doc::Handle, std::uint64_t> keys;
};

// The BLOCKS step: appends the section's block bodies to `bodies`, notes the
// paths of external references in `rx.xref_paths`, and counts records
// outside every block and records the walker cannot read under "BLOCKS".
// `seen` holds the handles of entities read so far in the file; block
// entities that repeat one get new handles.
void blocks_section(const std::vector<zendral_dxf::Tag>& tags, zendral_doc::Drawing& d, Rx& rx,
                    std::vector<BlockBody>& bodies, std::unordered_set<zendral_doc::Handle>& seen,
                    std::map<std::string, std::uint64_t>& dropped);

// The placement step, after every section was read: layouts from the layout
// records (or the one fallback layout "Layout1"), then the block bodies in
// file order, then the entities of the ENTITIES sections in file order, and
// last the draw order that the sort tables give model space, layouts and
// block definitions.
void place(const std::vector<LayoutRecord>& layouts, std::vector<BlockBody> bodies,
           std::vector<PendingEntity> entities, const std::vector<SortTable>& sort_tables,
           zendral_doc::Drawing& d, Rx& rx);

// A default layer "0" put in front of all others when no layer has that name.
void ensure_layer_zero(zendral_doc::Drawing& d);

} // namespace zendral_io::dxf_read
