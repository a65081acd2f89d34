// The palettes' headings and rows are listed to the control channel by the
// words they show, in the interface language, as their visible labels are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../palette_rig.hpp"
#include "palettes/layer_panel.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_ui::palettes {
namespace {

using test::Toolkit;
using zendral_engine::Session;

struct Listed {
    std::string label;
    std::string role;
};

TEST(PaletteNamesLanguage, HeadingsAndRowsAreListedInTheInterfaceLanguage) {
    struct Case {
        const char* what;
        bool layers; // the Layers panel, else the Properties palette
        std::vector<Listed> german;
        std::vector<std::string> english; // listed by none of the controls
    };
    const std::vector<Case> cases = {
        {"Layers panel", true, {{"Layer", "heading"}}, {"Layers"}},
        {"Properties palette, nothing selected",
         false,
         {{"Eigenschaften", "heading"}, {"Farbe", "combo"}, {"Linientyp", "combo"}},
         {"Properties", "Color", "Linetype"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        i18n::set_current("de");
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        Toolkit toolkit;
        const RowSets rows;
        toolkit.content = [&] {
            if (c.layers) {
                layers_section(app);
            } else {
                properties_section(app, rows);
            }
        };
        toolkit.frames(2);
        std::vector<control::Widget> listed = control::widgets();
        i18n::set_current("en");
        const auto has = [&](std::string_view label, std::string_view role) {
            for (const control::Widget& w : listed)
                if (w.label == label && (role.empty() || role == w.role)) return true;
            return false;
        };
        for (const Listed& l : c.german)
            EXPECT_TRUE(has(l.label, l.role)) << l.role << " " << l.label;
        for (const std::string& e : c.english) EXPECT_FALSE(has(e, "")) << e << " in English";
    }
}

} // namespace
} // namespace zendral_ui::palettes
