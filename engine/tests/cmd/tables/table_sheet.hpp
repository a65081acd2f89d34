// A drawing to edit tables in: tables made from rows of texts and added
// straight to a space, read back by handle, and commands run by JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/entity/table.hpp"

namespace zendral_engine::table_test {

using edit_test::Handle;
using zendral_model::Table;
using zendral_model::TableCell;

using Texts = std::vector<std::vector<std::string>>;

// A table of these texts, rows 1 high and columns 2 wide, no title or header.
inline Table table_of(const Texts& texts) {
    Table t;
    for (const auto& row : texts) {
        t.rowHeights.push_back(1.0);
        std::vector<TableCell> cells;
        for (const std::string& text : row) {
            TableCell cell;
            cell.text = text;
            cells.push_back(std::move(cell));
        }
        t.cells.push_back(std::move(cells));
        if (t.colWidths.size() < row.size()) t.colWidths.resize(row.size(), 2.0);
    }
    return t;
}

inline Texts texts_of(const Table& t) {
    Texts out;
    for (const auto& row : t.cells) {
        std::vector<std::string> texts;
        for (const TableCell& c : row) texts.push_back(c.text);
        out.push_back(std::move(texts));
    }
    return out;
}

using Span = std::pair<std::uint32_t, std::uint32_t>;

struct TableSheet : edit_test::Sheet {
    Handle add_table(Table t, const zendral_model::Space& space = zendral_model::Space::model()) {
        return add(zendral_model::EntityKind{std::move(t)}, space);
    }
    const Table& table(Handle h) const {
        static const Table none;
        const Table* t = kind<Table>(h);
        EXPECT_NE(t, nullptr) << h.hex();
        return t ? *t : none;
    }
    // Runs a command that must succeed and answers its result.
    nlohmann::json ok(std::string_view command, const nlohmann::json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << edit_test::error_text(r);
        return r.ok() ? r->get() : nlohmann::json();
    }
    // Runs a command that must fail, checks the drawing stayed the same
    // (the same shared drawing, so nothing was copied and changed) and
    // answers the error text.
    std::string refused(std::string_view command, const nlohmann::json& args) {
        const auto before = s.docs[s.current].drawing;
        const auto undo_depth = s.docs[s.current].undo.size();
        auto r = s.execute(command, args);
        EXPECT_FALSE(r.ok()) << command << " " << args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << command << " " << args.dump();
        EXPECT_EQ(s.docs[s.current].undo.size(), undo_depth);
        return r.ok() ? std::string() : r.error().text();
    }
};

} // namespace zendral_engine::table_test
