// The exchange commands started without arguments: the file dialogs in front
// of import, export, publish and plot, the names they suggest, and the Plot
// Preview window drawn in a toolkit context without a window: what it
// renders and when, what it shows, and where closing it leads.
#include "plot/exchange.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../headless_context.hpp"
#include "platform/clipboard.hpp"
#include "plot/plot_params.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"

namespace zendral_ui::exchange {
namespace {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::Session;

// --- Commands that stand in for the engine's, recording their calls ---

struct Call {
    std::string command;
    json args;
};

// One list serves all tests in the process, because a command's run function has no place to carry
// state of its own. make_app() empties it.
std::vector<Call>& calls() {
    static std::vector<Call> made;
    return made;
}
// What the next call answers: this value, or this error when set.
json& reply() {
    // Stays in force until it is changed, so several calls in a row get the same answer. Set it
    // after make_app(), which puts it back to an empty object.
    static json value;
    return value;
}
std::optional<std::string>& reply_error() {
    static std::optional<std::string> text;
    return text;
}

// Lets a string literal be a template argument, so that each command name yields its own recording
// function. N counts the closing null: "plot" gives N = 5.
template <std::size_t N>
struct Name {
    char text[N];
    // Not explicit on purpose: stand_in<"import">() relies on the literal converting to a Name by
    // itself.
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <Name N>
EngineResult<JsonValue> recording(Session&, const json& args) {
    // Recorded before the error is looked at, so a call that fails counts as made.
    calls().push_back({N.text, args});
    if (reply_error()) return zendral_base::fail(zendral_engine::EngineError::message(*reply_error()));
    // A copy, because the path is written into the answer and must not leak into the reply for the
    // next call.
    json answer = reply();
    // Echoes the path it was given, so a test can see in the result which file reached the
    // command. Null arguments are not an object and leave the answer as it is.
    if (answer.is_object() && args.is_object() && args.contains("path")) answer["path"] = args["path"];
    return JsonValue(std::move(answer));
}

// The function's address is all that ties the row to its name; recording<N> has the name compiled
// in and writes it into each Call.
template <Name N>
zendral_engine::CommandSpec stand_in() {
    zendral_engine::CommandSpec row;
    row.name = N.text;
    row.title = N.text;
    row.run = &recording<N>;
    return row;
}

// An application with one new, unsaved drawing and stand-ins for the
// exchange commands (the real `preview` unless `with_preview` is false).
CadApp make_app(bool stand_in_preview = true) {
    // The recorder's state outlives a test, so it is reset here. Anything a test sets in reply()
    // or reply_error() has to come after this call. PREVIEW_GEN is not reset, which is why tests
    // compare it with a value read just before.
    calls().clear();
    reply() = json::object();
    reply_error().reset();
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    auto& rows = app.session.extra_commands;
    rows.push_back(stand_in<"import">());
    rows.push_back(stand_in<"export">());
    rows.push_back(stand_in<"publish">());
    rows.push_back(stand_in<"plot">());
    // With true, the default, `preview` is recorded like the others. With false no row is added,
    // and the engine's own preview renders the drawing.
    if (stand_in_preview) rows.push_back(stand_in<"preview">());
    return app;
}

// The application's file dialogs: they record what they were offered and
// answer as told; the save dialog tries its answer once and, when that
// fails, the user reads the error and cancels.
struct Dialogs {
    // Names offered by the save dialog, in order, including those of dialogs that were then
    // cancelled.
    std::vector<std::string> suggested;
    int opened = 0;
    // An unset answer means that the user cancels; this holds for the save dialog's answer too.
    std::optional<std::string> open_answer;
    std::optional<std::string> save_answer;
    std::vector<std::string> shown_errors;

