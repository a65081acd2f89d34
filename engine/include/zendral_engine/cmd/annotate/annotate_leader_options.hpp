// The MLEADER options the session keeps from one typed run to the next, in
// every drawing; never saved.
#pragma once

#include <cstdint>
#include <string>

#include "zendral_engine/cmd/annotate/mleader_content.hpp"

namespace zendral_engine::cmd::annotate {

// Which point the typed MLEADER asks for first.
enum class MLeaderOrder : std::uint8_t { ArrowheadFirst = 0, LandingFirst = 1, ContentFirst = 2 };

struct MLeaderOptions {
    MLeaderOrder order = MLeaderOrder::ArrowheadFirst;
    mleader_content::LeaderType leader_type = mleader_content::LeaderType::Straight;
    bool landing = true;
    bool content = true;
    bool content_block = false;
    bool attach_center = true;
    std::string block;
    std::uint32_t max_points = 2;
    double first_angle = 0.0;  // radians; 0 leaves the direction free
    double second_angle = 0.0; // radians; 0 leaves the direction free

    friend bool operator==(const MLeaderOptions&, const MLeaderOptions&) = default;
};

} // namespace zendral_engine::cmd::annotate
