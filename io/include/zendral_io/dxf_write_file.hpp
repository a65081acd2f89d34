// Writing a whole drawing as DXF groups, ready for the tag codec, and as the
// ASCII text the DWG writer takes.
//
//   const auto tags = tags_for(drawing, Version::R2013, Version::R2013);
//   const std::string bytes = zendral_dxf::write_ascii_as(tags, true);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"

namespace zendral_io::dxf_write {

// Every group of one DXF file of `drawing`. The header release decides the
// header ($ACADVER, the code page, the dimension-style records); the record
// release every record. A DXF file has both equal. `binary` says the groups
// are for a binary file, whose bodies' modeler text writes its carets
// without the blank the ASCII form gives them. Only reads the drawing.
std::vector<zendral_dxf::Tag> tags_for(const zendral_model::Drawing& drawing,
                                       zendral_dxf::Version header_release,
                                       zendral_dxf::Version record_release, bool binary = false);

// How the strings of a DXF file of `drawing` in `release` are written:
// UTF-8 from 2007 on; before, in the code page its header names
// (`header_codepage`), escaped where that page lacks a character.
zendral_dxf::TextForm text_form(const zendral_model::Drawing& drawing,
                                zendral_dxf::Version release);

// The bytes of the DXF file of `drawing` in `release` (ASCII, or binary),
// the same as `tags_for` written by the tag codec in the `text_form` (but
// where code-page bytes would all read as UTF-8: such a file escapes every
// character beyond ASCII). Large tables are written straight into the
// bytes, never held as groups.
std::string file_bytes(const zendral_model::Drawing& drawing, zendral_dxf::Version release,
                       bool binary);

// The ASCII DXF text that the DWG writer reads: release 2000 declared in the
// header, the records of `release`, every non-ASCII character escaped.
std::string dwg_bridge(const zendral_model::Drawing& drawing, zendral_dxf::Version release);

// Fills in every CLASS record's instance count: the number of records of the
// list whose type is the class's record name (group 1), ASCII case ignored. The
// count replaces the first 91 group or follows the first 90 group; a class
// with neither is left as it is. `more` adds records that the list does not
// hold, by type (those written as the bytes are).
void count_classes(std::vector<zendral_dxf::Tag>& tags,
                   const std::unordered_map<std::string, std::int64_t>& more = {});

// Gives the BLOCK records of the drawing's external-reference blocks their
// path (group 1) and the external-reference flags (4, plus 8 for an overlay)
// in group 70.
void mark_xrefs(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing);

// The bodies (bodies, regions, 3D solids and surfaces) whose modeler data a
// DXF file of `release` holds in no place its release's readers look, by
// record type as stored: before 2013, those read from a file of 2013 or later
// whose binary data, kept in the data-store section, has no text form for
// the older release's records; from 2013 on, those read with their data as
// text in their records (from an older file) whose text has no binary form
// for the data-store section, and which keep the text in their records.
std::map<std::string, std::uint64_t> bodies_without_data(const zendral_model::Drawing& drawing,
                                                         zendral_dxf::Version release);

// The release a save without a chosen release uses: the one $ACADVER names,
// else 2018.
zendral_dxf::Version save_release(const zendral_model::Drawing& drawing);

} // namespace zendral_io::dxf_write