    // The callbacks hold a pointer to this object, so it must stay alive and in place for as long
    // as the application may call them.
    Services services() {
        return Services{
            [this](const std::filesystem::path&) {
                ++opened;
                return open_answer;
            },
            [this](std::string_view name, const std::filesystem::path&,
                   const SaveAttempt& save)
                -> std::optional<std::string> {
                // Noted before the answer is looked at, so a test can check the suggestion without
                // saving anything.
                suggested.emplace_back(name);
                if (!save_answer) return std::nullopt;
                // Calling save runs the command while the dialog is still open. A refusal ends as
                // a cancel here, so the caller sees no path, and the error is left in
                // shown_errors.
                if (auto error = save(*save_answer).refused) {
                    shown_errors.push_back(*error);
                    return std::nullopt;
                }
                return save_answer;
            }};
    }
};

// The result has two levels. An empty optional means the interface leaves the command to the
// engine; otherwise the inner result holds a value or an error. The default null means no
// arguments at all, which is not the same as an empty object.
std::optional<RunResult> gate(CadApp& app, std::string_view id, const json& args = nullptr) {
    return menus::run_ui_command(app, id, args);
}

// --- Files ---

TEST(ExchangeRoute, WithoutAFileDialogItSaysHowToRunTheCommand) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"import", R"(IMPORT: there is no file dialog here; run it with parameters, e.g. import {"path": "parts.dxf"})"},
        {"imp", R"(IMPORT: there is no file dialog here; run it with parameters, e.g. import {"path": "parts.dxf"})"},
        {"export", R"(EXPORT: there is no file dialog here; run it with parameters, e.g. export {"format": "svg"})"},
        {"exp", R"(EXPORT: there is no file dialog here; run it with parameters, e.g. export {"format": "svg"})"},
        {"publish", "PUBLISH: there is no file dialog here; run it with parameters, e.g. publish {}"},
    };
    for (const Case& c : cases) {
        // No services are set, so there is no dialog to open. The message must then come back as
        // an error and also be the last history line, with no command run.
        CadApp app = make_app();
        const auto r = gate(app, c.name);
        ASSERT_TRUE(r) << c.name;
        ASSERT_FALSE(*r) << c.name;
        EXPECT_EQ(r->error(), c.message);
        EXPECT_EQ(app.session.history.back(), c.message);
        EXPECT_TRUE(calls().empty()) << c.name;
    }
}

TEST(ExchangeRoute, OnlyCallsWithoutArgumentsOnAnOpenDrawingAreRouted) {
    CadApp app = make_app();
    // An empty object already counts as arguments: `export {}` goes past the dialog, while a null
    // argument would open it.
    EXPECT_FALSE(gate(app, "export", json::object()));
    EXPECT_FALSE(gate(app, "import", json{{"path", "/x.dxf"}}));
    EXPECT_FALSE(gate(app, "preview", json{{"width", 10}}));
    // Without arguments, but not one of the commands that have a dialog in front of them.
    EXPECT_FALSE(gate(app, "pdfbook"));
    // The same names that are routed in other tests are passed on when no drawing is open.
    CadApp empty = CadApp::make(Session::empty());
    for (const char* name : {"import", "export", "publish", "preview", "pre"})
        EXPECT_FALSE(gate(empty, name)) << name;
}

TEST(ExchangeRoute, TheSuggestedNameIsTheDrawingsFileName) {
    struct Case {
        std::optional<std::string> path;
        const char* name;
    };
    // Only the last extension goes, so archive.tar.gz becomes archive.tar, and a leading dot does
    // not start one. Paths that end in no file name fall back to "Drawing". The byte 0xFF is not
    // valid UTF-8 and turns into U+FFFD, written EF BF BD. The literals are split after the escape
    // because the "a" that follows is a hex digit and would be read as part of it.
    const std::vector<Case> cases = {
        {"/parts/bracket.dwg", "bracket"},
        // An untitled drawing goes by the name its tab shows.
        {std::nullopt, "Drawing1"},
        {"/parts/.hidden", ".hidden"},
        {"/parts/archive.tar.gz", "archive.tar"},
        {"/parts/..", "Drawing"},
        {"/parts/", "Drawing"},
        {"/parts/pl\xff"
         "an.dxf",
         "pl\xEF\xBF\xBD"
         "an"},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.session.docs[0].path = c.path;
        EXPECT_EQ(drawing_name(app), c.name) << c.path.value_or("no path");
        Dialogs d;
        app.services = d.services();
        (void)gate(app, "export");
        (void)gate(app, "publish");
        // No save answer is set, so both dialogs are cancelled, yet each has noted its suggestion:
        // first .svg for export, then .pdf for publish.
        EXPECT_EQ(d.suggested,
                  (std::vector<std::string>{std::string(c.name) + ".svg", std::string(c.name) + ".pdf"}));
    }
    CadApp untitled = make_app();
    EXPECT_EQ(managers::plot_file_name(drawing_name(untitled), "Layout1", "pdf"),
              "Drawing1-Layout1.pdf");
    // With neither a path nor a tab name, the fixed fallback is what remains.
    untitled.session.docs[0].name.clear();
    EXPECT_EQ(drawing_name(untitled), "Drawing");
}

