/*
 * Gives Settings in the forms used outside the struct: a word for the isometric plane, one number
 * combining the polar and tracking switches, and a JSON object keyed by setting name. The JSON
 * conversion builds on the plane word and on a helper that guards reals. Nothing here changes the
 * settings.
 */
#include "zendral_engine/sysvars/settings.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace zendral_engine {

namespace {

// A non-finite real given out through a JSON value becomes null.
nlohmann::json real(double v) {
    // A default-constructed json is null.
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
}

} // namespace

const char* iso_plane_text(IsoPlane p) {
    switch (p) {
    case IsoPlane::Left:
        return "left";
    case IsoPlane::Top:
        return "top";
    case IsoPlane::Right:
        return "right";
    }
    // Reached only when the enum holds a value outside its three names, for instance after a cast
    // from a number.
    return "left";
}

std::uint32_t Settings::autosnap() const {
    // The bits 8 and 16 are not part of 37 (32 + 4 + 1), so adding them is the same as setting
    // them: polar alone gives 45, tracking alone 53, both 61.
    return 37u + (polarmode ? 8u : 0u) + (otrack ? 16u : 0u);
}

nlohmann::json to_json_value(const Settings& s) {
    nlohmann::json angles = nlohmann::json::array();
    // Each angle is guarded on its own, so one bad entry becomes null and the others keep their
    // positions.
    for (double a : s.polaraddang) angles.push_back(real(a));

    // Declaration order; the object itself keeps its keys sorted.
    nlohmann::json j = nlohmann::json::object();
    j["osmode"] = s.osmode;
    j["orthomode"] = s.orthomode;
    j["polarmode"] = s.polarmode;
    j["polarang"] = real(s.polarang);
    j["gridmode"] = s.gridmode;
    j["snapmode"] = s.snapmode;
    j["snapunit"] = zendral_geom::to_json_value(s.snapunit);
    j["osnaphatch"] = s.osnaphatch;
    j["gridunit"] = zendral_geom::to_json_value(s.gridunit);
    j["gridmajor"] = s.gridmajor;
    j["zoomfactor"] = s.zoomfactor;
    j["viewLayerSnapshot"] = s.viewLayerSnapshot;
    j["dynmode"] = s.dynmode;
    j["dyndigrip"] = s.dyndigrip;
    j["dyndivis"] = s.dyndivis;
    j["dynpiCartesian"] = s.dynpiCartesian;
    j["dynpiAbsolute"] = s.dynpiAbsolute;
    j["dynprompt"] = s.dynprompt;
    j["lwdisplay"] = s.lwdisplay;
    j["transparencyDisplay"] = s.transparencyDisplay;
    j["plotTransparencyOverride"] = s.plotTransparencyOverride;
    j["selectionCycling"] = s.selectionCycling;
    j["selectsimilarmode"] = s.selectsimilarmode;
    j["otrack"] = s.otrack;
    j["pickbox"] = real(s.pickbox);
    j["aperture"] = real(s.aperture);
    j["pickfirst"] = s.pickfirst;
    j["acadlspasdoc"] = s.acadlspasdoc;
    j["pickadd"] = s.pickadd;
    j["pickstyle"] = s.pickstyle;
    j["gripsize"] = real(s.gripsize);
    j["cursorsize"] = real(s.cursorsize);
    j["maxarray"] = s.maxarray;
    j["isodraft"] = s.isodraft;
    // Written as a word, so readers do not depend on the numbering of the enum.
    j["isoplane"] = iso_plane_text(s.isoplane);
    j["annoallvisible"] = s.annoallvisible;
    j["annoautoscale"] = s.annoautoscale;
    j["qpmode"] = s.qpmode;
    j["highlight"] = s.highlight;
    j["selectioneffect"] = s.selectioneffect;
    j["selectionpreview"] = s.selectionpreview;
    j["previeweffect"] = s.previeweffect;
    j["previewfilter"] = s.previewfilter;
    j["grips"] = s.grips;
    j["gripobjlimit"] = s.gripobjlimit;
    j["selectionarea"] = s.selectionarea;
    j["windowareacolor"] = s.windowareacolor;
    j["crossingareacolor"] = s.crossingareacolor;
    j["selectionareaopacity"] = s.selectionareaopacity;
    j["polarFlags"] = s.polarFlags;
    // The array is moved, so `angles` must not be used after this.
    j["polaraddang"] = std::move(angles);
    j["polarsnap"] = s.polarsnap;
    j["polardist"] = real(s.polardist);
    return j;
}

} // namespace zendral_engine
