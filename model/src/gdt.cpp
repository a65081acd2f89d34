// Feature control frame symbols and frame text: parsing, escaping, composing.
#include "zendral_model/gdt.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_model {

namespace utf8 = zendral_base::utf8;

namespace {

struct SymbolEntry {
    char letter;
    GdtSymbol::Value symbol;
    std::string_view keyword;
};

// The one table of letters and keywords, in the order of the enumeration.
constexpr std::array<SymbolEntry, GdtSymbol::kCount> kSymbols{{
    {'j', GdtSymbol::position, "position"},
    {'r', GdtSymbol::concentricity, "concentricity"},
    {'i', GdtSymbol::symmetry, "symmetry"},
    {'f', GdtSymbol::parallelism, "parallelism"},
    {'b', GdtSymbol::perpendicularity, "perpendicularity"},
    {'a', GdtSymbol::angularity, "angularity"},
    {'g', GdtSymbol::cylindricity, "cylindricity"},
    {'c', GdtSymbol::flatness, "flatness"},
    {'e', GdtSymbol::circularity, "circularity"},
    {'u', GdtSymbol::straightness, "straightness"},
    {'d', GdtSymbol::surfaceprofile, "surfaceprofile"},
    {'k', GdtSymbol::lineprofile, "lineprofile"},
    {'h', GdtSymbol::circularrunout, "circularrunout"},
    {'t', GdtSymbol::totalrunout, "totalrunout"},
    {'n', GdtSymbol::diameter, "diameter"},
    {'m', GdtSymbol::mmc, "mmc"},
    {'l', GdtSymbol::lmc, "lmc"},
    {'s', GdtSymbol::rfs, "rfs"},
    {'p', GdtSymbol::projected, "projected"},
}};

struct Alias {
    std::string_view word;
    GdtSymbol::Value symbol;
};

// Words accepted besides the keywords.
constexpr Alias kAliases[] = {
    {"pos", GdtSymbol::position},
    {"trueposition", GdtSymbol::position},
    {"coaxiality", GdtSymbol::concentricity},
    {"roundness", GdtSymbol::circularity},
    {"profile", GdtSymbol::surfaceprofile},
    {"surface", GdtSymbol::surfaceprofile},
    {"profileofasurface", GdtSymbol::surfaceprofile},
    {"line", GdtSymbol::lineprofile},
    {"profileofaline", GdtSymbol::lineprofile},
    {"runout", GdtSymbol::circularrunout},
    {"total", GdtSymbol::totalrunout},
    {"dia", GdtSymbol::diameter},
    {"\u00f8", GdtSymbol::diameter}, // ø
    {"\u2300", GdtSymbol::diameter}, // ⌀
    {"%%c", GdtSymbol::diameter},
    {"m", GdtSymbol::mmc},
    {"l", GdtSymbol::lmc},
    {"s", GdtSymbol::rfs},
};

// Lower case of one character as far as it can matter for matching a word of
// the tables above, whose characters are a-z, "%", "ø" and "⌀": the only
// characters whose full lower case falls in that set are A-Z, "Ø" and the
// Kelvin sign (which lowers to k). Every other character either lowers to
// something outside the set or is already lower case, so keeping it unchanged
// gives the same match result as full Unicode lower-casing.
char32_t lower_for_match(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
    if (c == U'\u00d8') return U'\u00f8';
    if (c == U'\u212a') return U'k';
    return c;
}

std::string symbol_group(GdtSymbol s) {
    std::string out = "{\\Fgdt;";
    out += s.letter();
    out += '}';
    return out;
}

// The material-condition group for a word that names mmc, lmc or rfs; empty
// for anything else.
std::string material_group(const std::optional<std::string>& word) {
    if (!word) return {};
    const auto s = GdtSymbol::parse(*word);
    if (!s || !s->is_material()) return {};
    return symbol_group(*s);
}

std::string tolerance_cell(const std::optional<GdtTol>& tol) {
    if (!tol) return {};
    std::string cell;
    if (tol->diameter) cell += symbol_group(GdtSymbol::diameter);
    cell += gdt::escape(utf8::trim(tol->value));
    cell += material_group(tol->material);
    return cell;
}

std::string datum_cell(const GdtDatum& datum) {
    return gdt::escape(utf8::trim(datum.letter)) + material_group(datum.material);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// The state of one parse: rows built so far and the symbol mode with its
// record of modes saved at each open brace.
class FrameParser {
  public:
    std::vector<GdtRow> run(std::string_view text) {
        std::vector<char32_t> cs;
        for (std::size_t pos = 0; pos < text.size();) cs.push_back(utf8::decode(text, pos));

        const std::size_t n = cs.size();
        std::size_t i = 0;
        auto at = [&](std::size_t k) -> char32_t { return k < n ? cs[k] : 0; };
        // The position of the next ';' from k, or n.
        auto semicolon = [&](std::size_t k) {
            while (k < n && cs[k] != U';') ++k;
            return k;
        };

        while (i < n) {
            const char32_t c = cs[i];
            const bool has_next = i + 1 < n;
            const char32_t next = at(i + 1);

            if (c == U'%' && has_next && next == U'%') {
                if (i + 2 >= n) break;
                char32_t t = cs[i + 2];
                if (t >= U'A' && t <= U'Z') t += U'a' - U'A';
                i += 3;
                switch (t) {
                case U'%':
                    add_text(U'%');
                    break;
                case U'c':
                    add_symbol(GdtSymbol::diameter);
                    break;
                case U'd':
                    add_text(U'\u00b0');
                    break;
                case U'p':
                    add_text(U'\u00b1');
                    break;
                case U'v':
                    if (rows_.back().size() < gdt::kMaxCells) rows_.back().emplace_back();
                    break;
                default:
                    add_text(U'%');
                    add_text(U'%');
                    add_text(t);
                    break;
                }
                continue;
            }
            if (c == U'\r') {
                ++i;
                continue;
            }
            if (c == U'\n') {
                if (!new_row()) break;
                ++i;
                continue;
            }
            if (c == U'^' && (next == U'J' || next == U'j')) {
                if (!new_row()) break;
                i += 2;
                continue;
            }
            if (c == U'\\') {
                if (!has_next) break;
                switch (next) {
                case U'A':
                case U'C':
                case U'H':
                case U'Q':
                case U'S':
                case U'T':
                case U'W':
                case U'c': {
                    const std::size_t end = semicolon(i + 2);
                    if (end == n) return std::move(rows_);
                    i = end + 1;
                    continue;
                }
                case U'F':
                case U'f': {
                    const std::size_t end = semicolon(i + 2);
                    if (end == n) return std::move(rows_);
                    std::string name;
                    for (std::size_t k = i + 2; k < end && cs[k] != U'|'; ++k)
                        utf8::append(name, cs[k]);
                    name = utf8::ascii_lower(utf8::trim(name));
                    symbol_mode_ = name.size() >= 3 && name.starts_with("gdt");
                    i = end + 1;
                    continue;
                }
                case U'K':
                case U'L':
                case U'O':
                case U'k':
                case U'l':
                case U'o':
                    i += 2;
                    continue;
                case U'P':
                    if (!new_row()) return std::move(rows_);
                    i += 2;
                    continue;
                case U'\\':
                case U'{':
                case U'}':
                    add_text(next);
                    i += 2;
                    continue;
                case U'~':
                    add_text(U' ');
                    i += 2;
                    continue;
                default:
                    // Not a code: the backslash is text and the next character
                    // is read on its own.
                    add_text(U'\\');
                    ++i;
                    continue;
                }
            }
            if (c == U'{') {
                if (saved_modes_.size() < kMaxBraceDepth) saved_modes_.push_back(symbol_mode_);
                ++i;
                continue;
            }
            if (c == U'}') {
                if (saved_modes_.empty()) {
                    symbol_mode_ = false;
                } else {
                    symbol_mode_ = saved_modes_.back();
                    saved_modes_.pop_back();
                }
                ++i;
                continue;
            }
            if (symbol_mode_ && c >= U'a' && c <= U'u') {
                if (const auto s = GdtSymbol::from_code(c)) {
                    add_symbol(*s);
                    ++i;
                    continue;
                }
            }
            add_text(c);
            ++i;
        }
        return std::move(rows_);
    }

  private:
    static constexpr std::size_t kMaxBraceDepth = 64;

    std::vector<GdtRow> rows_{GdtRow{GdtCell{}}};
    bool symbol_mode_ = false;
    std::vector<bool> saved_modes_;

    GdtCell& cell() { return rows_.back().back(); }

    void add_text(char32_t c) {
        GdtCell& cl = cell();
        if (cl.empty() || !std::holds_alternative<GdtRun::Text>(cl.back().v))
            cl.push_back(GdtRun{GdtRun::Text{}});
        utf8::append(std::get<GdtRun::Text>(cl.back().v).text, c);
    }

    // Assigned in place rather than moved in: gcc 12 at -O3 warns falsely
    // about the text member of a moved run that holds a symbol.
    void add_symbol(GdtSymbol s) { cell().emplace_back().v = GdtRun::Symbol{s}; }

    // False when the frame already has its last row, which ends the parse.
    bool new_row() {
        if (rows_.size() >= gdt::kMaxRows) return false;
        rows_.push_back(GdtRow{GdtCell{}});
        return true;
    }
};

} // namespace

std::optional<GdtSymbol> GdtSymbol::parse(std::string_view word) {
    std::string key;
    for (std::size_t pos = 0; pos < word.size();) {
        const char32_t c = utf8::decode(word, pos);
        if (c == U' ' || c == U'-' || c == U'_') continue;
        utf8::append(key, lower_for_match(c));
    }
    for (const SymbolEntry& e : kSymbols)
        if (e.keyword == key) return e.symbol;
    for (const Alias& a : kAliases)
        if (a.word == key) return a.symbol;
    return std::nullopt;
}

std::optional<GdtSymbol> GdtSymbol::from_code(char32_t c) {
    for (const SymbolEntry& e : kSymbols)
        if (static_cast<char32_t>(e.letter) == c) return e.symbol;
    return std::nullopt;
}

char GdtSymbol::letter() const {
    return kSymbols[value].letter;
}

std::string_view GdtSymbol::keyword() const {
    return kSymbols[value].keyword;
}

namespace gdt {

std::vector<GdtRow> parse_frame(std::string_view text) {
    return FrameParser{}.run(text);
}

std::string escape(std::string_view text) {
    constexpr std::size_t kMaxChars = 256;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t count = 0; count < kMaxChars && pos < text.size(); ++count) {
        const char32_t c = utf8::decode(text, pos);
        switch (c) {
        case U'\\':
            out += "\\\\";
            break;
        case U'{':
            out += "\\{";
            break;
        case U'}':
            out += "\\}";
            break;
        case U'^':
        case U'\n':
        case U'\r':
            out += ' ';
            break;
        case U'%':
            out += "%%%";
            break;
        default:
            utf8::append(out, c);
            break;
        }
    }
    return out;
}

std::string compose_frame(const GdtFrame& frame) {
    std::vector<std::string> rows;

    const std::size_t line_count = std::min(frame.lines.size(), kMaxRows);
    for (std::size_t li = 0; li < line_count; ++li) {
        const GdtLine& line = frame.lines[li];
        std::vector<std::string> cells;
        cells.push_back(line.symbol ? symbol_group(*line.symbol) : std::string{});
        cells.push_back(tolerance_cell(line.tol1));
        cells.push_back(tolerance_cell(line.tol2));
        for (std::size_t d = 0; d < line.datums.size() && d < 3; ++d)
            cells.push_back(datum_cell(line.datums[d]));
        while (!cells.empty() && cells.back().empty()) cells.pop_back();
        if (!cells.empty()) rows.push_back(join(cells, "%%v"));
    }

    const std::string_view height = utf8::trim(frame.height);
    if (!height.empty() || frame.projected) {
        std::string row = escape(height);
        if (frame.projected) row += symbol_group(GdtSymbol::projected);
        rows.push_back(std::move(row));
    }

    const std::string_view datum_id = utf8::trim(frame.datum_id);
    if (!datum_id.empty()) rows.push_back(escape(datum_id));

    return join(rows, "^J");
}

} // namespace gdt

} // namespace zendral_model