TEST(ExchangeRoute, TheChosenFileIsHandedToTheCommand) {
    for (const char* name : {"export", "exp", "publish"}) {
        SCOPED_TRACE(name);
        // The short form runs the same command, so the recorder sees "export" for both spellings.
        const std::string command = std::string(name) == "exp" ? "export" : name;
        CadApp app = make_app();
        Dialogs d;
        app.services = d.services();
        reply() = {{"bytes", 12}};

        // Cancelled: nothing runs.
        auto r = gate(app, name);
        // A cancel is not an error: the command counts as handled and succeeds with null.
        ASSERT_TRUE(r && *r);
        EXPECT_EQ((*r)->get(), json(nullptr));
        EXPECT_TRUE(calls().empty());

        d.save_answer = "/out/plan.svg";
        r = gate(app, name);
        ASSERT_TRUE(r && *r);
        // The bytes come from the reply and the path from the recorder's echo, which shows that
        // the command's own result is what the caller gets.
        EXPECT_EQ((*r)->get(), (json{{"bytes", 12}, {"path", "/out/plan.svg"}}));
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].command, command);
        EXPECT_EQ(calls()[0].args, (json{{"path", "/out/plan.svg"}}));

        // A failure shows in the dialog, which stays open, and in the history.
        reply_error() = "disk full";
        r = gate(app, name);
        // The result is still a success, because the dialog that showed the error ended in a
        // cancel. The text is found in shown_errors and the history instead.
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(d.shown_errors, std::vector<std::string>{"disk full"});
        EXPECT_EQ(app.session.history.back(), "disk full");
    }
}

TEST(ExchangeRoute, ImportOpensAFileAndImportsIt) {
    CadApp app = make_app();
    Dialogs d;
    app.services = d.services();
    // No open answer is set yet, so the dialog opens once and is cancelled: null comes back and
    // nothing is imported.
    auto r = gate(app, "imp");
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->get(), json(nullptr));
    EXPECT_EQ(d.opened, 1);
    EXPECT_TRUE(calls().empty());

    d.open_answer = "/parts/bolt.dxf";
    reply() = {{"imported", 3}};
    r = gate(app, "import");
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->get(), (json{{"imported", 3}, {"path", "/parts/bolt.dxf"}}));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].args, (json{{"path", "/parts/bolt.dxf"}}));

    // The command's failure comes back unchanged.
    reply_error() = "bolt.dxf: not a drawing";
    // Unlike export, import runs after its dialog has returned a path, so there is no open dialog
    // to show the error in and it is returned to the caller.
    r = gate(app, "import");
    ASSERT_TRUE(r);
    ASSERT_FALSE(*r);
    EXPECT_EQ(r->error(), "bolt.dxf: not a drawing");
}

TEST(ExchangeRoute, PreviewOpensTheWindowForANewPreview) {
    for (const char* name : {"preview", "pre"}) {
        CadApp app = make_app();
        // Another dialog is open beforehand, to show that the preview takes its place.
        app.ui_state.dialog = "layers";
        // The counter is shared by the whole process, so only the step of one can be checked, not
        // the value itself.
        const std::uint32_t before = PREVIEW_GEN.load();
        const auto r = gate(app, name);
        ASSERT_TRUE(r && *r) << name;
        EXPECT_EQ((*r)->get(), json(nullptr));
        EXPECT_EQ(PREVIEW_GEN.load(), before + 1);
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("preview"));
        EXPECT_TRUE(calls().empty()) << "rendered by the window, not here";
    }
    // Typed, as the command line hands it on.
    CadApp app = make_app();
    const std::uint32_t before = PREVIEW_GEN.load();
    ASSERT_TRUE(app.run_cmdline("PREVIEW"));
    EXPECT_EQ(PREVIEW_GEN.load(), before + 1);
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("preview"));
}

