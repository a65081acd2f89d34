// A plotter device applied to a page setup: the device a command names (or
// the page's own), its orientation when it changes, and the paper it offers.
// Page setup and the plot dialogs share it, so that a device decides the
// paper the same way wherever it is chosen.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_model/block.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::PageSetup;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotterConfig;
namespace utf8 = zendral_base::utf8;

// The papers a no-such-paper message lists at most.
constexpr std::size_t kPdevPapersListed = 50;

// Name, size and margins are copied together so that they describe the same paper; the orientation
// is not touched here.
void pdev_apply_paper(PageSetup& page, const DevicePaper& paper) {
    page.paper = paper.name;
    page.widthMm = paper.width;
    page.heightMm = paper.height;
    page.marginsMm = paper.margins;
}

} // namespace

// The name is tried as given first, then under the full name the standard table has for it, so
// "a4" can find a device paper listed as "ISO A4 (210.00 x 297.00 MM)". Null when neither finds
// one.
const DevicePaper* device_paper(const PlotterConfig& device, std::string_view name) {
    if (const DevicePaper* own = device.paper(name)) return own;
    if (const auto* standard = zendral_render::paper::paper_size(name))
        return device.paper(standard->name);
    return nullptr;
}

EngineError no_paper(std::string_view command, const PlotterConfig& device,
                     std::string_view asked) {
    std::string names;
    // With 60 papers the message names the first 50 and leaves out the other 10.
    const std::size_t listed = std::min(device.papers.size(), kPdevPapersListed);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) names += ", ";
        names += device.papers[i].name;
    }
    return bad(command, "plotter `" + device.name + "` has no paper `" + std::string(asked) +
                            "` (papers: " + names + ")");
}

// True means the paper is settled here; false leaves a `paper` argument to the caller. The device
// and the orientation are written before the paper is looked up, so after a refusal `page` may be
// partly changed: pass a copy and drop it on failure.
EngineResult<bool> page_device(std::string_view command, const json& args, PageSetup& page) {
    std::optional<PlotterConfig> device;
    bool named = false;
    if (const json* given = member(args, "device")) {
        if (!given->is_string()) return fail(bad(command, "`device` must be a plotter name"));
        const std::string_view name = utf8::trim(given->get_ref<const std::string&>());
        if (name.empty() || utf8::ascii_iequal(name, "none")) {
            page.device = "None";
            return false;
        }
        device = find_device(name);
        if (!device) return fail(unknown_device(command, name));
        named = true;
    } else {
        // Not finding the page's own device is no error, unlike a device named in the arguments.
        device = find_device(page.device);
        if (!device) return false;
    }

    // A page naming its device in another case or by its former name names
    // the same device: its orientation stays.
    const bool changed = !same_device(page.device, device->name);
    page.device = device->name;
    // `changed` had to be taken before the line above overwrote the old name. An explicit
    // `landscape` is left for the caller to apply.
    if (changed && member(args, "landscape") == nullptr)
        page.landscape = device->orientation == Orientation::landscape;

    if (const json* given = member(args, "paper")) {
        if (!given->is_string()) return fail(bad(command, "`paper` must be a paper name"));
        const std::string& asked = given->get_ref<const std::string&>();
        if (const DevicePaper* paper = device_paper(*device, asked)) {
            pdev_apply_paper(page, *paper);
            return true;
        }
        // Only a device named in this call refuses a paper it lacks; with the page's own device
        // the caller may still find a standard size.
        if (!named) return false;
        return fail(no_paper(command, *device, asked));
    }

    if (!named) return false;
    // The page keeps its paper if the named device offers it, now with that device's size and
    // margins, else it gets the device's default. Without a default the sheet stays as it was.
    const DevicePaper* paper = device_paper(*device, page.paper);
    if (paper == nullptr) paper = device->default_paper();
    if (paper != nullptr) pdev_apply_paper(page, *paper);
    return true;
}

void put_device_args(const PageSetup& page, json& args) {
    // JSON has no NaN or infinity, so such a side is passed as null.
    const auto size = [](double mm) { return std::isfinite(mm) ? json(mm) : json(nullptr); };
    const std::string_view device = utf8::trim(page.device);
    if (!device.empty() && page.device != "None") {
        args["device"] = page.device;
        args["paper"] = page.paper;
    } else if (zendral_render::paper::paper_size(page.paper) != nullptr) {
        args["device"] = "None";
        args["paper"] = page.paper;
    } else {
        args["device"] = "None";
        args["width"] = size(page.widthMm);
        args["height"] = size(page.heightMm);
    }
}

// A page whose device is not found counts as PDF output.
std::string page_output(const PageSetup& page) {
    if (const auto device = find_device(page.device))
        return std::string(zendral_model::plotter::plot_output_name(device->output));
    return "pdf";
}

} // namespace zendral_engine::cmd::plotters
