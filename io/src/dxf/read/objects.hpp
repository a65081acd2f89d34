// The OBJECTS section scan: what the steps after the section walk need of the
// file's objects, collected record by record. The scan puts nothing into the
// drawing; placement and resolution apply what it gathers once every section
// has been read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dxf/read/place.hpp" // LayoutRecord, SortTable
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_model/anno_scale.hpp"

namespace zendral_io::dxf_read {

// The saved paper-space view of a layout.
struct PaperView {
    std::string layout;
    double cx = 0.0;
    double cy = 0.0;
    double height = 0.0;
};

// A record kept whole for a later step: its handle text (upper case) and groups.
struct KeptRecord {
    std::string handle;
    std::vector<zendral_dxf::Tag> tags;
};

// What every OBJECTS section of one file leaves for the later steps. Handle
// texts used as keys are trimmed and upper-cased in ASCII. Each list and map
// holds fewer than `kObjectsCap` records (scales: fewer than `kScalesCap`);
// a record that arrives at the cap is passed over.
struct Objects {
    std::vector<zendral_model::AnnoScale> scales;
    std::vector<KeptRecord> table_styles;
    std::vector<std::vector<zendral_dxf::Tag>> dim_assocs;
    std::vector<KeptRecord> mleader_styles;
    std::vector<KeptRecord> groups;
    // The groups of each MLINESTYLE record, in file order; the first
    // `dxf_mline::kMaxStyleRecords` only.
    std::vector<std::vector<zendral_dxf::Tag>> mline_styles;
    std::vector<KeptRecord> image_defs; // IMAGEDEF records, in file order
    std::vector<PaperView> paper_views;
    std::vector<SortTable> sort_tables;
    // Object handle -> the name a dictionary lists it under; the last
    // listing of a handle counts. Sealed by `objects_section` and by
    // `end_objects`.
    NamesByHandle entry_names;
    std::unordered_map<std::string, std::vector<zendral_dxf::Tag>> xrecords; // handle -> groups
    // How wipeout frames show (0 off, 1 on, 2 shown but not plotted), from
    // the WIPEOUTVARIABLES object; none without one or with another value.
    std::optional<std::int64_t> wipeout_frame;
};

inline constexpr std::size_t kObjectsCap = 1'000'000;
inline constexpr std::size_t kScalesCap = 1000;

// Scans the body of one OBJECTS section into `objects` and appends one
// layout record per LAYOUT object to `layouts`.
void objects_section(const std::vector<zendral_dxf::Tag>& tags, Objects& objects,
                     std::vector<LayoutRecord>& layouts);
// The same for one record of the section: its type (the text of its 0
// group) and the groups after that group, so that a section read record by
// record is never held whole.
void object_record(std::string_view type, std::span<const zendral_dxf::Tag> groups,
                   Objects& objects, std::vector<LayoutRecord>& layouts);
// After the last record given to `object_record`, before anything looks up
// what the records gathered.
void end_objects(Objects& objects);

// The text of the xrecord that a dictionary lists under `entry_name` (exact
// comparison): its code-1 and code-3 texts joined in order, stopping once
// the text passes 64 MiB. None when no dictionary lists the name or the
// entry points at no xrecord.
std::optional<std::string> xrecord_text(const Objects& objects, std::string_view entry_name);

} // namespace zendral_io::dxf_read
