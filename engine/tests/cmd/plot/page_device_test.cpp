// A plotter device applied to a page setup: the device named or taken from
// the page, the orientation a changed device brings, the paper it offers or
// its default paper, and what a refusal leaves written.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_model/block.hpp"
#include "zendral_render/paper.hpp"
#include "plotter_dir_fixture.hpp"

namespace {

namespace pl = zendral_engine::cmd::plotters;
using nlohmann::json;
using zendral_model::PageSetup;

using PdevEdit = std::function<void(PageSetup&)>;

// Each case holds two edits: one turns a default PageSetup into the start page, the other turns a
// copy of that start page into the expected one. This edit does nothing, so as a start it means
// the default page, and as an expectation it means the call must leave the page exactly as it was.
const PdevEdit kPdevAsIs = [](PageSetup&) {};

// The standard paper of that name, at the size the paper table gives it.
void pdev_standard(PageSetup& p, std::string_view name) {
    // Margins and orientation are not set here, so a caller that expects the device's margins sets
    // them itself after this call. The assertion below returns from this helper only: with an
    // unknown name the page stays unedited and the calling test carries on.
    const auto* paper = zendral_render::paper::paper_size(name);
    ASSERT_NE(paper, nullptr) << name;
    p.paper = std::string(paper->name);
    p.widthMm = paper->width_mm;
    p.heightMm = paper->height_mm;
}

// The A4 values are written out instead of looked up, so the expectation does not follow a change
// in the paper table. `landscape` is not touched and keeps the start page's value.
void pdev_a4(PageSetup& p) {
    p.paper = "ISO A4 (210.00 x 297.00 MM)";
    p.widthMm = 210.0;
    p.heightMm = 297.0;
    p.marginsMm = {5.0, 5.0, 5.0, 5.0};
}

void pdev_a3(PageSetup& p) {
    p.paper = "ISO A3 (297.00 x 420.00 MM)";
    p.widthMm = 297.0;
    p.heightMm = 420.0;
    p.marginsMm = {5.0, 5.0, 5.0, 5.0};
}

// Joins the names in table order, which is the order the refusal message has to list them in. The
// separator goes in front of every name but the first, so two names A and B give "A, B".
std::string pdev_paper_names() {
    std::string out;
    for (const auto& p : zendral_render::paper::PAPER_SIZES) {
        if (!out.empty()) out += ", ";
        out += p.name;
    }
    return out;
}

TEST(PageDevice, ADeviceSettlesThePaperItOffersOrItsDefault) {
    struct Case {
        const char* what;
        PdevEdit start; // applied to the default page setup
        json args;
        // The value a successful call returns. False is not a failure: it means the device did not
        // settle the paper, as with no device, or a page's own device that lacks the paper asked
        // for.
        bool settled;
        PdevEdit expect; // applied to the start page
    } const cases[] = {
        {"no device: nothing to do", kPdevAsIs, json::object(), false, kPdevAsIs},
        {"not an object: the page's own device, which is none", kPdevAsIs, nullptr, false,
         kPdevAsIs},
        {"none switches the device off and leaves the paper to the caller",
         [](PageSetup& p) { p.device = "Vantor CAD PDF"; },
         {{"device", " NONE "}, {"paper", "A3"}},
         false,
         [](PageSetup& p) { p.device = "None"; }},
        {"an empty name is none",
         [](PageSetup& p) { p.device = "Vantor CAD PDF"; },
         {{"device", ""}},
         false,
         [](PageSetup& p) { p.device = "None"; }},
        // The page's Letter paper is the device's ANSI A, with its margins.
        {"a named device keeps the page's paper when it offers it",
         [](PageSetup& p) {
             // Portrait and four different margins are set so that the result shows both being
             // replaced: `landscape` turns true because the page had no device before, and each
             // margin becomes 6.35 mm, a quarter inch.
             p.landscape = false;
             p.marginsMm = {1.0, 2.0, 3.0, 4.0};
         },
         {{"device", "vantor cad pdf"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD PDF";
             p.landscape = true;
             pdev_standard(p, "Letter");
             p.marginsMm = {6.35, 6.35, 6.35, 6.35};
         }},
        {"a paper named by a standard alias",
         [](PageSetup& p) { p.paper = "letter"; },
         {{"device", "Vantor CAD PNG"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD PNG";
             pdev_standard(p, "Letter");
             p.marginsMm = {6.35, 6.35, 6.35, 6.35};
         }},
        {"a paper the device lacks gives way to its default paper",
         [](PageSetup& p) {
             // This paper is only on the page and not in the arguments, so a device that lacks it
             // falls back to A4 without an error. The same lack is refused when the arguments name
             // both the device and the paper.
             p.paper = "User (300.00 x 200.00 MM)";
             p.widthMm = 200.0;
             p.heightMm = 300.0;
         },
         {{"device", "Vantor CAD SVG"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD SVG";
             pdev_a4(p);
         }},
        {"A3 through the standard paper's alias, 5 mm margins",
         kPdevAsIs,
         {{"device", "Vantor CAD PDF"}, {"paper", "A3"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD PDF";
             pdev_a3(p);
         }},
        {"with `landscape` given the orientation is the caller's",
         [](PageSetup& p) { p.landscape = false; },
         {{"device", "Vantor CAD PDF"}, {"landscape", false}, {"paper", "a3"}},
         true,
         [](PageSetup& p) {
             // Orientation is missing from this edit, so it must stay false as in the start page,
             // although the device changes. Without the `landscape` argument, such a change turns
             // it true.
             p.device = "Vantor CAD PDF";
             pdev_a3(p);
         }},
        {"the same device in another case is no change of orientation",
         [](PageSetup& p) {
             // Names match whatever their case, so this is not a change of device and `landscape`
             // stays false. The stored name still becomes the device's own spelling.
             p.device = "vantor cad pdf";
             p.landscape = false;
         },
         {{"device", "VANTOR CAD PDF"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD PDF";
             pdev_standard(p, "Letter");
             p.marginsMm = {6.35, 6.35, 6.35, 6.35};
         }},
        {"a device named by its former name is the same device: no change of orientation",
         [](PageSetup& p) {
             // The stored name is replaced by the current one, but since both mean one device,
             // portrait survives.
             p.device = "Zendral PDF";
             p.landscape = false;
         },
         {{"device", "Vantor CAD PDF"}},
         true,
         [](PageSetup& p) {
             p.device = "Vantor CAD PDF";
             pdev_standard(p, "Letter");
             p.marginsMm = {6.35, 6.35, 6.35, 6.35};
         }},
        {"the page's device applies a paper it offers",
         [](PageSetup& p) { p.device = "Vantor CAD PNG"; },
         {{"paper", "ISO A3"}},
         true,
         pdev_a3},
        {"the page's device without `paper` leaves the paper alone",
         [](PageSetup& p) {
             // Without a `device` argument the unknown User paper is kept and the call returns
             // false. Naming a device in the arguments would have replaced it with the default
             // paper.
             p.device = "vantor cad png";
             p.paper = "User (300.00 x 200.00 MM)";
         },
         json::object(), false, [](PageSetup& p) { p.device = "Vantor CAD PNG"; }},
        {"the page's device and a paper it lacks: only the name as stored changes",
         [](PageSetup& p) { p.device = "VANTOR CAD PNG"; },
         {{"paper", "Napkin"}},
         false,
         [](PageSetup& p) { p.device = "Vantor CAD PNG"; }},
        {"a page whose device is unknown is left alone",
         [](PageSetup& p) { p.device = "Laser 9"; },
         {{"paper", "A3"}},
         false,
         kPdevAsIs},
    };
    for (const Case& c : cases) {
        PageSetup start;
        c.start(start);
        // Copied after the start edit, so any field the expectation does not mention must come
        // through the call unchanged.
        PageSetup expected = start;
        c.expect(expected);
        PageSetup page = start;
        auto r = pl::page_device("pagesetup", c.args, page);
        // Stops the whole test at the first refused case, before the result is dereferenced below.
        ASSERT_TRUE(r) << c.what << ": " << r.error().text();
        EXPECT_EQ(*r, c.settled) << c.what;
        EXPECT_EQ(zendral_model::to_json_value(page), zendral_model::to_json_value(expected))
            << c.what;
    }
}

TEST(PageDevice, RefusalsNameTheCommandAndSayWhatIsAlreadyWritten) {
    // Only the built-in devices, whatever the user has configured.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    // The command name inside this text is the first argument passed to `page_device`; the cases
    // hold only what follows it.
    const std::string prefix = "invalid parameters for `pagesetup`: ";
    struct Case {
        PdevEdit start;
        json args;
        std::string error;
        PdevEdit left; // what the page holds after the refusal
    } const cases[] = {
        {kPdevAsIs, {{"device", 5}}, "`device` must be a plotter name", kPdevAsIs},
        {kPdevAsIs,
         {{"device", " Laser 9 "}},
         "unknown plotter `Laser 9` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG)",
         kPdevAsIs},
        // The device is chosen before the paper: its name and orientation
        // stay written, which is why the page-setup command works on a copy.
        {[](PageSetup& p) { p.landscape = false; },
         {{"device", "Vantor CAD PDF"}, {"paper", "Napkin"}},
         "plotter `Vantor CAD PDF` has no paper `Napkin` (papers: " + pdev_paper_names() + ")",
         [](PageSetup& p) {
             // Paper, size and margins are left out because the refusal comes before any of them
             // is written.
             p.device = "Vantor CAD PDF";
             p.landscape = true;
         }},
        {[](PageSetup& p) { p.device = "Vantor CAD PNG"; },
         {{"paper", 3}},
         "`paper` must be a paper name",
         kPdevAsIs},
    };
    for (const Case& c : cases) {
        PageSetup start;
        c.start(start);
        PageSetup expected = start;
        c.left(expected);
        PageSetup page = start;
        auto r = pl::page_device("pagesetup", c.args, page);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), prefix + c.error);
        // The page is checked after the error too, since a refused call can already have changed
        // it.
        EXPECT_EQ(page, expected) << c.args.dump();
    }
}

} // namespace
