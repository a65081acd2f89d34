// What the DWG bridge needs of a DWG reader and writer: a facility that reads
// DWG bytes (or DXF text) into a document of its own, and writes such a
// document as DXF text or as DWG bytes of a chosen release.
//
// The bridge talks to the facility only through these two interfaces, so the
// facility's own model never leaks into the rest of the system.
//
//   const Facility* f = facility();          // none when this build has none
//   auto doc = f->read_dwg(bytes);           // failsafe: partial documents too
//   doc.value()->write_dxf(sink);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_dwg {

// DWG releases. The six named ones can be written; a document read from an
// older or newer file reports one of the two ends.
enum class Release : std::uint8_t { older, r2000, r2004, r2007, r2010, r2013, r2018, newer };

// "AC1015" ... "AC1032" exactly; none for any other text.
std::optional<Release> release_named(std::string_view name);
// The release name of a writable release; empty for `older` and `newer`.
std::string_view release_name(Release release);

namespace native {

class CappedWriter;

// One problem the reader met. `object_record` marks a problem with one object
// record; `type` is then that record's type, a DWG object type number in
// decimal or a class name, when the reader knows it.
struct Diagnostic {
    std::string message;
    bool object_record = false;
    std::optional<std::string> type;
    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

struct ReadStats {
    bool objects_read = true;   // the object data was read at all
    std::uint64_t left_out = 0; // object records the reader could not decode
    std::uint64_t total = 0;    // object records of the file; 0 when unknown
    std::vector<Diagnostic> diagnostics;
};

// The header values that the DXF text the facility writes may lack.
struct HeaderValues {
    double angbase = 0.0;
    std::int16_t angdir = 0;
    double filletrad = 0.0;
    double chamfera = 0.0;
    double chamferb = 0.0;
    double elevation = 0.0;
    double thickness = 0.0;
};

struct TableCell {
    bool merged = false;
    std::int32_t col_span = 1;
    std::int32_t row_span = 1;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

// Cells from index 0, both corners included.
struct MergedRange {
    std::uint32_t top = 0;
    std::uint32_t left = 0;
    std::uint32_t bottom = 0;
    std::uint32_t right = 0;
};

// The cells of one table entity; a row may hold fewer cells than `columns`.
struct TableCells {
    std::vector<std::vector<TableCell>> rows;
    std::uint32_t columns = 0;
    std::vector<MergedRange> merged;
};

// The flag word of a table style object and its two suppression flags (the
// flags that DXF writes as groups 280 and 281).
struct TableStyleFlags {
    std::uint16_t flags = 0;
    bool title_suppressed = false;
    bool header_suppressed = false;
};

// One kind of entity or object a file holds: its DXF name and how many the
// file holds (0: some, how many unknown). Table records, which a DXF text
// holds in its table section, are not counted.
struct HeldKind {
    std::string name;
    std::uint64_t count = 0;
    friend bool operator==(const HeldKind&, const HeldKind&) = default;
};

// An entity or object that the facility keeps only as opaque data: whether it
// has a raw data block, and the release that block was captured from.
struct UnknownRecord {
    std::uint64_t handle = 0;
    bool has_raw = false;
    std::optional<Release> captured;
};

// A document of the facility. Errors are sentences to show.
class Document {
  public:
    virtual ~Document() = default;

    virtual ReadStats stats() const = 0;
    virtual HeaderValues header() const = 0;
    virtual Release release() const = 0;
    virtual void set_release(Release release) = 0;

    // Drops the raw record bytes the reader kept with every entity.
    virtual void discard_raw_entity_bytes() = 0;
    // Runs `edit` on every table entity's cells and keeps the changes.
    virtual void edit_tables(const std::function<void(TableCells&)>& edit) = 0;
    // Runs `edit` on every table style object's flags and keeps the changes.
    virtual void edit_table_styles(const std::function<void(TableStyleFlags&)>& edit) = 0;

    // The kinds of entity and object the file's object map holds, by DXF
    // name and how many, in any order, when the reader can tell; none when it
    // can't.
    virtual std::optional<std::vector<HeldKind>> held_kinds() const { return std::nullopt; }

    virtual std::vector<UnknownRecord> unknown_entities() const = 0;
    virtual std::vector<UnknownRecord> unknown_objects() const = 0;
    virtual void remove_entity(std::uint64_t handle) = 0;
    virtual void remove_object(std::uint64_t handle) = 0;

    // ASCII DXF into the sink; stops with an error at the first refused write.
    virtual zendral_base::Result<void> write_dxf(CappedWriter& sink) = 0;
    // DWG bytes of the document's release.
    virtual zendral_base::Result<std::string> write_dwg() = 0;
};

class Facility {
  public:
    virtual ~Facility() = default;

    // Reads DWG bytes in failsafe mode: records it cannot decode are left out
    // and reported in the document's statistics.
    virtual zendral_base::Result<std::unique_ptr<Document>>
    read_dwg(std::string_view bytes) const = 0;
    // Reads ASCII DXF text.
    virtual zendral_base::Result<std::unique_ptr<Document>> read_dxf(std::string text) const = 0;
    // Whether its documents can be written as DWG at all; where they cannot,
    // nothing should offer to save as DWG.
    virtual bool writes_dwg() const { return true; }
};

// The DWG reader and writer of this program: the DWG converter (converter.hpp),
// which reads DWG files and writes none.
const Facility* facility();

} // namespace native
} // namespace zendral_dwg
