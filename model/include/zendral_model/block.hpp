// Block definitions, layouts with their page setups, tiled viewport
// configurations, named views, user coordinate systems and groups.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/array.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/store.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {

// Load state of an external reference.
enum class XrefStatus : std::uint8_t { notLoaded, loaded, unloaded, notFound, unresolved };

// "Not loaded", "Loaded", "Unloaded", "Not Found", "Unresolved".
const char* xref_status_text(XrefStatus status);

// Copying a block or a layout shares the chunks of its entity store, which
// are copied only when changed.
struct Block {
    std::string name;
    EntityStore entities; // in the block's own coordinates
    std::string description;
    zendral_geom::Vec3 base;         // the point a reference places at its insertion point
    std::optional<std::string> path; // file of an external reference
    bool overlay = false;
    XrefStatus xrefStatus = XrefStatus::notLoaded;
    std::optional<ArrayParams> array; // the associative array whose items this block holds
    bool anonymous = false;
    bool annotative = false;
    bool explodable = true;
    std::uint8_t units = 0; // insertion units code of the block record

    // An empty definition; anonymous exactly when the name begins with "*".
    static Block make(std::string name);
};

// How a layout is plotted.
struct PageSetup {
    std::string device = "None";
    std::string paper = "ANSI A (8.50 x 11.00 Inches)";
    double widthMm = 215.9;
    double heightMm = 279.4;
    std::array<double, 4> marginsMm{6.35, 6.35, 6.35, 6.35}; // left, bottom, right, top
    bool landscape = true;
    std::string plotArea = "layout"; // "layout", "extents", "display", "window" or "limits"
    bool scaleToFit = false;
    double scale = 1.0;
    std::string plotStyleTable;
    bool center = false;
    bool lineweights = true;
    bool showPlotStyles = false;
    bool plotTransparency = false;
    // The paper units the page setup gives, as the file's plot settings hold
    // them (0 inches, 1 millimetres, 2 pixels): the sheet and everything on
    // it are measured in them. Absent for a page setup that gives none or
    // the ones the drawing's MEASUREMENT chooses, whose units that chooses
    // (pixels are measured so too). No field of the JSON form.
    std::optional<std::uint8_t> paperUnits;

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// A remembered view: its centre and height.
struct PaperView {
    zendral_geom::Vec2 center;
    double height = 0.0;
    friend bool operator==(const PaperView&, const PaperView&) = default;
};

struct Layout {
    std::string name;
    std::uint32_t tabOrder = 0;
    PageSetup page;
    EntityStore entities; // paper-space entities, viewports included
    std::optional<PaperView> paperView;

    static Layout make(std::string name, std::uint32_t tabOrder);
};

// Layouts in ascending tab order; equal numbers keep their list order.
void sort_by_tab_order(std::vector<Layout>& layouts);

// One tiled model-space viewport.
struct VportTile {
    zendral_geom::Vec2 lowerLeft; // fractions of the drawing area, 0 to 1
    zendral_geom::Vec2 upperRight;
    zendral_geom::Vec2 center; // centre of the view in drawing coordinates
    double height = 0.0;
    double aspect = 0.0; // width / height as kept in the drawing file
    friend bool operator==(const VportTile&, const VportTile&) = default;
};

struct VportConfig {
    std::string name; // "*Active" (any ASCII case) is the current configuration
    std::vector<VportTile> tiles;

    bool is_active() const;

    friend bool operator==(const VportConfig&, const VportConfig&) = default;
};

struct NamedView {
    std::string name;
    std::optional<std::string> layerState; // layer snapshot saved with the view
    std::optional<std::string> layout;     // paper-space view of this layout
    zendral_geom::Vec2 center;
    double height = 0.0;
    double width = 0.0;
    double twist = 0.0; // radians
    friend bool operator==(const NamedView&, const NamedView&) = default;
};

struct Ucs {
    std::string name;
    zendral_geom::Vec3 origin;
    zendral_geom::Vec3 xAxis{1.0, 0.0, 0.0};
    zendral_geom::Vec3 yAxis{0.0, 1.0, 0.0};
    friend bool operator==(const Ucs&, const Ucs&) = default;
};

struct Group {
    std::string name;
    std::string description;
    std::vector<Handle> members; // in group order
    bool selectable = true;
    friend bool operator==(const Group&, const Group&) = default;
};

// A JSON value with the fourteen keys (sorted when written); non-finite
// numbers are null.
nlohmann::json to_json_value(const PageSetup& page);

} // namespace zendral_model
