// The hostile drawings of the shared corpus, for the benchmarks that read them,
// and the reference bomb with more lines in its innermost file.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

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

// The folder of the reference bomb (A attaches B 31 times, B attaches C 31
// times): the corpus's own, or a private copy of it whose C holds `lines`
// lines (100 to a row, as in the corpus file).
struct Bomb {
    std::filesystem::path dir;
    bool own = false;
    explicit Bomb(int lines) {
        namespace fs = std::filesystem;
        const fs::path corpus = hostile_dir() / "xref_bomb";
        if (lines == 2000) {
            dir = corpus;
            return;
        }
        own = true;
        dir = fs::temp_directory_path() /
              ("zendral-xref-bomb-" + std::to_string(::getpid()) + "-" + std::to_string(lines));
        fs::create_directories(dir);
        for (const char* f : {"A.dxf", "B.dxf"})
            fs::copy_file(corpus / f, dir / f, fs::copy_options::overwrite_existing);
        std::string c = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < lines; ++i) {
            const int x = i % 100;
            const int y = i / 100;
            c += "0\nLINE\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n11\n" +
                 std::to_string(x) + ".5\n21\n" + std::to_string(y) + ".5\n";
        }
        c += "0\nENDSEC\n0\nEOF\n";
        std::ofstream(dir / "C.dxf", std::ios::binary) << c;
    }
    Bomb(const Bomb&) = delete;
    Bomb& operator=(const Bomb&) = delete;
    ~Bomb() {
        if (!own) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

} // namespace bench_support
