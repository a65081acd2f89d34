// The PLOTTERMANAGER runner: the seven actions on the plotter devices and the
// edits that new and set apply.
#include "cmd/plot/plotter_manager.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/plot/plotter_store.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/input/args.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPm = "plottermanager";
// Counted in characters, not bytes; pm_load cuts the name passed with a configuration to this
// length.
constexpr std::size_t kPmNameChars = 100;
constexpr std::size_t kPmDescriptionChars = 1000;
constexpr double kPmMaxMargin = 1000.0;

// Shared by the checks that can refuse the value, so text that names no format and a value that is
// not text get the same answer.
constexpr std::string_view kPmOutputMessage = "`output` must be pdf, png or svg";
constexpr std::string_view kPmMarginsMessage =
    "`paper.margins` must be [left, bottom, right, top] in mm, leaving a printable area";

EngineError pm_bad(std::string_view message) {
    return bad(kPm, message);
}

std::string pm_quoted(std::string_view text) {
    return "`" + std::string(text) + "`";
}

// Used for removePaper and defaultPaper alike. It quotes the device's own name but the paper text
// as the caller gave it.
EngineError pm_no_paper(const PlotterConfig& device, std::string_view wanted) {
    return pm_bad(pm_quoted(device.name) + " has no paper " + pm_quoted(wanted));
}

// `output`: "pdf", "png" or "svg", trimmed, any letter case.
EngineResult<PlotOutput> pm_output(const json& value) {
    if (value.is_string()) {
        if (auto output =
                zendral_model::plotter::parse_plot_output(value.get_ref<const std::string&>()))
            return *output;
    }
    return fail(pm_bad(kPmOutputMessage));
}

// `resolution`: a JSON integer (not a real such as 300.0) from 50 to 2400.
EngineResult<std::uint32_t> pm_resolution(const json& value) {
    // Stays empty when the value is not an integer or is too large to convert, and the range test
    // below refuses an empty value as well.
    std::optional<std::int64_t> dpi;
    // The unsigned test has to come first, because is_number_integer is also true for unsigned
    // values. Comparing before the cast keeps a number beyond the signed range, such as
    // 18446744073709551615, from wrapping to -1.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= zendral_model::plotter::kMaxResolution) dpi = static_cast<std::int64_t>(n);
    } else if (value.is_number_integer()) {
        dpi = value.get<std::int64_t>();
    }
    if (!dpi || *dpi < zendral_model::plotter::kMinResolution ||
        *dpi > zendral_model::plotter::kMaxResolution)
        return fail(pm_bad("`resolution` must be 50-2400 dpi"));
    return static_cast<std::uint32_t>(*dpi);
}

EngineResult<Orientation> pm_orientation(const json& value) {
    if (value.is_string()) {
        // Trimmed and lowered, so " Landscape " is accepted.
        const std::string text = utf8::ascii_lower(utf8::trim(value.get_ref<const std::string&>()));
        if (text == "portrait") return Orientation::portrait;
        if (text == "landscape") return Orientation::landscape;
    }
    return fail(pm_bad("`orientation` must be portrait or landscape"));
}

// Takes out every paper stored under the name of the paper `wanted` finds.
EngineResult<void> pm_remove_paper(PlotterConfig& device, std::string_view wanted) {
    const DevicePaper* found = device.paper(wanted);
    if (found == nullptr) return fail(pm_no_paper(device, wanted));
    // The name is copied because `found` points into the vector that erase_if is about to
    // rearrange; comparing through the pointer could read a different paper halfway through. The
    // comparison uses this stored name, not the text the caller asked for.
    const std::string stored = found->name;
    std::erase_if(device.papers, [&stored](const DevicePaper& p) { return p.name == stored; });
    return {};
}

// `paper.margins`: four numbers (other elements skipped), each 0 to 1000,
// leaving a printable area on the paper.
EngineResult<std::array<double, 4>> pm_margins(const json& value, double width, double height) {
    std::vector<double> numbers;
    if (value.is_array())
        for (const json& element : value)
            if (element.is_number()) numbers.push_back(element.get<double>());
    // The count is taken after non-numbers are dropped, so [5, null, 5, 5, 5] passes as four
    // margins and [5, "5", 5, 5] is refused as three.
    if (numbers.size() != 4) return fail(pm_bad(kPmMarginsMessage));
    const std::array<double, 4> m{numbers[0], numbers[1], numbers[2], numbers[3]};
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    for (double side : m)
        if (!(side >= 0.0 && side <= kPmMaxMargin)) return fail(pm_bad(kPmMarginsMessage));
    // Left and right are held against the shorter side, bottom and top against the longer, so 600
    // x 900 and 900 x 600 have the same limits. The comparison is strict: on a shorter side of
    // 600, left 300 with right 300 leaves no width and is refused.
    const double shorter = std::min(width, height);
    const double longer = std::max(width, height);
    if (!(m[0] + m[2] < shorter) || !(m[1] + m[3] < longer)) return fail(pm_bad(kPmMarginsMessage));
    return m;
}

