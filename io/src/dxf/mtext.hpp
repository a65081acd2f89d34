// Multiline text in DXF: reading the MTEXT record (also the multiline text
// embedded in an attribute record) and the two pieces of its writing that live
// beside the reader, the caret encoding of the contents and the column groups.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_io::dxf_read {

// The multiline text of an MTEXT record's groups, or of the groups after the
// embedded-object marker of an attribute record. `extrusion_z` is the z of the
// record's extrusion; a negative one mirrors rotation and attachment.
zendral_model::MText mtext_from(std::span<const zendral_dxf::Tag> groups, double extrusion_z);

// The MTEXT record's text on the plane of its extrusion: as `mtext_from`,
// except that a tilted plane's text is held in its object coordinates.
zendral_model::MText mtext_on_plane(std::span<const zendral_dxf::Tag> groups,
                                    zendral_geom::Vec3 extrusion);

namespace mtext_dxf {

// A record's column settings, and the column width (group 48) that stands in
// for the text width when group 41 gives none.
struct ColumnRead {
    std::optional<zendral_model::MTextColumns> columns;
    double width = 0.0;
};

ColumnRead read_columns(std::span<const zendral_dxf::Tag> groups);

// Contents as a file holds them to contents as the model holds them: "^J" a
// line feed, "^I" a tab, "^ " a caret.
std::string decode_contents(std::string_view raw);

// The reverse: tab, line feed and caret written as caret escapes, every other
// control character dropped.
std::string encode_contents(std::string_view contents);

// The column groups of an MTEXT record (75, 76, 78, 79, 48, 49, then one 50
// per column height); empty when the text has no columns.
std::vector<zendral_dxf::Tag> column_tags(const zendral_model::MText& mtext);

// The text of each column of a multiline text, for a release whose MTEXT
// record has no columns: the contents cut at every column break ("\N")
// outside braces. The breaks of static columns past their last column stay
// in it as paragraph breaks, as they are drawn. One text without columns or
// breaks.
std::vector<std::string> column_texts(const zendral_model::MText& mtext);

// The "ACAD" extended data (its 1001 group first) that keeps a text's column
// settings on the record of its first column, as files of releases 2007 to
// 2013 do: the settings, the handles of the records that hold the further
// columns' text (in column order) and the defined height. Empty when the
// text has no columns.
std::vector<zendral_dxf::Tag> column_set_xdata(const zendral_model::MText& mtext,
                                               std::span<const std::string> linked);

// The background fill and frame of a record's own groups (90 flags, 63, 421
// and 431 colour, 45 box scale, 441 transparency); none when 90 is absent or
// 0. The groups after an embedded object (101) are not looked at.
std::optional<zendral_model::MTextFill> read_fill(std::span<const zendral_dxf::Tag> groups);

// The fill groups of an MTEXT record in that order; empty without a fill.
std::vector<zendral_dxf::Tag> fill_tags(const zendral_model::MText& mtext);

// A column set as other programs write it. Files of releases 2007 to 2013
// keep the settings in the "ACAD" extended data of the first column's record
// (sections ACAD_MTEXT_COLUMN_INFO, ACAD_MTEXT_COLUMNS with the handles of the
// follow-on records that hold the further columns' text, and
// ACAD_MTEXT_DEFINED_HEIGHT); 2018 files keep them in the embedded object
// after the record's 101 group, with the whole text in the one record.
struct ColumnSet {
    zendral_model::MTextColumns columns;
    double width = 0.0;              // of one column
    std::vector<std::string> linked; // follow-on record handles, in column order
};

// The column set of a record's groups (extended data included), when they
// describe one of more than one column; a single column is no set and its
// data stays as the file gave it.
std::optional<ColumnSet> column_set(std::span<const zendral_dxf::Tag> groups);

// The handles that the text border section of a record's "ACAD" extended
// data lists (the 1005 groups between ACAD_MTEXT_TEXT_BORDERS_BEGIN and
// ACAD_MTEXT_TEXT_BORDERS_END): the polylines another program drew the text's
// frame with. Empty when there is no such section.
std::vector<zendral_model::Handle> border_handles(std::span<const zendral_dxf::Tag> groups);

// Of one "ACAD" extended data block of an MTEXT record (its 1001 group
// first): the positions of the groups to keep when the block describes a
// column set, which the model then holds (every group outside the column,
// linked-column and defined-height sections), and always without its text
// border section, whose polylines are not kept; none when it holds neither
// and is kept whole.
std::optional<std::vector<std::size_t>>
xdata_kept_outside_columns(std::span<const zendral_dxf::Tag> block);

// Joins the follow-on records of every column set into its first record: their
// contents are appended to its contents, in column order, and they leave the
// store. `links` pairs each first record's handle with the handles its data
// names; a follow-on found in no store of the first record, or not multiline
// text, is left alone.
void join_column_sets(
    zendral_model::Drawing& d,
    const std::vector<std::pair<zendral_model::Handle, std::vector<std::string>>>& links);

} // namespace mtext_dxf
} // namespace zendral_io::dxf_read
