// A layout's sheet is measured in the paper units its page setup gives; the
// drawing's MEASUREMENT chooses them only for a page setup that gives none.
// A metric drawing with an inch layout draws that layout's sheet in inches,
// its viewports on it as drawn, and every save keeps the units.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "save_round_trip.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_io {
namespace layout_paper_units_test {

using nlohmann::json;
using zendral_model::Drawing;

// The value line after the first `code` line at or after `from`.
std::size_t value_line(const std::string& text, const std::string& code, std::size_t from) {
    const std::size_t at = text.find("\n" + code + "\n", from);
    if (at == std::string::npos) return std::string::npos;
    return at + code.size() + 2;
}

// Replaces the line starting at `at` with `value`.
void set_line(std::string& text, std::size_t at, const std::string& value) {
    text.replace(at, text.find('\n', at) - at, value);
}

// The inch sample (its layouts give inches, 72 = 0, and their viewports are
// drawn in inches) with MEASUREMENT set and the paper units of Layout1
// set, or left out.
std::string sample(int measurement, std::optional<int> layout1_units) {
    std::string text = test::file_bytes(test::corpus_dir() / "sample_AC1015_ascii.dxf");
    if (text.empty()) return text;
    const std::size_t m = value_line(text, " 70", text.find("$MEASUREMENT"));
    set_line(text, m, std::to_string(measurement));
    // Layout1's record, handle 59.
    const std::size_t record = text.find("LAYOUT\n  5\n59\n");
    const std::size_t units = value_line(text, " 72", record);
    if (layout1_units) {
        set_line(text, units, std::to_string(*layout1_units));
    } else {
        const std::size_t code = text.rfind('\n', units - 2) + 1;
        text.erase(code, text.find('\n', units) + 1 - code);
    }
    return text;
}

struct Case {
    int measurement;
    std::optional<int> units; // Layout1's group 72
    double unit_mm;           // what one paper unit of Layout1 measures
};

// The letter sheet lying down: 11 x 8.5 inches, 279.4 x 215.9 mm.
const zendral_geom::Vec2 kLetterMm{279.3999938964844, 215.8999938964844};

void expect_sheet(const Drawing& d, const Case& c) {
    const auto sheet = zendral_render::paper::sheet(d, "Layout1");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->unit_mm, c.unit_mm);
    EXPECT_NEAR(sheet->size.x, kLetterMm.x / c.unit_mm, 1e-9);
    EXPECT_NEAR(sheet->size.y, kLetterMm.y / c.unit_mm, 1e-9);
    // MyLayout gives inches whatever the drawing says.
    const auto mine = zendral_render::paper::sheet(d, "MyLayout");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->unit_mm, 25.4);
    EXPECT_NEAR(mine->size.x, 297.0 / 25.4, 1e-9);
}

// The PDF page of Layout1: the letter sheet, its content placed in points
// per paper unit of the sheet's units.
void expect_pdf_page(const Drawing& d, const Case& c) {
    const auto page = pdf::sheet(d, zendral_model::Space::paper("Layout1"), {}, {});
    ASSERT_TRUE(page) << page.error().display();
    EXPECT_NEAR(page->page_size[0], kLetterMm.x * pdf::kPointsPerMm, 1e-6);
    EXPECT_NEAR(page->page_size[1], kLetterMm.y * pdf::kPointsPerMm, 1e-6);
    EXPECT_NEAR(page->unit, c.unit_mm * pdf::kPointsPerMm, 1e-9);
}

// The viewports the sample draws on MyLayout fill its inch sheet.
void expect_viewports_fill(const Drawing& d) {
    const zendral_model::Layout* layout = d.layout("MyLayout");
    ASSERT_NE(layout, nullptr);
    const auto sheet = zendral_render::paper::sheet(d, "MyLayout");
    ASSERT_TRUE(sheet);
    std::size_t seen = 0;
    for (const zendral_model::EntityPtr& e : layout->entities) {
        const auto* vp = e->kind.get<zendral_model::Viewport>();
        if (!vp || vp->id == 1) continue;
        ++seen;
        EXPECT_GT(vp->width, 0.5 * sheet->size.x);
        EXPECT_LT(vp->center.x + 0.5 * vp->width, sheet->size.x);
    }
    EXPECT_EQ(seen, 1u);
}

TEST(DxfLayoutPaperUnits, TheSheetIsInItsPageSetupsUnits) {
    const Case cases[] = {
        {1, 0, 25.4},           // an inch layout in a metric drawing
        {0, 0, 25.4},           // an inch layout in an inch drawing
        {0, 1, 1.0},            // a millimetre layout in an inch drawing
        {1, 1, 1.0},            // a millimetre layout in a metric drawing
        {1, std::nullopt, 1.0}, // no units: as MEASUREMENT says
        {0, std::nullopt, 25.4},
    };
    const bool reader = test::independent_reader_present();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "MEASUREMENT " << c.measurement << ", units "
                                          << (c.units ? std::to_string(*c.units) : "none"));
        const std::string bytes = sample(c.measurement, c.units);
        if (bytes.empty()) GTEST_SKIP() << "the sample drawings are missing";
        const std::optional<Drawing> original = test::open_bytes(bytes, "the original");
        ASSERT_TRUE(original);
        expect_sheet(*original, c);
        expect_viewports_fill(*original);
        expect_pdf_page(*original, c);

        const std::vector<test::SaveWay> ways = {test::every_save_way()[0],
                                                 test::every_save_way()[2]};
        const std::string what = "paper-units-" + std::to_string(c.measurement) + "-" +
                                 (c.units ? std::to_string(*c.units) : "none");
        const std::vector<test::Saved> saves = test::saved_twice(*original, ways, what);
        ASSERT_EQ(saves.size(), ways.size());
        std::vector<std::string> files;
        for (const test::Saved& s : saves) {
            SCOPED_TRACE(s.way.name());
            expect_sheet(s.opened, c);
            expect_viewports_fill(s.opened);
            files.push_back(s.file);
        }
        if (!reader) continue;
        // The independent reader finds the units that measure the sheet.
        const auto found =
            test::reader_arrays(zendral_test::data_dir() / "dxf_layout_viewports.py", files);
        for (std::size_t k = 0; k < found.size(); ++k) {
            SCOPED_TRACE(saves[k].way.name());
            if (!found[k]) continue;
            std::size_t seen = 0;
            for (const json& layout : *found[k]) {
                if (layout["name"] != "Layout1" && layout["name"] != "MyLayout") continue;
                ++seen;
                const int want = layout["name"] == "MyLayout" ? 0 : (c.unit_mm == 1.0 ? 1 : 0);
                EXPECT_EQ(layout.value("paper_units", -1), want) << layout["name"];
            }
            EXPECT_EQ(seen, 2u);
        }
    }
}

} // namespace layout_paper_units_test
} // namespace zendral_io
