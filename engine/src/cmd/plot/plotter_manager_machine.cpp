// The typed PLOTTERMANAGER: an option, then the values it needs one prompt at
// a time, ending in one call of the runner.
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/plot/plotter_manager.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::plotter::PlotterConfig;
using Stage = PlotterManagerM::Stage;
namespace utf8 = zendral_base::utf8;

// Runs a prompted dialogue as a small state machine: prompt words the question of the current
// stage, and input checks the answer, keeps what later stages need and moves the stage on. New
// asks for a name and an output, Delete for a name, and Paper for a plotter, a paper name and a
// size. The last stage of each of these builds one JSON request for run_plottermanager and echoes
// the outcome. A refused answer returns before the stage or the kept device and paper change, so
// the same question still stands.
EngineError pmm_requires_name() {
    return EngineError::message(UserText("Requires a name."));
}

// The runner's answer; its invalid-parameters error becomes the bare message.
EngineResult<JsonValue> pmm_run(Session& session, const json& args) {
    auto result = run_plottermanager(session, args);
    if (result) return result;
    // get_if gives null for the other kinds of error, which then pass through unchanged below. The
    // said text is preferred when present, since it is already a UserText.
    if (const auto* invalid = std::get_if<EngineError::InvalidParams>(&result.error().v))
        return fail(invalid->said ? EngineError::message(*invalid->said)
                                  : EngineError::message(invalid->message));
    return result;
}

// A finite number, else JSON null.
json pmm_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// "600,900": exactly two pieces at the commas, each a distance.
std::optional<std::pair<double, double>> pmm_size(std::string_view text) {
    std::vector<double> values;
    std::size_t start = 0;
    // For "600, 900" the first pass finds the comma at 3, reads "600" and sets start to 4; the
    // second finds no comma, reads "900" and stops.
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = utf8::trim(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        const std::optional<double> value = units::parse_distance(piece);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Counted only after all pieces are read, so "600" and "1,2,3" are both refused here. A
    // decimal comma cannot be used: "210,5" is two pieces, 210 and 5.
    if (values.size() != 2) return std::nullopt;
    return std::pair{values[0], values[1]};
}

// Enter is accepted although there is no default, so a bare Enter reaches input and is answered
// there.
Prompt pmm_text_prompt(std::string message) {
    return Prompt::make(std::move(message), Accept{.text = true, .enter = true});
}

} // namespace

// Built-in devices come first, then the user's in the order user_devices sorts them. A user device
// "A3 Laser" with two papers gives a line ending in "user, 2 paper sizes)".
void PlotterManagerM::list(Session& session) {
    std::vector<PlotterConfig> all = builtins();
    for (PlotterConfig& d : user_devices()) all.push_back(std::move(d));
    for (const PlotterConfig& d : all) {
        session.echo(d.name + " (" +
                     utf8::ascii_upper(zendral_model::plotter::plot_output_name(d.output)) + ", " +
                     (is_builtin(d.name) ? "built-in" : "user") + ", " +
                     std::to_string(d.papers.size()) + " paper sizes)");
    }
}

Prompt PlotterManagerM::prompt(const Session&) {
    switch (stage) {
    case Stage::NewName:
        return pmm_text_prompt("Enter a name for the new plotter");
    case Stage::NewOutput:
        // Free text is not accepted here, unlike at the name stages: the answer is a keyword or
        // Enter.
        return Prompt::make("Enter the output", Accept{.enter = true})
            .kw({"Pdf", "PNg", "Svg"})
            .with_default("Pdf");
    case Stage::DeleteName:
        return pmm_text_prompt("Enter the plotter to delete");
    case Stage::PaperPlotter:
        return pmm_text_prompt("Enter the plotter to add a paper size to");
    case Stage::PaperName:
        return pmm_text_prompt("Enter the paper name");
    case Stage::PaperSize:
        return pmm_text_prompt("Enter the paper width,height in mm");
    case Stage::Main:
        break;
    }
    return Prompt::make("Enter a plotter option", Accept{.enter = true})
        .kw({"?", "New", "Delete", "Paper"})
        .with_default("?");
}

