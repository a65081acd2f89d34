/*
 * Draws the Page Setup Manager and the Plot window with Dear ImGui, one call for each frame. What
 * has to outlive a frame (the plot state, the selected layout, the picking mark, the device check)
 * sits in the ImGui context's temporary store under fixed ids; a window reads it, edits a local
 * copy and writes it back. Page edits arrive from page_rows as one key and value, which the
 * manager turns into a `pagesetup` request and the Plot window applies to its own page. The Plot
 * window's buttons set booleans while it draws, and plotting, previewing and picking wait until
 * after ImGui::End. Picking closes that window, and plot_window_resume later opens it again on the
 * kept state.
 */
#include "plot/plot_dialog.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "../dialogs/widgets.hpp"
#include "i18n/rtl.hpp"
#include "managers/window_fit.hpp"
#include "platform/clipboard.hpp"
#include "plot/exchange.hpp"
#include "plot/page_rows.hpp"
#include "plot/plot_params.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/managers/manager_fields.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;
using zendral_model::Drawing;

constexpr const char* kStateId = "plot_state";
constexpr const char* kPickingId = "plot_picking_window";
// Unlike the ids above, this one is hashed into the storage that flags() returns. plot_window
// clears it in the frame that reads it, so setting it once asks for one plot.
constexpr const char* kPlotNowFlag = "plot_now";
constexpr const char* kPageSetupSelId = "pagesetup_sel";
constexpr float kListWidth = 170.0f;

// Null when the session has no state or the state holds no drawing; both windows test for that
// before anything else. The pointer does not own the drawing, so it is fetched again in each frame
// and not kept.
const Drawing* current_drawing(const CadApp& app) {
    const auto state = app.session.state();
    return state && (*state)->drawing ? (*state)->drawing.get() : nullptr;
}

using chrome::detail::tr;

// Draws the form that i18n::shown makes of the text but records the text as it was given, so the
// recorded words do not depend on that conversion.
void text(std::string_view shown) {
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
}

void dim_text(std::string_view shown) {
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col(theme::Tokens::get().text_dim));
    text(shown);
    ImGui::PopStyleColor();
}

// A button in the interface language, its English label as its id.
bool button(const char* english, const char* tip = nullptr) {
    const std::string label = tr(english);
    const bool clicked = ImGui::Button((i18n::shown(label) + "###" + english).c_str());
    // Recording and the hover test below both refer to the item drawn last, so nothing may be
    // drawn between them and the button.
    control::record_last_item(label, "button", std::nullopt);
    // The tip goes through "%s" because SetTooltip takes a format string, and a percent sign in a
    // translation would otherwise be read as a conversion.
    if (tip != nullptr && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::shown(tr(tip)).c_str());
    return clicked;
}

// The window titles in the interface language; the English title stays the
// window's id, so its place does not move with the language.
std::string window_title(const char* english) {
    return i18n::shown(tr(english)) + "###" + english;
}

// A two-column grid with 10 x 6 points between its cells.
bool begin_grid(const char* id) {
    return dialogs::ui::begin_grid(id, 10.0f, 6.0f);
}

// The pivot of 0.5, 0.5 puts the window's middle, not its corner, on the centre of the work area.
// ImGui applies this to the next Begin, so it has to be called before it. The default condition
// centres the window each time it appears.
void centre_next_window(ImGuiCond cond = ImGuiCond_Appearing) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        cond, ImVec2(0.5f, 0.5f));
}

std::vector<const zendral_model::Layout*> layouts_in_tab_order(const Drawing& drawing) {
    std::vector<const zendral_model::Layout*> out;
    for (const zendral_model::Layout& l : drawing.layouts) out.push_back(&l);
    // A stable sort keeps layouts with the same tabOrder in the drawing's order: A, B, C with
    // orders 2, 1, 1 come out as B, C, A. The pointers lead into drawing.layouts and hold only
    // while that vector is unchanged.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    return out;
}

// Needs a current ImGui context, since the store belongs to it; plot_window_resume tests for one
// before its first use.
template <class T> std::optional<T> kept(const char* id) {
    return temp<T>(ImGui::GetCurrentContext(), temp_id(id));
}

template <class T> void keep(const char* id, T value) {
    set_temp(ImGui::GetCurrentContext(), temp_id(id), std::move(value));
}

ImGuiStorage* flags() {
    return clipboard::storage();
}

