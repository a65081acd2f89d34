// The manager windows host: routing the interface commands to the open
// manager, drawing its window each frame and running the one command it
// asked for; the temporary memory the windows keep their state in; the sheet
// picture of the Plot dialog.
#include "zendral_ui/managers/managers.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/battman.hpp"
#include "i18n/rtl.hpp"
#include "managers/manager_windows.hpp"
#include "parametric/constraint_settings.hpp"
#include "plot/plot_dialog.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/dialogs/file_browser.hpp"

namespace zendral_ui::managers {

namespace {

using chrome::detail::col;

// Ties a command id to the manager it opens; several ids may share one manager, as "lt" and
// "ltype" do.
struct Route {
    std::string_view id;
    std::string_view manager;
};

// Ids are compared exactly, case included. Each manager named here also needs an entry in
// kWindows, or dialog() would close it in the first frame.
constexpr std::array kRoutes{
    Route{"linetype", "linetype"},       Route{"ltype", "linetype"},
    Route{"lt", "linetype"},             Route{"textstyle", "textstyle"},
    Route{"style", "textstyle"},         Route{"st", "textstyle"},
    Route{"tablestyle", "tablestyle"},   Route{"ts", "tablestyle"},
    Route{"mleaderstyle", "mleaderstyle"}, Route{"mls", "mleaderstyle"},
    Route{"ptype", "ptype"},             Route{"ddptype", "ptype"},
    Route{"plot", "plot"},               Route{"print", "plot"},
    Route{"pagesetup", "pagesetup"},     Route{"battman", "battman"},
    Route{"csettings", "csettings"},     Route{"constraintsettings", "csettings"},
};

// The window of each manager: its title and the size it first opens with
// (0 × 0: sized by its content, or placed by its own code).
struct Window {
    std::string_view name;
    std::string_view title;
    float width = 0.0f;
    float height = 0.0f;
};

constexpr std::array kWindows{
    Window{"textstyle", "Text Style", 520.0f, 280.0f},
    Window{"tablestyle", "Table Style", 520.0f, 280.0f},
    Window{"mleaderstyle", "Multileader Style", 520.0f, 280.0f},
    Window{"linetype", "Linetype Manager", 520.0f, 360.0f},
    Window{"ptype", "Point Style", 0.0f, 0.0f},
    Window{"pagesetup", "Page Setup Manager", 560.0f, 300.0f},
    Window{"plot", "Plot", 0.0f, 0.0f},
    Window{"battman", "Block Attribute Manager", 0.0f, 0.0f},
    Window{"csettings", "Constraint Settings", 0.0f, 0.0f},
};

// The pointer refers to the constant table, so it stays valid; an unknown name gives null.
const Window* window_of(std::string_view name) {
    for (const Window& w : kWindows)
        if (w.name == name) return &w;
    return nullptr;
}

// The open drawing, or none when the current document index lies past the
// open documents.
const zendral_model::Drawing* current_drawing(const CadApp& app) {
    // A failed state, a null state and a document without a drawing all end as null. The pointer
    // returned is borrowed from the session's document, not owned.
    const auto state = app.session.state();
    if (!state || *state == nullptr || !(*state)->drawing) return nullptr;
    return (*state)->drawing.get();
}

// The pivot of 0.5 puts the window's middle, not its corner, on the middle of the work area. The
// position is set just when the window appears, so the user can move it afterwards.
void centre_on_appearing() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

void no_drawing_window(const Window& w, bool& open) {
    centre_on_appearing();
    // The Block Attribute Manager keeps its English texts in every language.
    const std::string shown =
        w.name == "battman" ? std::string(w.title) : chrome::detail::tr(w.title);
    // The toolkit takes the id from "###" onwards, so the window stays the same one when its
    // visible title changes with the language.
    const std::string title = shown + "###zd_mgr_" + std::string(w.name);
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
        no_drawing();
    // End must follow Begin even when Begin returned false, so it stands outside the if.
    ImGui::End();
}

// --- The temporary memory ---

using TempMemory = std::unordered_map<std::uint32_t, std::any>;

// Memory is held per toolkit context, so equal ids in two contexts do not share a value. The
// static is built on first use.
std::map<const ImGuiContext*, TempMemory>& temp_memory() {
    static std::map<const ImGuiContext*, TempMemory> held;
    return held;
}

} // namespace

std::optional<std::string_view> manager_for(std::string_view id) {
    for (const Route& r : kRoutes)
        if (r.id == id) return r.manager;
    return std::nullopt;
}

// Expects a manager's name, not a command id: "linetype" is both, but "lt" is known to manager_for
// alone.
bool is_manager(std::string_view name) { return window_of(name) != nullptr; }

// Opens a manager by storing its name in ui_state.dialog; no window is drawn here. A call that
// carries parameters, or an id without a route, gives nothing, which leaves the command to the
// caller. A handled call answers with JSON null.
std::optional<RunResult> route(CadApp& app, std::string_view id, const nlohmann::json& params) {
    if (!params.is_null()) return std::nullopt;
    const std::optional<std::string_view> manager = manager_for(id);
    if (!manager) return std::nullopt;
    app.ui_state.dialog = std::string(*manager);
    // Each opening of the Plot dialog, through "plot" or "print" alike, raises this counter by
    // one.
    if (*manager == "plot") PLOT_GEN.fetch_add(1);
    return RunResult(zendral_base::JsonBox(nullptr));
}

// Draws one frame of the named manager. An unknown name clears `open`. The first three managers
// are handled before the drawing is looked up; the others show a notice when there is none.
void dialog(CadApp& app, std::string_view name, bool& open) {
    const Window* w = window_of(name);
    if (w == nullptr) {
        open = false;
        return;
    }
    // Constraint Settings draws its own window, with or without a drawing.
    if (name == "csettings") return csettings_dialog(app, open);
    if (name == "plot") return plot_dialog(app, open);
    if (name == "pagesetup") return pagesetup_dialog(app, open);

    const zendral_model::Drawing* drawing = current_drawing(app);
    if (drawing == nullptr) return no_drawing_window(*w, open);

    // The window bodies only note their request here. It is run after the window is finished,
    // because a command may change the drawing that the body is still reading.
    std::optional<Request> pending;
    centre_on_appearing();
    // Applies on first use only, so a size the user has chosen is kept. Windows with a width of 0
    // skip it.
    if (w->width > 0.0f) ImGui::SetNextWindowSize(ImVec2(w->width, w->height), ImGuiCond_FirstUseEver);
    if (const std::optional<StyleKind> kind = style_kind(name)) {
        style_manager(open, kind->title, kind->command, current_style(*drawing, *kind),
                      styles_of(*drawing, *kind), pending);
    } else if (name == "linetype") {
        // Stays empty when the application offers no open dialog, which tells the Linetype Manager
        // that there is none to show.
        PickFile pick;
        // Linetype files first, then any file, in the dialog that opens drawings.
        if (app.services.open_dialog) pick = [&app] { return app.ask_open(linetype_types()); };
        linetype(*drawing, open, pick, pending);
    } else if (name == "ptype") {
        point_style(*drawing, open, pending);
    } else if (name == "battman") {
        battman::dialog(app, open, pending);
    }
    // The reply is not looked at: the run echoes its messages and errors,
    // and the next frame shows the drawing as it then stands.
    if (pending) (void)app.run(pending->command, pending->args.get());
}

// --- The temporary memory ---

std::uint32_t temp_id(std::string_view key) { return ImHashData(key.data(), key.size(), 0); }

// The hash of the first part seeds that of the second, so their order matters: ("a", "b") and
// ("b", "a") are hashed as different byte sequences.
std::uint32_t temp_id(std::string_view first, std::string_view second) {
    // A zero byte between the two, so that ("style", "_sel") is not "style_sel".
    const std::uint32_t seed = ImHashData("", 1, temp_id(first));
    return ImHashData(second.data(), second.size(), seed);
}

namespace detail {

// Finds or creates the slot; a new one holds an empty std::any. The reference survives later
// insertions, since both maps keep their elements in place, but ends when the context shuts down.
std::any& temp_slot(ImGuiContext* context, std::uint32_t id) {
    auto [at, made] = temp_memory().try_emplace(context);
    // The hook is added once, when the context's memory is first made. Without it, values would
    // outlive the context and turn up again in a new one at the same address. A null context has
    // nothing to hook.
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { temp_memory().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second[id];
}

// Looks without creating anything: an unknown context and an unknown id both give null.
const std::any* temp_find(ImGuiContext* context, std::uint32_t id) {
    const auto held = temp_memory().find(context);
    if (held == temp_memory().end()) return nullptr;
    const auto at = held->second.find(id);
    return at == held->second.end() ? nullptr : &at->second;
}

} // namespace detail

// --- The sheet picture ---

namespace {

// A sheet whose longer side is 110 leaves 5 units free at each end of the 120 square.
constexpr float kSketchSide = 120.0f;
constexpr float kSketchSheet = 110.0f;

std::string one_decimal(double v) {
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

} // namespace

// Scales the page so that its longer side fills the sketch. A landscape page stored as 210 by 297
// is swapped to 297 by 210; the scale is 110 / 297, about 0.37, and the sheet becomes 110 by about
// 77.8, centred in the square.
SheetLayout sheet_layout(const zendral_model::PageSetup& page, float origin_x, float origin_y) {
    double w = page.widthMm;
    double h = page.heightMm;
    if (page.landscape) std::swap(w, h);
    SheetLayout out;
    out.label = one_decimal(w) + " \xC3\x97 " + one_decimal(h) + " " + chrome::detail::tr("mm");
    // The lower bound of 1 keeps the division below from dividing by zero on a page without a
    // size.
    double longest = std::max({w, h, 1.0});
    if (!std::isfinite(longest)) longest = 1.0;
    const double s = kSketchSheet / longest;
    const float sw = static_cast<float>(s * w);
    const float sh = static_cast<float>(s * h);
    const float cx = origin_x + kSketchSide * 0.5f;
    const float cy = origin_y + kSketchSide * 0.5f;
    out.sheet = Box{cx - sw * 0.5f, cy - sh * 0.5f, cx + sw * 0.5f, cy + sh * 0.5f};
    const auto& m = page.marginsMm; // left, bottom, right, top
    // Screen y grows downwards, so the top margin m[3] moves y0 and the bottom margin m[1] moves
    // y1.
    const Box p{out.sheet.x0 + static_cast<float>(m[0] * s),
                out.sheet.y0 + static_cast<float>(m[3] * s),
                out.sheet.x1 - static_cast<float>(m[2] * s),
                out.sheet.y1 - static_cast<float>(m[1] * s)};
    // Margins that meet or cross leave no printable area: 110 left and 110 right on a 210 wide
    // sheet put x0 past x1, and `printable` stays unset.
    if (p.x0 < p.x1 && p.y0 < p.y1) out.printable = p;
    return out;
}

void sheet_sketch(const zendral_model::PageSetup& page) {
    const theme::Tokens t = theme::Tokens::get();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the square in the window's layout, so the label lands below it. The draw list calls
    // that follow do not move the cursor themselves.
    ImGui::Dummy(ImVec2(kSketchSide, kSketchSide));
    const SheetLayout layout = sheet_layout(page, at.x, at.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Box& b = layout.sheet;
    dl->AddRectFilled(ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1), col(t.paper_bg));
    dl->AddRect(ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1), col(t.border), 0.0f, 0, 1.0f);
    if (const auto& p = layout.printable)
        dl->AddRect(ImVec2(p->x0, p->y0), ImVec2(p->x1, p->y1), col(t.accent), 0.0f, 0, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(t.text_dim));
    ImGui::TextUnformatted(i18n::shown(layout.label).c_str());
    ImGui::PopStyleColor();
    control::record_last_text(layout.label);
}

} // namespace zendral_ui::managers