EngineResult<Step> PlotterManagerM::input(Session& session, Input in) {
    // Checked before the stage, so cancelling works at every question, and the kept values are
    // dropped without a call of the runner.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const std::optional<std::string> typed = answer_text(in);

    switch (stage) {
    case Stage::Main: {
        if (const auto* keyword = std::get_if<Input::Keyword>(&in.v)) {
            if (keyword->text == "New") {
                stage = Stage::NewName;
                return Step::Continue;
            }
            if (keyword->text == "Delete") {
                stage = Stage::DeleteName;
                return Step::Continue;
            }
            if (keyword->text == "Paper") {
                stage = Stage::PaperPlotter;
                return Step::Continue;
            }
        } else if (!std::holds_alternative<Input::Enter>(in.v)) {
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        }
        // Reached by a bare Enter and by a keyword not matched above, such as "?". Other kinds of
        // input were refused just before.
        list(session);
        return Step::Done;
    }
    case Stage::NewName:
        if (!typed) return fail(pmm_requires_name());
        // find_device ignores ASCII letter case and surrounding blanks, so "a3 laser" is taken
        // when "A3 Laser" exists. The names of built-in devices, former ones included, are taken
        // too.
        if (find_device(*typed))
            return fail(EngineError::message(
                UserText("Plotter \"{name}\" already exists.", {{"name", *typed}})));
        device = *typed;
        stage = Stage::NewOutput;
        return Step::Continue;
    case Stage::NewOutput: {
        // The stage stays at NewOutput when the runner fails, with the name still kept, so another
        // output can be answered.
        auto made = pmm_run(session, json{{"action", "new"},
                                          {"name", device},
                                          {"output", typed ? *typed : std::string("pdf")}});
        if (!made) return fail(made.error());
        session.echo(UserText("Plotter \"{name}\" created.", {{"name", device}}));
        return Step::Done;
    }
    case Stage::DeleteName: {
        if (!typed) return fail(pmm_requires_name());
        // No lookup comes first, unlike at the Paper option; whether the name can be deleted is
        // left to the runner.
        auto deleted = pmm_run(session, json{{"action", "delete"}, {"name", *typed}});
        if (!deleted) return fail(deleted.error());
        const json& answer = deleted->get();
        // Points into the answer held by deleted, so that result must outlive the echo below. Null
        // when the answer has no "deleted" member.
        const json* name =
            answer.is_object() && answer.contains("deleted") ? &answer["deleted"] : nullptr;
        session.echo(
            UserText("Plotter \"{name}\" deleted.",
                     {{"name", name != nullptr && name->is_string() ? name->get<std::string>()
                                                                    : std::string()}}));
        return Step::Done;
    }
    case Stage::PaperPlotter: {
        if (!typed) return fail(pmm_requires_name());
        const std::optional<PlotterConfig> found = find_device(*typed);
        if (!found)
            return fail(EngineError::message(
                UserText("Plotter \"{name}\" not found.", {{"name", *typed}})));
        if (is_builtin(found->name))
            return fail(EngineError::message(UserText(
                "\"{name}\" is built in; create a new plotter first.", {{"name", found->name}})));
        // Keeps the device's own spelling, not the typed one: "a3 laser" becomes "A3 Laser" in the
        // request and the final message.
        device = found->name;
        stage = Stage::PaperName;
        return Step::Continue;
    }
    case Stage::PaperName:
        if (!typed) return fail(pmm_requires_name());
        paper = *typed;
        stage = Stage::PaperSize;
        return Step::Continue;
    case Stage::PaperSize: {
        if (!typed) return fail(pmm_requires_name());
        const std::optional<std::pair<double, double>> size = pmm_size(*typed);
        if (!size) return fail(EngineError::message(UserText("Enter width,height in mm.")));
        // The inner braces become a JSON object because each entry is a pair starting with a
        // string. "600,900" gives "paper" a width of 600 and a height of 900.
        auto set = pmm_run(session, json{{"action", "set"},
                                         {"name", device},
                                         {"paper",
                                          {{"name", paper},
                                           {"width", pmm_number(size->first)},
                                           {"height", pmm_number(size->second)}}}});
        if (!set) return fail(set.error());
        session.echo(UserText("Paper \"{paper}\" added to \"{name}\".",
                              {{"paper", paper}, {"name", device}}));
        return Step::Done;
    }
    }
    return Step::Continue;
}

// Each start makes its own machine, so the stage and the kept names are not shared between runs.
EngineResult<std::unique_ptr<Interactive>> start_plottermanager(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PlotterManagerM>());
}

} // namespace zendral_engine::cmd::plotters