// Whether the page's plotter is one this program does not have, looked up
// once for each opening of the window and each device text, not every frame.
struct DeviceCheck {
    // The PLOT_GEN value the answer was found under; another value makes the answer stale even for
    // the same device text.
    std::uint32_t gen = 0;
    std::string device;
    bool unknown = false;
};
constexpr const char* kDeviceCheckId = "plot_device_check";

// Keeps a single answer, so going from device A to B and back to A asks plotter_unknown three
// times, while frames that change neither device nor generation ask nothing.
bool device_unknown(std::uint32_t gen, const std::string& device) {
    if (auto checked = kept<DeviceCheck>(kDeviceCheckId);
        checked && checked->gen == gen && checked->device == device)
        return checked->unknown;
    const bool unknown = plotter_unknown(device);
    keep(kDeviceCheckId, DeviceCheck{gen, device, unknown});
    return unknown;
}

// Said as the window opens, in the warning colour: the page names a plotter
// this program does not have, which `plot` would refuse only once a file was
// named; the device list below offers the program's own.
void unknown_plotter_notice(std::string_view device) {
    // Trimmed because plotter_unknown also trims before it searches, so the notice shows the very
    // name that was looked up.
    const std::string notice =
        i18n::format("The plotter {name} of this page setup is not available here: choose one of the devices under Printer/plotter",
                     {{"name", std::string(zendral_base::utf8::trim(device))}});
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col(theme::Tokens::get().warning));
    text(notice);
    ImGui::PopStyleColor();
}

// A fresh state for the current space.
PlotState fresh_state(const CadApp& app, const Drawing& drawing, std::uint32_t gen) {
    PlotState s;
    s.layout = app.session.layout_space().value_or("Model");
    // An inverted box, with a minimum above its maximum, is not taken over, and the window corners
    // then keep their initial values. Otherwise the corners start on the model's extents, so
    // choosing the "window" area begins with the whole drawing, whichever space is current.
    const zendral_geom::Bounds2 e = drawing.extents(zendral_model::Space::model());
    if (e.min.x <= e.max.x && e.min.y <= e.max.y)
        s.window = {{{e.min.x, e.min.y}, {e.max.x, e.max.y}}};
    // Looked up by name, so the layout has to be set first.
    s.page = plot_page(drawing, s.layout);
    s.gen = gen;
    s.center = true;
    s.offset = {0.0, 0.0};
    return s;
}

// "Plotted ..." after a plot that succeeded.
void report_plot(CadApp& app, const std::string& layout, const json& result) {
    // A plot written off the interface thread reports itself once written.
    if (result.is_null()) return;
    if (result.is_object() && result.contains("path") && result["path"].is_string()) {
        app.session.echo("Plotted " + layout + " to " + result["path"].get<std::string>());
        return;
    }
    // Reached when the result names no file. The count is printed with dump(), which takes
    // whatever JSON type it has: 5120 prints as 5120, and a missing count as null.
    const json bytes = result.is_object() ? result.value("bytes", json()) : json();
    app.session.echo("Plotted " + layout + " (" + bytes.dump() +
                     " bytes of PDF; there is no file dialog here)");
}

} // namespace

// --- Page Setup Manager ---