// `paper`: adds a paper, or replaces in place the paper its name finds.
EngineResult<void> pm_put_paper(PlotterConfig& device, const json& value) {
    const std::optional<std::string_view> raw_name = str_param(value, "name");
    const std::string_view name = raw_name ? utf8::trim(*raw_name) : std::string_view{};
    if (!value.is_object() || name.empty()) return fail(pm_bad("`paper.name` is required"));

    const DevicePaper* found = device.paper(name);
    // Remembers the position of an existing paper, so the new one takes its slot and the order of
    // the list is kept. A match on the third paper gives 2.
    const std::optional<std::size_t> at =
        found != nullptr
            ? std::optional<std::size_t>(static_cast<std::size_t>(found - device.papers.data()))
            : std::nullopt;

    auto width = mm_param(value, "width");
    if (!width) return fail(width.error());
    auto height = mm_param(value, "height");
    if (!height) return fail(height.error());

    DevicePaper paper;
    paper.name = std::string(name);
    // The size is given whole or not at all. Leaving out both sides keeps the size of an existing
    // paper, which allows a change of margins alone; giving one side is refused even when the
    // paper exists.
    if (*width && *height) {
        paper.width = **width;
        paper.height = **height;
    } else if (!*width && !*height && found != nullptr) {
        paper.width = found->width;
        paper.height = found->height;
    } else {
        return fail(pm_bad("`paper.width` and `paper.height` (mm) are both required"));
    }

    // Read after the size is settled, because the margins are checked against the size the paper
    // will have, be it new or carried over.
    if (const json* margins = member(value, "margins")) {
        auto m = pm_margins(*margins, paper.width, paper.height);
        if (!m) return fail(m.error());
        paper.margins = *m;
    } else if (found != nullptr) {
        paper.margins = found->margins;
    } else {
        paper.margins = {0.0, 0.0, 0.0, 0.0};
    }

    if (at) {
        // `found` points at this very element, so everything wanted from the old paper must have
        // been read before this assignment.
        device.papers[*at] = std::move(paper);
    } else {
        // The limit applies to additions alone; a device that is already full can still have a
        // paper replaced.
        if (device.papers.size() >= zendral_model::plotter::kMaxPapers)
            return fail(pm_bad("the plotter has too many papers"));
        device.papers.push_back(std::move(paper));
    }
    return {};
}

// The actions.

EngineResult<PlotterConfig> pm_found(std::string_view name) {
    // The caller receives its own PlotterConfig, so edits to it reach the store only through
    // save_device. A failed edit can therefore simply be dropped.
    std::optional<PlotterConfig> device = find_device(name);
    if (!device) return fail(unknown_device(kPm, name));
    return std::move(*device);
}

EngineResult<JsonValue> pm_list() {
    json list = json::array();
    for (const PlotterConfig& d : devices()) list.push_back(summary(d));
    return JsonValue(json{{"devices", std::move(list)}});
}

