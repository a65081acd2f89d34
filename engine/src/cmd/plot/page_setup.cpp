// PAGESETUP: a layout's page setup worked on as a copy, from the device step
// through every setting key, and stored only when the whole call succeeded
// and something differs.
#include "cmd/plot/page_setup.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::layout {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::PageSetup;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPsetupCommand = "pagesetup";

// The keys that set something; a call with none of them lists or reports.
constexpr std::array<std::string_view, 14> kPsetupSettingKeys{"device",
                                                              "paper",
                                                              "width",
                                                              "height",
                                                              "landscape",
                                                              "margins",
                                                              "lineweights",
                                                              "plotArea",
                                                              "scale",
                                                              "scaleToFit",
                                                              "center",
                                                              "plotStyleTable",
                                                              "displayPlotStyles",
                                                              "plotTransparency"};

// The largest side of a custom paper and the widest margin, in millimetres.
constexpr double kPsetupMaxSideMm = 5080.0;
constexpr double kPsetupMaxMarginMm = 1000.0;
// The longest plot style table name kept, in characters.
constexpr std::size_t kPsetupTableNameChars = 260;

constexpr std::string_view kPsetupSizeMessage =
    "`width` and `height` (mm, 0-5080) are both required for a custom size";
constexpr std::string_view kPsetupMarginsMessage =
    "`margins` must be [left, bottom, right, top] in mm";

// A key tested in psetup_apply must also stand in kPsetupSettingKeys: otherwise a call with that
// key alone counts as a report, and its change is shown in the answer but never stored. A key with
// an unusable value still counts as setting something, so {"center": "yes"} is no listing call
// although it changes nothing.
bool psetup_listing_call(const json& args) {
    for (std::string_view key : kPsetupSettingKeys)
        if (member(args, key) != nullptr) return false;
    return true;
}

// The page setup in its JSON form; null when a text in it is not UTF-8 and
// so could not be written.
json psetup_page_json(const PageSetup& page) {
    // nlohmann::json throws by default when it writes out text that is not UTF-8, so one bad
    // string would cost the whole answer. A text field added to the JSON form of the page belongs
    // in this list too.
    for (const std::string* text :
         {&page.device, &page.paper, &page.plotArea, &page.plotStyleTable})
        if (!utf8::is_valid(*text)) return nullptr;
    return zendral_model::to_json_value(page);
}

// A layout whose page cannot be written keeps its place in the list with a null page. The papers
// are the standard sizes, not those of a particular device.
json psetup_listing(const Drawing& drawing) {
    json layouts = json::array();
    for (const zendral_model::Layout& l : drawing.layouts)
        layouts.push_back(json{{"name", l.name}, {"page", psetup_page_json(l.page)}});
    json papers = json::array();
    for (const auto& paper : zendral_render::paper::PAPER_SIZES) papers.push_back(paper.name);
    json tables = json::array();
    for (std::string_view table : zendral_model::plotstyle::kBuiltinTableNames)
        tables.push_back(table);
    return json{{"devices", plotters::device_names()},
                {"layouts", std::move(layouts)},
                {"papers", std::move(papers)},
                {"plotStyleTables", std::move(tables)}};
}

// A side of a custom paper: a number above 0 and at most 5080 mm.
std::optional<double> psetup_side(const json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double mm = value->get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(mm > 0.0 && mm <= kPsetupMaxSideMm)) return std::nullopt;
    return mm;
}

