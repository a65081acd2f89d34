// File › Default Save Format offers what this build writes: without a DWG
// writer its DWG item shows disabled, as the Options window shows it, and
// the command behind it is refused and leaves the format DXF.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"

namespace zendral_ui::menus {
namespace {

// The save-format items of the File menu, by command, with whether each can
// be chosen.
std::vector<std::pair<std::string, bool>> format_items(const CadApp& app) {
    std::vector<std::pair<std::string, bool>> out;
    const auto visit = [&](const auto& self, const std::vector<Entry>& entries) -> void {
        for (const Entry& e : entries) {
            if (const auto* item = std::get_if<Item>(&e.v)) {
                if (item->command.starts_with("ui.saveformat."))
                    out.emplace_back(item->command, item->enabled);
            } else {
                self(self, std::get<Submenu>(e.v).children);
            }
        }
    };
    for (const Menu& m : tree(app))
        if (m.heading == "File") visit(visit, m.entries);
    return out;
}

TEST(SaveFormatMenu, DwgIsOfferedOnlyWhereThisBuildWritesIt) {
    struct Case {
        const char* name;
        bool dwg_writable;
        bool dwg_enabled;
        SaveFormat after_choosing_dwg;
        std::vector<std::string> echoed;
    };
    const std::vector<Case> cases = {
        {"no DWG writer", false, false, SaveFormat::Dxf, {}},
        {"a DWG writer", true, true, SaveFormat::Dwg, {"New drawings will be saved as DWG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadApp app = CadApp::make(zendral_engine::Session::empty());
        app.session.new_drawing(false);
        app.services.dwg_writable = c.dwg_writable;
        const std::vector<std::pair<std::string, bool>> want = {
            {"ui.saveformat.dxf", true}, {"ui.saveformat.dwg", c.dwg_enabled}};
        EXPECT_EQ(format_items(app), want);

        // The item's command, as the menu bar runs it.
        const std::size_t mark = app.session.history.size();
        const auto r = app.run("ui.saveformat.dwg", nlohmann::json::object());
        EXPECT_EQ(static_cast<bool>(r), c.dwg_writable);
        EXPECT_EQ(app.ui_state.saveFormat, c.after_choosing_dwg);
        std::vector<std::string> echoed;
        for (std::size_t i = mark; i < app.session.history.size(); ++i) {
            const std::string& line = app.session.history[i];
            if (line.starts_with("New drawings will be saved as")) echoed.push_back(line);
        }
        EXPECT_EQ(echoed, c.echoed);
    }
}

} // namespace
} // namespace zendral_ui::menus