EngineResult<JsonValue> pm_get(const json& args) {
    auto name = device_name(args);
    if (!name) return fail(name.error());
    auto device = pm_found(*name);
    if (!device) return fail(device.error());
    json out = device_json(*device);
    // device_json does not tell whether the device is built in, so the flag is added here.
    out["builtin"] = is_builtin(device->name);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> pm_new(const json& args) {
    auto name = device_name(args);
    if (!name) return fail(name.error());
    // A name that already finds a device, built-in ones included if the lookup covers them, is
    // refused before anything is built.
    if (find_device(*name)) return fail(pm_bad("plotter " + pm_quoted(*name) + " already exists"));
    const std::optional<std::string> file = zendral_model::plotter::plotter_file_name(*name);
    if (!file) return fail(pm_bad("`name` is empty"));
    // The device lookup goes by name while the store holds files, so the file name derived from
    // the new name is compared as well. Letter case is ignored: "a3.x" and "A3.X" would count as
    // the same file.
    if (auto listed = store().list()) {
        for (const std::string& f : *listed)
            if (utf8::ascii_iequal(f, *file))
                return fail(pm_bad("a plotter file " + pm_quoted(*file) + " already exists"));
    }

    PlotterConfig device;
    if (const std::optional<std::string_view> from = str_param(args, "from")) {
        auto copied = pm_found(*from);
        if (!copied) return fail(copied.error());
        device = std::move(*copied);
    } else {
        // The output is read ahead of edit_device because builtin() needs it to build the starting
        // device. When `from` is given this is skipped, and an `output` argument reaches the copy
        // through edit_device below.
        PlotOutput output = PlotOutput::pdf;
        if (const json* value = member(args, "output")) {
            auto parsed = pm_output(*value);
            if (!parsed) return fail(parsed.error());
            output = *parsed;
        }
        device = builtin(*name, output, "");
    }
    // A copied device still carries its source's name and description, so both are replaced here.
    // This must come before edit_device, or a `description` argument would be wiped out again.
    device.name = *name;
    device.description.clear();
    if (auto edited = edit_device(device, args); !edited) return fail(edited.error());

    // The same sanitized value is saved and reported, so the reply describes what was handed to
    // the store.
    const PlotterConfig stored = device.sanitized();
    if (auto saved = save_device(stored); !saved) return fail(saved.error());
    return JsonValue(summary(stored));
}

EngineResult<JsonValue> pm_set(const json& args) {
    auto name = device_name(args);
    if (!name) return fail(name.error());
    // Checked before the device is fetched and edited, since built-in devices serve as sources for
    // copies but are not changed themselves.
    if (is_builtin(*name))
        return fail(pm_bad(pm_quoted(*name) + " is built in: make a copy with action new, from " +
                           pm_quoted(*name)));
    auto device = pm_found(*name);
    if (!device) return fail(device.error());
    PlotterConfig& edited = *device;
    if (auto done = edit_device(edited, args); !done) return fail(done.error());
    // Tested after the whole edit, not inside removePaper, so one call may remove the last paper
    // and add another in its place.
    if (edited.papers.empty()) return fail(pm_bad("a plotter needs at least one paper"));
    const PlotterConfig stored = edited.sanitized();
    if (auto saved = save_device(stored); !saved) return fail(saved.error());
    return JsonValue(device_json(stored));
}

EngineResult<JsonValue> pm_delete(const json& args) {
    auto name = device_name(args);
    if (!name) return fail(name.error());
    if (is_builtin(*name))
        return fail(pm_bad(pm_quoted(*name) + " is built in and can't be deleted"));
    auto device = pm_found(*name);
    if (!device) return fail(device.error());
    // The name held by the device, not the one typed, decides the file and the reply: "a3 laser"
    // removes the file of "A3 Laser" and reports "A3 Laser".
    const std::string& stored = device->name;
    const std::optional<std::string> file = zendral_model::plotter::plotter_file_name(stored);
    if (!file) return fail(pm_bad("the plotter has no name"));
    if (auto removed = store().remove(*file); !removed) return fail(pm_bad(removed.error()));
    return JsonValue(json{{"deleted", stored}});
}

EngineResult<JsonValue> pm_load(const json& args) {
    const std::optional<std::string_view> text = str_param(args, "text");
    if (!text) return fail(pm_bad("`text` (the file's contents) is required"));
    auto read = PlotterConfig::from_file_text(*text);
    if (!read) return fail(pm_bad(read.error()));
    PlotterConfig device = std::move(*read);
    // An argument that is blank after trimming is ignored and the name from the configuration text
    // stays.
    if (const std::optional<std::string_view> name = str_param(args, "name")) {
        const std::string_view trimmed = utf8::trim(*name);
        if (!trimmed.empty()) device.name = std::string(utf8::first_chars(trimmed, kPmNameChars));
    }
    // Follows the renaming, so text saved from a built-in device can be loaded by passing another
    // `name`.
    if (is_builtin(device.name))
        return fail(
            pm_bad(pm_quoted(device.name) + " is a built-in plotter's name: pass another `name`"));
    if (device.papers.empty()) return fail(pm_bad("the plotter configuration has no papers"));
    const PlotterConfig stored = device.sanitized();
    if (auto saved = save_device(stored); !saved) return fail(saved.error());
    return JsonValue(summary(stored));
}

EngineResult<JsonValue> pm_save(const json& args) {
    auto name = device_name(args);
    if (!name) return fail(name.error());
    auto device = pm_found(*name);
    if (!device) return fail(device.error());
    const std::string text = device->to_file_text();
    auto path = path_param(kPm, args, "path");
    if (!path) return fail(path.error());
    // Without a path nothing is written and the text goes back to the caller, in the form that
    // action load takes as `text`. Built-in devices can be saved too, as this action does not
    // change the device.
    if (!*path) return JsonValue(json{{"name", *name}, {"text", text}});
    const std::string target(**path);
    // Through a temporary file and a rename; a failure leaves no temporary
    // file and the file at the path as it was.
    if (auto written = zendral_base::disk::replace_file(target, text); !written)
        return fail(pm_bad(target + ": " + written.error()));
    return JsonValue(json{{"name", *name}, {"path", target}});
}

} // namespace

