// PUBLISH: the sheet list, the file of each sheet, and one plot per sheet,
// all made from one snapshot of the drawing. The names of the files are cleaned here so that no
// sheet name can lead a file out of the folder the caller chose.
#include "cmd/plot/publish.hpp"

#include <unicode/uchar.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/layout/layout_manage.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPublishCmd = "publish";
constexpr std::string_view kPublishNoStem = "Drawing";

// A letter or a digit in the Unicode sense: alphabetic, or any kind of number.
bool publish_letter_or_digit(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The stem of a last path component: the text before its last ".", the whole
// name when it has no dot or only a leading one.
std::string_view publish_stem(std::string_view last) {
    if (last.empty() || last == "." || last == "..") return {};
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return last;
    return last.substr(0, dot);
}

} // namespace

std::string file_part(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t start = pos;
        // A byte that is no UTF-8 decodes as U+FFFD, which is no letter.
        const char32_t cp = utf8::decode(name, pos);
        const bool keep =
            publish_letter_or_digit(cp) || cp == U' ' || cp == U'-' || cp == U'.' || cp == U'_';
        if (keep)
            out.append(name.substr(start, pos - start));
        else
            out += '_';
    }
    return out;
}

OutputNaming output_naming(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    // "/Plan.pdf" lies in the root folder; "/" alone names no file and no
    // folder of one, and leaves the current folder.
    if (folder.empty() && slash != std::string_view::npos && !last.empty()) folder = "/";
    const std::string_view stem = publish_stem(last);
    return {std::string(folder), std::string(stem.empty() ? kPublishNoStem : stem)};
}

std::string in_folder(std::string_view folder, std::string_view file) {
    if (folder.empty()) return std::string(file);
    std::string out(folder);
    if (out.back() != '/') out += '/';
    out += file;
    return out;
}

std::optional<std::string> batch_name(TakenFiles& taken, const std::string& base,
                                      const std::string& item,
                                      const std::function<bool(const std::string&)>& usable) {
    for (std::uint32_t n = 1; n <= kMostNumberedFiles; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const auto owner = taken.find(name);
        if (owner != taken.end()) {
            if (owner->second == item) return name;
            continue;
        }
        if (usable && !usable(name)) continue;
        taken.emplace(name, item);
        return name;
    }
    return std::nullopt;
}

EngineResult<JsonValue> run_publish(Session& session, const json& args) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const zendral_model::Drawing& drawing = *(*doc)->drawing;

    std::vector<std::string> sheets;
    if (const json* given = member(args, "layouts")) {
        auto named = layout::sheet_names(kPublishCmd, drawing, *given,
                                         "`layouts` must be a list of layout names");
        if (!named) return fail(named.error());
        sheets = std::move(*named);
    } else {
        sheets = layout::all_sheets(drawing);
    }
    if (sheets.empty()) return fail(bad(kPublishCmd, "there are no sheets to publish"));
    if (sheets.size() > kMostPublishedSheets)
        return fail(bad(kPublishCmd, "at most 256 sheets can be published at once"));

    std::optional<OutputNaming> naming;
    if (const auto path = str_param(args, "path")) naming = output_naming(*path);

    // Every sheet is checked and taken from the drawing as it is now; the
    // files are made and written one after the other, off the interface
    // thread in the window. The first sheet that fails ends the run, and the
    // sheets before it stay written.
    writes::Work work;
    work.verb = writes::Verb::Publishing;
    work.name = (*doc)->name;
    std::vector<JsonValue> prepared;
    TakenFiles taken;
    for (const std::string& sheet : sheets) {
        json plot_args = {{"layout", sheet}};
        if (naming) {
            // Fewer than kMostPublishedSheets others can hold a name: one is free.
            const std::string file =
                *batch_name(taken, naming->stem + "-" + file_part(sheet), sheet);
            plot_args["path"] = in_folder(naming->folder, file + ".pdf");
        }
        const auto sheet_error = [&sheet](const EngineError& error) {
            return fail(bad(kPublishCmd, sheet + ": " + error.text()));
        };
        auto options = plotters::plot_options(session, plot_args, "plot");
        if (!options) return sheet_error(options.error());
        auto plot = layout::prepare_plot(session, *options, "plot");
        if (!plot) return sheet_error(plot.error());
        json result = std::move(plot->result.get());
        result["layout"] = sheet;
        prepared.emplace_back(std::move(result));
        // A sheet's failure names the sheet, as the plot of that sheet alone
        // would say it.
        writes::Output output = std::move(plot->output);
        output.fail_as = [sheet](EngineError error) {
            return EngineError::of_part(kPublishCmd, sheet, std::move(error));
        };
        work.outputs.push_back(std::move(output));
    }
    const bool to_files = naming.has_value();
    work.finish = [prepared = std::move(prepared), to_files](
                      Session& session, std::vector<writes::Made> made) -> EngineResult<JsonValue> {
        json done = json::array();
        std::string written;
        for (std::size_t i = 0; i < made.size() && i < prepared.size(); ++i) {
            JsonValue result = layout::plotted(prepared[i], made[i]);
            if (made[i].target) {
                if (!written.empty()) written += ", ";
                written += *made[i].target;
            }
            done.push_back(std::move(result.get()));
        }
        std::vector<UserText::Value> values{{"n", std::to_string(made.size())},
                                            {"files", std::move(written)}};
        std::string message = said_message(
            session, {to_files ? UserText("Published {n} sheet(s): {files}", std::move(values))
                               : UserText("Published {n} sheet(s)", std::move(values))});
        return JsonValue(json{{"message", std::move(message)}, {"sheets", std::move(done)}});
    };
    return writes::perform(session, std::move(work));
}

} // namespace zendral_engine::cmd::exchange
