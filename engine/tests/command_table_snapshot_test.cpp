// The command table is assembled from the rows each command family keeps
// beside its code. This test holds the whole table as it stands, row by row,
// so that moving rows between files can never change a name, its order, its
// aliases or its flags without the change showing here.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_data_dir.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session.hpp"

namespace {

using zendral_engine::command_specs;
using zendral_engine::CommandSpec;
using zendral_engine::EngineError;
using zendral_engine::Session;
using zendral_engine::SessionView;

struct StubView final : SessionView {
    bool doc = false;
    bool empty_selection = true;
    bool has_document() const override { return doc; }
    bool selection_empty() const override { return !doc || empty_selection; }
};

std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Whether a check lets the command run, and why not, for one session state.
std::string check_text(const CommandSpec& s, const StubView& view) {
    const auto reason = s.enabled(view);
    return reason ? *reason : std::string("ok");
}

// One line per row: every field of the row, the availability check judged in
// three session states, and whether the runner is that of a family not built
// yet (judged by running it with no arguments in a session without drawings).
std::string describe(const CommandSpec& s) {
    StubView none;
    StubView doc;
    doc.doc = true;
    StubView selected;
    selected.doc = true;
    selected.empty_selection = false;

    Session session = Session::empty();
    const auto result = s.run(session, nlohmann::json::object());
    const bool unbuilt = !result.ok() &&
                         std::holds_alternative<EngineError::Unavailable>(result.error().v) &&
                         std::get<EngineError::Unavailable>(result.error().v).reason ==
                             zendral_engine::kNotAvailableYet;

    std::ostringstream line;
    line << s.name << " | " << s.title << " | " << join(s.menu, " > ") << " | "
         << (s.shortcut ? std::string(*s.shortcut) : std::string("-")) << " | "
         << join(s.aliases, ",") << " | " << s.params << " | "
         << (s.interactive ? "machine" : "-") << (s.starter ? "+starter" : "") << " | "
         << (s.undoable ? "undo" : "no-undo") << (s.transparent ? " transparent" : "") << " | "
         << check_text(s, none) << " / " << check_text(s, doc) << " / "
         << check_text(s, selected) << " | " << (unbuilt ? "not built" : "built");
    return line.str();
}

TEST(CommandTableSnapshot, EveryRowIsAsRecorded) {
    std::string actual;
    for (const CommandSpec& s : command_specs()) actual += describe(s) + "\n";

    const std::filesystem::path golden =
        std::filesystem::path(ZENDRAL_TEST_DATA) / "command_table.txt";
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    if (actual != expected.str()) {
        const auto written = std::filesystem::temp_directory_path() / "command_table.actual.txt";
        std::ofstream(written, std::ios::binary) << actual;
        std::istringstream a(actual), e(expected.str());
        std::string al, el;
        int n = 1;
        while (std::getline(e, el)) {
            if (!std::getline(a, al) || al != el) break;
            ++n;
        }
        FAIL() << "the table differs from " << golden << " at line " << n << "\nexpected: " << el
               << "\nactual:   " << al << "\n(the whole table was written to " << written << ")";
    }
}

} // namespace
