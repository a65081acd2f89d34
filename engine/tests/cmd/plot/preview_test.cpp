// PREVIEW: the image's size for the sheet's proportions, the paper and space
// it reports, where the drawing lands on the sheet (fitted, scaled, centred),
// the switches for lineweights and transparency, and the refusals. Every
// image is decoded and read pixel by pixel.
#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/plot/exchange_preview.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Line;
using zendral_model::Space;

// The sheets a preview of model space uses when no paper is named: this one for metric drawings,
// the next for imperial ones.
constexpr const char* kPreviewA4 = "ISO A4 (210.00 x 297.00 MM)";
constexpr const char* kPreviewAnsiA = "ANSI A (8.50 x 11.00 Inches)";

// A decoded image: four bytes per pixel, row by row from the top, without padding between rows.
struct PreviewPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    bool inked(std::uint32_t x, std::uint32_t y) const {
        // The row offset is computed in size_t so that the product is not limited to 32 bits. In
        // an image 1200 wide, pixel (3, 2) starts at (2 * 1200 + 3) * 4 = 9612.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        // Ink is a pixel whose colours average below 200, a sum under 600; white has 765. Faint
        // edges from smoothing are thus left out, and alpha is not looked at.
        return rgba[i] + rgba[i + 1] + rgba[i + 2] < 3 * 200;
    }
    std::size_t ink() const {
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) n += inked(x, y) ? 1 : 0;
        return n;
    }
    // The smallest box of inked pixels: left, top, right, bottom.
    std::optional<std::array<std::uint32_t, 4>> ink_box() const {
        // Stays empty for a blank image, so callers can tell no ink from ink at (0, 0). The bounds
        // are inclusive: a single pixel has equal left and right.
        std::optional<std::array<std::uint32_t, 4>> box;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                if (!inked(x, y)) continue;
                if (!box) box = std::array<std::uint32_t, 4>{x, y, x, y};
                (*box)[0] = std::min((*box)[0], x);
                (*box)[1] = std::min((*box)[1], y);
                (*box)[2] = std::max((*box)[2], x);
                (*box)[3] = std::max((*box)[3], y);
            }
        return box;
    }
};

// The `data` of a preview result, base64 and PNG decoded.
std::optional<PreviewPicture> preview_decode(const json& result) {
    // contains() is false for anything but an object, so the null json that ok() gives after a
    // failure ends here as no image.
    if (!result.contains("data") || !result["data"].is_string()) return std::nullopt;
    const auto bytes = zendral_engine::cmd::file::base64_decode(result["data"].get<std::string>());
    if (!bytes) return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()))
        return std::nullopt;
    // Set after the header is read, since that call fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. A 1200 x 848 image takes 1200 * 848 * 4 = 4,070,400
    // bytes.
    image.format = PNG_FORMAT_RGBA;
    PreviewPicture p{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 means tightly packed rows, which is what inked() counts on.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return std::nullopt;
    return p;
}

// A drawing (metric unless told) with its plain page setups.
struct Previewing {
    // Must stay declared before `s`: members are initialised in the order of declaration, and `s`
    // refers to the session inside the harness.
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    explicit Previewing(bool metric = true) : h(metric) {}

