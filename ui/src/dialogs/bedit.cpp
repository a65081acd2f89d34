/*
 * Decides when a plain `bedit` opens the dialog and supplies what that dialog shows and runs.
 * `route` prepares the shared state in `app.block_editor` and names the dialog to open; the dialog
 * then takes its entries from `editable_blocks` and its picture from `preview`. `confirm` sends
 * the chosen name back through CadApp::run, this time with arguments, which `route` declines so
 * that the call goes on to the engine. A refusal is stored in the same state for the dialog to
 * show.
 */
#include "dialogs/bedit.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::bedit {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_model::Drawing;
using zendral_model::Handle;

// The full Unicode lower-case form of a text; an invalid text is compared
// byte by byte as it is.
std::string full_lower(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t wide_len = 0;
    // The first call has no buffer and only measures. A buffer overflow is therefore the expected
    // status, and any other failure means the text could not be converted.
    u_strFromUTF8(nullptr, 0, &wide_len, text.data(), static_cast<std::int32_t>(text.size()),
                  &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    std::u16string wide(static_cast<std::size_t>(wide_len), u'\0');
    // ICU functions return at once when the status they are given already holds a failure, so it
    // is reset before each call.
    status = U_ZERO_ERROR;
    u_strFromUTF8(wide.data(), wide_len, nullptr, text.data(),
                  static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    // Lower-casing may lengthen a text; twice the length and a margin hold
    // every mapping.
    std::u16string lower(wide.size() * 3 + 4, u'\0');
    status = U_ZERO_ERROR;
    // The empty locale selects the root rules, so the sort order does not depend on the machine's
    // language.
    const std::int32_t n = u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()),
                                        wide.data(), wide_len, "", &status);
    if (U_FAILURE(status)) return std::string(text);
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units. Five units thus get 16 bytes, one of them spare.
    std::string out(static_cast<std::size_t>(n) * 3 + 1, '\0');
    std::int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_len, lower.data(), n,
                &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

// Model space is searched first, then each layout. A handle found in none of them counts as no
// reference.
bool is_reference(const Drawing& drawing, Handle h) {
    if (const auto* e = drawing.model.get(h))
        return (*e)->kind.get<zendral_model::Insert>() != nullptr;
    for (const zendral_model::Layout& layout : drawing.layouts)
        if (const auto* e = layout.entities.get(h))
            return (*e)->kind.get<zendral_model::Insert>() != nullptr;
    return false;
}

zendral_render::DisplayList build(const Drawing& drawing, const zendral_model::EntityStore& store,
                                  double units_per_pixel) {
    // The tolerance is in drawing units: a larger `units_per_pixel` gives coarser curves. Line
    // weights and transparency are left out of the preview.
    zendral_render::Options opts;
    opts.tolerance = units_per_pixel;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = false;
    opts.transparency = false;
    return zendral_render::build_entities(drawing, store, opts);
}

// Bounds with min above max mean that nothing has an extent. The comparison is inclusive, so a
// single point or a straight horizontal line still counts as valid.
bool valid(const zendral_geom::Bounds2& b) {
    return b.min.x <= b.max.x && b.min.y <= b.max.y;
}

} // namespace

std::optional<RunResult> route(CadApp& app, std::string_view name, const nlohmann::json& args) {
    if (name != "bedit" && name != "be") return std::nullopt;
    // Arguments mean that the caller has already chosen, as `confirm` does. The document check
    // must also come before `docs` is indexed.
    if (!args.is_null() || !app.session.has_document()) return std::nullopt;
    const zendral_engine::DocState& doc = app.session.docs[app.session.current];
    // The engine edits the block of the one selected reference itself, and
    // says why when the editor is open already.
    if (doc.block_edit) return std::nullopt;
    if (doc.selection.size() == 1 && is_reference(*doc.drawing, doc.selection.front()))
        return std::nullopt;

    State& state = app.block_editor;
    const std::vector<std::string> list = editable_blocks(*doc.drawing);
    const bool listed = std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        return utf8::ascii_iequal(entry, state.name);
    });
    // The name from the last use stays if it is still listed, ignoring ASCII case. The list is
    // never empty, because `editable_blocks` puts the current drawing first.
    if (!listed) state.name = list.front();
    state.error.reset();
    state.preview_cache.reset();
    app.ui_state.dialog = "bedit";
    return RunResult(zendral_base::JsonBox(nlohmann::json(nullptr)));
}

std::vector<std::string> editable_blocks(const Drawing& drawing) {
    // The key is computed once per block and not again in each comparison.
    std::vector<std::pair<std::string, std::string>> keyed; // (key, name)
    for (const auto& [key, block] : drawing.blocks) {
        if (block->anonymous || block->name.starts_with('*') || block->path) continue;
        keyed.emplace_back(full_lower(block->name), block->name);
    }
    // Keys are compared byte by byte, so "Door" comes before "window", but "Ärmel" comes after
    // both.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out{std::string(kCurrentDrawing)};
    for (auto& [key, name] : keyed) out.push_back(std::move(name));
    return out;
}

std::shared_ptr<const zendral_render::DisplayList> preview(const Drawing& drawing,
                                                           std::string_view name) {
    const zendral_model::EntityStore* store = nullptr;
    // This is tested first, so a block that happens to bear this name is not previewed in place of
    // model space.
    if (utf8::ascii_iequal(name, kCurrentDrawing)) {
        store = &drawing.model;
    } else if (const auto* block = drawing.block(name)) {
        store = &(*block)->entities;
    }
    if (store == nullptr) return nullptr;
    // The first pass uses a fixed fine tolerance and serves to learn the bounds.
    zendral_render::DisplayList first = build(drawing, *store, 0.001);
    if (!valid(first.bounds))
        return std::make_shared<const zendral_render::DisplayList>(std::move(first));
    // The second pass draws curves as finely as a 400-point box shows them.
    const double extent =
        std::max(first.bounds.max.x - first.bounds.min.x, first.bounds.max.y - first.bounds.min.y);
    // An extent of 2000 units gives 5 units per pixel. The floor keeps the tolerance above zero
    // when everything lies in one point.
    const double per_pixel = extent / 400.0 > 1e-9 ? extent / 400.0 : 1e-9;
    return std::make_shared<const zendral_render::DisplayList>(build(drawing, *store, per_pixel));
}

std::string drawing_name(const std::optional<std::string>& path) {
    if (path) {
        const std::filesystem::path file = std::filesystem::path(*path).filename();
        const std::string text = utf8::lossy(file.string());
        // A path that ends in a separator has an empty file name and falls through to the
        // translated text.
        if (!text.empty() && text != "." && text != "..") return text;
    }
    return std::string(i18n::t("This drawing"));
}

bool confirm(CadApp& app) {
    State& state = app.block_editor;
    const std::string name(utf8::trim(state.name));
    // Enter in the name field can get here with a blank name; nothing runs and the dialog stays
    // open.
    if (name.empty()) return false;
    const RunResult r = app.run("bedit", nlohmann::json{{"name", name}, {"create", true}});
    if (!r) {
        // The dialog stays open on a refusal and shows this text until the name is edited or
        // another entry is picked.
        state.error = r.error();
        return false;
    }
    return true;
}

} // namespace zendral_ui::bedit
