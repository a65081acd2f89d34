// The reader of ACAD_TABLE records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The table of one record's groups: its size, row heights, column widths,
// cells (texts, merges, text heights, and the groups kept of the cells the
// model holds only in part), insertion point, and the style, text
// height, title and header row from the system's own TABLE list in the
// extended data, and the row styles, cell styles and formulas, breaks and
// data link of its TABLEX document. Never fails; a size that the record
// cannot back with cells, or more than a million cells, gives a table without
// rows or columns.
zendral_model::Table acad_table(std::span<const zendral_dxf::Tag> groups);

// What the drawing's notes say of a record whose size acad_table refuses:
// the size it asked for and why it was read without cells; none when its
// size is kept (or it asks for no cells).
std::optional<std::string> refused_size(std::span<const zendral_dxf::Tag> groups);

// One ACAD_TABLE record taken group by group as the file is read, so that
// the groups of its cells (a dozen for each cell, up to a million cells) are
// never all held at once: each cell is read into a table cell as soon as the
// next one begins, and the cells travel packed into one group in the record
// (with the groups a cell keeps, as they were read).
// The record handed on keeps every group but those of the cells; of those
// it keeps the first of each code, in its place, so that a reader looking
// for the first group of a code finds the same value, and acad_table and
// refused_size read the packed cells as the cells' groups. A record whose
// cells come where other readers of the record may look (inside an open
// application group, before a subclass marker other than the table's, or
// with subclass markers or application groups among the cells) is kept as
// it is from that place on.
//
//   TableRecordStream stream;
//   for (Tag& t : groups_of_the_record) stream.add(std::move(t), record);
//   stream.end(record);
class TableRecordStream {
  public:
    // The next group of the record, in file order: appended to `record`, or
    // taken into the cells.
    void add(zendral_dxf::Tag t, std::vector<zendral_dxf::Tag>& record);
    // After the record's last group.
    void end(std::vector<zendral_dxf::Tag>& record);

  private:
    enum class At { head, cells, rest };
    At at_ = At::head;
    bool table_marker_ = false;     // the first AcDbTable subclass marker has come
    bool last_marker_table_ = false; // the last 100 group was such a marker
    bool group_open_ = false;        // the last 102 group opened an application group
    std::optional<std::int64_t> rows_;
    std::optional<std::int64_t> cols_;
    std::uint64_t limit_ = 0;   // cells the table takes from the record
    std::uint64_t cells_ = 0;   // cells begun
    std::uint64_t packed_ = 0;  // cells packed
    std::string bytes_;         // the packed cells
    std::vector<zendral_dxf::Tag> cell_; // the groups of the cell being read
    std::vector<bool> codes_;            // codes 0 ... 1071 met among the cells
    std::unordered_set<std::int32_t> other_codes_;

    void start_cells(zendral_dxf::Tag t, std::vector<zendral_dxf::Tag>& record);
    void take(zendral_dxf::Tag t, std::vector<zendral_dxf::Tag>& record);
    void close_cell();
    // The packed group, then the groups of the cell begun (none when it is
    // complete); the cells end here.
    void flush(std::vector<zendral_dxf::Tag>& record, bool cell_complete);
};

} // namespace zendral_io::dxf_read
