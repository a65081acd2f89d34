// The modeler data of bodies, regions, 3D solids and surfaces in its two DXF
// forms. From 2013 on a body's data is binary (SAB) in the data-store
// section; before, it is text (SAT) in the body's own record, one text line to
// a group 1, each character of the line turned by the file's encoding, a line
// longer than a group holds going on in groups 3.
//
// Both forms hold the same records and values, each token in the stream's
// own modeler version, none changed or left out. The binary form says of
// every token what it is; the text form does not:
//
// - Binary to text: most tokens have one text form whatever record holds
//   them; a logical has a word that its record type and place decide
//   ("forward", "reversed", "single", "double", "I", "F", ...). A stream with
//   a logical in a record type or place whose words are not known here, or
//   with a token kind whose text is not known (an enumeration, a subtype), has
//   no text form here.
// - Text to binary: a number may be a whole number, a real, or a third of a
//   position or a vector, and only the record's layout in that modeler
//   version tells which. The layouts known here are those of the records the
//   modeler writes for plane-faced bodies (topology, planes, lines, points,
//   transforms, the solid history attributes), in the versions whose text and
//   binary data the sample drawings of every release hold: 400, 20800, 21200,
//   21500, 21800 and 22300. Text of another version or with another record
//   type has no binary form here.
//
// Either way a stream without a form is refused as a whole, never written in
// part.
//
//   auto lines = dxf_acis::sat_from_sab(bytes);
//   if (lines) for (Tag& g : dxf_acis::data_groups(*lines, binary)) out.push_back(g);
//   auto bytes = dxf_acis::sab_from_sat(lines); // the way back
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_acis {

// The token kinds of a record that both forms hold, by their binary tag.
enum class Kind : std::uint8_t {
    Int = 0x04,      // 4 bytes, signed
    Double = 0x06,   // 8 bytes
    Text1 = 0x07,    // text after a 1-byte length
    Text2 = 0x08,    // text after a 2-byte length
    Text4 = 0x09,    // text after a 4-byte length
    True = 0x0A,     // a logical
    False = 0x0B,    // a logical
    Pointer = 0x0C,  // 4 bytes, signed: a record's number, -1 for none
    Position = 0x13, // 3 doubles
    Vector = 0x14,   // 3 doubles
};

// One value of a record.
struct Token {
    Kind kind = Kind::Int;
    std::int32_t number = 0;      // of an Int or a Pointer
    std::array<double, 3> reals{}; // of a Double (the first) or a Position or Vector
    std::string text;             // of a Text
    friend bool operator==(const Token&, const Token&) = default;
};

// One record: its type (the parts of its name joined by '-') and its values.
struct Record {
    std::string type;
    std::vector<Token> tokens;
    friend bool operator==(const Record&, const Record&) = default;
};

// A whole stream.
struct Data {
    std::string opening;                  // the binary form's first 15 bytes
    std::array<std::int32_t, 4> counts{}; // version, records, bodies, flags
    std::array<std::string, 3> texts;     // the product, the modeler, the date
    std::array<double, 3> reals{};        // units and the two tolerances
    std::vector<Record> records;
    std::string end; // the closing marker ("End-of-ASM-data" or "End-of-ACIS-data")
    friend bool operator==(const Data&, const Data&) = default;
};

// The binary stream read, or why not: it is not binary modeler data of 4-byte
// numbers, is cut short, holds a token kind whose size is not known here or a
// section other than the records (history), or data after its closing marker.
zendral_base::Result<Data, std::string> read_binary(std::string_view sab);

// The binary form of a stream: every value as `read_binary` reads it back.
std::string binary_of(const Data& data);

// The text lines of a stream, as `sat_from_sab` gives them, or the first
// record whose text is not known (a logical without known words, a number
// that is not finite, a text that is not plain ASCII).
zendral_base::Result<std::vector<std::string>, std::string> text_of(const Data& data);

// The stream that text lines give (the three header lines first, then the
// records, each ending in "#", and the closing marker, which may be missing:
// it is "End-of-ASM-data" after an "asmheader" record, "End-of-ACIS-data"
// without one), or why none: a header that does not read, a modeler version
// or a record type whose layout is not known here, a record whose values do
// not fit its layout (a word that is no logical of its place, a whole number
// where a real goes or the other way round, too few or too many values).
zendral_base::Result<Data, std::string> read_text(std::span<const std::string> lines);

// The text lines of a binary stream: the three header lines (version and
// counts; the product, modeler and date texts; units and tolerances), one
// line for each record ending in "#", and the closing marker
// ("End-of-ASM-data") last. Or the reason it has no text form here.
zendral_base::Result<std::vector<std::string>, std::string> sat_from_sab(std::string_view sab);

// The binary stream of text lines, or the reason it has none here. Text
// without a date (as the older releases write it) gets a fixed one, since the
// binary form's readers require one.
zendral_base::Result<std::string, std::string> sab_from_sat(std::span<const std::string> lines);

// One text line as a DXF file holds it: every character but the blank becomes
// the one whose code is 159 less its own. The ASCII form writes the caret
// that results as "^ ", the way its texts write a caret; the binary form
// writes it as it is. The line holds printable ASCII only.
std::string encode_line(std::string_view line, bool binary);

// The text line that a group's encoded text gives back, the text taken in the
// binary form (each character turned back on its own).
std::string decode_line(std::string_view encoded);

// The encoded text of a group as the file being written holds it, from the
// binary form: the ASCII form writes each caret as "^ ".
std::string in_file_form(std::string_view encoded, bool binary);

// The binary form of an encoded text read from an ASCII file: each "^ " a
// caret alone. A caret without its blank stays as it is.
std::string from_ascii_form(std::string_view encoded);

// The groups that carry the lines in a body record: a group 1 for each
// encoded line, of at most 255 characters, and what is left of a longer line
// in groups 3 of at most 255 each (a caret and its blank stay together).
std::vector<zendral_dxf::Tag> data_groups(std::span<const std::string> lines, bool binary);

} // namespace zendral_io::dxf_acis
