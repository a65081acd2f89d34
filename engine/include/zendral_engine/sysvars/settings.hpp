// The drafting and selection settings of the session: object snap, ortho and
// polar tracking, grid and snap, dynamic input, pick box and pick modes,
// grips, selection effects and colours, isometric drafting and a few display
// switches. One record serves every open drawing; the system variables read
// and write its fields, and the drafting-settings command and the session
// summary give it out as JSON. Angles are in radians.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <numbers>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_engine {

// The isometric drafting plane. JSON text "left", "top", "right".
enum class IsoPlane : std::uint8_t { Left = 0, Top = 1, Right = 2 };

// "left", "top" or "right".
const char* iso_plane_text(IsoPlane p);

struct Settings {
    std::uint32_t osmode = 4133; // running object-snap modes (OSMODE)
    bool orthomode = false;
    bool polarmode = true;                    // polar tracking on
    double polarang = std::numbers::pi / 2.0; // polar angle increment
    bool gridmode = true;
    bool snapmode = false;
    zendral_geom::Vec2 snapunit{0.5, 0.5}; // the current drawing's SNAPUNIT in handed-out copies
    bool osnaphatch = false;
    zendral_geom::Vec2 gridunit{0.5, 0.5}; // the current drawing's GRIDUNIT in handed-out copies
    std::uint32_t gridmajor = 5;
    std::uint32_t zoomfactor = 60;
    bool viewLayerSnapshot = true; // default of the layer snapshot when saving a named view
    bool dynmode = true;
    std::uint32_t dyndigrip = 31;
    std::uint8_t dyndivis = 1;
    bool dynpiCartesian = false; // DYNPIFORMAT
    bool dynpiAbsolute = false;  // DYNPICOORDS
    bool dynprompt = true;
    bool lwdisplay = false;
    bool transparencyDisplay = true;
    std::uint8_t plotTransparencyOverride = 1;
    bool selectionCycling = false;
    std::uint32_t selectsimilarmode = 130;
    bool otrack = true;     // object snap tracking on
    double pickbox = 3.0;   // pixels
    double aperture = 10.0; // pixels
    bool pickfirst = true;
    bool acadlspasdoc = false;
    bool pickadd = true;
    std::uint8_t pickstyle = 1;
    double gripsize = 5.0;
    double cursorsize = 5.0;
    std::uint64_t maxarray = 100000;
    bool isodraft = false; // SNAPSTYL
    IsoPlane isoplane = IsoPlane::Left;
    bool annoallvisible = true;
    bool annoautoscale = false;
    bool qpmode = false;
    bool highlight = true;
    std::uint8_t selectioneffect = 1;
    // Hover preview: 1 when no command runs, 2 at a selection prompt, 3 both.
    std::uint8_t selectionpreview = 3;
    std::uint8_t previeweffect = 2;
    std::uint8_t previewfilter = 3;
    std::uint8_t grips = 1;
    std::uint32_t gripobjlimit = 100;
    bool selectionarea = true;
    std::uint8_t windowareacolor = 150;
    std::uint8_t crossingareacolor = 100;
    std::uint8_t selectionareaopacity = 25;
    std::uint32_t polarFlags = 0;    // POLARMODE
    std::vector<double> polaraddang; // additional polar angles
    bool polarsnap = false;          // SNAPTYPE
    double polardist = 0.0;

    // The AUTOSNAP value: 37, plus 8 with polar tracking, plus 16 with object
    // snap tracking.
    std::uint32_t autosnap() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The JSON object of every field under its own name (keys sorted, as JSON
// values keep them): flags as booleans, integers and reals as numbers, the
// spacings as {"x", "y"} objects, the isometric plane as text and the extra
// polar angles as an array.
nlohmann::json to_json_value(const Settings& s);

} // namespace zendral_engine
