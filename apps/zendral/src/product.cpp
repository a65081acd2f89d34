/*
 * Joins the product's name and version with one space.
 */
#include "zendral_app/product.hpp"

namespace zendral {

std::string product_line() {
    std::string line(kProductName);
    line += ' ';
    line += kVersion;
    return line;
}

} // namespace zendral
