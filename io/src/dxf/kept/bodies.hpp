// The modeler data of the bodies a drawing keeps as read (bodies, regions, 3D
// solids and surfaces: records of kind Unknown), in the form each release and
// each file form carries it.
//
// A record read with its data as text (a file before 2013) holds that text in
// the binary file's encoding, whatever form the file was in: the reader
// takes the ASCII form's caret escapes out (`read_in_binary_form`), and the
// writer puts them back for an ASCII file (`texts_in_file_form`). A save in
// 2013 or later gives each such body its data in binary in the data-store
// section where the text has a binary form (`store_bodies`); a save before
// 2013 gives each body read from a newer file its data as text in its record
// where the binary data has a text form (`inline_bodies`). What has no form
// stays as it is, and `dxf_write::bodies_without_data` counts it beforehand.
//
//   dxf_raw::read_in_binary_form(unknown);               // reading an ASCII file
//   auto added = dxf_raw::store_bodies(tags, drawing);   // writing 2013 or later
//   dxf_raw::data_store(tags, drawing, true, added);
//   dxf_raw::texts_in_file_form(tags, drawing, binary);
#pragma once

#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_raw {

// The text data of a body record read from an ASCII file, in the binary
// form: each "^ " of its groups 1 and 3 a caret alone. Other records are left
// as they are.
void read_in_binary_form(zendral_model::Unknown& record);

// For releases 2013 and later, which carry a body's modeler data in the
// data-store section: every body record of the list that holds its data as
// text, and that the kept data-store section has no data for, gets that data
// in binary as the data-store records returned (to go to `data_store`), and
// its record the groups of that form (290, the data flag, and 2, the body's
// identifier, when its extended data gives one) in place of the text. A body
// whose text has no binary form keeps its record as it is, and a warning
// says so.
std::vector<zendral_model::RawTag> store_bodies(std::vector<zendral_dxf::Tag>& tags,
                                                const zendral_model::Drawing& drawing);

// For releases before 2013, which carry a body's modeler data in its own
// record: every body record of the list that holds no data of its own gets,
// as text in its groups 1 and 3 (in the form of the ASCII or the binary
// file), the binary data the kept data-store section holds for it. A body
// whose data has no text form keeps its record as written, and a warning
// says so.
void inline_bodies(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
                   bool binary);

// The text data of the body records of the list, kept in the binary form, in
// the form of the file being written: for an ASCII file each caret becomes
// "^ ". Called before `inline_bodies`, whose groups are in that form already.
void texts_in_file_form(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
                        bool binary);

} // namespace zendral_io::dxf_raw
