// A drawing to export, break and link tables in: tables of given texts put
// straight into a space, commands run by JSON as the user's own (with their
// undo step), and a private folder for the files they read and write.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/entity/table.hpp"

namespace zendral_engine::table_io_test {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Table;
using zendral_model::TableCell;
using Texts = std::vector<std::vector<std::string>>;

// A table of the texts, a row 1 high and a column 2 wide for each, with its
// top-left corner at `at`.
inline Table table_of(const Texts& texts, Vec2 at = {0, 0}) {
    Table t;
    t.insert = {at.x, at.y, 0};
    std::size_t cols = 0;
    for (const auto& row : texts) cols = std::max(cols, row.size());
    t.colWidths.assign(cols, 2.0);
    t.rowHeights.assign(texts.size(), 1.0);
    for (const auto& row : texts) {
        std::vector<TableCell> cells(cols);
        for (std::size_t c = 0; c < row.size(); ++c) cells[c].text = row[c];
        t.cells.push_back(std::move(cells));
    }
    return t;
}

inline std::vector<std::string> row_texts(const Table& t, std::size_t row) {
    std::vector<std::string> out;
    for (const TableCell& c : t.cells.at(row)) out.push_back(c.text);
    return out;
}

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("zendral-table-io-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A folder of this name is one an ended test process of the same id
        // left behind: its files are not this test's.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string file(std::string_view name) const { return (path / std::string(name)).string(); }
    // Writes the bytes to the named file and answers its path.
    std::string put(std::string_view name, std::string_view bytes) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TableSheet : EchoSheet {
    Handle table(Table t, const Space& space = Space::model()) {
        return add(EntityKind{std::move(t)}, space);
    }
    const Table& tab(Handle h) const {
        const Table* t = kind<Table>(h);
        EXPECT_NE(t, nullptr) << h.hex();
        static const Table none;
        return t ? *t : none;
    }
    // The command as the user runs it: its check, its runner and its undo step.
    EngineResult<JsonValue> exec(std::string_view name, const json& args) {
        return s.execute(name, args);
    }
    json ok(std::string_view name, const json& args) {
        auto r = exec(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": " << error_text(r);
        return r.ok() ? r->get() : json();
    }
    // Puts the payload in place of the table's, not as a command.
    void replace(Handle h, Table t) {
        auto done = setup().modify_entity(
            h, [&t](zendral_model::Entity& e) { e.kind = EntityKind{std::move(t)}; });
        ASSERT_TRUE(done.ok());
    }
    // The prompt of the running command, without its name; "Command:" when
    // none runs.
    std::string asking() const {
        const std::optional<Prompt> p = s.current_prompt();
        return p ? p->display() : "Command:";
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    const DrawingPtr& drawing_ptr() const { return s.docs[s.current].drawing; }
};

} // namespace zendral_engine::table_io_test
