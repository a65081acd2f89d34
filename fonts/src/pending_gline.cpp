/*
 * Gives complex::shape a body that ends the process through std::abort instead of returning a run.
 */
#include <cstdlib>
#include <optional>
#include <string_view>

#include "zendral_fonts/face.hpp"
#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts::complex {
std::optional<Shaped> shape(const std::optional<Face>&, std::string_view, double, double, double) {
    std::abort();
}
} // namespace zendral_fonts::complex