// --- Plot from the menu or typed ---

TEST(PlotFromTheInterface, ExportPdfSuggestsAPdfWhateverTheDevice) {
    struct Case {
        const char* device;
        const char* command;
        const char* extension;
    };
    // Neither device writes PDF, so a name taken from the device would end in .png or .svg and
    // fail the test.
    const Case cases[] = {
        {"Vantor CAD PNG", "exportpdf", ".pdf"},
        {"Vantor CAD SVG", "exportpdf", ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.command);
        CadApp app = make_app();
        Dialogs d;
        app.services = d.services();
        auto drawing = app.session.doc_mut();
        ASSERT_TRUE(drawing);
        ASSERT_EQ((*drawing)->layouts.at(0).name, "Layout1");
        (*drawing)->layouts.at(0).page.device = c.device;
        // Makes Layout1 current, so that the device set on its page is the one in force.
        app.session.state_mut().value()->layout = "Layout1";
        // The dialog has no answer and so cancels; the suggested name is all this test needs, and
        // the result is ignored.
        gate(app, c.command);
        ASSERT_EQ(d.suggested.size(), 1u);
        EXPECT_EQ(d.suggested[0], app.session.docs[0].name + c.extension);
    }
}

TEST(PlotFromTheInterface, PlotAndPrintOpenThePlotWindowEvenWithASaveDialog) {
    for (const char* name : {"plot", "print"}) {
        SCOPED_TRACE(name);
        CadApp app = make_app();
        Dialogs d;
        // A working save dialog is supplied on purpose: even with one at hand, the commands must
        // go to the Plot window first.
        app.services = d.services();
        auto r = gate(app, name);
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("plot"));
        // Nothing is asked or plotted before the window's OK.
        EXPECT_TRUE(d.suggested.empty());
        EXPECT_TRUE(calls().empty());
    }
    // Typed: the same window.
    {
        CadApp app = make_app();
        Dialogs d;
        app.services = d.services();
        ASSERT_TRUE(app.run_cmdline("PLOT"));
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("plot"));
        EXPECT_TRUE(d.suggested.empty());
    }
    // With arguments the engine plots as asked.
    CadApp app = make_app();
    Dialogs d;
    app.services = d.services();
    // An empty object is enough to skip the window; the empty optional hands the call to the
    // engine.
    EXPECT_FALSE(gate(app, "plot", json::object()));
}

// --- The Plot Preview window ---

// A toolkit context without a window, its fonts built.
struct Toolkit {
    zendral_ui::test::HeadlessContext context{ImVec2(1200, 900)};

    // One frame of the dialog host.
    void frame(CadApp& app) {
        // The dialogs have to be drawn between NewFrame and Render, so each call makes one
        // complete frame and leaves none open for the next.
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::show(app);
        ImGui::Render();
    }
    void frames(CadApp& app, int n) {
        for (int i = 0; i < n; ++i) frame(app);
    }
    // Returns a copy of the first control with that label, so the caller can go on using it while
    // later frames draw. Where labels repeat, the others are not reached.
    std::optional<control::Widget> widget(std::string_view label) {
        for (const control::Widget& w : control::widgets())
            if (w.label == label) return w;
        return std::nullopt;
    }
    // A press and a release of the primary button on the control.
    void click(CadApp& app, std::string_view label) {
        // The control must have been drawn in an earlier frame. A failed ASSERT leaves only this
        // helper, not the test that called it.
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        ImGuiIO& io = ImGui::GetIO();
        // The rectangle holds x, y, width and height, so adding half of each side gives the
        // centre.
        io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
        // Press and release need a frame each: the toolkit sees a click as a change between
        // frames, and a button acts by default on the release.
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
    }
    // Reads the flag by which the preview tells the Plot window to plot at once; false when it was
    // never set. It runs a frame of its own without drawing the dialogs, so call it between
    // frames.
    bool plot_now() {
        ImGui::NewFrame();
        const bool on = clipboard::storage()->GetBool(ImHashStr("plot_now"), false);
        ImGui::Render();
        return on;
    }
};