    // Edits the first document's drawing directly, without a command, so a test's preparation is
    // not itself a command under test.
    Drawing& setup() { return zendral_model::make_mut(s.docs[0].drawing); }
    zendral_model::PageSetup& page(const std::string& layout) {
        for (auto& l : setup().layouts)
            if (l.name == layout) return l.page;
        // ADD_FAILURE marks the test as failed but does not leave the method, and a reference has
        // to be returned, so the first layout's page is used to go on.
        ADD_FAILURE() << "no layout " << layout;
        return setup().layouts.front().page;
    }
    void line(const Space& where, zendral_geom::Vec2 a, zendral_geom::Vec2 b, Common common = {}) {
        // ASSERT in a helper returns only from the helper: the test goes on after a failed line,
        // though it is marked as failed.
        ASSERT_TRUE(setup().add(where, std::move(common),
                                zendral_model::EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
    }
    json ok(const json& args) {
        auto r = s.execute("preview", args);
        EXPECT_TRUE(r) << args.dump() << ": " << (r ? "" : r.error().text());
        // After a failed command the result is a null json. picture() then reports a missing image
        // and hands out an empty picture.
        return r ? r->get() : json();
    }
    PreviewPicture picture(const json& args) {
        const json result = ok(args);
        auto p = preview_decode(result);
        EXPECT_TRUE(p) << args.dump();
        return p ? *p : PreviewPicture{};
    }
    std::string error(const json& args) {
        auto r = s.execute("preview", args);
        EXPECT_FALSE(r) << args.dump();
        return r ? std::string() : r.error().text();
    }
};

TEST(Preview, TheImageHasTheSheetsProportionsAndNamesItsPaper) {
    struct Case {
        const char* what;
        bool metric;
        json args;
        std::uint32_t width;
        std::uint32_t height;
        const char* paper;
        bool landscape;
        const char* layout = "Model";
    };
    // The height follows from the width and the sheet: 1200 * 210 / 297 = 848.48 gives 848, and
    // 800 gives 565.66, so 566. Both sides are held within 16 to 4096: width 10 is raised to 16
    // and its height of 11 to 16 as well, while upright at 4096 would need 5793 and is cut to
    // 4096.
    const std::vector<Case> cases = {
        {"metric model space: A4 across", true, json::object(), 1200, 848, kPreviewA4, true},
        {"typed without arguments", true, nullptr, 1200, 848, kPreviewA4, true},
        {"not an object", true, json::array({1}), 1200, 848, kPreviewA4, true},
        {"imperial model space: ANSI A across", false, json::object(), 1200, 927, kPreviewAnsiA, true},
        {"too narrow", true, {{"width", 10}}, 16, 16, kPreviewA4, true},
        {"too wide", true, {{"width", 5000}}, 4096, 2896, kPreviewA4, true},
        {"not a whole number", true, {{"width", 800.5}}, 1200, 848, kPreviewA4, true},
        {"a text", true, {{"width", "800"}}, 1200, 848, kPreviewA4, true},
        {"negative", true, {{"width", -800}}, 1200, 848, kPreviewA4, true},
        {"rounded half away from zero", true, {{"width", 800}}, 800, 566, kPreviewA4, true},
        {"upright", true, {{"landscape", false}}, 1200, 1697, kPreviewA4, false},
        {"upright and wide: the height is limited", true,
         {{"landscape", false}, {"width", 4096}}, 4096, 4096, kPreviewA4, false},
        {"another paper", true, {{"paper", "a3"}}, 1200, 849, "ISO A3 (297.00 x 420.00 MM)", true},
        {"a paper by alias in an inch drawing", false, {{"paper", "Tabloid"}}, 1200, 776,
         "ANSI B (11.00 x 17.00 Inches)", true},
        {"orientation of the wrong type counts as missing", true, {{"landscape", "no"}}, 1200,
         848, kPreviewA4, true},
        {"a layout by any case, its page setup", true, {{"layout", "LAYOUT2"}}, 1200, 927, kPreviewAnsiA,
         true, "Layout2"},
    };
    // Each case gets its own session, so neither the units nor a changed setting carries over.
    for (const Case& c : cases) {
        Previewing p(c.metric);
        const json result = p.ok(c.args);
        const auto image = preview_decode(result);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, c.width) << c.what;
        EXPECT_EQ(image->height, c.height) << c.what;
        // The reported size must agree with the decoded image. Here and below the fallback differs
        // from the expected value, so a missing key fails as well.
        EXPECT_EQ(result.value("width", 0u), c.width) << c.what;
        EXPECT_EQ(result.value("height", 0u), c.height) << c.what;
        EXPECT_EQ(result.value("paper", ""), c.paper) << c.what;
        EXPECT_EQ(result.value("landscape", !c.landscape), c.landscape) << c.what;
        EXPECT_EQ(result.value("layout", ""), c.layout) << c.what;
    }
}

TEST(Preview, TheSpaceIsTheCurrentOneUnlessNamed) {
    Previewing p;
    p.page("Layout1").landscape = false;
    // Makes the layout tab current by setting the field directly. Calls without a usable `layout`
    // then take this tab, with its paper and orientation.
    p.s.docs[0].layout = "Layout1";
    EXPECT_EQ(p.ok(nullptr).value("layout", ""), "Layout1");
    EXPECT_EQ(p.ok(nullptr).value("landscape", true), false);
    // "Model" in capitals is model space even on a layout tab.
    EXPECT_EQ(p.ok({{"layout", "MODEL"}}).value("layout", ""), "Model");
    // A `layout` that is not text counts as missing.
    EXPECT_EQ(p.ok({{"layout", 3}}).value("layout", ""), "Layout1");
}

TEST(Preview, ExtremeSheetsStillGiveAnImage) {
    Previewing p;
    auto& page = p.page("Layout1");
    page.widthMm = 1e9; // cut to 100 m
    page.heightMm = 1.0;
    const PreviewPicture flat = p.picture({{"layout", "Layout1"}});
    // Cut to 100,000 mm, the sheet would be 1200 / 100,000 = 0.012 pixels high, so the lower limit
    // of 16 applies.
    EXPECT_EQ(flat.width, 1200u);
    EXPECT_EQ(flat.height, 16u) << "at least 16 pixels high";

    page.widthMm = -5.0; // not usable: ANSI A's sides
    page.heightMm = std::nan("");
    const PreviewPicture fallback = p.picture({{"layout", "Layout1"}});
    // 1200 * 215.9 / 279.4 = 927.27, the same height as for a proper ANSI A sheet, so neither the
    // negative side nor the NaN reached the result.
    EXPECT_EQ(fallback.height, 927u);
}

TEST(Preview, RefusalsSayWhatIsWrong) {
    struct Case {
        json args;
        const char* error;
    };
    // Layout names ignore case but are not trimmed, so `Model ` is unknown. 5e-324 is the smallest
    // positive double: a sheet side of 297 mm divided by it overflows to infinity, which must end
    // in an error and not in an image.
    const Case cases[] = {
        {{{"layout", "Layuot1"}}, "invalid parameters for `preview`: no layout `Layuot1`"},
        {{{"layout", "Model "}}, "invalid parameters for `preview`: no layout `Model `"},
        {{{"paper", "A17"}}, "invalid parameters for `preview`: unknown paper size `A17`"},
        // The sheet taken back into drawing units does not fit a double.
        {{{"fit", false}, {"scale", 5e-324}},
         "invalid parameters for `preview`: the drawing is too large to preview at this scale"},
    };
    for (const Case& c : cases) {
        Previewing p;
        const auto drawing = p.s.docs[0].drawing;
        EXPECT_EQ(p.error(c.args), c.error) << c.args.dump();
        // A refused preview must leave the document with the very drawing it had before.
        EXPECT_EQ(p.s.docs[0].drawing, drawing);
    }

    // The harness starts with a document, so the case without one needs a session of its own.
    Session empty = Session::empty();
    const auto refused = empty.execute("preview", json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `preview` is not available right now: no drawing open");
    // execute() refuses before the command runs. Calling run_preview directly gets past that check
    // and reaches the command's own test for a document, which has a different message.
    const auto direct = zendral_engine::cmd::exchange::run_preview(empty, json::object());
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
}

TEST(Preview, AnEmptySpaceIsABlankSheet) {
    Previewing p;
    const PreviewPicture blank = p.picture(json::object());
    EXPECT_EQ(blank.ink(), 0u);
    // The first pixel stands for the sheet: white and fully opaque, so an empty sheet is not a
    // transparent image.
    EXPECT_EQ(blank.rgba[0], 255);
    EXPECT_EQ(blank.rgba[3], 255);
    // A current layout tab that the drawing does not have: the default page.
    p.s.docs[0].layout = "Gone";
    const json result = p.ok(json::object());
    EXPECT_EQ(result.value("paper", ""), kPreviewAnsiA);
    EXPECT_EQ(preview_decode(result)->ink(), 0u);
}

// Pixels of a sheet point for an image that shows the whole sheet: the
// window is the sheet, so the image's pixels per millimetre are the smaller
// of its two ratios, about the sheet's centre.
struct PreviewSheetPixels {
    double sheet_w, sheet_h;
    std::uint32_t width, height;
    // The two ratios differ slightly because the height is a whole number of pixels: for A4
    // across, 1200 / 297 = 4.0404 and 848 / 210 = 4.0381. The smaller one keeps the whole sheet
    // inside the image.
    double px_per_mm() const { return std::min(width / sheet_w, height / sheet_h); }
    double x(double mm) const { return width / 2.0 + (mm - sheet_w / 2.0) * px_per_mm(); }
    // Sheet millimetres grow upwards and image rows downwards, so the offset from the centre is
    // subtracted here and added in x().
    double y(double mm) const { return height / 2.0 - (mm - sheet_h / 2.0) * px_per_mm(); }
};

TEST(Preview, FittingFillsThePrintableAreaAndOtherwiseTheScaleHolds) {
    constexpr double kMargin = 6.35;
    // A4 across, 297 x 210 mm, in a metric drawing where a unit is a millimetre.
    const PreviewSheetPixels a4{297.0, 210.0, 1200, 848};
    struct Case {
        const char* what;
        json args;
        double left, top, right, bottom; // sheet millimetres of the ink
    };
    // A 100 x 50 box in model space, corners (1000, 1000) and (1100, 1050).
    const double fit_s = (210.0 - 2 * kMargin) / 50.0 < (297.0 - 2 * kMargin) / 100.0
                             ? (210.0 - 2 * kMargin) / 50.0
                             : (297.0 - 2 * kMargin) / 100.0;
    // The fitting scale is the smaller of 197.3 / 50 = 3.946 and 284.3 / 100 = 2.843, so the width
    // decides and the ink runs from 6.35 to 290.65 mm. Unfitted, the left edge is 148.5 - 50 =
    // 98.5 mm, and at half scale 148.5 - 25 = 123.5 mm.
    const Case cases[] = {
        {"fitted into the printable area, centred", json::object(), 148.5 - 50 * fit_s,
         105 + 25 * fit_s, 148.5 + 50 * fit_s, 105 - 25 * fit_s},
        {"one sheet millimetre per unit, centred", {{"fit", false}}, 98.5, 130, 198.5, 80},
        {"half scale, centred", {{"fit", false}, {"scale", 0.5}}, 123.5, 117.5, 173.5, 92.5},
    };
    for (const Case& c : cases) {
        Previewing p;
        const Space model = Space::model();
        // The box lies far from the origin, so it lands on the sheet only if the drawing's own
        // centre, (1050, 1025), is moved to the centre of the sheet.
        p.line(model, {1000, 1000}, {1100, 1000});
        p.line(model, {1100, 1000}, {1100, 1050});
        p.line(model, {1100, 1050}, {1000, 1050});
        p.line(model, {1000, 1050}, {1000, 1000});
        const PreviewPicture image = p.picture(c.args);
        const auto box = image.ink_box();
        ASSERT_TRUE(box) << c.what;
        // The tolerance of 1.5 pixels leaves room for the width of the line and for rounding to
        // whole pixels.
        EXPECT_NEAR((*box)[0], a4.x(c.left), 1.5) << c.what;
        EXPECT_NEAR((*box)[1], a4.y(c.top), 1.5) << c.what;
        EXPECT_NEAR((*box)[2], a4.x(c.right), 1.5) << c.what;
        EXPECT_NEAR((*box)[3], a4.y(c.bottom), 1.5) << c.what;
    }
}

TEST(Preview, ALayoutIsDrawnFromTheSheetsCornerUnlessFitted) {
    // Layout1 of a metric drawing: ANSI A across, 279.4 x 215.9 mm.
    const PreviewSheetPixels letter{279.4, 215.9, 1200, 927};
    Previewing p;
    const Space sheet = Space::paper("Layout1");
    p.line(sheet, {10, 10}, {30, 10});
    p.line(sheet, {30, 10}, {30, 20});

    const auto box_of = [&](const json& args) {
        const auto box = p.picture(args).ink_box();
        EXPECT_TRUE(box) << args.dump();
        // A missing box has already failed the test. The zeros only let the remaining checks run.
        return box.value_or(std::array<std::uint32_t, 4>{});
    };
    // Paper space at twice its size from the lower-left corner: (20, 20) to
    // (60, 40) on the sheet.
    const auto twice = box_of({{"layout", "Layout1"}, {"scale", 2}});
    EXPECT_NEAR(twice[0], letter.x(20), 1.5);
    EXPECT_NEAR(twice[2], letter.x(60), 1.5);
    EXPECT_NEAR(twice[1], letter.y(40), 1.5);
    EXPECT_NEAR(twice[3], letter.y(20), 1.5);
    // As it stands on its sheet without a scale.
    const auto plain = box_of({{"layout", "Layout1"}});
    EXPECT_NEAR(plain[0], letter.x(10), 1.5);
    EXPECT_NEAR(plain[3], letter.y(10), 1.5);
    // Fitted: the 20 x 10 drawing fills the printable width, centred.
    const auto fitted = box_of({{"layout", "Layout1"}, {"fit", true}});
    // Width allows 266.7 / 20 = 13.335 and height 203.2 / 10 = 20.32, so the width decides. The
    // ink touches both side margins, and vertically only its middle can be checked.
    EXPECT_NEAR(fitted[0], letter.x(6.35), 1.5);
    EXPECT_NEAR(fitted[2], letter.x(279.4 - 6.35), 1.5);
    EXPECT_NEAR((fitted[1] + fitted[3]) / 2.0, letter.y(215.9 / 2), 1.5);

    // Margins that leave no width make the whole sheet printable.
    p.page("Layout1").marginsMm = {150.0, 6.35, 150.0, 6.35};
    const auto whole = box_of({{"layout", "Layout1"}, {"fit", true}});
    EXPECT_LE(whole[0], 1u);
    EXPECT_GE(whole[2], 1198u);
}

TEST(Preview, LineweightsAndTransparencyFollowTheirSwitches) {
    Previewing p;
    Common heavy;
    heavy.lineweight = zendral_model::Lineweight::of_mm100(200); // 2 mm
    p.line(Space::model(), {0, 0}, {100, 0}, heavy);
    p.line(Space::model(), {0, 50}, {100, 50}, heavy);
    // Lineweights are on unless switched off, so this call without arguments is the weighted
    // image.
    const std::size_t weighted = p.picture(json::object()).ink();
    const std::size_t thin = p.picture({{"lineweights", false}}).ink();
    // At about 4 pixels per millimetre a 2 mm line is some 8 pixels wide, so a factor of three
    // leaves ample room for a thin line that smoothing spreads a little.
    EXPECT_GT(weighted, thin * 3) << "a 2 mm line is several pixels wide";

    // A half transparent line is lighter than an opaque one, unless
    // PLOTTRANSPARENCYOVERRIDE says never.
    Previewing t;
    Common glass;
    glass.transparency = zendral_model::Transparency::of_percent(50);
    glass.lineweight = zendral_model::Lineweight::of_mm100(200);
    t.line(Space::model(), {0, 0}, {100, 0}, glass);
    const json opaque = t.ok({{"plotTransparency", false}});
    const json seen = t.ok({{"plotTransparency", true}});
    // The images are compared as encoded text. The equalities below therefore also need the same
    // drawing to encode to the same bytes each time.
    EXPECT_NE(opaque["data"], seen["data"]);
    // 0 turns transparency off and 2 turns it on, whatever the request says. The requests below
    // ask for the opposite each time, so the setting must win over the argument.
    t.s.settings.plotTransparencyOverride = 0;
    EXPECT_EQ(t.ok({{"plotTransparency", true}})["data"], opaque["data"]);
    t.s.settings.plotTransparencyOverride = 2;
    EXPECT_EQ(t.ok({{"plotTransparency", false}})["data"], seen["data"]);
}

TEST(Preview, NothingChanges) {
    Previewing p;
    p.line(Space::model(), {0, 0}, {10, 10});
    const auto drawing = p.s.docs[0].drawing;
    const auto revision = p.s.docs[0].revision;
    const std::size_t undo = p.s.docs[0].undo.size();
    // Copied by value: an edit made inside the same drawing object would leave the pointer
    // comparison equal, and only this copy would show it.
    const zendral_model::PageSetup page = drawing->layout("Layout1")->page;
    // Paper and orientation are given for a named layout, the case in which the request could end
    // up in that layout's stored page setup. They must apply to this one image only.
    p.ok({{"paper", "A3"}, {"landscape", false}, {"layout", "Layout1"}});
    EXPECT_EQ(p.s.docs[0].drawing, drawing);
    EXPECT_EQ(p.s.docs[0].revision, revision);
    EXPECT_EQ(p.s.docs[0].undo.size(), undo);
    EXPECT_EQ(drawing->layout("Layout1")->page, page);
}

} // namespace