// 300 gives "300.00", whatever the process locale.
std::string psetup_two_decimals(double v) {
    // The result of to_chars is not tested for overflow, so callers must keep to short numbers;
    // the sides passed here are at most 5080, which gives "5080.00".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

// Reached when the device step has not settled the paper. The page gets the table's full name, not
// the text typed: "a4" is stored as "ISO A4 (210.00 x 297.00 MM)". Margins and orientation stay as
// they are.
EngineResult<void> psetup_standard_paper(const json& given, PageSetup& page) {
    if (!given.is_string()) return fail(bad(kPsetupCommand, "`paper` must be a paper name"));
    const std::string& name = given.get_ref<const std::string&>();
    const auto* paper = zendral_render::paper::paper_size(name);
    if (paper == nullptr) {
        std::string known;
        for (std::string_view alias : page_papers()) {
            if (!known.empty()) known += ", ";
            known += alias;
        }
        return fail(
            bad(kPsetupCommand, "unknown paper size `" + name + "` (known: " + known + ")"));
    }
    page.paper = std::string(paper->name);
    page.widthMm = paper->width_mm;
    page.heightMm = paper->height_mm;
    return {};
}

EngineResult<void> psetup_custom_size(const json& args, PageSetup& page) {
    const json* width = member(args, "width");
    const json* height = member(args, "height");
    // Neither key means no custom size was asked for; one without the other is refused below, as
    // the missing side comes back empty.
    if (width == nullptr && height == nullptr) return {};
    const std::optional<double> w = psetup_side(width);
    const std::optional<double> h = psetup_side(height);
    if (!w || !h) return fail(bad(kPsetupCommand, kPsetupSizeMessage));
    // The name keeps the order given, while the page stores the shorter side as its width. 420 by
    // 297 becomes "User (420.00 x 297.00 MM)" with a width of 297 and a height of 420; whether the
    // sheet is turned is told by `landscape` alone.
    page.paper = "User (" + psetup_two_decimals(*w) + " x " + psetup_two_decimals(*h) + " MM)";
    page.widthMm = std::min(*w, *h);
    page.heightMm = std::max(*w, *h);
    return {};
}

EngineResult<void> psetup_margins(const json& given, PageSetup& page) {
    if (!given.is_array()) return fail(bad(kPsetupCommand, kPsetupMarginsMessage));
    std::vector<double> mm;
    // Items that are not numbers are dropped before the count, so [5, "x", 5, 5] leaves three and
    // is refused.
    for (const json& item : given)
        if (item.is_number()) mm.push_back(item.get<double>());
    if (mm.size() != 4) return fail(bad(kPsetupCommand, kPsetupMarginsMessage));
    for (const double v : mm)
        if (!(v >= 0.0 && v <= kPsetupMaxMarginMm))
            return fail(bad(kPsetupCommand, kPsetupMarginsMessage));
    page.marginsMm = {mm[0], mm[1], mm[2], mm[3]};
    return {};
}

// "layout" always; another plot area only when the page already holds it,
// as a layout plots its whole sheet.
EngineResult<void> psetup_plot_area(std::string_view given, PageSetup& page) {
    const std::string area = utf8::ascii_lower(given);
    if (area == "layout") {
        page.plotArea = area;
        return {};
    }
    if (area == "extents" || area == "display" || area == "window" || area == "limits") {
        // A page that already holds the area, in whatever case, may be given it again, so a
        // reported page setup can be sent back unchanged. What gets stored is the lower-case form.
        if (!utf8::ascii_iequal(page.plotArea, area))
            return fail(bad(kPsetupCommand,
                            "plot area `" + area +
                                "` is not available yet; layouts plot the whole sheet (`layout`)"));
        page.plotArea = area;
        return {};
    }
    return fail(
        bad(kPsetupCommand, "`plotArea` must be layout, extents, display, window or limits"));
}

// A missing key or a value that is not a boolean leaves the field alone without an error.
void psetup_flag(const json& args, std::string_view key, bool& field) {
    const json* given = member(args, key);
    if (given != nullptr && given->is_boolean()) field = given->get<bool>();
}

// Every setting of the arguments applied to the working copy, in the order
// the keys are tested; the first refusal ends it.
EngineResult<void> psetup_apply(const json& args, PageSetup& page) {
    // The device goes first because it can replace the paper, its size, the margins and the
    // orientation; the keys applied after it then override what it brought.
    auto settled = plotters::page_device(kPsetupCommand, args, page);
    if (!settled) return fail(settled.error());
    // A false result leaves `paper` to the standard table; after a true one this lookup must not
    // run, as it would replace the size the device gave.
    if (const json* paper = member(args, "paper"); paper != nullptr && !*settled) {
        auto applied = psetup_standard_paper(*paper, page);
        if (!applied) return applied;
    }
    // Runs after the paper, so a call with both `paper` and a valid `width` and `height` ends with
    // the custom size. The paper name still has to be a known one, since its refusal comes first.
    if (auto sized = psetup_custom_size(args, page); !sized) return sized;
    psetup_flag(args, "landscape", page.landscape);
    // Margins given here replace those that came with a device paper.
    if (const json* margins = member(args, "margins")) {
        auto set = psetup_margins(*margins, page);
        if (!set) return set;
    }
    psetup_flag(args, "lineweights", page.lineweights);
    psetup_flag(args, "scaleToFit", page.scaleToFit);
    psetup_flag(args, "center", page.center);
    if (const json* scale = member(args, "scale")) {
        const std::optional<double> value = parse_scale(*scale);
        if (!value) return fail(bad(kPsetupCommand, "`scale` must be positive"));
        page.scale = *value;
    }
    if (const auto area = str_param(args, "plotArea")) {
        auto set = psetup_plot_area(*area, page);
        if (!set) return set;
    }
    // A longer name is cut to 260 characters rather than refused, and it is not checked against
    // the built-in tables.
    if (const auto table = str_param(args, "plotStyleTable"))
        page.plotStyleTable = std::string(utf8::first_chars(*table, kPsetupTableNameChars));
    psetup_flag(args, "displayPlotStyles", page.showPlotStyles);
    psetup_flag(args, "plotTransparency", page.plotTransparency);
    return {};
}

} // namespace

