// Leaders and multileaders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"

namespace zendral_model {

struct Leader {
    std::vector<Vec3> vertices; // the first is the arrowhead tip
    bool arrow = true;
    bool spline = false;
    std::string style;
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

    // The leader lines as plane paths, each ending at the landing.
    std::vector<std::vector<Vec2>> leader_paths() const;

    friend bool operator==(const MLeader&, const MLeader&) = default;
};

} // namespace zendral_model
