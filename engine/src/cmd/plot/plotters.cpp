// The built-in plotter devices, the user's devices in the plotter store, and
// the lookup of a device by name.
#include "zendral_engine/cmd/plot/plotters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/plot/plotter_store.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;
namespace utf8 = zendral_base::utf8;

// The command whose errors the plotter manager's helpers build.
constexpr std::string_view kManagerCommand = "plottermanager";
// The longest device name taken from arguments, in characters.
constexpr std::size_t kDeviceNameChars = 100;
// The largest paper side a size argument gives, in mm.
constexpr double kMaxPaperSideMm = 5080.0;

// Margins the built-in devices leave on every side of a paper.
constexpr double kInchPaperMarginMm = 6.35; // a quarter inch
// Chosen in builtin for papers not marked as inch sizes.
constexpr double kMetricPaperMarginMm = 5.0;

// The texts are views, so whatever a row names must live as long as the table.
struct BuiltinRow {
    std::string_view name;
    std::string_view former; // the name it went by before
    PlotOutput output;
    std::string_view description;
};

// The order here is the order in which builtins, and so every device listing, gives them. The
// array size must follow the number of rows.
constexpr std::array<BuiltinRow, 3> kBuiltinRows{{
    {kPdfDevice, kFormerPdfDevice, PlotOutput::pdf, "Vector PDF"},
    {kPngDevice, kFormerPngDevice, PlotOutput::png, "Raster PNG image"},
    {kSvgDevice, kFormerSvgDevice, PlotOutput::svg, "Vector SVG image"},
}};

// Matches the current or the former name, ignoring surrounding blanks and ASCII case. The pointer
// leads into the static table, so it stays valid and its address identifies the device; null means
// not built in.
const BuiltinRow* builtin_row(std::string_view name) {
    const std::string_view trimmed = utf8::trim(name);
    for (const BuiltinRow& row : kBuiltinRows)
        if (utf8::ascii_iequal(trimmed, row.name) || utf8::ascii_iequal(trimmed, row.former))
            return &row;
    return nullptr;
}

} // namespace

// Builds the whole configuration afresh on each call, so a caller may change or move from its
// copy.
PlotterConfig builtin(std::string_view name, PlotOutput output, std::string_view description) {
    PlotterConfig device;
    device.name = std::string(name);
    device.description = std::string(description);
    device.output = output;
    device.resolution = zendral_model::plotter::kDefaultResolution;
    device.orientation = Orientation::landscape;
    device.papers.reserve(zendral_render::paper::PAPER_SIZES.size());
    for (const auto& paper : zendral_render::paper::PAPER_SIZES) {
        // One margin serves all four sides: an inch paper loses 6.35 mm at each edge, 12.7 mm
        // across its width.
        const double margin = paper.inch ? kInchPaperMarginMm : kMetricPaperMarginMm;
        device.papers.push_back(DevicePaper{std::string(paper.name),
                                            paper.width_mm,
                                            paper.height_mm,
                                            {margin, margin, margin, margin}});
    }
    // Without an A4 entry in the paper table, defaultPaper keeps its initial value.
    if (const auto* a4 = zendral_render::paper::paper_size("A4"))
        device.defaultPaper = std::string(a4->name);
    return device;
}

std::vector<PlotterConfig> builtins() {
    std::vector<PlotterConfig> out;
    out.reserve(kBuiltinRows.size());
    for (const BuiltinRow& row : kBuiltinRows)
        out.push_back(builtin(row.name, row.output, row.description));
    return out;
}

// Turns a former name into the current one; an empty view means the name is not built in.
std::string_view builtin_name(std::string_view name) {
    const BuiltinRow* row = builtin_row(name);
    return row != nullptr ? row->name : std::string_view{};
}

bool is_builtin(std::string_view name) { return builtin_row(name) != nullptr; }

// Comparing rows makes a current and a former name the same device, which comparing texts would
// miss. When only b is built in the texts differ, as an equal text would have found a row for a.
bool same_device(std::string_view a, std::string_view b) {
    const BuiltinRow* row = builtin_row(a);
    if (row != nullptr) return row == builtin_row(b);
    return utf8::ascii_iequal(utf8::trim(a), utf8::trim(b));
}

