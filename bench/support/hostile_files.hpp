// The hostile drawings of the shared corpus, for the benchmarks that read them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_support {

// ZENDRAL_HOSTILE_DIR when set, else the corpus folder beside the checkouts.
inline std::filesystem::path hostile_dir() {
    const char* env = std::getenv("ZENDRAL_HOSTILE_DIR");
    return env && *env ? std::filesystem::path(env)
                       : std::filesystem::path("/work/shared/corpus/hostile");
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace bench_support
