// What a table cell keeps of the file it was read from: compared by value,
// and standing for the cell only while the cell holds what it held then.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "zendral_model/entity/table.hpp"

namespace zendral_model {
namespace {

TableCell kept_cell(std::string groups) {
    TableCell cell;
    cell.text = "60";
    cell.textHeight = 0.25;
    auto kept = std::make_shared<TableCellKept>();
    kept->groups = std::move(groups);
    kept->text = cell.text;
    kept->textHeight = cell.textHeight;
    cell.kept = std::move(kept);
    return cell;
}

TEST(TableCellKept, KeptGroupsCompareByValue) {
    const TableCell a = kept_cell("packed");
    EXPECT_EQ(a, kept_cell("packed")) << "two reads of one file";
    EXPECT_NE(a, kept_cell("other"));
    TableCell plain = a;
    plain.kept.reset();
    EXPECT_NE(a, plain);
    const TableCell copy = a;
    EXPECT_EQ(copy.kept, a.kept) << "copies share what is kept";
}

TEST(TableCellKept, KeptGroupsStandForTheCellOnlyWhileItHoldsWhatItHeld) {
    EXPECT_FALSE(TableCell{}.kept_applies());
    EXPECT_TRUE(kept_cell("packed").kept_applies());
    TableCell text = kept_cell("packed");
    text.text = "61";
    EXPECT_FALSE(text.kept_applies());
    TableCell merged = kept_cell("packed");
    merged.merged = std::pair{2u, 1u};
    EXPECT_FALSE(merged.kept_applies());
    TableCell height = kept_cell("packed");
    height.textHeight.reset();
    EXPECT_FALSE(height.kept_applies());
    TableCell formula = kept_cell("packed");
    formula.formula = "=A1*2";
    EXPECT_FALSE(formula.kept_applies());
    // A cell style is written beside the cell's own groups.
    TableCell styled = kept_cell("packed");
    styled.style = "Total";
    EXPECT_TRUE(styled.kept_applies());
}

} // namespace
} // namespace zendral_model