// Reads every listed file again on each call, so changes in the folder show at once. Files that
// cannot be read or parsed are left out without an error.
std::vector<PlotterConfig> user_devices() {
    auto listed = store().list();
    // A failed listing counts as no user devices, so the built-in ones remain usable.
    std::vector<std::string> names = listed ? std::move(*listed) : std::vector<std::string>{};
    if (names.size() > kMostPlotterFiles) names.resize(kMostPlotterFiles);

    struct Keyed {
        std::string key; // the name lowered
        PlotterConfig device;
    };
    const UnicodeLower lower;
    std::vector<Keyed> found;
    for (const std::string& file : names) {
        auto text = store().read(file);
        if (!text) continue;
        auto device = PlotterConfig::from_file_text(*text);
        // A user file cannot stand in for a built-in device.
        if (!device || is_builtin(device->name)) continue;
        // Must be made before the device is moved into the list on the next line.
        std::string key = lower(device->name);
        found.push_back(Keyed{std::move(key), std::move(*device)});
    }
    // Stable, so devices with equal keys keep the folder's order and the first one listed wins
    // below.
    std::stable_sort(found.begin(), found.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

    std::vector<PlotterConfig> out;
    out.reserve(found.size());
    for (Keyed& k : found) {
        // Looks only at the last device kept, relying on the sort to bring equal names together.
        // "A3 Laser" and "a3 laser" share the key "a3 laser", and the second is dropped.
        if (!out.empty() && utf8::ascii_iequal(out.back().name, k.device.name)) continue;
        out.push_back(std::move(k.device));
    }
    return out;
}

std::vector<PlotterConfig> devices() {
    std::vector<PlotterConfig> out = builtins();
    for (PlotterConfig& d : user_devices()) out.push_back(std::move(d));
    return out;
}

std::vector<std::string> device_names() {
    std::vector<std::string> out;
    for (PlotterConfig& d : devices()) out.push_back(std::move(d.name));
    return out;
}

// Tries the built-in table, then the one file the name maps to, then a scan of all user files. An
// empty result covers a blank name and "none" as well as an unknown device.
std::optional<PlotterConfig> find_device(std::string_view name) {
    std::string_view wanted = utf8::trim(name);
    // Lets a file name stand for its device: "A3 Laser.plotter.json" looks up "A3 Laser". The
    // ending must match in letter case.
    if (wanted.ends_with(kPlotterFileSuffix)) wanted.remove_suffix(kPlotterFileSuffix.size());
    if (wanted.empty() || utf8::ascii_iequal(wanted, "none")) return std::nullopt;
    if (const BuiltinRow* row = builtin_row(wanted))
        return builtin(row->name, row->output, row->description);
    // The file the name would be stored under, when it holds that device.
    if (const std::optional<std::string> file = zendral_model::plotter::plotter_file_name(wanted)) {
        if (auto text = store().read(*file)) {
            auto device = PlotterConfig::from_file_text(*text);
            // The name inside the file decides, not the file's own name. A file holding another
            // device falls through to the scan.
            if (device && utf8::ascii_iequal(device->name, wanted)) return std::move(*device);
        }
    }
    // Finds devices whose file is named differently from the device, at the cost of reading the
    // whole folder.
    for (PlotterConfig& d : user_devices())
        if (utf8::ascii_iequal(d.name, wanted)) return std::move(d);
    return std::nullopt;
}

// Lists the known devices in the message, so building this error reads the user's files too.
EngineError unknown_device(std::string_view command, std::string_view name) {
    std::string names;
    for (const std::string& n : device_names()) {
        if (!names.empty()) names += ", ";
        names += n;
    }
    return bad(command, "unknown plotter `" + std::string(name) + "` (devices: " + names + ")");
}

// The file name comes from the device name, so saving under a name that maps to an existing file
// replaces that file whole. Built-in names are not checked here, and user_devices skips a file
// that carries one.
EngineResult<void> save_device(const PlotterConfig& device) {
    const std::optional<std::string> file = zendral_model::plotter::plotter_file_name(device.name);
    if (!file) return zendral_base::fail(bad(kManagerCommand, "the plotter has no name"));
    auto written = store().write(*file, device.to_file_text());
    if (!written) return zendral_base::fail(bad(kManagerCommand, written.error()));
    return {};
}

// A missing name and a blank one give the same error. Trimming comes before the cut, so leading
// blanks do not use up the 100 characters.
EngineResult<std::string> device_name(const nlohmann::json& args) {
    const std::optional<std::string_view> text = str_param(args, "name");
    const std::string_view trimmed = text ? utf8::trim(*text) : std::string_view{};
    if (trimmed.empty())
        return zendral_base::fail(bad(kManagerCommand, "`name` (a plotter name) is required"));
    return std::string(utf8::first_chars(trimmed, kDeviceNameChars));
}

// "papers" is the number of papers, not the list.
nlohmann::json summary(const PlotterConfig& device) {
    return nlohmann::json{
        {"builtin", is_builtin(device.name)},
        {"defaultPaper", device.defaultPaper},
        {"description", device.description},
        {"name", device.name},
        {"output", std::string(zendral_model::plotter::plot_output_name(device.output))},
        {"papers", device.papers.size()},
    };
}

// Three outcomes: an absent key succeeds with an empty optional, a number above 0 and up to 5080
// is returned, and anything else fails. So 5080 passes, while 0, 5080.5 and the string "210" are
// refused.
EngineResult<std::optional<double>> mm_param(const nlohmann::json& args, std::string_view key) {
    const nlohmann::json* value = member(args, key);
    if (value == nullptr) return std::optional<double>();
    if (value->is_number()) {
        const double mm = value->get<double>();
        if (std::isfinite(mm) && mm > 0.0 && mm <= kMaxPaperSideMm)
            return std::optional<double>(mm);
    }
    return zendral_base::fail(
        bad(kManagerCommand, "`" + std::string(key) + "` must be a size in mm, up to 5080"));
}

} // namespace zendral_engine::cmd::plotters
