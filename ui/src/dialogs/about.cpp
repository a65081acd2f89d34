// The About box: the product on its main face, the licences and the credits
// on the second. Its texts are fixed English and Arabic pairs, Arabic when
// the interface is; only the title and the description are translated.
#include <imgui.h>

#include <string>

#include "dialogs/credits.hpp"
#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/dialogs/about.hpp"

namespace zendral_ui::about {

// Only the tagline depends on the direction; the other fields are the same in both languages.
AboutInfo info(bool left_to_right) {
    return {kName, kVersion, kStage, left_to_right ? kTagline : kTaglineArabic, kUrl, kTrademark};
}

// An explicit preference wins over the system. Under System, motion is reduced only when the
// system value is 0; any other value leaves it on.
bool reduce_motion(AnimationPref preference, std::uint8_t system) {
    switch (preference) {
    case AnimationPref::Off:
        return true;
    case AnimationPref::On:
        return false;
    case AnimationPref::System:
        break;
    }
    return system == 0;
}

} // namespace zendral_ui::about

namespace zendral_ui::dialogs {

namespace {

using about::AboutAction;
using about::AboutFace;

constexpr std::string_view kCopyright = "Copyright © 2024 Vantor Systems. All rights reserved.";
constexpr std::string_view kFounder = "Ilse Marten";
constexpr std::string_view kFounderArabic = "إلزه مارتن";
constexpr std::string_view kRole = "Founder and lead engineer";
constexpr std::string_view kRoleArabic = "المؤسسة وكبيرة المهندسين";

// A fixed pair: English, or Arabic when right to left.
std::string pair(bool ltr, std::string_view english, std::string_view arabic) {
    return std::string(ltr ? english : arabic);
}

// Draws the first face and may switch face for the next frame. Without an about_header service the
// action stays None, so neither the credits nor the link can be reached from here.
void main_face(CadApp& app, bool ltr, bool reduce, AboutFace& face) {
    AboutAction action = AboutAction::None;
    if (app.services.about_header)
        action = app.services.about_header(about::info(ltr), ltr, ImGui::GetTime(), reduce);
    // clang-format off
    ui::paragraph(ui::tr(
        "Vantor CAD draws and edits two-dimensional drawings and reads and writes DXF and DWG files."));
    // clang-format on
    ui::paragraph(ui::tr(kCopyright));
    // Starts from the resolved setting, not the stored preference, so the box also shows ticked
    // when the system is what turns motion down.
    bool checked = reduce;
    const std::string reduce_label = pair(ltr, "Reduce motion", "تقليل الحركة");
    // Unchecking goes back to following the system, never to forcing motion on.
    if (ui::checkbox("Reduce motion", reduce_label, checked))
        app.ui_state.animations = checked ? AnimationPref::Off : AnimationPref::System;
    if (action == AboutAction::ShowLicences) face = AboutFace::Credits;
    if (action == AboutAction::OpenLink) open_url(about::kUrl);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ui::label(pair(ltr, kFounder, kFounderArabic));
    ui::label(pair(ltr, kRole, kRoleArabic));
}

void credits_face(CadApp& app, bool ltr, AboutFace& face) {
    // The rest of this face is still drawn in the frame of the click; the main face appears in the
    // next one.
    if (ui::button("Back", pair(ltr, "Back", "رجوع"))) face = AboutFace::Main;
    if (app.services.about_licences) app.services.about_licences(ltr);
    ImGui::Separator();
    ui::strong(pair(ltr, "Contributors", "المساهمون"));
    credits::contributors_ui();
    ui::strong(pair(ltr, "Models", "النماذج"));
    // EndChild stands outside the condition because the toolkit needs it for each BeginChild, even
    // one that returns false.
    if (ImGui::BeginChild("credits_models_scroll", ImVec2(0.0f, 120.0f), false,
                          ImGuiWindowFlags_HorizontalScrollbar))
        credits::models_ui(credits::model_commits());
    ImGui::EndChild();
}

} // namespace

// The chosen face lives in memory between frames under one key, read before the window is drawn
// and written back after a face has run. Any language other than "ar" counts as left to right.
void about(CadApp& app, bool& open) {
    const bool ltr = app.language() != "ar";
    const bool reduce = about::reduce_motion(app.ui_state.animations, app.system_animations);
    const ImGuiID key = ImGui::GetID("vtcad_about_face");
    const AboutFace* kept = memory::find<AboutFace>(key);
    // Copied out of the store, so the face functions change a local value and not the kept one.
    AboutFace face = kept ? *kept : AboutFace::Main;

    ImGui::SetNextWindowSize(ImVec2(640.0f, 520.0f), ImGuiCond_FirstUseEver);
    // The part after ### fixes the window id, so the window keeps its place and size when the
    // translated title changes.
    const std::string title = ui::tr("About Vantor CAD") + "###About Vantor CAD";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        if (face == AboutFace::Main)
            main_face(app, ltr, reduce, face);
        else
            credits_face(app, ltr, face);
        // Not reached while Begin returns false, which leaves the kept face as it was.
        memory::put(key, face);
    }
    ImGui::End();
}

} // namespace zendral_ui::dialogs