// PNG bytes of a blank image of that size, as base64.
std::string png_data(std::uint32_t width, std::uint32_t height) {
    const zendral_render::DisplayList empty;
    const auto png = zendral_render::raster::render_png(empty, {{0, 0}, 1.0, width, height}, {});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(png);
    return zendral_engine::cmd::file::base64_encode(
        std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

// Null both when no preview is held and when the held one shows an error text. The pointer leads
// into the held preview, so it is good only until that is replaced or dropped.
const PreviewImage* shown_image() {
    const Preview* p = held_preview();
    return p != nullptr ? std::get_if<PreviewImage>(&p->shown) : nullptr;
}

std::size_t preview_calls() {
    return static_cast<std::size_t>(std::count_if(calls().begin(), calls().end(),
                                                  [](const Call& c) { return c.command == "preview"; }));
}

TEST(PreviewWindow, RendersOncePerOpening) {
    Toolkit toolkit;
    CadApp app = make_app();
    reply() = {{"data", png_data(40, 30)}, {"layout", "Model"}, {"paper", "A4"}};
    ASSERT_TRUE(gate(app, "preview"));
    // Many frames with the window left open: rendering on each of them would give twelve calls
    // instead of one.
    toolkit.frames(app, 12);
    EXPECT_EQ(preview_calls(), 1u) << "kept open, the held preview is reused";
    EXPECT_EQ(calls()[0].args, (json{{"width", 1600}}));
    ASSERT_NE(held_preview(), nullptr);
    // The held preview carries the number it was rendered for. While the two agree it is reused;
    // the next opening raises the counter and so makes it stale.
    EXPECT_EQ(held_preview()->generation, PREVIEW_GEN.load());

    // Opened again: a new preview.
    ASSERT_TRUE(gate(app, "pre"));
    toolkit.frames(app, 3);
    EXPECT_EQ(preview_calls(), 2u);
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("preview"));
}

TEST(PreviewWindow, ShowsTheDrawingsSheetCaptionedWithItsPaper) {
    Toolkit toolkit;
    CadApp app = make_app(false); // the engine's own preview
    ASSERT_TRUE(gate(app, "preview"));
    toolkit.frames(app, 3);
    const PreviewImage* image = shown_image();
    ASSERT_NE(image, nullptr);
    // ANSI A across, 1600 pixels wide.
    EXPECT_EQ(image->width, 1600u);
    // 11 inches across take 1600 pixels, so 8.5 inches take 1600 * 8.5 / 11 = 1236.4, cut to 1236.
    EXPECT_EQ(image->height, 1236u);
    // The bytes C2 B7 are the middle dot in UTF-8. The paper keeps its upright measures, and the
    // turn is told by the last word.
    EXPECT_EQ(image->caption, "Model \xC2\xB7 ANSI A (8.50 x 11.00 Inches) \xC2\xB7 landscape");
    ASSERT_TRUE(toolkit.widget(image->caption));
    const auto shown = toolkit.widget("plot-preview");
    ASSERT_TRUE(shown);
    // The height is the tighter limit: 540 / 1236 = 0.437 is less than 760 / 1600 = 0.475. The
    // image is therefore 540 points high and about 699 wide.
    EXPECT_NEAR(shown->rect[3], 540.0f, 0.01f);
    EXPECT_NEAR(shown->rect[2], 1600.0f * 540.0f / 1236.0f, 0.01f);
    EXPECT_TRUE(toolkit.widget("Print..."));
    EXPECT_TRUE(toolkit.widget("Close"));
}

TEST(PreviewWindow, TheCaptionNamesLayoutPaperAndOrientation) {
    struct Case {
        json reply;
        const char* caption;
    };
    // A field of the wrong type reads as if it were absent: paper 5 gives an empty text, and
    // landscape "yes" is not true. The dot between layout and paper stays even when both are
    // empty.
    const Case cases[] = {
        {{{"layout", "Sheet"}, {"paper", "ISO A3"}, {"landscape", true}},
         "Sheet \xC2\xB7 ISO A3 \xC2\xB7 landscape"},
        {{{"layout", "Sheet"}, {"paper", "ISO A3"}, {"landscape", false}}, "Sheet \xC2\xB7 ISO A3"},
        {{{"layout", "Sheet"}, {"paper", 5}, {"landscape", "yes"}}, "Sheet \xC2\xB7 "},
        {json::object(), " \xC2\xB7 "},
    };
    for (const Case& c : cases) {
        Toolkit toolkit;
        CadApp app = make_app();
        reply() = c.reply;
        // Every row needs a real image, since without data the window would show an error text and
        // there would be no caption to compare.
        reply()["data"] = png_data(20, 10);
        ASSERT_TRUE(gate(app, "preview"));
        toolkit.frames(app, 2);
        const PreviewImage* image = shown_image();
        ASSERT_NE(image, nullptr) << c.reply.dump();
        EXPECT_EQ(image->caption, c.caption) << c.reply.dump();
    }
}

TEST(PreviewWindow, WhatWentWrongShowsInPlaceOfTheImage) {
    struct Case {
        const char* what;
        json reply;
        std::optional<std::string> error;       // the command's failure
        std::optional<std::string> shown;       // the exact text, when known
    };
    // Each row gets one step further: no command result, no usable data, then bytes that the
    // decoder rejects. "GIF89a..." encodes without trouble but is no PNG. The cut one keeps 40
    // base64 characters, which are 30 bytes, so it ends inside the header chunk that would run to
    // byte 33.
    const std::vector<Case> cases = {
        {"the command failed", json::object(), "rendering the preview failed",
         "rendering the preview failed"},
        {"no data", {{"layout", "Model"}}, std::nullopt, "the preview has no image"},
        {"data not a text", {{"data", 5}}, std::nullopt, "the preview has no image"},
        {"data not base64", {{"data", "@@@"}}, std::nullopt, "the preview has no image"},
        {"data not a PNG", {{"data", zendral_engine::cmd::file::base64_encode("GIF89a...")}},
         std::nullopt, std::nullopt},
        {"a cut PNG", {{"data", png_data(20, 10).substr(0, 40)}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Toolkit toolkit;
        CadApp app = make_app();
        reply() = c.reply;
        reply_error() = c.error;
        ASSERT_TRUE(gate(app, "preview"));
        toolkit.frames(app, 2);
        const Preview* p = held_preview();
        ASSERT_NE(p, nullptr) << c.what;
        const auto* text = std::get_if<std::string>(&p->shown);
        ASSERT_NE(text, nullptr) << c.what;
        if (c.shown) {
            EXPECT_EQ(*text, *c.shown) << c.what;
        } else {
            // The image decoder's own words.
            EXPECT_FALSE(text->empty()) << c.what;
            // Shows that the data got as far as the decoder and was not turned away earlier as
            // having no image.
            EXPECT_NE(*text, "the preview has no image") << c.what;
        }
        EXPECT_TRUE(toolkit.widget(*text)) << c.what;
        EXPECT_TRUE(toolkit.widget("Print...")) << c.what << ": printing stays possible";
    }
}

TEST(PreviewWindow, ImagesFitTheWindowAndAreNeverEnlarged) {
    struct Case {
        std::uint32_t w, h;
        float shown_w, shown_h;
        float room_w = 10000.0f, room_h = 10000.0f; // what the main window leaves
    };
    // One factor serves both sides, the smallest of 760 / width, 540 / height, the room's own
    // ratios and 1. For 2400 x 1600 that is 760 / 2400 = 0.317, giving 760 x 506.67. With a room
    // 400 high it is 400 / 1600 = 0.25, giving 600 x 400. For 400 x 300 it stops at 1.
    const Case cases[] = {
        {2400, 1600, 760.0f, 506.67f},
        {400, 300, 400.0f, 300.0f},
        {1000, 2000, 270.0f, 540.0f},
        // A small main window: the room is lower than 540 points.
        {2400, 1600, 600.0f, 400.0f, 880.0f, 400.0f},
        {400, 300, 200.0f, 150.0f, 200.0f, 500.0f},
    };
    for (const Case& c : cases) {
        const float k = image_scale(c.w, c.h, c.room_w, c.room_h);
        EXPECT_NEAR(c.w * k, c.shown_w, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(c.h * k, c.shown_h, 0.01f) << c.w << "x" << c.h;
    }
}

TEST(PreviewWindow, APreviewForThePlotDialogGoesBackToIt) {
    struct Case {
        const char* button;
        bool plot_now;
    };
    const Case cases[] = {{"Close", false}, {"Print...", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Toolkit toolkit;
        CadApp app = make_app();
        reply() = {{"data", png_data(64, 48)}};
        const json raster = {{"device", "Vantor CAD PNG"}, {"resolution", 96}};
        const std::uint32_t before = PREVIEW_GEN.load();
        // Keeps the plot arguments and caption for the window to use; nothing runs until a frame
        // is drawn.
        preview_plot(app, raster, "Layout1 \xC2\xB7 ISO A3");
        EXPECT_EQ(PREVIEW_GEN.load(), before + 1);
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("preview"));
        toolkit.frames(app, 3);
        ASSERT_EQ(calls().size(), 1u);
        // A preview asked for by the Plot dialog runs `plot` with exactly the arguments given, not
        // `preview`, and takes its caption from the caller instead of the reply.
        EXPECT_EQ(calls()[0].command, "plot");
        EXPECT_EQ(calls()[0].args, raster);
        ASSERT_NE(shown_image(), nullptr);
        EXPECT_EQ(shown_image()->caption, "Layout1 \xC2\xB7 ISO A3");
        EXPECT_EQ(shown_image()->width, 64u);

        toolkit.click(app, c.button);
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("plot"));
        // Both buttons lead back to the Plot dialog; this flag is the one thing that tells
        // Print... from Close.
        EXPECT_EQ(toolkit.plot_now(), c.plot_now);
        EXPECT_EQ(held_preview(), nullptr);
        // The request must go along with the image, or a later plain preview could be taken for
        // one that belongs to the Plot dialog.
        EXPECT_EQ(held_request(), nullptr);
        EXPECT_EQ(calls().size(), 1u) << "the plot dialog plots, not the preview";
    }
}

TEST(PreviewWindow, PrintStartsThePlotAndCloseOnlyCloses) {
    Toolkit toolkit;
    CadApp app = make_app();
    reply() = {{"data", png_data(64, 48)}};
    ASSERT_TRUE(gate(app, "preview"));
    toolkit.frames(app, 3);
    toolkit.click(app, "Close");
    // This preview came from the command, not the Plot dialog, so there is nothing to go back to
    // and no dialog stays open.
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_EQ(held_preview(), nullptr);
    EXPECT_EQ(calls().size(), 1u);

    // Print... starts PLOT as a typed PLOT does: the Plot window opens.
    Dialogs d;
    app.services = d.services();
    ASSERT_TRUE(gate(app, "preview"));
    toolkit.frames(app, 3);
    toolkit.click(app, "Print...");
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("plot"));
    // The save dialog is available but not asked: a file name is not wanted until the Plot window
    // is confirmed.
    EXPECT_TRUE(d.suggested.empty());
}

TEST(PreviewWindow, EscapeClosesItLikeClose) {
    // The key goes through the application's own input handling and not the toolkit's, so this
    // covers a different way out than the button clicks.
    const auto escape = [](CadApp& app) {
        Frame frame;
        frame.input.events = {KeyEvent{Key::Escape, true, false, {}}};
        app.logic(frame);
    };
    Toolkit toolkit;
    CadApp app = make_app();
    reply() = {{"data", png_data(16, 16)}};
    ASSERT_TRUE(gate(app, "preview"));
    toolkit.frames(app, 2);
    ASSERT_NE(held_preview(), nullptr);
    escape(app);
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_EQ(held_preview(), nullptr);

    // Now the preview belongs to the Plot dialog, so Escape has to return there instead of closing
    // everything.
    preview_plot(app, json{{"resolution", 50}}, "from the plot dialog");
    toolkit.frames(app, 2);
    escape(app);
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("plot"));
    EXPECT_EQ(held_request(), nullptr);
    // Escape counts as Close and not as Print..., so returning must not set off a plot.
    EXPECT_FALSE(toolkit.plot_now());
}

} // namespace
} // namespace zendral_ui::exchange