std::optional<Request> pagesetup_window(CadApp& app, bool& open) {
    std::optional<Request> request;
    const Drawing* drawing = current_drawing(app);
    centre_next_window();
    ImGui::SetNextWindowSize(ImVec2(560.0f, 300.0f), ImGuiCond_FirstUseEver);
    // Without a drawing the window still opens, showing only the no_drawing message, so the user
    // can close it. ImGui::End is called whatever Begin returned, as ImGui requires.
    if (drawing == nullptr) {
        if (ImGui::Begin(window_title("Page Setup Manager").c_str(), &open,
                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings))
            no_drawing();
        ImGui::End();
        return request;
    }

    const auto layouts = layouts_in_tab_order(*drawing);
    const auto named = [&layouts](std::string_view name) {
        return std::any_of(layouts.begin(), layouts.end(),
                           [&](const auto* l) { return l->name == name; });
    };
    std::optional<std::string> selection = kept<std::string>(kPageSetupSelId);
    // The kept name may belong to a layout that has since been renamed or removed, or to another
    // drawing. The selection then falls back to the current space if that is a layout, and
    // otherwise to the first layout in tab order; it stays empty only when there are no layouts.
    if (!selection || !named(*selection)) {
        selection.reset();
        if (auto space = app.session.layout_space(); space && named(*space))
            selection = *space;
        else if (!layouts.empty())
            selection = layouts.front()->name;
    }
    const PageChoices choices = PageChoices::make(*drawing);

    // Has to precede Begin, and is paired with keep_window_fit at the end of the window's body
    // under the same name.
    fit_next_window("Page Setup Manager");
    if (ImGui::Begin(window_title("Page Setup Manager").c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        if (layouts.empty()) {
            text(tr("This drawing has no layouts."));
        } else {
            ImGui::BeginGroup();
            text(tr("Layouts"));
            if (ImGui::BeginChild("pagesetup_list", ImVec2(kListWidth, 0.0f), true)) {
                for (std::size_t i = 0; i < layouts.size(); ++i) {
                    // The index is the id, so two rows that show the same text remain separate
                    // items for ImGui.
                    ImGui::PushID(static_cast<int>(i));
                    const bool selected = layouts[i]->name == selection;
                    // A click takes effect at once: the page on the right is looked up after this
                    // loop and already belongs to the new layout, while the clicked row gets its
                    // highlight in the next frame.
                    if (names::selectable(layouts[i]->name, selected))
                        selection = layouts[i]->name;
                    control::record_last_item(layouts[i]->name, "selectable", selected);
                    ImGui::PopID();
                }
            }
            // EndChild stands outside the if because ImGui wants it even when BeginChild returns
            // false.
            ImGui::EndChild();
            ImGui::EndGroup();
            ImGui::SameLine();
            const auto at = std::find_if(layouts.begin(), layouts.end(),
                                         [&](const auto* l) { return l->name == selection; });
            if (at != layouts.end()) {
                const zendral_model::Layout& layout = **at;
                ImGui::BeginGroup();
                text(i18n::format("Page setup of {name}", {{"name", layout.name}}));
                if (begin_grid("pagesetup_grid")) {
                    const PageRowOptions options{{"layout"}, true, true};
                    // The layout's name is part of the id, so the rows of two layouts do not share
                    // one. The default OffsetRow is Hidden, as offset editing belongs to the Plot
                    // window.
                    if (auto change = page_rows("pagesetup#" + layout.name, layout.page, options,
                                                choices, OffsetRow{})) {
                        // One edit makes one request with two members, such as {"layout": "A1",
                        // "landscape": true}. The layout itself is only read here, so the rows
                        // show the new value once the command has stored it.
                        json args = json::object();
                        args["layout"] = layout.name;
                        args[change->key] = std::move(change->value.get());
                        request = Request{"pagesetup", zendral_base::JsonBox(std::move(args))};
                    }
                    dialogs::ui::end_grid();
                }
                dim_text(sheet_size_text(layout.page));
                ImGui::EndGroup();
            }
        }
        keep_window_fit("Page Setup Manager");
    }
    ImGui::End();
    // Stored even when the selection came from the fallback, so the next frame starts from the
    // layout shown now.
    if (selection) keep(kPageSetupSelId, *selection);
    return request;
}

// --- Plot ---

std::optional<Request> plot_window(CadApp& app, bool& open) {
    std::optional<Request> request;
    const Drawing* drawing = current_drawing(app);
    // Centred the first time; after that it opens where the user left it.
    centre_next_window(ImGuiCond_FirstUseEver);
    if (drawing == nullptr) {
        if (ImGui::Begin(window_title("Plot").c_str(), &open,
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings))
            no_drawing();
        ImGui::End();
        return request;
    }

    const std::vector<std::string> targets = plot_targets(*drawing);
    // Read once, so that the kept state, a fresh state and the device check are all compared with
    // the same generation in this frame.
    const std::uint32_t gen = PLOT_GEN.load();
    PlotState state;
    // The kept state is reused whole or not at all. A new generation, or a layout that is no
    // longer a target, such as one renamed from "A" to "B", brings a fresh state, and edits to the
    // page, the corners and the offset go with the old one.
    if (auto stored = kept<PlotState>(kStateId);
        stored && stored->gen == gen &&
        std::find(targets.begin(), targets.end(), stored->layout) != targets.end())
        state = std::move(*stored);
    else
        state = fresh_state(app, *drawing, gen);
    const PageChoices choices = PageChoices::make(*drawing);
    // This and the device check below use the page as it is before the rows are drawn, so a device
    // chosen in this frame shows in both from the next one.
    const std::string ext = device_output(*choices.devices, state.page.device);
    const bool unknown_device = device_unknown(gen, state.page.device);
    bool plot_now = false;
    // The request is taken and cleared in one step, even if the plot is refused further down; left
    // set, it would ask for a plot again in the next frame. Without storage there is no such
    // request.
    if (ImGuiStorage* store = flags()) {
        plot_now = store->GetBool(ImHashStr(kPlotNowFlag), false);
        store->SetBool(ImHashStr(kPlotNowFlag), false);
    }

    bool cancel = false;
    bool pick = false;
    bool preview = false;
    bool apply = false;
    if (ImGui::Begin(window_title("Plot").c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        if (begin_grid("plot_target")) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            const std::string layout_label = tr("Layout");
            text(layout_label);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(190.0f);
            // Model space under its name in the interface language, the
            // layouts under their own names.
            const auto shown_target = [](const std::string& target) {
                return target == "Model" ? tr("Model") : target;
            };
            const bool listing =
                names::begin_combo("##plot_layout", shown_target(state.layout));
            control::record_last_item(layout_label, "combo", std::nullopt);
            if (listing) {
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    const bool selected = targets[i] == state.layout;
                    const std::string shown = shown_target(targets[i]);
                    // Choosing the current target again does nothing, which keeps the edits made
                    // to its page. Another target replaces the page with its own and drops those
                    // edits, while the centring, offset and window corners stay. The comparison
                    // uses the target's real name, not the translated one.
                    if (names::selectable(shown, selected) && !selected) {
                        state.page = plot_page(*drawing, targets[i]);
                        state.layout = targets[i];
                    }
                    control::record_last_item(shown, "item", selected);
                    ImGui::PopID();
                }
                names::end_combo();
            }
            dialogs::ui::end_grid();
        }
        if (unknown_device) unknown_plotter_notice(state.page.device);
        ImGui::Separator();

        // Read after the combo box, so a target chosen in this frame already decides which rows
        // are drawn below.
        const bool now_model = state.layout == "Model";
        ImGui::BeginGroup();
        if (begin_grid("plot_grid")) {
            PageRowOptions options;
            OffsetRow offset;
            // These choices mirror plot_params. Model space offers four areas, a scale and the
            // plot-level offset, which SVG does not take and plot_params leaves out for it. A
            // layout plots as its whole sheet, so it gets neither scale nor offset. The page's own
            // centre row stays off, because centring is edited through state.center.
            if (now_model) {
                options = {{"extents", "display", "limits", "window"}, true, false};
                offset = {ext == "svg" ? OffsetMode::Unsupported : OffsetMode::Enabled,
                          &state.center, &state.offset};
            } else {
                options = {{"layout"}, false, false};
            }
            // Centring and offset are changed in place through the pointers in OffsetRow; the
            // other rows report a change, which goes into the private page and not into the
            // drawing.
            if (auto change =
                    page_rows("plot#" + state.layout, state.page, options, choices, offset))
                apply_page_change(state.page, change->key, change->value.get());

            // Tested after the change is applied, so the corner rows appear in the same frame in
            // which "window" is chosen.
            if (now_model && state.page.plotArea == "window") {
                for (int corner = 0; corner < 2; ++corner) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::AlignTextToFramePadding();
                    text(tr(corner == 0 ? "First corner" : "Opposite corner"));
                    ImGui::TableNextColumn();
                    for (int axis = 0; axis < 2; ++axis) {
                        if (axis == 1) ImGui::SameLine();
                        ImGui::AlignTextToFramePadding();
                        text(axis == 0 ? "X" : "Y");
                        ImGui::SameLine();
                        double& v = state.window[static_cast<std::size_t>(corner)]
                                                [static_cast<std::size_t>(axis)];
                        // The four fields get ids 0 to 3: first corner X and Y are 0 and 1,
                        // opposite corner X and Y are 2 and 3. The reference v writes straight
                        // into state.window, and only when the field returns a value.
                        if (auto typed = num_field(IdSource("plot_window", corner * 2 + axis), v))
                            v = *typed;
                    }
                }
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TableNextColumn();
                pick = button("Window <", "Pick the window's corners in the drawing");
            }
            dialogs::ui::end_grid();
        }
        ImGui::EndGroup();
        ImGui::SameLine();
        ImGui::BeginGroup();
        sheet_sketch(state.page);
        ImGui::EndGroup();
        ImGui::Separator();

        // Only a layout can be saved to: plot_page copies a stored page for a layout but builds
        // the one for Model from defaults.
        if (!now_model) {
            apply = button("Apply to Layout", "Save these settings in the layout's page setup");
            ImGui::SameLine();
        }
        preview = button("Preview", "The sheet as these settings plot it");
        ImGui::SameLine();
        cancel = button("Cancel");
        ImGui::SameLine();
        // No plot, and no file asked for, until the page names a device
        // this program has.
        ImGui::BeginDisabled(unknown_device);
        if (button("OK")) plot_now = true;
        ImGui::EndDisabled();
    }
    ImGui::End();
    // Disabling OK stops only the click. A plot asked for through the stored flag gets past the
    // button, so it is dropped here too.
    if (unknown_device) plot_now = false;

    // Written before the branches below, so that cancelling, picking and plotting all leave the
    // edits behind. The next opening finds them as long as the generation is the same. It stores a
    // copy because state is still used further down.
    keep(kStateId, state);
    // When several things are asked for in one frame, cancel wins over picking, picking over the
    // rest, and a preview over a plot.
    if (cancel) {
        open = false;
        return request;
    }
    // The mark tells plot_window_resume that the Plot window is waiting for this pick, and closing
    // the window leaves the drawing free for it.
    if (pick) {
        keep(kPickingId, true);
        open = false;
        app.start("plotwindow");
        return request;
    }
    if (!preview && plot_now) {
        json params = plot_params(state, PlotMode::Plot);
        const std::string stem = exchange::drawing_name(app);
        // With a save dialog, and outside a control call, the user names the file. Otherwise
        // `plot` runs without a path, and report_plot tells from the result whether a file or only
        // bytes came out.
        if (app.services.save_dialog && !app.control_call) {
            // Each path the user confirms is tried until one plots; a
            // refusal stays in the dialog (and in the history).
            std::optional<json> plotted;
            // Returning text means the path was refused and carries the reason; nullopt means the
            // plot is done. The outcome reaches the code below through plotted.
            const auto save = [&](const std::string& path) -> std::optional<std::string> {
                // A copy for each attempt, so params itself stays without a path.
                json args = params;
                args["path"] = path;
                RunResult r = app.run("plot", args);
                if (!r) return r.error();
                plotted = r->get();
                return std::nullopt;
            };
            // Only what the device writes is offered: a drawing type would
            // put the plot under a drawing's name.
            if (app.ask_save(plot_file_name(stem, state.layout, ext), plot_types(ext), save) &&
                plotted) {
                // Closed only after a plot that succeeded; after a cancelled save dialog the Plot
                // window stays open with its settings.
                open = false;
                report_plot(app, state.layout, *plotted);
            }
        } else if (RunResult r = app.run("plot", params)) {
            open = false;
            report_plot(app, state.layout, r->get());
        }
    }
    if (preview) {
        exchange::preview_plot(app,
                               plot_params(state, PlotMode::Preview,
                                           preview_resolution(state.page)),
                               preview_caption(state.layout, state.page));
    }
    if (apply) {
        json args = {{"layout", state.layout},
                     {"paper", state.page.paper},
                     {"landscape", state.page.landscape},
                     {"scaleToFit", state.page.scaleToFit},
                     {"lineweights", state.page.lineweights},
                     {"plotTransparency", state.page.plotTransparency}};
        request = Request{"pagesetup", zendral_base::JsonBox(std::move(args))};
    }
    return request;
}

