// Loading linetypes from linetype files (.lin) or their text into the drawing.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/library_warnings.hpp"
#include "cmd/properties/props_linetype.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library_files.hpp"

namespace zendral_engine::cmd::props::linfile {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Linetype;
namespace utf8 = zendral_base::utf8;

// Loads linetypes from the text of a linetype file into the drawing and reports what became of
// each. The run function obtains the text, has read parse and filter it, and passes each chosen
// linetype to put, which edits a working copy of the drawing. Only a changed linetype table goes
// back to the document, after which run_linetype handles the remaining arguments. One Loaded
// report passes through all these steps and ends up in the JSON result.
constexpr std::string_view kLinfileCommand = "linetype";

// Names a linetype file may not bring in: they mean something of their own.
bool reserved_linetype_name(std::string_view name) {
    return utf8::ascii_iequal(name, "Continuous") || utf8::ascii_iequal(name, "ByLayer") ||
           utf8::ascii_iequal(name, "ByBlock");
}

} // namespace

std::vector<Linetype> read(std::string_view text, std::string_view pattern, Loaded& report) {
    auto parsed = zendral_model::library::files::parse_lin(text);
    for (const auto& w : parsed.warnings) report.warnings.push_back(library_warnings::said(w));

    std::vector<std::string_view> pieces;
    // The bound is inclusive and a missing comma counts as the end of the pattern, so the last
    // piece needs no comma after it. For "DASH*, CENTER" (13 characters) the pieces are 0 to 5 and
    // 6 to 13, then pos becomes 14 and the loop ends. Empty pieces are skipped, so an empty
    // pattern selects nothing.
    for (std::size_t pos = 0; pos <= pattern.size();) {
        const std::size_t comma = std::min(pattern.find(',', pos), pattern.size());
        const std::string_view piece = utf8::trim(pattern.substr(pos, comma - pos));
        if (!piece.empty()) pieces.push_back(piece);
        pos = comma + 1;
    }

    std::vector<Linetype> chosen;
    for (Linetype& lt : parsed.items) {
        bool wanted = false;
        // Stopping at the first match keeps a linetype that fits several patterns from being
        // chosen twice.
        for (std::string_view piece : pieces) {
            if (qselect::wildcard(piece, lt.name)) {
                wanted = true;
                break;
            }
        }
        if (!wanted) continue;
        // Tested after the patterns, so a reserved name that was not asked for gives no warning.
        if (reserved_linetype_name(lt.name)) {
            report.warnings.push_back(
                UserText("{name} is a reserved name; not loaded", {{"name", lt.name}}));
            continue;
        }
        // Linetype records follow the naming rule of layers, so that every
        // name the drawing holds can be typed, listed and written out.
        if (!layer::valid_name(lt.name)) {
            report.warnings.push_back(
                UserText("{name} is not a valid linetype name; not loaded", {{"name", lt.name}}));
            continue;
        }
        chosen.push_back(std::move(lt));
    }
    return chosen;
}

void put(Drawing& drawing, const Linetype& linetype, bool reload, Loaded& report) {
    // This runs before the table lookup, so the warning also appears for a linetype that is then
    // left as it was.
    for (const zendral_model::DashElement& e : linetype.elements) {
        if (e.text && e.style && drawing.text_style(*e.style) == nullptr) {
            report.warnings.push_back(UserText(
                "{name}: text style {style} is not in this drawing; its text uses the default "
                "style",
                {{"name", linetype.name}, {"style", *e.style}}));
            break;
        }
    }
    // A name that occurs twice in one file meets its own first entry here: the second definition
    // replaces it with reload, and is otherwise reported as already loaded.
    if (const Linetype* stored = drawing.linetype(linetype.name)) {
        if (!reload) {
            report.already_loaded.push_back(stored->name);
            return;
        }
        // The name was found just above, so the target is used without a null test. Its stored
        // spelling stays, and only the description and elements change.
        Linetype* target = drawing.linetypes.find_mut(linetype.name);
        report.reloaded.push_back(target->name);
        target->description = linetype.description;
        target->elements = linetype.elements;
        return;
    }
    drawing.linetypes.push_back(linetype);
    report.added.push_back(linetype.name);
}

EngineResult<JsonValue> run(Session& session, const json& args) {
    // Two outcomes are told apart: an error while getting the text, and an empty value when
    // neither key was given.
    auto given = support_text(kLinfileCommand, args, "file", "text");
    if (!given) return fail(given.error());
    if (!*given) return fail(bad(kLinfileCommand, "`file` or `text` is required"));

    const std::string pattern(str_param(args, "load").value_or("*"));
    Loaded report;
    const std::vector<Linetype> chosen = read((*given)->text, pattern, report);
    if (chosen.empty()) {
        return fail(
            bad(kLinfileCommand, "no linetype matching `" + pattern + "` in " + (*given)->source));
    }
    const bool reload = bool_or(args, "reload", false);

    auto state = session.state();
    if (!state) return fail(state.error());
    // The load and `current` succeed together or not at all.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        // Worked out on a copy, so that a load that changes nothing leaves
        // the very drawing (and so no undo step).
        const Drawing& now = *(*state)->drawing;
        Drawing work = now;
        for (const Linetype& lt : chosen) put(work, lt, reload, report);
        // Reloading an identical definition compares equal, so the document is not opened for
        // writing although the name is still reported as reloaded.
        if (!(work.linetypes == now.linetypes)) {
            auto drawing = session.doc_mut();
            if (!drawing) return fail(drawing.error());
            (*drawing)->linetypes = std::move(work.linetypes);
        }

        // Without `file` and `text`, run_linetype does not come back here, and without `load` it
        // does not turn to the built-in library. The table is already updated, so `current` can
        // name a linetype from this very load.
        json rest = args;
        for (const char* key : {"file", "text", "load", "reload"}) rest.erase(key);
        auto result = run_linetype(session, rest);
        // Returning the error from inside the guarded call also takes back the linetypes just
        // stored.
        if (!result) return result;
        json& out = result->get();
        out["added"] = std::move(report.added);
        out["reloaded"] = std::move(report.reloaded);
        out["alreadyLoaded"] = std::move(report.already_loaded);
        out["warnings"] = library_warnings::texts(report.warnings);
        return result;
    });
}

} // namespace zendral_engine::cmd::props::linfile