// Finds the layout, applies the arguments to a copy of its page, stores the copy if it differs and
// answers with it. Without `layout` the current space decides: a paper-space layout is used
// directly, while model space can only answer with the listing.
EngineResult<JsonValue> run_pagesetup(Session& session, const json& args) {
    const bool listing = psetup_listing_call(args);

    std::string name;
    if (const auto given = str_param(args, "layout")) {
        auto doc = session.state();
        if (!doc) return fail(doc.error());
        // The name as the drawing stores it replaces the one typed, since the store loop below
        // compares names exactly.
        auto stored = layout_name(kPsetupCommand, *(*doc)->drawing, *given);
        if (!stored) return fail(stored.error());
        name = std::move(*stored);
    } else {
        const zendral_model::Space space = session.space();
        if (space.is_model()) {
            if (!listing)
                return fail(bad(kPsetupCommand,
                                "pass `layout` (model-space page setups are not stored yet)"));
            auto doc = session.state();
            if (!doc) return fail(doc.error());
            return JsonValue(psetup_listing(*(*doc)->drawing));
        }
        name = *space.layout();
    }

    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const zendral_model::Layout* layout = (*doc)->drawing->layout(name);
    // Should the drawing hold no layout of that name, a default page is worked on and reported,
    // and the check below keeps it from being stored.
    PageSetup page = layout != nullptr ? layout->page : PageSetup{};
    // Runs for a report too. With no setting key present only the device step can alter the copy,
    // by putting the name of the device it found into the page; the `listing` test below keeps
    // that out of the drawing.
    auto applied = psetup_apply(args, page);
    if (!applied) return fail(applied.error());

    // Only a change is stored: a call that sets what is already there leaves
    // the drawing, its undo history and its unsaved state alone.
    if (!listing && layout != nullptr && layout->page != page) {
        // Write access is asked for only once a difference is certain. The layout is then searched
        // again by name, because the pointer from above is read-only and belongs to the state
        // taken before this call.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        for (zendral_model::Layout& l : (*drawing)->layouts) {
            if (l.name == name) {
                l.page = page;
                break;
            }
        }
        session.touch();
    }
    // The answer shows the working copy, which equals the stored page after a change.
    return JsonValue(json{{"layout", name}, {"page", psetup_page_json(page)}});
}

} // namespace zendral_engine::cmd::layout
