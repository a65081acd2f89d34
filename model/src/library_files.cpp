// The readers of hatch pattern files and linetype files.
//
// Both read the text line by line and never stop at a bad definition: the
// definition is skipped with a warning that names its line. Every limit below
// keeps a hostile file cheap to read: the work is linear in the text, and the
// results and warnings are capped.
#include "zendral_model/library_files.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <system_error>

#include "zendral_base/utf8.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_model::library::files {

namespace {

namespace utf8 = zendral_base::utf8;

// Counted in characters, not bytes, on the trimmed line; in pattern files the comment has been cut
// off by then.
constexpr std::size_t kMaxLineChars = 4096;
constexpr std::size_t kMaxNameChars = 255;
constexpr std::size_t kMaxDescriptionChars = 255;
// The largest absolute value that number accepts, the limit itself included.
constexpr double kMaxMagnitude = 1'000'000.0;

constexpr std::size_t kMaxFamilies = 1024;
constexpr std::size_t kMaxFamilyNumbers = 5 + 256; // angle, origin, delta, then dashes
constexpr std::size_t kMaxPatterns = 4096;
// Compared with the absolute delta-y of a line family; anything smaller counts as no spacing.
constexpr double kMinSpacing = 1e-9;

constexpr std::size_t kMaxLinetypes = 4096;
// Limits what is kept, while the comma limit below limits what is split. The two differ because
// empty pieces and left-out shapes take up a piece but add no element.
constexpr std::size_t kMaxElements = 256;
constexpr std::size_t kMaxPieceCommas = 512; // 513 pieces
constexpr std::size_t kMaxEmbeddedChars = 255;
// Applies to the number as written, before its unit is converted to radians.
constexpr double kMaxRotation = 100'000.0;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_control(char32_t cp) {
    // Covers the C0 range, DEL and the C1 range, so a tab inside a name counts as a control
    // character.
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

bool has_control(std::string_view text) {
    // The loop has no step of its own because decode moves i past the character it reads.
    for (std::size_t i = 0; i < text.size();)
        if (is_control(utf8::decode(text, i))) return true;
    return false;
}

// More than `limit` characters; bytes bound characters from above, so short
// lines are never counted.
bool longer_than(std::string_view text, std::size_t limit) {
    // A line of 5000 bytes made of two-byte characters has 2500 characters and passes a limit of
    // 4096.
    return text.size() > limit && utf8::count(text) > limit;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with an optional point and
// fraction (not both sides empty), optional exponent. Nothing for any other
// form (hexadecimal, separators, blanks inside, words) or a value that is not
// finite. The field is trimmed first.
std::optional<double> decimal(std::string_view field) {
    const std::string_view s = utf8::trim(field);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // The sign is handled here because from_chars takes no leading plus. The digits go to it
        // without the sign, which is put back at the end.
        negative = s[i] == '-';
        ++i;
    }
    // The scan from here on decides which forms are allowed; from_chars only computes the value.
    // That is why +-5 fails: the second sign is not a digit, so no digits are counted.
    const std::size_t body = i;
    // One more than the power of ten of the first significant digit (3 for
    // 123.4, -2 for 0.00123), for telling an underflow from an overflow below.
    long long first_digit_power = 0;
    bool significant = false;
    std::size_t int_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        // Leading zeros don't count: 00123.4 starts counting at the 1 and ends at 3.
        if (s[i] != '0' && !significant) {
            significant = true;
            first_digit_power = 0;
        }
        if (significant) ++first_digit_power;
        ++int_digits;
        ++i;
    }
    std::size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        long long zeros = 0;
        while (i < s.size() && is_digit(s[i])) {
            if (!significant) {
                // Zeros right after the point matter only while no significant digit was seen.
                // 0.00123 has two of them, which gives -2; in 1.005 the power stays 1.
                if (s[i] == '0') {
                    ++zeros;
                } else {
                    significant = true;
                    first_digit_power = -zeros;
                }
            }
            ++frac_digits;
            ++i;
        }
    }
    // Rejects an empty field, a lone sign and a lone point, while 5. and .5 both pass.
    if (int_digits + frac_digits == 0) return std::nullopt;
    // Stops growing once it reaches 1,000,000,000, so it can't pass 9,999,999,999 and fits a long
    // long however many digits follow. The remaining digits are still consumed, or the check for
    // the end of the field would fail.
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        const std::size_t exp_start = i;
        while (i < s.size() && is_digit(s[i])) {
            // Saturated: far beyond any double either way.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        // An exponent needs at least one digit, so 1e and 1e+ are refused.
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    // The whole field must have been used, which refuses 1.5mm and 0x10.
    if (i != s.size()) return std::nullopt;
    // Zero digits are zero whatever the exponent, so 0e999 ends here. Below this point
    // first_digit_power describes a real digit.
    if (!significant) return negative ? -0.0 : 0.0;

    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(s.data() + body, s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no finite number.
        if (first_digit_power + exponent <= 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// The text split into numbered lines, each trimmed: byte order marks at the
// very start skipped, lines ended by LF with a CR before it dropped, a last
// line without LF read. `each` returns false to stop.
template <class Each>
void for_each_line(std::string_view text, Each each) {
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    // Counts blank and comment lines too, since those also reach the callback, so a warning's
    // number matches the line in the file.
    std::uint64_t number = 0;
    std::size_t pos = 0;
    // A text that ends in LF gets no extra empty line: a, LF, b, LF is two lines, and an empty
    // text has none.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        if (!each(number, utf8::trim(line))) return;
        pos = last ? text.size() : end + 1;
    }
}

// The text as valid UTF-8, each malformed sequence replaced by U+FFFD, so
// that names, descriptions and warnings always are valid text. `storage`
// holds the repaired copy when one was needed.
std::string_view valid_text(std::string_view text, std::string& storage) {
    // The result points into either the caller's text or storage, so both must outlive it. The
    // parsers declare their storage ahead of the loop for this reason.
    if (utf8::is_valid(text)) return text;
    storage = utf8::lossy(text);
    return storage;
}

// Why a line refuses its definition, and the piece of the line it quotes.
struct Refusal {
    WarningKind kind;
    // Stays empty for kinds whose sentence quotes nothing; the initializer lets a Refusal be
    // written with the kind alone.
    std::string quoted{};
};

// ---- Pattern files

std::variant<PatternLine, Refusal> read_family(std::string_view line) {
    // Collects one flat list first and gives the positions their meaning at the end: angle, x, y,
    // delta-x, delta-y, then dashes. 45,0,0,0,0.125,0.25,-0.25 is a family at 45 degrees with two
    // dash values.
    std::vector<double> numbers;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = line.find(',', pos);
        const std::string_view field = utf8::trim(line.substr(
            pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (!field.empty() && numbers.size() == kMaxFamilyNumbers)
            return Refusal{WarningKind::TooManyDashes};
        // Empty fields among the dashes (a trailing comma, doubled commas)
        // do no harm; among the first five they are missing numbers.
        if (!(field.empty() && numbers.size() >= 5)) {
            // An empty field among the first five fails here, so 45,,0,0,0.125 is refused and the
            // later numbers don't move up one place. A line that simply ends early, such as
            // 45,0,0, is caught by the count below instead.
            const std::optional<double> v = number(field);
            if (!v) return Refusal{WarningKind::FamilyNotANumber, std::string(field)};
            numbers.push_back(*v);
        }
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    // Must stay ahead of the accesses by index that follow.
    if (numbers.size() < 5)
        return Refusal{WarningKind::FamilyTooShort};
    // Tests delta-y alone, by absolute value: negative spacing is accepted, and delta-x may be
    // zero, as it is for plain parallel lines.
    if (std::abs(numbers[4]) < kMinSpacing)
        return Refusal{WarningKind::FamilyZeroSpacing};
    PatternLine family;
    family.angle = numbers[0];
    family.origin = {numbers[1], numbers[2]};
    family.delta = {numbers[3], numbers[4]};
    family.dashes.assign(numbers.begin() + 5, numbers.end());
    return family;
}

// The pattern whose header was read last, until the next header or the end.
struct OpenPattern {
    UserPattern pattern;
    // A pattern is judged when the next header or the end is reached, so the warnings given then
    // need the header's own line.
    std::uint64_t header_line = 0;
    bool refused = false; // a line family was bad: the pattern is dropped
};

struct PatReader {
    Parsed<UserPattern> out;
    // Names of the patterns in out.items. A refused or empty pattern is not entered, so a later
    // good definition of the same name is still taken.
    FoldedSet kept;
    std::optional<OpenPattern> open;

    void close() {
        if (!open) return;
        // A moved-from optional still holds a value. Without the reset, the next call to close
        // would handle an emptied pattern again.
        OpenPattern p = std::move(*open);
        open.reset();
        const std::string& name = p.pattern.name;
        // The line that caused the refusal has already been warned about.
        if (p.refused) return;
        if (p.pattern.lines.empty()) {
            out.warn(p.header_line, WarningKind::NoFamilies, name);
        } else if (out.items.size() >= kMaxPatterns) {
            out.warn(p.header_line, WarningKind::TooManyPatterns, name);
        } else if (kept.contains(name)) {
            out.warn(p.header_line, WarningKind::PatternTwice, name);
        } else {
            // Has to come before the move below, since name refers into the pattern that is moved
            // away.
            kept.insert(name);
            out.items.push_back(std::move(p.pattern));
        }
    }

    void line(std::uint64_t number, std::string_view text) {
        // A semicolon starts a comment wherever it stands.
        if (const std::size_t semi = text.find(';'); semi != std::string_view::npos)
            text = utf8::trim(text.substr(0, semi));
        // Also the way out for a line that held nothing but a comment.
        if (text.empty()) return;
        if (longer_than(text, kMaxLineChars)) {
            out.warn(number, WarningKind::LineTooLong);
            return;
        }
        if (text.front() == '*') {
            // Finishes the previous pattern even when the new header turns out to be bad. After a
            // bad header no pattern is open, so its families can't be added to the one before.
            close();
            auto read = header(text.substr(1));
            if (const auto* refused = std::get_if<WarningKind>(&read)) {
                out.warn(number, *refused);
                return;
            }
            auto& [name, description] = std::get<0>(read);
            // Pattern names are stored in ASCII upper case, so a header *brick yields BRICK.
            // Linetype names keep their spelling.
            open = OpenPattern{UserPattern{utf8::ascii_upper(name), std::move(description), {}},
                               number, false};
            return;
        }
        if (!open) {
            out.warn(number, WarningKind::FamilyWithoutHeader);
            return;
        }
        // One bad family drops the whole pattern, and its remaining families pass without further
        // warnings.
        if (open->refused) return;
        const std::string& name = open->pattern.name;
        // The 1025th family refuses the pattern; the list is not cut short and kept.
        if (open->pattern.lines.size() >= kMaxFamilies) {
            out.warn(number, WarningKind::TooManyFamilies, name);
            open->refused = true;
            return;
        }
        auto family = read_family(text);
        if (auto* refused = std::get_if<Refusal>(&family)) {
            // Only quoted is moved out; open keeps the name, and it stays set so that the lines
            // that follow are recognized as part of a refused pattern.
            out.warn(number, refused->kind, name, std::move(refused->quoted));
            open->refused = true;
            return;
        }
        open->pattern.lines.push_back(std::move(std::get<PatternLine>(family)));
    }
};

// ---- Linetype files

// The pieces of a pattern line: split at the commas that stand outside
// brackets and quotes, each trimmed, empty ones kept.
std::variant<std::vector<std::string_view>, Refusal> split_pieces(std::string_view line) {
    // The line A,.25,["A,B",STANDARD,S=.1],-.5 gives four pieces: the commas inside the brackets
    // don't split.
    std::vector<std::string_view> pieces;
    std::size_t depth = 0;
    bool in_quotes = false;
    std::size_t start = 0;
    std::size_t commas = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (in_quotes) {
            // Inside quotes commas and brackets are plain text, and there is no escape: the next
            // quote ends it.
            continue;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // depth is unsigned, so this test must come before the decrement, which would wrap
            // around at zero.
            if (depth == 0) return Refusal{WarningKind::StrayCloseBracket};
            --depth;
        } else if (c == ',' && depth == 0) {
            if (++commas > kMaxPieceCommas) return Refusal{WarningKind::TooManyElements};
            pieces.push_back(utf8::trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (depth > 0 || in_quotes) return Refusal{WarningKind::Unclosed};
    // Always adds the last piece, so even an empty line gives one. read_pattern_line relies on
    // that when it looks at the first piece unchecked.
    pieces.push_back(utf8::trim(line.substr(start)));
    return pieces;
}

// Where a linetype's warnings go: the pattern line's number and the name.
struct LinContext {
    // Holds references, so it must not outlive the call it is built for; parse_lin passes it as a
    // temporary.
    Parsed<Linetype>& out;
    std::uint64_t line = 0;
    const std::string& name;
};

// A text element's inside (from its opening quote on) added to `elements`.
std::optional<Refusal> read_text_element(std::string_view inside,
                                           std::vector<DashElement>& elements) {
    // The caller has checked that inside starts with a quote, so the search for the closing one
    // begins after it.
    const std::size_t close = inside.find('"', 1);
    if (close == std::string_view::npos) return Refusal{WarningKind::Unclosed};
    const std::string_view text = inside.substr(1, close - 1);
    if (longer_than(text, kMaxEmbeddedChars) || has_control(text))
        return Refusal{WarningKind::BadEmbeddedText};

    std::string_view rest = inside.substr(close + 1);
    const std::size_t comma = rest.find(',');
    // When there is no comma, substr takes everything that is left. So "GAS"x is reported as
    // lacking the comma, and "GAS" alone as lacking the style.
    if (!utf8::trim(rest.substr(0, comma)).empty())
        return Refusal{WarningKind::TextNoComma};
    if (comma == std::string_view::npos)
        return Refusal{WarningKind::TextNoStyle};
    rest.remove_prefix(comma + 1);

    // Options that the file doesn't give keep the defaults of DashElement.
    DashElement element;
    element.text = std::string(text);
    bool first = true;
    while (true) {
        const std::size_t next = rest.find(',');
        const std::string_view field = utf8::trim(rest.substr(0, next));
        if (first) {
            // The style is required and comes first. An equals sign means an option stands in its
            // place, as in "GAS",S=.1.
            if (field.empty() || field.find('=') != std::string_view::npos)
                return Refusal{WarningKind::TextNoStyle};
            element.style = std::string(field);
            first = false;
        } else if (!field.empty()) {
            const std::size_t eq = field.find('=');
            if (eq == std::string_view::npos)
                return Refusal{WarningKind::TextNotKeyValue, std::string(field)};
            // Option letters work in either case, and when a key is repeated the last value
            // stands.
            const std::string key = utf8::ascii_upper(utf8::trim(field.substr(0, eq)));
            const std::string_view value = field.substr(eq + 1);
            if (key == "A" || key == "R" || key == "U") {
                const std::optional<double> a = angle(value);
                if (!a) return Refusal{WarningKind::TextBadRotation, std::string(value)};
                element.rotation = *a;
                // A marks the rotation as absolute; R and U both leave it relative. This is set on
                // each of them, so a later R undoes an earlier A.
                element.absoluteRotation = key == "A";
            } else if (key == "S") {
                const std::optional<double> s = number(value);
                if (!s || *s <= 0.0)
                    return Refusal{WarningKind::TextBadScale, std::string(value)};
                element.scale = *s;
            } else if (key == "X") {
                const std::optional<double> x = number(value);
                if (!x) return Refusal{WarningKind::TextBadXOffset, std::string(value)};
                element.offsetX = *x;
            } else if (key == "Y") {
                const std::optional<double> y = number(value);
                if (!y) return Refusal{WarningKind::TextBadYOffset, std::string(value)};
                element.offsetY = *y;
            } else {
                return Refusal{WarningKind::TextUnknownOption, key};
            }
        }
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }

    // The text belongs to the dash or gap written before it, unless that one
    // carries a text already.
    if (!elements.empty() && !elements.back().text) {
        // The text element takes over the length and then replaces its host: -.2 followed by
        // ["GAS",STANDARD] is one element of length -0.2 with a text. The length has to be copied
        // before host is overwritten.
        DashElement& host = elements.back();
        element.length = host.length;
        host = std::move(element);
    } else {
        // A text at the start of the line, or right after another text, becomes an element of its
        // own that takes no length.
        element.length = 0.0;
        elements.push_back(std::move(element));
    }
    return std::nullopt;
}

std::variant<std::vector<DashElement>, Refusal> read_pattern_line(std::string_view line,
                                                                    const LinContext& at) {
    auto split = split_pieces(line);
    if (auto* error = std::get_if<Refusal>(&split)) return std::move(*error);
    std::vector<std::string_view>& pieces = std::get<0>(split);

    std::size_t first = 0;
    // The alignment letter may be left out: A,.5,-.25 and .5,-.25 read the same. Anything else
    // that is neither a number nor a bracket, such as S, refuses the linetype.
    if (pieces[0] == "A" || pieces[0] == "a") {
        first = 1;
    } else if (!number(pieces[0]) && !pieces[0].starts_with('[')) {
        return Refusal{WarningKind::UnknownAlignment, std::string(pieces[0])};
    }

    std::vector<DashElement> elements;
    for (std::size_t i = first; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty()) continue;
        // Tested before a piece is read, and a piece adds at most one element, so the list can't
        // exceed the limit.
        if (elements.size() >= kMaxElements) return Refusal{WarningKind::TooManyElements};
        if (piece.starts_with('[')) {
            // Brackets may be closed with something after them, as in ["GAS",STANDARD]x, which the
            // split lets through. The size test keeps size() - 2 from wrapping around.
            if (piece.size() < 2 || !piece.ends_with(']'))
                return Refusal{WarningKind::IncompleteElement, std::string(piece)};
            const std::string_view inside = utf8::trim(piece.substr(1, piece.size() - 2));
            if (inside.starts_with('"')) {
                if (auto error = read_text_element(inside, elements)) return std::move(*error);
            } else {
                // Shapes come from compiled shape files, which are not read;
                // the rest of the linetype is still usable.
                const std::string_view shape = utf8::trim(inside.substr(0, inside.find(',')));
                at.out.warn(at.line, WarningKind::ShapeLeftOut, at.name, std::string(shape));
            }
            continue;
        }
        const std::optional<double> length = number(piece);
        if (!length) return Refusal{WarningKind::NotADashLength, std::string(piece)};
        DashElement dash;
        dash.length = *length;
        elements.push_back(std::move(dash));
    }

    // Reached by a lone A, and by a line that had nothing but shapes.
    if (elements.empty()) return Refusal{WarningKind::NoDashes};
    bool drawn = false;
    // A gap is enough, so A,0,-.25 passes as a row of dots. A,0,0 would repeat without moving
    // forward and is refused, unless one of its elements carries a text.
    for (const DashElement& e : elements)
        if (e.length != 0.0 || e.text) drawn = true;
    if (!drawn) return Refusal{WarningKind::ZeroLength};
    return elements;
}

struct PendingHeader {
    std::string name;
    std::string description;
    // Line of the header itself, used when no pattern line follows it.
    std::uint64_t line = 0;
};

// The sentence of a warning without its line number.
std::string sentence(const Warning& w) {
    const std::string& name = w.name;
    const std::string quoted = "`" + w.quoted + "`";
    // A line that refuses its pattern or linetype names the definition first.
    const auto pattern = [&](std::string_view why) {
        return "pattern " + name + ": " + std::string(why) + "; skipped";
    };
    const auto linetype = [&](std::string_view why) {
        return "linetype " + name + ": " + std::string(why) + "; skipped";
    };
    // The limits in these sentences are typed out, so a change to kMaxPatterns, kMaxFamilies,
    // kMaxLinetypes, kMaxElements or the dash count has to be repeated here. The switch has no
    // default, which lets compilers point out a kind without a sentence.
    switch (w.kind) {
    case WarningKind::MoreNotListed:
        return "more problems not listed";
    case WarningKind::LineTooLong:
        return "line too long; skipped";
    case WarningKind::NoName:
        return "a definition without a name; skipped";
    case WarningKind::BadName:
        return "a definition name that is too long or has control characters; skipped";
    case WarningKind::FamilyWithoutHeader:
        return "line family without a *NAME line before it; skipped";
    case WarningKind::NoFamilies:
        return "pattern " + name + " has no line families; skipped";
    case WarningKind::TooManyPatterns:
        return "more than 4096 patterns; " + name + " skipped";
    case WarningKind::PatternTwice:
        return "pattern " + name + " is defined twice; the first definition is kept";
    case WarningKind::TooManyFamilies:
        return pattern("more than 1024 line families");
    case WarningKind::TooManyDashes:
        return pattern("more than 256 dashes in a line family");
    case WarningKind::FamilyNotANumber:
        return pattern(quoted + " is not a number");
    case WarningKind::FamilyTooShort:
        return pattern("a line family needs angle, x, y, delta-x and delta-y");
    case WarningKind::FamilyZeroSpacing:
        return pattern("a line family with zero spacing (delta-y)");
    case WarningKind::PatternLineWithoutHeader:
        return "pattern line without a *NAME line before it; skipped";
    case WarningKind::NoPatternLine:
        return "linetype " + name + " has no pattern line; skipped";
    case WarningKind::TooManyLinetypes:
        return "more than 4096 linetypes; the rest are skipped";
    case WarningKind::LinetypeTwice:
        return "linetype " + name + " is defined twice; the first definition is kept";
    case WarningKind::ShapeLeftOut:
        return "linetype " + name + ": shape " + w.quoted +
               " needs an SHX shape file, which Vantor CAD can't read; left out";
    case WarningKind::UnknownAlignment:
        return linetype("unknown alignment " + quoted + " (expected A)");
    case WarningKind::StrayCloseBracket:
        return linetype("a ] without its [");
    case WarningKind::TooManyElements:
        return linetype("more than 256 elements");
    case WarningKind::Unclosed:
        return linetype("an unclosed [ or \"");
    case WarningKind::IncompleteElement:
        return linetype(quoted + " is not a complete [ ] element");
    case WarningKind::NotADashLength:
        return linetype(quoted + " is not a dash length");
    case WarningKind::NoDashes:
        return linetype("no dashes");
    case WarningKind::ZeroLength:
        return linetype("every element has zero length");
    case WarningKind::BadEmbeddedText:
        return linetype("embedded text that is too long or has control characters");
    case WarningKind::TextNoComma:
        return linetype("text element: expected a comma after the text");
    case WarningKind::TextNoStyle:
        return linetype("text element: the text style is missing");
    case WarningKind::TextNotKeyValue:
        return linetype("text element: " + quoted + " is not key=value");
    case WarningKind::TextBadRotation:
        return linetype("text element: bad rotation " + quoted);
    case WarningKind::TextBadScale:
        return linetype("text element: bad scale " + quoted);
    case WarningKind::TextBadXOffset:
        return linetype("text element: bad X offset " + quoted);
    case WarningKind::TextBadYOffset:
        return linetype("text element: bad Y offset " + quoted);
    case WarningKind::TextUnknownOption:
        return linetype("text element: unknown option " + quoted);
    }
    return {};
}

} // namespace

std::string text(const Warning& warning) {
    // This kind stands for several problems, so it has no line number to show.
    if (warning.kind == WarningKind::MoreNotListed) return sentence(warning);
    return "line " + std::to_string(warning.line) + ": " + sentence(warning);
}

std::vector<std::string> texts(const std::vector<Warning>& warnings) {
    std::vector<std::string> out;
    out.reserve(warnings.size());
    for (const Warning& w : warnings) out.push_back(text(w));
    return out;
}

std::optional<double> number(std::string_view field) {
    const std::optional<double> v = decimal(field);
    // The field must be a plain decimal within plus or minus 1,000,000; 1e300 is a finite number
    // but is refused here.
    if (!v || std::abs(*v) > kMaxMagnitude) return std::nullopt;
    return v;
}

std::optional<double> angle(std::string_view value) {
    // Lower case lets 90D and 90d read the same.
    std::string text = utf8::ascii_lower(utf8::trim(value));
    double to_radians = 0.017453292519943295; // degrees, when no unit is given
    bool grads = false;
    if (!text.empty()) {
        const char unit = text.back();
        // The unit is the last character alone; without one the value is in degrees. 100g gives
        // 100 * pi / 200, about 1.5708 radians, the same as 90 or 90d.
        if (unit == 'd' || unit == 'g' || unit == 'r') {
            text.pop_back();
            grads = unit == 'g';
            if (unit == 'r') to_radians = 1.0;
        }
    }
    // Uses decimal directly because rotations have their own limit. It trims again, so a blank
    // before the unit does no harm.
    const std::optional<double> v = decimal(text);
    if (!v || std::abs(*v) > kMaxRotation) return std::nullopt;
    if (grads) return *v * std::numbers::pi / 200.0;
    return *v * to_radians;
}

std::variant<std::pair<std::string, std::string>, WarningKind> header(std::string_view text) {
    std::string repaired;
    // The parsers pass text that is already valid, but this function can also be called by itself,
    // so it makes its own check.
    text = valid_text(text, repaired);
    // Splits at the first comma only, so BRICK, Brick, red has the description "Brick, red".
    // Without a comma the whole text is the name.
    const std::size_t comma = text.find(',');
    const std::string_view name = utf8::trim(text.substr(0, comma));
    const std::string_view description =
        comma == std::string_view::npos ? std::string_view() : utf8::trim(text.substr(comma + 1));
    if (name.empty()) return WarningKind::NoName;
    if (longer_than(name, kMaxNameChars) || has_control(name)) return WarningKind::BadName;

    // A bad name refuses the definition, but a description is just tidied: control characters are
    // dropped without being counted, and the rest is cut at 255 characters. Whole decoded
    // sequences are copied, so the cut can't fall inside a character.
    std::string kept;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < description.size() && chars < kMaxDescriptionChars;) {
        const std::size_t start = i;
        if (is_control(utf8::decode(description, i))) continue;
        kept.append(description.substr(start, i - start));
        ++chars;
    }
    // The name is copied because its view may point into repaired, which ends with this function.
    return std::pair{std::string(name), std::move(kept)};
}

Parsed<UserPattern> parse_pat(std::string_view text) {
    std::string repaired;
    PatReader reader;
    for_each_line(valid_text(text, repaired), [&](std::uint64_t number, std::string_view line) {
        reader.line(number, line);
        return true;
    });
    // The last pattern has no header after it to close it.
    reader.close();
    return std::move(reader.out);
}

Parsed<Linetype> parse_lin(std::string_view text) {
    std::string repaired;
    Parsed<Linetype> out;
    FoldedSet kept;
    std::optional<PendingHeader> pending;
    // Reports a header that is followed by another header or by the end of the text. It does
    // nothing when no header is waiting.
    const auto unused_header = [&] {
        if (pending)
            out.warn(pending->line, WarningKind::NoPatternLine, pending->name);
        pending.reset();
    };

    for_each_line(valid_text(text, repaired), [&](std::uint64_t number, std::string_view line) {
        // A semicolon starts a comment only at the front of the line here; further in it stays
        // part of the line, for example in an embedded text.
        if (line.empty() || line.front() == ';') return true;
        if (longer_than(line, kMaxLineChars)) {
            out.warn(number, WarningKind::LineTooLong);
            // The waiting header is kept, so the next line can still be its pattern line.
            return true;
        }
        if (line.front() == '*') {
            unused_header();
            auto read = header(line.substr(1));
            if (const auto* refused = std::get_if<WarningKind>(&read)) {
                out.warn(number, *refused);
                return true;
            }
            auto& [name, description] = std::get<0>(read);
            pending = PendingHeader{std::move(name), std::move(description), number};
            return true;
        }
        if (!pending) {
            out.warn(number, WarningKind::PatternLineWithoutHeader);
            return true;
        }
        const PendingHeader head = std::move(*pending);
        // Cleared before the checks below: a header gets one pattern line, good or bad, and a
        // second one is reported as having no header.
        pending.reset();
        if (out.items.size() >= kMaxLinetypes) {
            out.warn(number, WarningKind::TooManyLinetypes);
            // The one place where reading stops early. This warning covers all that follows, and
            // no header is left waiting for the call after the loop.
            return false;
        }
        if (kept.contains(head.name)) {
            out.warn(number, WarningKind::LinetypeTwice, head.name);
            return true;
        }
        auto elements = read_pattern_line(line, LinContext{out, number, head.name});
        if (auto* refused = std::get_if<Refusal>(&elements)) {
            out.warn(number, refused->kind, head.name, std::move(refused->quoted));
            return true;
        }
        // Entered only after the pattern line was read, so a refused definition leaves its name
        // free for a later one.
        kept.insert(head.name);
        out.items.push_back(Linetype{head.name, head.description,
                                     std::move(std::get<std::vector<DashElement>>(elements))});
        return true;
    });
    unused_header();
    return out;
}

} // namespace zendral_model::library::files
