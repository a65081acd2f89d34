#pragma once
// The fixture folder of the running test program (its library's tests/data).

#include <filesystem>

namespace zendral_test {

// Defined in a source the build generates for each test program: the one unit
// whose bytes depend on where the checkout is.
const char* data_dir_text();

inline const std::filesystem::path& data_dir() {
    static const std::filesystem::path dir(data_dir_text());
    return dir;
}

} // namespace zendral_test
