// The outputs of attribute extraction: cell texts and JSON, the separated
// text file and the table entity.
#include "cmd/blocks/extract.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "../csv_cell.hpp"
#include "cmd/tables/table.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks::extract {

namespace utf8 = zendral_base::utf8;
using zendral_base::fail;

// --- Cells ---

std::string Cell::text() const {
    // The variant has three alternatives, so once Text and Integer are ruled out the std::get
    // below must find a Number.
    if (const auto* t = std::get_if<Text>(&v)) return t->text;
    if (const auto* i = std::get_if<Integer>(&v)) return std::to_string(i->value);
    // Fixed notation of the largest double needs some 310 digits.
    std::array<char, 400> buf{};
    const double value = std::get<Number>(v).value;
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 4);
    // A failed conversion yields an empty text instead of an error.
    std::string out = ec == std::errc() ? std::string(buf.data(), end) : std::string();
    // For 90 the conversion gives "90.0000", which loses its zeros and then its point. The check
    // for a point keeps texts without one, such as "inf", out of the trimming.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        while (!out.empty() && out.back() == '.') out.pop_back();
    }
    // -0.00001 rounds to "-0.0000" and is trimmed to "-0", so the sign can only be dropped after
    // the trimming.
    if (out == "-0") out = "0";
    return out;
}

// Numbers keep full precision here, unlike in text(): 1.23456 stays 1.23456 in the JSON and reads
// "1.2346" in the file and the table.
nlohmann::json Cell::json() const {
    if (const auto* t = std::get_if<Text>(&v)) return t->text;
    if (const auto* i = std::get_if<Integer>(&v)) return i->value;
    const double value = std::get<Number>(v).value;
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

// --- The text file ---

std::string csv_field(std::string_view given, char separator) {
    // The formula guard runs before the quoting test, so that its apostrophe ends up inside the
    // quotes: with a comma separator, =A1,B1 becomes "'=A1,B1".
    const std::string text = csv_cell_text(given);
    // The need for quotes depends on the separator in use: a,b is quoted in a comma file and
    // written bare in a tab file.
    const bool quoted = text.find(separator) != std::string::npos ||
                        text.find_first_of("\n\r\"") != std::string::npos;
    if (!quoted) return text;
    std::string out = "\"";
    for (char c : text) {
        // With its inner quote doubled, 6" pipe is written as "6"" pipe".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Empty fields keep their separators, so "A", "" and "B" give A,,B and later values stay under
// their own columns.
std::string csv(std::span<const std::string> fields, char separator) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        line += csv_field(fields[i], separator);
    }
    return line;
}

char separator_for(std::string_view path) {
    // The directory part is cut off first, so a dot in a folder name is not taken for an
    // extension: "a.txt/list" gets a comma.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return ',';
    return utf8::ascii_iequal(name.substr(dot + 1), "txt") ? '\t' : ',';
}

// Column names pass through csv() like the cells, so a tag that holds the separator is quoted too.
std::string file_text(const Extracted& table, char separator) {
    std::string out = csv(table.columns, separator) + "\r\n";
    std::vector<std::string> texts;
    for (const std::vector<Cell>& row : table.rows) {
        texts.clear();
        for (const Cell& c : row) texts.push_back(c.text());
        out += csv(texts, separator);
        out += "\r\n";
    }
    return out;
}

// --- The table ---

EngineResult<zendral_model::Handle> insert_table(Session& session, const Extracted& table,
                                                 zendral_geom::Vec2 at,
                                                 const std::optional<std::string>& title) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& d = *(*state)->drawing;
    zendral_model::TableStyle style;
    // The style named by CTABLESTYLE wins, then the drawing's first style; with no styles at all,
    // the default-constructed one serves.
    if (const zendral_model::TableStyle* named =
            d.table_styles.find(d.header.str("CTABLESTYLE", "Standard"))) {
        style = *named;
    } else if (!d.table_styles.empty()) {
        style = d.table_styles[0];
    }

    // The texts are built once and serve both as the table's contents and for measuring the
    // columns.
    std::vector<std::vector<std::string>> texts;
    texts.reserve(table.rows.size());
    for (const std::vector<Cell>& row : table.rows) {
        std::vector<std::string>& line = texts.emplace_back();
        for (const Cell& c : row) line.push_back(c.text());
    }
    zendral_model::Table t =
        table::make_table(style, table.rows.size(), table.columns.size(), std::nullopt,
                          std::nullopt, at, title, table.columns, texts);

    // Each column as wide as its longest text, within 1 to 80 characters.
    for (std::size_t i = 0; i < t.colWidths.size() && i < table.columns.size(); ++i) {
        std::size_t n = utf8::count(table.columns[i]);
        for (const std::vector<std::string>& line : texts) {
            if (i < line.size()) n = std::max(n, utf8::count(line[i]));
        }
        // The lower bound gives a column without any text the width of one character, and the
        // upper bound keeps one long value from stretching the table.
        n = std::clamp<std::size_t>(n, 1, 80);
        // With text height 2, margin 0.5 and a longest text of 10 characters, the width is 2 + 10
        // * 2 * 0.9 + 1 = 21.
        t.colWidths[i] =
            style.textHeight + static_cast<double>(n) * style.textHeight * 0.9 + 2.0 * style.margin;
    }
    return session.add_entity(zendral_model::EntityKind{std::move(t)});
}

} // namespace zendral_engine::cmd::blocks::extract
