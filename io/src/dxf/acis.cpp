// Modeler data in its binary and its text form, and the text as a DXF body
// record holds it.

#include "dxf/acis.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zendral_io::dxf_acis {

using zendral_base::fail;
using zendral_dxf::Tag;
using zendral_dxf::Value;

namespace {

// The binary tags that are no value: the parts of a record type's name (the
// last part, and one before it, each after a 1-byte length) and the end of
// a record.
constexpr std::uint8_t kName = 0x0D;
constexpr std::uint8_t kNamePart = 0x0E;
constexpr std::uint8_t kRecordEnd = 0x11;

// The two openings of binary data with 4-byte numbers: the modeler's older
// one and its newer one (the 2018 samples' binary files hold that one).
constexpr std::string_view kMagic = "ACIS BinaryFile";
constexpr std::string_view kMagic4 = "ASM BinaryFile4";

// The date that binary data made from text without one gives, in the form
// the modeler writes its dates.
constexpr std::string_view kNoDate = "Thu Jan  1 00:00:00 1970";

constexpr std::string_view kEndAsm = "End-of-ASM-data";
constexpr std::string_view kEndAcis = "End-of-ACIS-data";

// The words of one logical: for false, for true.
struct Words {
    std::string_view no;
    std::string_view yes;
};

// What one place of a record holds in the text form.
enum class Field : std::uint8_t {
    P,           // a pointer, "$n"
    I,           // a whole number
    D,           // a real
    Pos,         // a position: three reals
    Vec,         // a vector: three reals
    S,           // a text, "@n" and its n characters
    L,           // a logical, one of two words
    Bound,       // an interval bound: "I" (infinite), or "F" and a real
    Containment, // a logical ("out", "in") that follows only a true one
};

// One place of a layout, held from modeler version `from` on.
struct Slot {
    Field field;
    Words words{};
    std::int32_t from = 0;
};

// The places of one record type from version `from` on.
struct Layout {
    std::string_view type;
    std::int32_t from = 0;
    std::vector<Slot> slots;
};

// The modeler versions whose layouts the sample drawings establish: the text
// of the releases 2000 (400), 2004 (20800), 2007 (21200) and 2010 (21500),
// and the binary data of 2013 (21800) and 2018 (22300), each drawing holding
// the same bodies. Every record of a text lines up, value for value, with
// the record of the binary data; what a version adds (the history number
// and a pointer of the ASM versions, a vertex's number from 21200, a
// coedge's from 21800) is where the values of the others leave room for it.
constexpr std::array<std::int32_t, 6> kVersions = {400, 20800, 21200, 21500, 21800, 22300};

// The first version of the ASM modeler: its records hold a history number
// after their attribute, and most of them a pointer after that.
constexpr std::int32_t kAsm = 20800;

constexpr Words kSense{"forward", "reversed"};
constexpr Words kIntervalBound{"I", "F"};
constexpr Words kContainment{"out", "in"};

const std::vector<Layout>& layouts() {
    using F = Field;
    const Slot p{F::P};
    const Slot history{F::I, {}, kAsm};
    const Slot asm_pointer{F::P, {}, kAsm};
    const Slot bound{F::Bound, kIntervalBound};
    static const std::vector<Layout> table = {
        {"asmheader", kAsm, {p, {F::I}, {F::S}}},
        {"body", 0, {p, history, asm_pointer, p, p, p}},
        {"lump", 0, {p, history, asm_pointer, p, p, p}},
        {"shell", 0, {p, history, asm_pointer, p, p, p, p, p}},
        {"face",
         0,
         {p, history, asm_pointer, p, p, p, p, p, {F::L, kSense}, {F::L, {"single", "double"}},
          {F::Containment, kContainment}}},
        {"loop", 0, {p, history, asm_pointer, p, p, p}},
        {"coedge",
         0,
         {p, history, asm_pointer, p, p, p, p, {F::L, kSense}, p, {F::I, {}, 21800}, p}},
        {"edge",
         0,
         {p, history, asm_pointer, p, {F::D, {}, kAsm}, p, {F::D, {}, kAsm}, p, p,
          {F::L, kSense}, {F::S, {}, kAsm}}},
        {"vertex", 0, {p, history, asm_pointer, p, {F::I, {}, 21200}, p}},
        {"point", 0, {p, history, asm_pointer, {F::Pos}}},
        {"plane-surface",
         0,
         {p, history, asm_pointer, {F::Pos}, {F::Vec}, {F::Vec}, {F::L, {"forward_v", "reverse_v"}},
          bound, bound, bound, bound}},
        {"straight-curve", 0, {p, history, asm_pointer, {F::Pos}, {F::Vec}, bound, bound}},
        {"transform",
         0,
         {p, history, {F::Vec}, {F::Vec}, {F::Vec}, {F::Vec}, {F::D},
          {F::L, {"no_rotate", "rotate"}}, {F::L, {"no_reflect", "reflect"}},
          {F::L, {"no_shear", "shear"}}}},
        {"persubent-acadSolidHistory-attrib",
         0,
         {p, history, p, p, p, {F::I}, {F::I}, {F::I}, {F::I}}},
    };
    return table;
}

const Layout* layout_of(std::string_view type, std::int32_t version) {
    for (const Layout& l : layouts())
        if (l.type == type && version >= l.from) return &l;
    return nullptr;
}

// The words of the logicals of a record type, in the order the record holds
// them, whatever its version; none for a type whose logicals are not known.
std::optional<std::vector<Words>> logical_words(std::string_view type) {
    for (const Layout& l : layouts()) {
        if (l.type != type) continue;
        std::vector<Words> out;
        for (const Slot& s : l.slots)
            if (s.field == Field::L || s.field == Field::Bound || s.field == Field::Containment)
                out.push_back(s.words);
        return out;
    }
    return std::nullopt;
}

bool printable(std::string_view text, bool blank_too) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 126 || u < 32 || (u == 32 && !blank_too)) return false;
    }
    return true;
}

