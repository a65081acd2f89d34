// Leaders and multileaders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity/common.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {

// The entity a leader points out (its text, tolerance or block reference),
// as the file it was read from linked the two. The link is the leader
// record's own: `leader` is the handle that record had, so a copy of the
// leader, which has a handle of its own, does not take the original's text
// for its own.
struct LeaderAnnotation {
    Handle entity;
    Handle leader;
    friend bool operator==(const LeaderAnnotation&, const LeaderAnnotation&) = default;
};

struct Leader {
    std::vector<Vec3> vertices; // the first is the arrowhead tip
    bool arrow = true;
    bool spline = false;
    std::string style;
    std::optional<LeaderAnnotation> annotation = {};
    friend bool operator==(const Leader&, const Leader&) = default;
};

struct MLeader {
    std::vector<std::vector<Vec3>> leaders; // each from its tip toward the landing
    Vec3 landing;
    double dogleg = 0.0;
    std::optional<MText> text;
    std::string style;
    double arrowSize = 0.0;
    bool spline = false;
    std::optional<Insert> block;
    // A dogleg that the file it was read from switches on where none is
    // drawn (the leader lines are hidden or missing, or the dogleg has no
    // length): the length the file gives it, saved again with the switch on.
    std::optional<double> hiddenDogleg;
    // The leader lines of a multileader whose file hides them (its leader
    // type 0): not drawn, but kept with it and saved again hidden, each
    // from its tip toward the landing.
    std::vector<std::vector<Vec3>> hiddenLeaders;
    // The groups of the file's context data for the background of the text
    // (colour in the file's packed form 91, scale 141, transparency 92 and
    // the switches 291 and 292), as read, when they say more than a text
    // without a background: saved again with the text. The model draws no
    // such background. They are no field of the JSON form, and neither are
    // the hidden leader lines.
    std::vector<RawTag> keptTextFill;

    // The leader lines as plane paths, each ending at the landing.
    std::vector<std::vector<Vec2>> leader_paths() const;

    friend bool operator==(const MLeader&, const MLeader&) = default;
};

} // namespace zendral_model
