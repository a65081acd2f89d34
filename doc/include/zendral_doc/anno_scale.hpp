// Annotation scales: a name with paper and drawing units.
#pragma once

#include <string>

namespace zendral_doc {

struct AnnoScale {
    std::string name;
    double paperUnits = 1.0;
    double drawingUnits = 1.0;
    friend bool operator==(const AnnoScale&, const AnnoScale&) = default;
};

} // namespace zendral_doc
