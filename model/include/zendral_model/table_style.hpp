// Table styles and the cell styles they hold.
//
// Three cell styles are built in ("Title", "Header", "Data") and derived
// afresh from the table style's text height and margin on every request; up
// to 64 more are stored, and a stored one with a built-in name overrides it.
// Every cell-style name resolves to some style: an unknown one to "Data".
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_model {

enum class CellFormat : std::uint8_t { general, decimal, percent, text };

struct CellBorder {
    bool visible = true;
    Color color = Color::ByBlock{};
    Lineweight lineweight = Lineweight::by_block();
    friend bool operator==(const CellBorder&, const CellBorder&) = default;
};

struct CellBorders {
    CellBorder top;
    CellBorder insideH; // inner horizontal borders
    CellBorder bottom;
    CellBorder left;
    CellBorder insideV; // inner vertical borders
    CellBorder right;
    friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

struct CellStyle {
    std::string name = "Data";
    std::string textStyle = "Standard";
    double textHeight = 0.18;
    Color textColor = Color::ByBlock{};
    std::optional<Color> fill; // none: no background fill
    // 1 top left ... 9 bottom right: (align - 1) / 3 is the row (top, middle,
    // bottom), (align - 1) % 3 the column (left, centre, right).
    std::uint8_t align = 4;
    double marginH = 0.06;
    double marginV = 0.06;
    CellBorders borders;
    CellFormat format = CellFormat::general;
    std::uint8_t precision = 2; // digits after the point
    bool merge = false;

    // "Data", "Title" or "Header" with ASCII letters folded; nothing trimmed.
    static bool is_builtin(std::string_view name);

    // The style with its values brought into range: heights, margins,
    // alignment, precision, the name trimmed and cut to 255 characters, a blank
    // text style replaced by "Standard".
    CellStyle sanitized() const;

    // The number in this style's format; "#NUM" for a value that is not finite.
    std::string format_number(double value) const;

    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct TableStyle {
    // Stored cell styles beyond the built-in ones.
    static constexpr std::size_t kMaxCellStyles = 64;

    std::string name = "Standard";
    double textHeight = 0.18; // data cells; "Title" uses 1.4 times this
    double margin = 0.06;     // both margins of the built-in cell styles
    bool title = true;
    bool header = true;
    std::vector<CellStyle> cellStyles; // in the order stored

    // The built-in style of that name derived from this table style; none for
    // a name that is not built in.
    std::optional<CellStyle> base_cell_style(std::string_view name) const;
    // The stored style of that name, else the built-in one, else the stored
    // "Data", else the built-in "Data".
    CellStyle cell_style(std::string_view name) const;
    // "Title", "Header", "Data", then the stored names that are not built in.
    std::vector<std::string> cell_style_names() const;
    // Sanitises the style and stores it in place of any stored one of the same
    // name, at the end of the list; a style equal to the built-in one of its
    // name removes the override instead. Fails, changing nothing, when a new
    // name would make more than kMaxCellStyles stored styles.
    zendral_base::Result<void> set_cell_style(CellStyle style);

    friend bool operator==(const TableStyle&, const TableStyle&) = default;
};

// "general", "decimal", "percent", "text".
const char* cell_format_name(CellFormat format);

// Compact JSON text with the keys in field order.
void append_json(std::string& out, const CellStyle& style);
// JSON values (keys sorted when written).
nlohmann::json to_json_value(const CellStyle& style);
// `cellStyles` only when the table style stores any.
nlohmann::json to_json_value(const TableStyle& style);
nlohmann::json to_json_value(const std::vector<TableStyle>& styles);

// Every key optional (defaults from CellStyle{}), unknown keys skipped; the
// values are taken as given, not sanitised.
zendral_base::Result<CellStyle> cell_style_from_json(const nlohmann::json& value);
zendral_base::Result<CellStyle> cell_style_from_json_text(std::string_view text);

} // namespace zendral_model