// The shortest text that reads back as the same double.
std::optional<std::string> number(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    if (r.ec != std::errc()) return std::nullopt;
    return std::string(buf.data(), r.ptr);
}

std::optional<std::int32_t> whole(std::string_view text) {
    std::int32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> real(std::string_view text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// ---- the binary form ----

// Reads the stream from the front; every read fails past its end.
class Stream {
  public:
    explicit Stream(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return at_ == bytes_.size(); }
    std::size_t offset() const { return at_; }

    std::optional<std::string_view> take(std::size_t n) {
        if (bytes_.size() - at_ < n) return std::nullopt;
        const std::string_view out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }
    std::optional<std::uint64_t> unsigned_le(std::size_t n) {
        const auto b = take(n);
        if (!b) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>((*b)[i]);
        return v;
    }
    std::optional<std::int32_t> int32() {
        const auto v = unsigned_le(4);
        if (!v) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
    }
    std::optional<double> real() {
        const auto v = unsigned_le(8);
        if (!v) return std::nullopt;
        return std::bit_cast<double>(*v);
    }
    std::optional<std::uint8_t> kind() {
        const auto b = take(1);
        if (!b) return std::nullopt;
        return static_cast<std::uint8_t>((*b)[0]);
    }
    // The text after a length of `width` bytes.
    std::optional<std::string_view> text(std::size_t width) {
        const auto n = unsigned_le(width);
        if (!n) return std::nullopt;
        return take(static_cast<std::size_t>(*n));
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::size_t text_width(std::uint8_t kind) {
    switch (kind) {
    case static_cast<std::uint8_t>(Kind::Text1):
    case kName:
    case kNamePart:
        return 1;
    case static_cast<std::uint8_t>(Kind::Text2):
        return 2;
    case static_cast<std::uint8_t>(Kind::Text4):
        return 4;
    default:
        return 0;
    }
}

// The smallest text kind whose length holds `n`.
Kind text_kind(std::size_t n) {
    if (n <= 0xFF) return Kind::Text1;
    if (n <= 0xFFFF) return Kind::Text2;
    return Kind::Text4;
}

std::string cut_short(const Stream& in) {
    return "the data ends inside a token at byte " + std::to_string(in.offset());
}

std::string record_named(std::size_t record, std::string_view type) {
    return "record " + std::to_string(record) + " (" + std::string(type) + ")";
}

class Bytes {
  public:
    void le(std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void kind(std::uint8_t k) { out_ += static_cast<char>(k); }
    void raw(std::string_view s) { out_ += s; }
    void text(Kind k, std::string_view s) {
        kind(static_cast<std::uint8_t>(k));
        le(s.size(), text_width(static_cast<std::uint8_t>(k)));
        out_ += s;
    }
    void real(double d) { le(std::bit_cast<std::uint64_t>(d), 8); }
    // A record type's name: its parts between '-', the last one marked so.
    void type(std::string_view name) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t dash = name.find('-', from);
            const bool last = dash == std::string_view::npos;
            const std::string_view part = name.substr(from, last ? name.size() - from : dash - from);
            kind(last ? kName : kNamePart);
            le(part.size(), 1);
            out_ += part;
            if (last) return;
            from = dash + 1;
        }
    }
    void token(const Token& t) {
        kind(static_cast<std::uint8_t>(t.kind));
        switch (t.kind) {
        case Kind::Int:
        case Kind::Pointer:
            le(static_cast<std::uint32_t>(t.number), 4);
            break;
        case Kind::Double:
            real(t.reals[0]);
            break;
        case Kind::Position:
        case Kind::Vector:
            for (const double d : t.reals) real(d);
            break;
        case Kind::Text1:
        case Kind::Text2:
        case Kind::Text4:
            le(t.text.size(), text_width(static_cast<std::uint8_t>(t.kind)));
            out_ += t.text;
            break;
        case Kind::True:
        case Kind::False:
            break;
        }
    }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// ---- the text form ----

// The words of the record lines one after another, a line's end counting as
// a blank; a text ("@n" and its characters) lies within one line.
class TextWords {
  public:
    explicit TextWords(std::span<const std::string> lines) : lines_(lines) {}

    // The next word, or none at the end of the lines.
    std::optional<std::string_view> next() {
        for (; line_ < lines_.size(); ++line_, at_ = 0) {
            const std::string_view l = lines_[line_];
            while (at_ < l.size() && l[at_] == ' ') ++at_;
            if (at_ == l.size()) continue;
            const std::size_t end = std::min(l.find(' ', at_), l.size());
            const std::string_view word = l.substr(at_, end - at_);
            at_ = end;
            return word;
        }
        return std::nullopt;
    }
    // The `n` characters after the blank that follows "@n"; none when the
    // line ends before them (a text of none may end the line).
    std::optional<std::string_view> text(std::size_t n) {
        if (line_ >= lines_.size()) return std::nullopt;
        const std::string_view l = lines_[line_];
        if (at_ == l.size() && n == 0) return std::string_view();
        if (at_ >= l.size() || l[at_] != ' ' || l.size() - at_ - 1 < n) return std::nullopt;
        const std::string_view out = l.substr(at_ + 1, n);
        at_ += 1 + n;
        return out;
    }

  private:
    std::span<const std::string> lines_;
    std::size_t line_ = 0;
    std::size_t at_ = 0;
};

// The three texts of the second header line, each after its length ("16
// Autodesk AutoCAD 0"): none when the line is not so.
std::optional<std::array<std::string, 3>> header_texts(std::string_view line) {
    std::array<std::string, 3> out;
    std::size_t at = 0;
    for (std::string& text : out) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t digits = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
        const auto n = whole(line.substr(digits, at - digits));
        if (!n || *n < 0) return std::nullopt;
        if (*n == 0) continue;
        if (at >= line.size() || line[at] != ' ' ||
            line.size() - at - 1 < static_cast<std::size_t>(*n))
            return std::nullopt;
        text = std::string(line.substr(at + 1, static_cast<std::size_t>(*n)));
        if (!printable(text, true)) return std::nullopt;
        at += 1 + static_cast<std::size_t>(*n);
    }
    if (!trim_end(line.substr(at)).empty()) return std::nullopt;
    return out;
}

// The values of one record after its type, by its layout in `version`, up
// to its "#"; or why they do not fit.
zendral_base::Result<std::vector<Token>, std::string>
record_tokens(TextWords& words, const Layout& layout, std::int32_t version, const std::string& name) {
    const auto not_fitting = [&](std::string_view what) {
        return fail(name + " does not hold what the record holds in version " +
                    std::to_string(version) + ": " + std::string(what));
    };
    std::vector<Token> out;
    bool last_logical = false;
    for (const Slot& slot : layout.slots) {
        if (version < slot.from) continue;
        if (slot.field == Field::Containment && !last_logical) continue;
        const auto word = words.next();
        if (!word) return not_fitting("it ends early");
        Token t;
        switch (slot.field) {
        case Field::P: {
            const auto v = word->starts_with('$') ? whole(word->substr(1)) : std::nullopt;
            if (!v) return not_fitting("\"" + std::string(*word) + "\" where a pointer goes");
            t.kind = Kind::Pointer;
            t.number = *v;
            break;
        }
        case Field::I: {
            const auto v = whole(*word);
            if (!v) return not_fitting("\"" + std::string(*word) + "\" where a whole number goes");
            t.kind = Kind::Int;
            t.number = *v;
            break;
        }
        case Field::D: {
            const auto v = real(*word);
            if (!v) return not_fitting("\"" + std::string(*word) + "\" where a number goes");
            t.kind = Kind::Double;
            t.reals[0] = *v;
            break;
        }
        case Field::Pos:
        case Field::Vec: {
            t.kind = slot.field == Field::Pos ? Kind::Position : Kind::Vector;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto w = k == 0 ? word : words.next();
                const auto v = w ? real(*w) : std::nullopt;
                if (!v) return not_fitting("a point lacks a number");
                t.reals[k] = *v;
            }
            break;
        }
        case Field::S: {
            const auto n = word->starts_with('@') ? whole(word->substr(1)) : std::nullopt;
            if (!n || *n < 0) return not_fitting("\"" + std::string(*word) + "\" where a text goes");
            const auto text = words.text(static_cast<std::size_t>(*n));
            if (!text || !printable(*text, true))
                return not_fitting("a text that is cut short or not plain ASCII");
            t.kind = text_kind(text->size());
            t.text = std::string(*text);
            break;
        }
        case Field::L:
        case Field::Bound:
        case Field::Containment: {
            if (*word != slot.words.no && *word != slot.words.yes)
                return not_fitting("\"" + std::string(*word) + "\" where \"" +
                                   std::string(slot.words.no) + "\" or \"" +
                                   std::string(slot.words.yes) + "\" goes");
            last_logical = *word == slot.words.yes;
            t.kind = last_logical ? Kind::True : Kind::False;
            break;
        }
        }
        out.push_back(std::move(t));
        // A bound that is not infinite gives its value.
        if (slot.field == Field::Bound && last_logical) {
            const auto w = words.next();
            const auto v = w ? real(*w) : std::nullopt;
            if (!v) return not_fitting("a bound lacks its value");
            Token value;
            value.kind = Kind::Double;
            value.reals[0] = *v;
            out.push_back(value);
        }
    }
    const auto end = words.next();
    if (!end) return not_fitting("it lacks its closing \"#\"");
    if (*end != "#") return not_fitting("it holds more values");
    return out;
}

} // namespace

zendral_base::Result<Data, std::string> read_binary(std::string_view sab) {
    Stream in(sab);
    Data data;
    const auto magic = in.take(kMagic.size());
    if (!magic || (*magic != kMagic && *magic != kMagic4))
        return fail(std::string("it is not binary modeler data of 4-byte numbers"));
    data.opening = std::string(*magic);
    for (std::int32_t& c : data.counts) {
        const auto v = in.int32();
        if (!v) return fail(cut_short(in));
        c = *v;
    }
    // The product, the modeler and the date, each after its length.
    for (std::string& text : data.texts) {
        const auto kind = in.kind();
        if (!kind) return fail(cut_short(in));
        const std::size_t width = text_width(*kind);
        if (width == 0 || *kind == kName || *kind == kNamePart)
            return fail(std::string("its header lacks a text"));
        const auto t = in.text(width);
        if (!t) return fail(cut_short(in));
        text = std::string(*t);
    }
    // The units and the two tolerances.
    for (double& r : data.reals) {
        const auto kind = in.kind();
        if (!kind) return fail(cut_short(in));
        if (*kind != static_cast<std::uint8_t>(Kind::Double))
            return fail(std::string("its header lacks a number"));
        const auto d = in.real();
        if (!d) return fail(cut_short(in));
        r = *d;
    }

    for (std::size_t record = 0;; ++record) {
        if (in.at_end()) return fail(std::string("the data ends before its closing marker"));
        // The record type: its name parts joined by '-'.
        std::string type;
        for (;;) {
            const auto kind = in.kind();
            if (!kind) return fail(cut_short(in));
            if (*kind != kName && *kind != kNamePart)
                return fail("record " + std::to_string(record) + " does not begin with its type");
            const auto part = in.text(1);
            if (!part) return fail(cut_short(in));
            if (part->empty() || !printable(*part, false))
                return fail("record " + std::to_string(record) + " has a type that is not a word");
            if (!type.empty()) type += '-';
            type += *part;
            if (*kind == kName) break;
        }
        if (type == kEndAsm || type == kEndAcis) {
            if (!in.at_end()) return fail(std::string("data follows its closing marker"));
            data.end = std::move(type);
            return data;
        }
        // History and other sections have their own forms.
        if (type.starts_with("Begin-of-") || type.starts_with("End-of-"))
            return fail("it holds a section (" + type + ") whose text form is not known");

        Record r;
        r.type = std::move(type);
        for (;;) {
            const auto kind = in.kind();
            if (!kind) return fail(cut_short(in));
            if (*kind == kRecordEnd) break;
            Token t;
            t.kind = static_cast<Kind>(*kind);
            switch (*kind) {
            case static_cast<std::uint8_t>(Kind::Int):
            case static_cast<std::uint8_t>(Kind::Pointer): {
                const auto v = in.int32();
                if (!v) return fail(cut_short(in));
                t.number = *v;
                break;
            }
            case static_cast<std::uint8_t>(Kind::Double): {
                const auto d = in.real();
                if (!d) return fail(cut_short(in));
                t.reals[0] = *d;
                break;
            }
            case static_cast<std::uint8_t>(Kind::Position):
            case static_cast<std::uint8_t>(Kind::Vector): {
                for (double& d : t.reals) {
                    const auto v = in.real();
                    if (!v) return fail(cut_short(in));
                    d = *v;
                }
                break;
            }
            case static_cast<std::uint8_t>(Kind::Text1):
            case static_cast<std::uint8_t>(Kind::Text2):
            case static_cast<std::uint8_t>(Kind::Text4): {
                const auto text = in.text(text_width(*kind));
                if (!text) return fail(cut_short(in));
                t.text = std::string(*text);
                break;
            }
            case static_cast<std::uint8_t>(Kind::True):
            case static_cast<std::uint8_t>(Kind::False):
                break;
            default:
                return fail(record_named(record, r.type) + " holds a token of kind " +
                            std::to_string(*kind) + " whose text form is not known");
            }
            r.tokens.push_back(std::move(t));
        }
        data.records.push_back(std::move(r));
    }
}

std::string binary_of(const Data& data) {
    Bytes out;
    out.raw(data.opening);
    for (const std::int32_t c : data.counts) out.le(static_cast<std::uint32_t>(c), 4);
    for (const std::string& t : data.texts) out.text(text_kind(t.size()), t);
    for (const double r : data.reals) {
        out.kind(static_cast<std::uint8_t>(Kind::Double));
        out.real(r);
    }
    for (const Record& r : data.records) {
        out.type(r.type);
        for (const Token& t : r.tokens) out.token(t);
        out.kind(kRecordEnd);
    }
    out.type(data.end);
    return out.take();
}

zendral_base::Result<std::vector<std::string>, std::string> text_of(const Data& data) {
    std::vector<std::string> lines;
    lines.push_back(std::to_string(data.counts[0]) + ' ' + std::to_string(data.counts[1]) + ' ' +
                    std::to_string(data.counts[2]) + ' ' + std::to_string(data.counts[3]));
    std::string texts;
    for (const std::string& text : data.texts) {
        if (!printable(text, true)) return fail(std::string("a header text is not plain ASCII"));
        if (!texts.empty()) texts += ' ';
        texts += std::to_string(text.size());
        if (!text.empty()) texts += ' ' + text;
    }
    lines.push_back(std::move(texts));
    std::string reals;
    for (const double r : data.reals) {
        const auto text = number(r);
        if (!text) return fail(std::string("its header holds a number that is not finite"));
        if (!reals.empty()) reals += ' ';
        reals += *text;
    }
    lines.push_back(std::move(reals));

    for (std::size_t record = 0; record < data.records.size(); ++record) {
        const Record& r = data.records[record];
        const std::optional<std::vector<Words>> words = logical_words(r.type);
        std::size_t logicals = 0;
        std::string line = r.type;
        for (const Token& t : r.tokens) {
            std::string token;
            switch (t.kind) {
            case Kind::Int:
                token = std::to_string(t.number);
                break;
            case Kind::Pointer:
                token = '$' + std::to_string(t.number);
                break;
            case Kind::Double: {
                const auto text = number(t.reals[0]);
                if (!text) return fail(record_named(record, r.type) + " holds a number that is not finite");
                token = *text;
                break;
            }
            case Kind::Position:
            case Kind::Vector:
                for (const double d : t.reals) {
                    const auto text = number(d);
                    if (!text)
                        return fail(record_named(record, r.type) +
                                    " holds a point that is cut short or not finite");
                    if (!token.empty()) token += ' ';
                    token += *text;
                }
                break;
            case Kind::Text1:
            case Kind::Text2:
            case Kind::Text4:
                if (!printable(t.text, true))
                    return fail(record_named(record, r.type) + " holds a text that is not plain ASCII");
                token = '@' + std::to_string(t.text.size()) + ' ' + t.text;
                break;
            case Kind::True:
            case Kind::False: {
                if (!words || logicals >= words->size())
                    return fail(record_named(record, r.type) +
                                " holds a logical whose words are not known");
                const Words& w = (*words)[logicals++];
                token = std::string(t.kind == Kind::True ? w.yes : w.no);
                break;
            }
            }
            line += ' ';
            line += token;
        }
        line += " #";
        lines.push_back(std::move(line));
    }
    lines.push_back(data.end);
    return lines;
}

zendral_base::Result<Data, std::string> read_text(std::span<const std::string> lines) {
    if (lines.size() < 3) return fail(std::string("it lacks its three header lines"));
    Data data;
    {
        TextWords head(lines.subspan(0, 1));
        for (std::int32_t& c : data.counts) {
            const auto word = head.next();
            const auto v = word ? whole(*word) : std::nullopt;
            if (!v) return fail(std::string("its first header line is not four whole numbers"));
            c = *v;
        }
        if (head.next()) return fail(std::string("its first header line is not four whole numbers"));
    }
    const std::int32_t version = data.counts[0];
    if (std::find(kVersions.begin(), kVersions.end(), version) == kVersions.end())
        return fail("its modeler version " + std::to_string(version) +
                    " has no binary form known here");
    data.opening = std::string(version >= 22300 ? kMagic4 : kMagic);
    const auto texts = header_texts(lines[1]);
    if (!texts) return fail(std::string("its second header line is not three texts"));
    data.texts = *texts;
    {
        TextWords head(lines.subspan(2, 1));
        for (double& r : data.reals) {
            const auto word = head.next();
            const auto v = word ? real(*word) : std::nullopt;
            if (!v) return fail(std::string("its third header line is not three numbers"));
            r = *v;
        }
        if (head.next()) return fail(std::string("its third header line is not three numbers"));
    }

    TextWords words(lines.subspan(3));
    for (std::size_t record = 0;; ++record) {
        const auto type = words.next();
        if (!type) break;
        if (*type == kEndAsm || *type == kEndAcis) {
            if (words.next()) return fail(std::string("text follows its closing marker"));
            data.end = std::string(*type);
            return data;
        }
        const std::string name = record_named(record, *type);
        if (type->starts_with("Begin-of-") || type->starts_with("End-of-"))
            return fail("it holds a section (" + std::string(*type) +
                        ") whose binary form is not known");
        const Layout* layout = layout_of(*type, version);
        if (layout == nullptr)
            return fail(name + " is of a type whose values are not known here in version " +
                        std::to_string(version));
        auto tokens = record_tokens(words, *layout, version, name);
        if (!tokens) return fail(tokens.error());
        data.records.push_back(Record{std::string(*type), std::move(*tokens)});
    }
    // The marker the modeler ends its data with: the ASM modeler's after its
    // header record.
    const bool asm_data = !data.records.empty() && data.records.front().type == "asmheader";
    data.end = std::string(asm_data ? kEndAsm : kEndAcis);
    return data;
}

zendral_base::Result<std::vector<std::string>, std::string> sat_from_sab(std::string_view sab) {
    auto data = read_binary(sab);
    if (!data) return fail(data.error());
    return text_of(*data);
}

zendral_base::Result<std::string, std::string> sab_from_sat(std::span<const std::string> lines) {
    auto data = read_text(lines);
    if (!data) return fail(data.error());
    // The text of the older releases gives no date, which readers of the
    // binary form require; a fixed one keeps a second save equal to the first.
    if (data->texts[2].empty()) data->texts[2] = std::string(kNoDate);
    return binary_of(*data);
}

std::string encode_line(std::string_view line, bool binary) {
    std::string out;
    out.reserve(line.size() + line.size() / 16);
    for (const char c : line) {
        if (c == ' ') {
            out += ' ';
            continue;
        }
        const char turned = static_cast<char>(159 - static_cast<unsigned char>(c));
        out += turned;
        if (turned == '^' && !binary) out += ' ';
    }
    return out;
}

std::string decode_line(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (const char c : encoded)
        out += c == ' ' ? ' ' : static_cast<char>(159 - static_cast<unsigned char>(c));
    return out;
}

std::string in_file_form(std::string_view encoded, bool binary) {
    if (binary || encoded.find('^') == std::string_view::npos) return std::string(encoded);
    std::string out;
    out.reserve(encoded.size() + 8);
    for (const char c : encoded) {
        out += c;
        if (c == '^') out += ' ';
    }
    return out;
}

std::string from_ascii_form(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        out += encoded[i];
        if (encoded[i] == '^' && i + 1 < encoded.size() && encoded[i + 1] == ' ') ++i;
    }
    return out;
}

std::vector<Tag> data_groups(std::span<const std::string> lines, bool binary) {
    constexpr std::size_t kMost = 255;
    std::vector<Tag> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        const std::string encoded = encode_line(line, binary);
        std::size_t at = 0;
        std::int32_t code = 1;
        do {
            std::size_t n = std::min(kMost, encoded.size() - at);
            // A caret is written with the blank after it.
            if (!binary && n > 1 && at + n < encoded.size() && encoded[at + n - 1] == '^' &&
                encoded[at + n] == ' ')
                --n;
            out.push_back(Tag{code, Value{Value::Str{encoded.substr(at, n)}}});
            at += n;
            code = 3;
        } while (at < encoded.size());
    }
    return out;
}

} // namespace zendral_io::dxf_acis
