// Feature control frames.
#pragma once

#include <string>

#include "zendral_doc/entity/common.hpp"

namespace zendral_doc {

struct Tolerance {
    Vec3 insert;
    Vec3 dir{1.0, 0.0, 0.0}; // the frame's x axis
    std::string style;
    std::string text; // cells split by "%%v", rows by "^J"
    friend bool operator==(const Tolerance&, const Tolerance&) = default;
};

} // namespace zendral_doc
