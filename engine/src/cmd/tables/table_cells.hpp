// TABLESTYLE.CELLSTYLE: the cell styles of a table style created, changed and
// deleted, by JSON and typed. The built-in "Title", "Header" and "Data"
// always exist and take their values from the table style until overridden;
// any other name is a custom style, which starts as a copy of "Data". A
// table style stores at most 64 cell styles.
//
//   define_cell_style(drawing, {{"name", "Money"}, {"format", "decimal"},
//                               {"precision", 2}});
//   // {"style": "Standard", "cellStyles": [Title, Header, Data, Money]}
//   align_value("Middle-Center");   // 5
//   lineweight_value(json(0.26));   // 0.25 mm, the nearest standard weight
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::table::cells {

// A colour from JSON: a colour object, a colour text, or a palette index
// 1..255 as a whole number; none for anything else (0, 256, fractions,
// booleans, null, arrays).
std::optional<zendral_model::Color> color_value(const nlohmann::json& value);

// A lineweight from JSON: "ByLayer", "ByBlock", "Default", or millimetres
// 0..2.11 as a number or a text with optional "mm", taken to the nearest
// standard lineweight (the thinner of two equally near).
std::optional<zendral_model::Lineweight> lineweight_value(const nlohmann::json& value);

// An alignment code 1 (top left) to 9 (bottom right) from its letters only:
// "TL", "mc", "Middle-Center", "center", "bottom right"...
std::optional<std::uint8_t> align_value(std::string_view text);

// Defines, changes or (with `delete`) removes one cell style of a table style
// (`style`, else CTABLESTYLE, else "Standard") and answers {style,
// cellStyles}. Every failure is the invalid-parameters error of
// `tablestyle.cellstyle` and leaves the table style as it was.
EngineResult<JsonValue> define_cell_style(zendral_model::Drawing& drawing,
                                          const nlohmann::json& args);

// TABLESTYLE.CELLSTYLE: define_cell_style on the current drawing.
EngineResult<JsonValue> run_cellstyle_def(Session& session, const nlohmann::json& args);

// The `cellStyle` object of TABLESTYLE's arguments, defined in the table style
// `table_style` whatever style it names itself; nothing without one.
EngineResult<void> tablestyle_cell_style(zendral_model::Drawing& drawing,
                                         std::string_view table_style, const nlohmann::json& args);

// The typed TABLESTYLE.CELLSTYLE: the cell style's name, then options one
// after another until eXit or Enter. Each answer changes the style at once.
class CellStyleM final : public Interactive {
  public:
    std::string table_style = "Standard";
    std::optional<std::string> cell_style; // none until the first answer
    std::optional<std::string> pending;    // the option whose value is asked next

    std::string name() const override { return "TABLESTYLE.CELLSTYLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Runs define_cell_style on the current drawing with `params` plus this
    // machine's table style and cell style ("Data" while it has none).
    EngineResult<void> set(Session& session, nlohmann::json params) const;

  private:
    EngineResult<Step> value_answer(Session& session, const std::string& option,
                                    const std::string& answer);
};

// The table style from CTABLESTYLE when it holds text, else "Standard".
EngineResult<std::unique_ptr<Interactive>> start_cellstyle(const Session& session);

// TABLE.CELLSTYLE: {handle, style, row?, col?, rows?, cols?} → {handle}. With
// `col`, the own cell style of a block of cells; without, the row style of
// whole rows (whose cells lose their own). "" or null removes the setting.
EngineResult<JsonValue> run_cellstyle_use(Session& session, const nlohmann::json& args);

// One cell of a table entity, by its zero-based row and column.
struct CellRef {
    zendral_model::Handle handle;
    std::size_t row = 0;
    std::size_t col = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// The cell under the point: the first table of the current space, in store
// order, that has a cell there; none without a drawing.
std::optional<CellRef> cell_under(const Session& session, double x, double y);

// TABLE.FORMULA: {handle, row, col, function?, range?, cell?, expression?} →
// {handle, formula}: a formula built from a function name and then set with
// TABLE.SET, whose errors it returns unchanged.
EngineResult<JsonValue> run_formula(Session& session, const nlohmann::json& args);

// TABLEDIT: {handle?, at?, row?, col?, text} → {handle}: TABLE.SET on the cell
// under `at`, or on `handle`, `row` and `col` when `at` is not two numbers.
EngineResult<JsonValue> run_tabledit(Session& session, const nlohmann::json& args);

// The typed TABLEDIT: a cell picked, then its text typed (=... for a
// formula). Refused texts are echoed and asked for again.
class TableEditM final : public Interactive {
  public:
    std::optional<CellRef> cell;

    std::string name() const override { return "TABLEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_tabledit(const Session& session);

} // namespace zendral_engine::cmd::table::cells
