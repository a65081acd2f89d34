// What the parts of the kept-data writer share inside the library: small group
// helpers, the warning they log, and the placement of proxy entities that
// `finish` asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf/kept/put_back.hpp"
#include "dxf/kept/records.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_table.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_raw::detail {

inline constexpr std::uint64_t kTopHandle = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t plus_one(std::uint64_t v) {
    return v == kTopHandle ? v : v + 1;
}

inline zendral_dxf::Tag text_group(std::int32_t code, std::string text) {
    return zendral_dxf::Tag{code, zendral_dxf::Value{zendral_dxf::Value::Str{std::move(text)}}};
}

// The record's own handle, as `head` reads it (the first 5 or 105 outside
// application groups, before the extended data), without the rest of the head.
std::optional<std::string> own_handle(Body body);
// The number of that handle, with no text made: none when the record has no
// handle or its text is no handle number.
std::optional<std::uint64_t> own_handle_number(Body body);

// The extra data of a written record whose own handle number is already
// known (`extra_for` reads it from the body); only entity records use it.
ExtraRef extra_for(const zendral_model::Foreign& foreign, const XdataMap& xdata, const Rec& rec,
                   Body body, std::string_view block, std::optional<std::uint64_t> handle);

// Whether logging would keep a warning of the kept-data writer; messages are
// built only then.
bool warnings_on();
// Logs a warning of the kept-data writer.
void warn(std::string_view message);

// What is known of the written file before anything is put back.
struct Written {
    std::vector<Rec> recs;
    // The own handle number of each record of `recs`, by index (only those
    // of entity records are asked: BLOCKS and ENTITIES records other than
    // BLOCK and ENDBLK).
    std::vector<std::optional<std::uint64_t>> handles;
    // Entity handle number -> index of the 0 group of its written record
    // (BLOCKS and ENTITIES records other than BLOCK and ENDBLK; the first one
    // counts). Keyed by number: a file of millions of entities hashes each
    // handle once, with no text to make or compare.
    HandleTable positions;
    // The 0 group of the ENDSEC that closes ENTITIES.
    std::optional<std::size_t> entities_end;
    // Block name (trimmed, upper-case) -> handle of its written BLOCK_RECORD,
    // the first one of the name.
    std::unordered_map<std::string, std::string> block_records;
};

// Proxy entities to write just before the record whose 0 group is at the key.
struct Insertion {
    std::string section;
    Tags groups; // 0 group first
};
using Insertions = std::map<std::size_t, std::vector<Insertion>>;

// Where each space's proxy entities go and their groups fitted to their new
// owner. A space whose block record or place is missing sends its proxies to
// the end of model space.
Insertions plan_unknown(const zendral_model::Drawing& drawing, const Tags& tags,
                        const Written& written, Work* work);

// Application names of extended data: key (trimmed, upper-case) -> the name
// as last met (trimmed, case kept).
using AppNames = std::map<std::string, std::string>;
void collect_app_names(std::span<const zendral_dxf::Tag> groups, AppNames& names);

// What registering the applications of a file adds: APPID records (or a
// whole table) to insert at `at`, and the table's count group to raise by
// `added`. `first` gives the first new handle, asked only when one is needed.
struct AppidEdit {
    std::size_t at = 0;
    Tags groups;
    std::optional<std::size_t> count_at;
    std::int64_t added = 0;
};
// `first` gives the first of as many consecutive new handles as it is asked
// for, when the first record is added.
std::optional<AppidEdit> plan_appids(const Tags& tags, const AppNames& names,
                                     const std::function<std::uint64_t(std::uint64_t)>& first);

// The handles of the list's 5 and 105 groups but the seed's, added to `out`.
void add_handles(const Tags& tags, std::vector<std::uint64_t>& out);
// The handles a file written from the drawing holds: those of the list, of
// the entity records written outside it, and of the drawing's entities (and
// the attributes written under the handle they were read with), which may
// still be put in; ascending, once each.
std::vector<std::uint64_t> file_handles(const Tags& tags, std::span<const Outside> outside,
                                        const zendral_model::Drawing& drawing);
// The first of `count` consecutive handles for records added to a file:
// `from` while the handles from it on leave room for them below the largest
// one; else the lowest run of as many handles that `held` (ascending) does
// not hold, at or above `floor` (the file's seed: the writer's own handles lie
// below it), or failing that at or above 1; `from` when no run is that long.
std::uint64_t free_run(std::uint64_t from, std::uint64_t count, std::uint64_t floor,
                       std::span<const std::uint64_t> held);
zendral_dxf::Tag raised_count(const zendral_dxf::Tag& count, std::int64_t added);

} // namespace zendral_io::dxf_raw::detail