json device_json(const PlotterConfig& device) {
    json papers = json::array();
    // Margins are written in the order pm_margins reads them, left, bottom, right, top, so a
    // reported paper can be passed back as a `paper` argument.
    for (const DevicePaper& p : device.papers) {
        papers.push_back(
            json{{"name", p.name},
                 {"width", p.width},
                 {"height", p.height},
                 {"margins", json{p.margins[0], p.margins[1], p.margins[2], p.margins[3]}}});
    }
    return json{
        {"name", device.name},
        {"description", device.description},
        {"output", std::string(zendral_model::plotter::plot_output_name(device.output))},
        {"resolution", device.resolution},
        {"orientation", std::string(zendral_model::plotter::orientation_name(device.orientation))},
        {"defaultPaper", device.defaultPaper},
        {"papers", std::move(papers)},
    };
}

// Callers pass a copy and save it only on success, which is what makes stopping halfway harmless
// to the store. The order of the paper keys matters: a removal frees a slot before the limit is
// tested, and the default is chosen from the list as it stands after both.
EngineResult<void> edit_device(PlotterConfig& device, const json& args) {
    // The text is cut to 1000 characters but not trimmed, unlike names.
    if (const std::optional<std::string_view> text = str_param(args, "description"))
        device.description = std::string(utf8::first_chars(*text, kPmDescriptionChars));
    if (const json* value = member(args, "output")) {
        auto output = pm_output(*value);
        if (!output) return fail(output.error());
        device.output = *output;
    }
    if (const json* value = member(args, "resolution")) {
        auto dpi = pm_resolution(*value);
        if (!dpi) return fail(dpi.error());
        device.resolution = *dpi;
    }
    if (const json* value = member(args, "orientation")) {
        auto orientation = pm_orientation(*value);
        if (!orientation) return fail(orientation.error());
        device.orientation = *orientation;
    }
    if (const std::optional<std::string_view> wanted = str_param(args, "removePaper")) {
        if (auto removed = pm_remove_paper(device, *wanted); !removed) return removed;
    }
    if (const json* value = member(args, "paper")) {
        if (auto put = pm_put_paper(device, *value); !put) return put;
    }
    if (const std::optional<std::string_view> wanted = str_param(args, "defaultPaper")) {
        const DevicePaper* found = device.paper(*wanted);
        if (found == nullptr) return fail(pm_no_paper(device, *wanted));
        // Stores the paper's own name instead of the caller's text, so the default is spelled
        // exactly as the entry it refers to.
        device.defaultPaper = found->name;
    }
    return {};
}

EngineResult<JsonValue> run_plottermanager(Session&, const json& args) {
    const std::optional<std::string_view> given = str_param(args, "action");
    // Action names are matched without regard to letter case or surrounding blanks, and a missing
    // action means list. The lowered, trimmed form is also what the refusal at the end quotes.
    const std::string action = given ? utf8::ascii_lower(utf8::trim(*given)) : "list";
    if (action == "list") return pm_list();
    if (action == "get") return pm_get(args);
    if (action == "new") return pm_new(args);
    if (action == "set") return pm_set(args);
    if (action == "delete") return pm_delete(args);
    if (action == "load") return pm_load(args);
    if (action == "save") return pm_save(args);
    return fail(pm_bad("unknown action " + pm_quoted(action) +
                       " (list, get, new, set, delete, load, save)"));
}

} // namespace zendral_engine::cmd::plotters