void pagesetup_dialog(CadApp& app, bool& open) {
    // The command runs after the window function has returned, so no layout pointer taken for
    // drawing is still in use when the drawing changes.
    if (auto r = pagesetup_window(app, open)) (void)app.run(r->command, r->args.get());
}

void plot_dialog(CadApp& app, bool& open) {
    if (auto r = plot_window(app, open)) (void)app.run(r->command, r->args.get());
}

void plot_window_resume(CadApp& app) {
    if (ImGui::GetCurrentContext() == nullptr) return;
    // Called in each frame, but it acts only when a pick was started from the Plot window and no
    // command is running any more.
    if (!kept<bool>(kPickingId).value_or(false) || app.session.running) return;
    keep(kPickingId, false);
    // Takes the corners and empties the session's slot, so a later pick that ends without corners
    // cannot bring these back.
    const auto corners = std::exchange(app.session.plot_window, std::nullopt);
    if (corners) {
        if (auto state = kept<PlotState>(kStateId)) {
            // Sets the area as well as the corners, so the reopened window shows the corner rows
            // with the picked values. The state's generation is left alone, which lets plot_window
            // accept it.
            state->page.plotArea = "window";
            state->window = {{{corners->min.x, corners->min.y}, {corners->max.x, corners->max.y}}};
            keep(kStateId, std::move(*state));
        }
    }
    // Reached after an abandoned pick too; the window then returns with its earlier settings.
    app.ui_state.dialog = "plot";
}

} // namespace zendral_ui::managers
