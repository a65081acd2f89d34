// Quick Properties: the rows and title a selection gives, where the window is
// placed, and frames of the dialog host in a toolkit context without a
// window: when the window shows, what each choice sends (one command, one
// undo step) and what the drawing holds afterwards.
#include "palettes/quick_props.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::quick {

// GoogleTest finds PrintTo through the namespace of the argument's type, so the overload stands
// outside the anonymous namespace below. A failed comparison then prints readable coordinates
// instead of raw bytes.
void PrintTo(const QpPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

// Prints the four strings of a row and leaves out its form and numeric value. Two rows that differ
// only in those therefore print alike.
void PrintTo(const QpRow& r, std::ostream* os) {
    *os << "{" << r.label << ", " << r.name << ", " << r.key << ", " << r.text << "}";
}

namespace qp_test {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using zendral_color::Color;
using zendral_engine::Session;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using Form = QpRow::Form;
namespace m = zendral_model;

// The row is built by position, so these three helpers depend on the field order of QpRow: form,
// label, name, key, number, text. Reordering that struct means changing them too.
QpRow number(const char* label, const char* name, const char* key, double v, const char* text) {
    return {Form::Number, label, name, key, v, text};
}
// A read-only row has no name and no key, since there is nothing to send for it, and its number
// stays 0.
QpRow read_only(const char* label, const char* text) {
    return {Form::ReadOnly, label, "", "", 0.0, text};
}
// The number of a text row stays 0 and is not compared in the tests; the text carries the value.
QpRow text_row(const char* label, const char* name, const char* key, const char* text) {
    return {Form::Text, label, name, key, 0.0, text};
}

// Corners of a 2 × 2 square with straight sides. Left open it has three sides, length 6; closed it
// has four, length 8 and area 4. Reversing the vertices turns the winding round, which changes the
// sign of a shoelace sum, so the clockwise case shows that the area row stays positive.
m::LwPolyline square(bool closed, bool clockwise) {
    m::LwPolyline p;
    p.closed = closed;
    p.const_width = 0.5;
    p.vertices = {{{0, 0}, 0}, {{2, 0}, 0}, {{2, 2}, 0}, {{0, 2}, 0}};
    if (clockwise) std::reverse(p.vertices.begin(), p.vertices.end());
    return p;
}

// --- Rows, title and lists ---

TEST(QuickPropsRows, EachKindGivesItsRows) {
    // Angles are set in radians here and expected in degrees below: π/2 becomes 90 and π becomes
    // 180. The insert has a different scale on each axis, so its single Scale row of 2 can only be
    // the x factor.
    m::Text text;
    text.value = "Hello";
    text.height = 2.5;
    text.rotation = std::numbers::pi / 2;
    m::MText mtext;
    mtext.contents = "A\\PB";
    mtext.height = 3;
    m::Insert insert;
    insert.block = "Door";
    insert.rotation = std::numbers::pi;
    insert.scale = {2, 3, 1};
    m::Dimension dim;
    dim.text = "<> mm";
    struct Case {
        const char* what;
        EntityKind kind;
        std::vector<QpRow> rows;
    };
    // Line and arc angles follow different rules. A line pointing down gives 270 rather than -90,
    // while an arc keeps its stored angles as they are, so -π/2 reads -90 and 3π reads 540. A line
    // of zero length has no direction and reads 0. Kinds without rows, such as the ellipse, expect
    // an empty list.
    const Case cases[] = {
        {"circle",
         EntityKind{m::Circle{{3, 4, 0}, 2}},
         {number("Center X", "cx", "cx", 3, "3.0000"), number("Center Y", "cy", "cy", 4, "4.0000"),
          number("Radius", "r", "radius", 2, "2.0000"),
          number("Diameter", "d", "diameter", 4, "4.0000"), read_only("Area", "12.5664")}},
        {"line downwards",
         EntityKind{m::Line{{0, 0, 0}, {0, -1, 0}}},
         {number("Length", "len", "length", 1, "1.0000"),
          number("Angle", "ang", "angle", 270, "270.0000")}},
        {"line of zero length",
         EntityKind{m::Line{{5, 5, 0}, {5, 5, 0}}},
         {number("Length", "len", "length", 0, "0.0000"),
          number("Angle", "ang", "angle", 0, "0.0000")}},
        {"arc, angles not normalised",
         EntityKind{m::Arc{{0, 0, 0}, 1.5, -std::numbers::pi / 2, 3 * std::numbers::pi}},
         {number("Radius", "r", "radius", 1.5, "1.5000"),
          number("Start angle", "sa", "startAngle", -90, "-90.0000"),
          number("End angle", "ea", "endAngle", 540, "540.0000")}},
        {"open polyline",
         EntityKind{square(false, false)},
         {read_only("Length", "6.0000"), number("Global width", "w", "width", 0.5, "0.5000")}},
        {"closed polyline, clockwise",
         EntityKind{square(true, true)},
         {read_only("Length", "8.0000"), read_only("Area", "4.0000"),
          number("Global width", "w", "width", 0.5, "0.5000")}},
        {"text",
         EntityKind{text},
         {text_row("Contents", "txt", "text", "Hello"), number("Height", "h", "height", 2.5, "2.5000"),
          number("Rotation", "rot", "rotation", 90, "90.0000")}},
        {"multiline text",
         EntityKind{mtext},
         {text_row("Contents", "mtxt", "text", "A\\PB"),
          number("Text height", "h", "height", 3, "3.0000")}},
        {"block reference",
         EntityKind{insert},
         {read_only("Name", "Door"), number("Rotation", "rot", "rotation", 180, "180.0000"),
          number("Scale", "sc", "scale", 2, "2.0000")}},
        {"dimension", EntityKind{dim}, {text_row("Text override", "dt", "textOverride", "<> mm")}},
        {"ellipse", EntityKind{m::Ellipse{}}, {}},
        {"point", EntityKind{m::Point{}}, {}},
    };
    for (const Case& c : cases) {
        const auto rows = geometry_rows(c.kind);
        // The sizes must agree before the loop indexes both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].form, c.rows[i].form) << c.what << " " << i;
            EXPECT_EQ(rows[i].label, c.rows[i].label) << c.what << " " << i;
            EXPECT_EQ(rows[i].name, c.rows[i].name) << c.what << " " << i;
            EXPECT_EQ(rows[i].key, c.rows[i].key) << c.what << " " << i;
            EXPECT_EQ(rows[i].text, c.rows[i].text) << c.what << " " << i;
            // The number has a meaning in Number rows only. It is compared with a tolerance
            // because converting radians to degrees can leave rounding error; the formatted text
            // above is compared exactly.
            if (rows[i].form == Form::Number) {
                EXPECT_NEAR(rows[i].number, c.rows[i].number, 1e-9) << c.what << " " << i;
            }
        }
    }
}

// A drawing with a line and a circle on layer 0 and a line on Walls, Red.
struct Mixed {
    // Declared before the handles, and filled in the constructor body, because the handles come
    // from adding to it.
    Drawing drawing = Drawing::bare();
    Handle line1, circle, line2;
    Mixed() {
        line1 = *drawing.add(Space::model(), Common{}, EntityKind{m::Line{{0, 0, 0}, {1, 0, 0}}});
        circle = *drawing.add(Space::model(), Common{}, EntityKind{m::Circle{{0, 0, 0}, 1}});
        // The third object differs from the other two in layer, colour and linetype at once, so a
        // selection that includes it together with another one has no common value in any of the
        // three rows.
        Common walls;
        walls.layer = "Walls";
        walls.color = Color::Index{1};
        walls.linetype = "Continuous";
        line2 = *drawing.add(Space::model(), walls, EntityKind{m::Line{{0, 0, 0}, {0, 1, 0}}});
    }
};

// Checks how a selection is summed up. Objects of one kind give the kind's name, with a count from
// two upwards; mixed kinds give "All". A differing colour is an empty optional, while a differing
// layer or linetype is the text *VARIES*. Geometry is present for exactly one found object.
TEST(QuickPropsModel, TheTitleAndCommonValuesFollowTheSelection) {
    Mixed d;
    // A handle that names no object in the drawing.
    const Handle stale{0xFFFF};
    struct Case {
        std::vector<Handle> selection;
        const char* title;
        std::optional<Color> color;
        const char* layer;
        const char* linetype;
        bool geometry;
    };
    const Case cases[] = {
        {{d.circle}, "Circle", Color(Color::ByLayer{}), "0", "ByLayer", true},
        {{d.line1, d.line2}, "Line (2)", std::nullopt, "*VARIES*", "*VARIES*", false},
        {{d.line1, d.circle}, "All (2)", Color(Color::ByLayer{}), "0", "ByLayer", false},
        {{d.line2, d.circle, d.line1}, "All (3)", std::nullopt, "*VARIES*", "*VARIES*", false},
        // A stale handle is left out of the listed objects only.
        {{stale, d.line2}, "Line", Color(Color::Index{1}), "Walls", "Continuous", true},
    };
    for (const Case& c : cases) {
        const QpModel model = qp_model(d.drawing, c.selection);
        EXPECT_EQ(qp_title(model), c.title);
        EXPECT_EQ(model.color, c.color) << c.title;
        EXPECT_EQ(model.layer, c.layer) << c.title;
        EXPECT_EQ(model.linetype, c.linetype) << c.title;
        EXPECT_EQ(model.single.has_value(), c.geometry) << c.title;
        // The handle list keeps the whole selection, stale handles included, so {stale, line2} has
        // two handles although its title is "Line" without a count.
        EXPECT_EQ(model.handles.size(), c.selection.size()) << c.title;
    }
    const QpModel model = qp_model(d.drawing, {stale, d.line2});
    // Handles are passed on as hexadecimal text in selection order, the form that the
    // properties.set calls further down carry.
    EXPECT_EQ(model.handles, (std::vector<std::string>{"FFFF", d.line2.hex()}));
    EXPECT_EQ(model.layers, (std::vector<std::string>{"0", "Defpoints", "Walls"}));

    // With nothing found the count is 0, which is the state in which no window is shown.
    const QpModel none = qp_model(d.drawing, {stale});
    EXPECT_EQ(none.found, 0u);
    // Two lines with the same title must still differ in identity, or a change from one to the
    // other would not be seen as a new selection.
    EXPECT_NE(qp_model(d.drawing, {d.line1}).identity, qp_model(d.drawing, {d.line2}).identity);
}

TEST(QuickPropsModel, TheLinetypeListPutsByLayerAndByBlockFirstOnce) {
    // The two fixed entries lead the list whatever order the drawing has them in, and their exact
    // spellings are dropped from the rest. The match is case-sensitive: "BYLAYER" stays as an
    // entry of its own.
    EXPECT_EQ(linetype_entries({"ByBlock", "ByLayer", "Continuous", "BYLAYER", "Dashed"}),
              (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous", "BYLAYER", "Dashed"}));
    EXPECT_EQ(linetype_entries({}), (std::vector<std::string>{"ByLayer", "ByBlock"}));
}

TEST(QuickPropsModel, TypedNumbersReadAsDistancesThenPlainNumbers) {
    // Feet and inches come out in inches: 1'6 is 1 × 12 + 6 = 18. Infinity, NaN, a value too large
    // for a double such as 1e999, trailing letters and empty text all give no number, so no such
    // value can reach a command.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"10", 10.0},   {" 2.5 ", 2.5},      {"1'6", 18.0},     {"1 1/2\"", 1.5},
        {"-3", -3.0},   {"1e3", 1000.0},     {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt}, {"12x", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(read_number(text), value) << '"' << text << '"';
}

TEST(QuickPropsPlacement, TheCornerGoesNextToThePointerAndStaysOnTheCanvas) {
    // The rectangle holds left, top, right and bottom, not a width and height: its centre is ((100
    // + 900) / 2, (50 + 650) / 2) = (500, 350).
    const canvas::Rect canvas{100, 50, 900, 650};
    struct Case {
        const char* what;
        std::optional<QpPoint> pointer;
        QpPoint at;
    };
    // The corner lies 28 to the right of and below the reference point, so (300, 200) gives (328,
    // 228) and the centre gives (528, 378). At the lower right it is held back so that 270 × 200
    // still fits: 900 - 270 = 630 and 650 - 200 = 450.
    const Case cases[] = {
        {"inside", QpPoint{300, 200}, {328, 228}},
        {"on the edge counts as inside", QpPoint{100, 50}, {128, 78}},
        {"outside: the centre", QpPoint{20, 20}, {528, 378}},
        {"no pointer: the centre", std::nullopt, {528, 378}},
        {"near the lower right corner", QpPoint{890, 640}, {630, 450}},
    };
    for (const Case& c : cases) EXPECT_EQ(placement(canvas, c.pointer), c.at) << c.what;
    // A canvas smaller than the window: the left and top edges win.
    EXPECT_EQ(placement({0, 0, 200, 100}, QpPoint{150, 80}), (QpPoint{0, 0}));
}

// --- Frames of the dialog host ---

inline constexpr int kEnter = 13;

// An application with one drawing of a circle, two lines and a layer
// "Walls", QPMODE on and the window's commands recording their calls, and a
// toolkit context whose frames draw the dialog host.
struct Quick {
    CadApp app = CadApp::make(Session::empty());
    // CreateContext makes the new context current only when there is no current one. Keep one
    // Quick alive at a time; a second would go on using the first one's context.
    ImGuiContext* ctx = ImGui::CreateContext();
    Handle circle, line1, line2;

    Quick() {
        // The record of calls is shared between tests, and the tests count calls from zero.
        calls().clear();
        ImGuiIO& io = ImGui::GetIO();
        // Without an ini file no window position is loaded or saved, so placement cannot depend on
        // an earlier run.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 900);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Fetching the pixels builds the font atlas, which NewFrame requires. The pixels
        // themselves are not used, as nothing is rendered to a screen.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.MousePos = ImVec2(200, 150);

        app.session.new_drawing(false);
        // These commands record their arguments and still do their work, so a test can check both
        // what was sent and what the drawing holds afterwards.
        app.session.extra_commands.push_back(recording<"properties.set">());
        app.session.extra_commands.push_back(recording<"qpmode">());
        circle = add(EntityKind{m::Circle{{1, 2, 0}, 3}});
        line1 = add(EntityKind{m::Line{{0, 0, 0}, {4, 0, 0}}});
        line2 = add(EntityKind{m::Line{{0, 0, 0}, {0, 4, 0}}});
        (**app.session.doc_mut()).ensure_layer("Walls");
        // The objects and the layer were added directly to the drawing, not through a command.
        // This marks the document as changed, and leaves the undo stack empty so that tests can
        // count steps from zero.
        app.session.touch();
        app.session.settings.qpmode = true;
    }
    ~Quick() { ImGui::DestroyContext(ctx); }
    // A copy would destroy the same toolkit context twice.
    Quick(const Quick&) = delete;
    Quick& operator=(const Quick&) = delete;

    // Adds to the drawing without a command or an undo step. A caller that adds after construction
    // calls touch() itself. EXPECT is used because ASSERT cannot return from a function that gives
    // a value.
    Handle add(EntityKind kind) {
        auto h = (**app.session.doc_mut()).add(Space::model(), Common{}, std::move(kind));
        EXPECT_TRUE(h);
        return *h;
    }
    const Drawing& drawing() const { return *app.session.docs[0].drawing; }
    // The handle must still name a circle, as the pointers are not checked. Call it again after an
    // edit instead of keeping the reference.
    const m::Circle& the_circle() const {
        return *(*drawing().entity(circle))->kind.get<m::Circle>();
    }
    std::size_t undo_steps() const { return app.session.docs[0].undo.size(); }

    // begin_frame must come before the dialogs are drawn: the helpers below read the widgets of
    // the latest frame, and exact label lists would not match if entries of earlier frames stayed.
    void frame() {
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::show(app);
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs two frames so that a newly shown window has been laid out before a test looks at its
    // position or widgets.
    void select(std::vector<Handle> handles) {
        app.session.set_selection(std::move(handles));
        frames(2);
    }

    // The Quick Properties window drawn in the last frame.
    ImGuiWindow* window() const {
        // The toolkit keeps windows in its list after they stop being drawn, so Active separates a
        // window of the last frame from an old one. The name is searched by its ### part because
        // the title in front changes with the selection and language.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::string_view(w->Name).find("###quick_properties_") !=
                                 std::string_view::npos)
                return w;
        return nullptr;
    }
    // With no window this gives (-1, -1), so a position check fails with a message instead of
    // following a null pointer.
    QpPoint pos() const {
        const ImGuiWindow* w = window();
        return w == nullptr ? QpPoint{-1, -1} : QpPoint{w->Pos.x, w->Pos.y};
    }
    std::string title() const {
        const ImGuiWindow* w = window();
        if (w == nullptr) return "";
        const std::string_view name(w->Name);
        // The toolkit does not display anything from ### onwards, so the title is what comes
        // before it.
        return std::string(name.substr(0, name.find("###")));
    }
    // Returns the first visible widget with this label. Labels can repeat: "ByLayer" may be the
    // colour button or a linetype entry, so what is found depends on which list is open.
    std::optional<control::Widget> widget(std::string_view label) const {
        for (const control::Widget& w : control::widgets())
            if (w.label == label && w.visible) return w;
        return std::nullopt;
    }
    std::vector<std::string> labels(std::string_view role) const {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (role == w.role && w.visible) out.push_back(w.label);
        return out;
    }
    std::vector<std::string> selected_items() const {
        std::vector<std::string> out;
        // Unlike labels(), this also counts entries scrolled out of view. An entry with no
        // selected state does not match true.
        for (const control::Widget& w : control::widgets())
            if (std::string_view(w.role) == "item" && w.selected == true) out.push_back(w.label);
        return out;
    }

    // Plays a click over several frames, because the toolkit sees a press and a release as changes
    // between frames: hover, press, release, then one more to show the result. The widget must be
    // visible. A failed ASSERT leaves only this helper, not the calling test.
    void click(std::string_view label, bool ctrl = false) {
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        ImGuiIO& io = ImGui::GetIO();
        const ImVec2 back = io.MousePos;
        // The widget's rectangle is x, y, width and height, unlike the canvas rectangle, so half
        // the size is added to reach the middle.
        io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
        io.KeyCtrl = ctrl;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        // Ctrl has to be up again before text is typed, since a text field ignores characters
        // while it is held.
        io.KeyCtrl = false;
        frame();
        frame();
        // Puts the pointer back so that a later placement uses the position the test chose, not
        // that of the last widget clicked.
        io.MousePos = back;
    }
    // Replaces a field's text with `text` and leaves it with Enter.
    void type(std::string_view field, std::string_view text) {
        // Ctrl+click selects the whole content of a text field, so the characters that follow
        // replace it.
        click(field, true);
        ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
        // The characters are taken in by this frame. Enter follows in the next one, so the field
        // already holds the new text when it is confirmed.
        frame();
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[kEnter] = true;
        frame();
        io.KeysDown[kEnter] = false;
        frames(2);
    }
};

TEST(QuickProps, ShownOnlyWithQpmodeAndASelection) {
    Quick q;
    q.frames(2);
    EXPECT_EQ(q.window(), nullptr) << "nothing selected";
    q.select({q.circle});
    ASSERT_NE(q.window(), nullptr);
    EXPECT_EQ(q.title(), "Circle");

    q.app.session.settings.qpmode = false;
    q.frames(2);
    EXPECT_EQ(q.window(), nullptr) << "QPMODE off";
    ASSERT_NE(held_qp_state(), nullptr);
    // The state object outlives the hidden window, but its placement is cleared, so the next
    // showing is placed anew.
    EXPECT_TRUE(held_qp_state()->placed_for.empty()) << "the placement is forgotten";
    EXPECT_FALSE(held_qp_state()->pos);
}

TEST(QuickProps, HiddenWhileACommandRunsTheStartPageShowsOrQuickSelectIsOpen) {
    struct Case {
        const char* what;
        void (*hide)(CadApp&);
        void (*show)(CadApp&);
    };
    const Case cases[] = {
        {"a running command", [](CadApp& a) { ASSERT_TRUE(a.session.start("line")); },
         [](CadApp& a) { a.session.cancel(); }},
        {"the start page", [](CadApp& a) { a.ui_state.startTab = true; },
         [](CadApp& a) { a.ui_state.startTab = false; }},
        {"Quick Select", [](CadApp& a) { a.ui_state.dialog = "qselect"; },
         [](CadApp& a) { a.ui_state.dialog.reset(); }},
    };
    for (const Case& c : cases) {
        Quick q;
        q.select({q.circle});
        ASSERT_NE(q.window(), nullptr) << c.what;
        c.hide(q.app);
        // The selection must have survived the hiding, otherwise the window would be gone for the
        // wrong reason and the case would prove nothing.
        ASSERT_EQ(q.app.session.selection(), std::vector<Handle>{q.circle}) << c.what;
        q.frames(2);
        EXPECT_EQ(q.window(), nullptr) << c.what;
        // Shown again, next to where the pointer is now.
        ImGui::GetIO().MousePos = ImVec2(400, 300);
        c.show(q.app);
        q.frames(2);
        ASSERT_NE(q.window(), nullptr) << c.what;
        EXPECT_EQ(q.pos(), (QpPoint{428, 328})) << c.what;
    }
}

TEST(QuickProps, ACircleShowsTheCommonRowsThenItsGeometry) {
    Quick q;
    q.select({q.circle});
    EXPECT_EQ(q.labels("field"),
              (std::vector<std::string>{"Center X", "Center Y", "Radius", "Diameter"}));
    EXPECT_EQ(q.labels("combo"), (std::vector<std::string>{"Layer", "Linetype"}));
    EXPECT_TRUE(q.widget("ByLayer")) << "the colour button";
    EXPECT_TRUE(q.widget("Area: 28.2743"));
    EXPECT_TRUE(q.widget("Close"));

    // Several objects: the three common rows only.
    q.select({q.line1, q.line2});
    EXPECT_EQ(q.title(), "Line (2)");
    EXPECT_TRUE(q.labels("field").empty());
    EXPECT_EQ(q.labels("combo"), (std::vector<std::string>{"Layer", "Linetype"}));
}

// In every interface language the title names the kind as Properties does,
// the linetype list offers ByLayer and ByBlock in the language's words, and
// the value column's drop-downs fit inside the window, arrows and all.
TEST(QuickProps, TheWindowSpeaksTheInterfaceLanguageAndShowsItsDropDownsWhole) {
    for (const char* lang : {"en", "ru", "de", "fr"}) {
        // The language is set before the application is made and belongs to the whole process, so
        // English is put back after the loop for the tests that follow.
        i18n::set_current(lang);
        Quick q;
        q.select({q.circle});
        EXPECT_EQ(q.title(), i18n::t("Circle")) << lang;
        for (const char* english : {"Layer", "Linetype"}) {
            const auto combo = q.widget(i18n::t(english));
            ASSERT_TRUE(combo) << lang << ": " << english;
            EXPECT_FALSE(combo->clipped) << lang << ": " << english;
        }
        q.click(i18n::t("Linetype"));
        const std::vector<std::string> items = q.labels("item");
        ASSERT_GE(items.size(), 2u) << lang;
        EXPECT_EQ(items[0], i18n::t("ByLayer")) << lang;
        EXPECT_EQ(items[1], i18n::t("ByBlock")) << lang;
        EXPECT_EQ(q.selected_items(), std::vector<std::string>{std::string(i18n::t("ByLayer"))})
            << lang;
    }
    i18n::set_current("en");
}

TEST(QuickProps, DifferingLayersReadVariesAndMarkNoEntry) {
    Quick q;
    // Only line1 gets the new layer and colour, so it differs from the circle in both, while the
    // linetype stays common.
    ASSERT_TRUE(q.app.session.execute("properties.set",
                                      json{{"handles", {q.line1.hex()}}, {"layer", "Walls"}, {"color", 3}}));
    q.select({q.line1, q.circle});
    EXPECT_EQ(q.title(), "All (2)");
    EXPECT_TRUE(q.widget("ByLayer")) << "differing colours show ByLayer";
    q.click("Layer");
    EXPECT_EQ(q.labels("item"), (std::vector<std::string>{"0", "Defpoints", "Walls"}));
    EXPECT_TRUE(q.selected_items().empty());

    // One of them: its layer is marked.
    q.select({q.line1});
    q.frames(2);
    q.click("Layer");
    EXPECT_EQ(q.selected_items(), (std::vector<std::string>{"Walls"}));
}

TEST(QuickProps, EachChoiceIsOnePropertiesSetOverTheSelection) {
    Quick q;
    q.select({q.line1, q.line2});
    const std::vector<std::string> handles = {q.line1.hex(), q.line2.hex()};

    q.click("Layer");
    q.click("Walls");
    q.click("Linetype");
    EXPECT_EQ(q.labels("item"), (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous"}));
    q.click("Continuous");
    // The linetype is Continuous by now and its list is closed, so "ByLayer" can only mean the
    // colour button.
    q.click("ByLayer");
    q.click("Index color: 1");

    const std::vector<test::Call> sent = calls_of("properties.set");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].args, (json{{"handles", handles}, {"layer", "Walls"}}));
    EXPECT_EQ(sent[1].args, (json{{"handles", handles}, {"linetype", "Continuous"}}));
    // The swatch is labelled by its index, but the colour is sent by name, and the command stores
    // it as index 1 again.
    EXPECT_EQ(sent[2].args, (json{{"handles", handles}, {"color", "Red"}}));
    EXPECT_EQ(q.undo_steps(), 3u) << "one undo step each";
    for (Handle h : {q.line1, q.line2}) {
        const m::Entity& e = **q.drawing().entity(h);
        EXPECT_EQ(e.common.layer, "Walls");
        EXPECT_EQ(e.common.linetype, "Continuous");
        EXPECT_EQ(e.common.color, Color(Color::Index{1}));
    }
    // The window shows the new values.
    EXPECT_TRUE(q.widget("Red"));

    // Undo takes back the last step only (and leaves nothing selected).
    ASSERT_TRUE(q.app.session.undo());
    q.select({q.line1, q.line2});
    EXPECT_TRUE(q.widget("ByLayer")) << "undone";
    EXPECT_EQ((*q.drawing().entity(q.line1))->common.layer, "Walls");
}

TEST(QuickProps, NumberRowsSendTheTypedNumber) {
    Quick q;
    q.select({q.circle});
    q.type("Center X", "10");
    q.type("Diameter", "5");
    q.type("Radius", "1'6");
    const std::vector<test::Call> sent = calls_of("properties.set");
    ASSERT_EQ(sent.size(), 3u);
    // One coordinate is edited, yet the command takes the whole centre, so the other coordinate is
    // filled in from the circle: y stays 2.
    EXPECT_EQ(sent[0].args, (json{{"handles", {q.circle.hex()}}, {"center", {10.0, 2.0}}}));
    EXPECT_EQ(sent[1].args, (json{{"handles", {q.circle.hex()}}, {"diameter", 5.0}}));
    EXPECT_EQ(sent[2].args, (json{{"handles", {q.circle.hex()}}, {"radius", 18.0}}));
    EXPECT_EQ(q.undo_steps(), 3u);
    EXPECT_DOUBLE_EQ(q.the_circle().center.x, 10.0);
    EXPECT_DOUBLE_EQ(q.the_circle().center.y, 2.0);
    EXPECT_DOUBLE_EQ(q.the_circle().radius, 18.0);
    // The area follows the last edit: π × 18² = 1017.8760.
    EXPECT_TRUE(q.widget("Area: 1017.8760"));

    q.type("Center Y", "-4");
    // The x sent along is 10, from the earlier edit, not the 1 the circle began with. The
    // untouched coordinate has to come from the current model.
    EXPECT_EQ(calls_of("properties.set").back().args,
              (json{{"handles", {q.circle.hex()}}, {"center", {10.0, -4.0}}}));
    ASSERT_TRUE(q.app.session.undo());
    EXPECT_DOUBLE_EQ(q.the_circle().center.y, 2.0) << "one step undoes it";
}

TEST(QuickProps, AnUnreadableNumberSendsNothing) {
    Quick q;
    q.select({q.circle});
    // Kept to show that the document still holds the same drawing afterwards, beyond the absence
    // of calls.
    const auto before = q.app.session.docs[0].drawing;
    for (const char* typed : {"abc", "inf", "nan", "   "}) q.type("Radius", typed);
    EXPECT_TRUE(calls_of("properties.set").empty());
    EXPECT_EQ(q.app.session.docs[0].drawing, before);
    EXPECT_EQ(q.undo_steps(), 0u);
}

TEST(QuickProps, ATextRowSendsTheTrimmedText) {
    Quick q;
    m::Text t;
    t.value = "Old";
    t.height = 1;
    const Handle text = q.add(EntityKind{t});
    q.app.session.touch();
    q.select({text});
    EXPECT_EQ(q.title(), "Text");
    EXPECT_EQ(q.labels("field"), (std::vector<std::string>{"Contents", "Height", "Rotation"}));
    q.type("Contents", "  New words ");
    q.type("Contents", "   ");
    q.type("Rotation", "45");
    const std::vector<test::Call> sent = calls_of("properties.set");
    ASSERT_EQ(sent.size(), 2u) << "a blank text sends nothing";
    EXPECT_EQ(sent[0].args, (json{{"handles", {text.hex()}}, {"text", "New words"}}));
    // The rotation travels in degrees, as typed, and is stored in radians: 45 becomes π/4.
    EXPECT_EQ(sent[1].args, (json{{"handles", {text.hex()}}, {"rotation", 45.0}}));
    const m::Text& now = *(*q.drawing().entity(text))->kind.get<m::Text>();
    EXPECT_EQ(now.value, "New words");
    EXPECT_NEAR(now.rotation, std::numbers::pi / 4, 1e-12);
}

TEST(QuickProps, ARefusedEditChangesNothingAndSaysWhy) {
    Quick q;
    q.select({q.circle});
    // -2 reads as a number, so unlike "abc" it does get sent; it is the command that leaves the
    // radius alone.
    q.type("Radius", "-2");
    ASSERT_EQ(calls_of("properties.set").size(), 1u);
    EXPECT_DOUBLE_EQ(q.the_circle().radius, 3.0) << "a radius that is not positive is ignored";

    // A linetype the drawing lost meanwhile: the command refuses it.
    q.click("Linetype");
    ASSERT_TRUE(q.widget("Continuous"));
    auto& linetypes = (**q.app.session.doc_mut()).linetypes;
    // The entry is removed while the list is open, and no touch() follows. The click below depends
    // on the list still offering it.
    std::erase_if(linetypes.records_mut(),
                  [](const m::Linetype& l) { return l.name == "Continuous"; });
    q.click("Continuous");
    ASSERT_EQ(calls_of("properties.set").size(), 2u);
    EXPECT_EQ((*q.drawing().entity(q.circle))->common.linetype, "ByLayer");
    ASSERT_FALSE(q.app.session.history.empty());
    EXPECT_NE(q.app.session.history.back().find("Continuous"), std::string::npos)
        << q.app.session.history.back();
}

TEST(QuickProps, CloseTurnsQpmodeOff) {
    Quick q;
    q.select({q.circle});
    q.click("Close");
    EXPECT_EQ(calls_of("qpmode").size(), 1u);
    // Close goes through the qpmode command with an explicit off, so it leaves a line in the
    // history like a typed command.
    EXPECT_EQ(calls_of("qpmode")[0].args, (json{{"on", false}}));
    EXPECT_FALSE(q.app.session.settings.qpmode);
    EXPECT_EQ(q.app.session.history.back(), "<Quick Properties off>");
    EXPECT_TRUE(calls_of("properties.set").empty());
    q.frames(2);
    EXPECT_EQ(q.window(), nullptr);
}

TEST(QuickProps, PlacedNextToThePointerOncePerSelection) {
    Quick q;
    ImGuiIO& io = ImGui::GetIO();
    // Without a canvas the reference is 800 × 600 at the origin.
    io.MousePos = ImVec2(100, 120);
    q.select({q.circle});
    ASSERT_NE(q.window(), nullptr);
    EXPECT_EQ(q.pos(), (QpPoint{128, 148}));

    // The same selection keeps its place wherever the pointer goes.
    io.MousePos = ImVec2(500, 500);
    q.frames(3);
    EXPECT_EQ(q.pos(), (QpPoint{128, 148}));

    // A new selection: placed anew, here near the canvas's lower right corner.
    q.app.canvas.shown = true;
    q.app.canvas.rect = {50, 40, 1000, 800};
    io.MousePos = ImVec2(990, 790);
    q.select({q.line1});
    ASSERT_NE(q.window(), nullptr);
    EXPECT_EQ(q.title(), "Line");
    // (990, 790) plus 28 would run past the edges, so the corner is held at 1000 - 270 = 730 and
    // 800 - 200 = 600.
    EXPECT_EQ(q.pos(), (QpPoint{730, 600}));

    // A pointer off the canvas: its centre.
    io.MousePos = ImVec2(1100, 850);
    q.select({q.line2});
    // The centre is ((50 + 1000) / 2, (40 + 800) / 2) = (525, 420), and 28 is added to both.
    EXPECT_EQ(q.pos(), (QpPoint{553, 448}));
    // The toolkit's own value for having no mouse position; it is treated like a pointer off the
    // canvas.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    q.select({q.line1, q.line2});
    EXPECT_EQ(q.pos(), (QpPoint{553, 448}));
}

TEST(QuickProps, TheModelIsWorkedOutOncePerDocumentStateAndSelection) {
    Quick q;
    q.select({q.circle});
    q.frames(5);
    // Seven frames have been drawn by now, two of them in select(), with a single build. The
    // typing below also runs many frames but adds just one build, for the edit.
    EXPECT_EQ(qp_model_builds(), 1u);
    q.type("Radius", "4");
    EXPECT_EQ(qp_model_builds(), 2u) << "the edit made a new revision";
    EXPECT_TRUE(q.widget("Area: 50.2655"));
    q.select({q.circle, q.line1});
    q.frames(3);
    EXPECT_EQ(qp_model_builds(), 3u);
}

TEST(QuickProps, NothingShowsWhenNoSelectedHandleNamesAnObject) {
    Quick q;
    // The selection is not empty here, so this differs from having nothing selected: the window
    // stays away because no object was found.
    q.select({Handle{0xFFFF}});
    EXPECT_EQ(q.window(), nullptr);
    EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace qp_test
} // namespace zendral_ui::quick
