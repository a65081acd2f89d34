// Opening and saving DWG files by converting them to and from DXF text.
//
//   auto r = native::dwg_to_dxf_noted(bytes, 512 << 20, 1ull << 30);
//   if (r) read_dxf(r->dxf), show(r->notes);
//   auto dwg = native::dxf_to_dwg_as(dxf_text, "AC1027");
//
// Every function works on bytes in memory and gives its result or an error
// sentence. The forms that take a `Facility` are the ones the others call with
// the facility built into this program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_dwg/facility.hpp"

namespace zendral_dwg {

// The error for a release name that cannot be written; the name is quoted as
// it was passed.
std::string unsupported(std::string_view release);

namespace native {

// Why a drawing can't be saved as DWG: this program has no DWG writer.
inline constexpr std::string_view kNoDwgWriter =
    "this build of Vantor CAD has no DWG writer, so drawings can't be saved as DWG here; save as "
    "DXF instead";

// The sink the DXF text of an opened DWG file is written into. It refuses any
// write that would take the buffer past `limit`, and every later non-empty
// write, so a runaway conversion stops early.
class CappedWriter {
  public:
    explicit CappedWriter(std::uint64_t limit) : limit(limit) {}

    // An empty run always succeeds; a refused run fails with "DXF size limit
    // reached" and sets `over`.
    zendral_base::Result<void> write_all(std::string_view bytes);

    std::string buffer;
    std::uint64_t limit = 0;
    bool over = false;
};

// The DXF text of an opened DWG file and its conversion notes (none or one:
// the records the reader left out, or where it left out none it knew of, the
// kinds of entity and object the file's object map holds more of than the
// text, each with how many; where the reader can't tell what the file holds,
// the kinds its class list names that the text lacks).
struct DwgRead {
    std::string dxf;
    std::vector<std::string> notes;
};

zendral_base::Result<DwgRead> dwg_to_dxf_noted(const Facility& facility, std::string_view bytes,
                                               std::uint64_t max_input, std::uint64_t max_dxf);
zendral_base::Result<DwgRead> dwg_to_dxf_noted(std::string_view bytes, std::uint64_t max_input,
                                               std::uint64_t max_dxf);

// DWG bytes of the release named "AC1015" ... "AC1032" (blanks around it and
// letter case ignored) from ASCII DXF text.
zendral_base::Result<std::string> dxf_to_dwg_as(const Facility& facility, std::string_view dxf,
                                                std::string_view release);
zendral_base::Result<std::string> dxf_to_dwg_as(std::string_view dxf, std::string_view release);

// DXF text to DWG bytes of a writable release.
zendral_base::Result<std::string> convert(const Facility& facility, std::string_view dxf,
                                          Release release);

// The pieces of a conversion, each on its own.

// A byte count as megabytes: "512 MB", "12.5 MB" (one decimal below 100).
std::string megabytes(std::uint64_t bytes);
// The name of an object type as a diagnostic gives it: a DWG object type
// number (any 16-bit decimal integer) by its fixed name or "type {}", any
// other text as it is, "unknown" without one.
std::string object_type_name(const std::optional<std::string>& type);
// The note line for `left_out` records left out of `total` (0: unknown).
std::string read_notes(std::uint64_t left_out, std::uint64_t total,
                       const std::vector<Diagnostic>& diagnostics);
// Spans and merged flags of the cells that the table's merged ranges cover,
// for tables that have none yet.
void repair_merged_cells(TableCells& table);
// Adds the header values the DXF text lacks (ANGBASE, ANGDIR, FILLETRAD,
// CHAMFERA, CHAMFERB, ELEVATION, THICKNESS) to its HEADER section.
std::string complete_header(std::string text, const HeaderValues& header);
// One kind the DXF text lacks: its name and how many of it were lost (0:
// how many is unknown).
struct LostKind {
    std::string name;
    std::uint64_t count = 0;
    friend bool operator==(const LostKind&, const LostKind&) = default;
};
// The kinds of entity that the class list of a DXF text names (class records
// with the entity flag, group 281) but that no record of its ENTITIES, BLOCKS
// and OBJECTS sections has, in the list's order, without counts; `misread`
// when a class name holds a byte that no name has (a class list the DWG
// reader misread).
struct UnconvertedKinds {
    std::vector<LostKind> kinds;
    bool misread = false;
    // The kinds are ones the file holds entities or objects of, with the
    // counts lost, not names of its class list.
    bool held = false;
};
UnconvertedKinds unconverted_kinds(std::string_view dxf);
// The kinds of entity and object, of those the file holds (`held`, in any
// order, a name more than once adding up), of which the records of the
// text's ENTITIES, BLOCKS and OBJECTS sections hold fewer than the file: each
// with how many are missing (a kind held in an unknown number is lost when
// the text has none of it), most first, equal counts in byte order.
UnconvertedKinds lost_kinds(std::string_view dxf, std::vector<HeldKind> held);
// The note line for them; none when there is nothing to say.
std::optional<std::string> unconverted_note(const UnconvertedKinds& found);
// Removes the unknown entities and objects the DWG writer cannot write for
// `release`: those without raw data or with raw data of another release.
void drop_unwritable(Document& doc, Release release);

} // namespace native
} // namespace zendral_dwg
