// Fixture folders of font files for the font database tests: a temporary
// folder removed at the end, links to the DejaVu faces that the build's
// dependencies install, and font collections built from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zendral_fonts::test {

inline const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zendral_fonts_XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The whole file in one read (a character at a time is slow in the sanitizer
// build); nothing when it cannot be read.
inline std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    std::ifstream in(p, std::ios::binary);
    if (ec || !in) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

inline void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void touch(const std::filesystem::path& p) {
    write_file(p, {});
}

// A link named `name` in `dir` to one of the DejaVu faces.
inline std::filesystem::path link_dejavu(const std::filesystem::path& dir, const std::string& face,
                                         const std::string& name) {
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink(kDejaVu / face, dir / name);
    return dir / name;
}

// A font collection whose header announces `announced` faces; face i is the
// font fonts[i % fonts.size()], each stored once with its table offsets moved.
inline std::vector<std::uint8_t> collection(const std::vector<std::vector<std::uint8_t>>& fonts,
                                            std::uint32_t announced) {
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 24);
        b[at + 1] = static_cast<std::uint8_t>(v >> 16);
        b[at + 2] = static_cast<std::uint8_t>(v >> 8);
        b[at + 3] = static_cast<std::uint8_t>(v);
    };
    auto get32 = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
               (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
    };
    std::vector<std::uint8_t> out(12 + 4 * std::size_t{announced}, 0);
    out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
    put32(out, 4, 0x00010000);
    put32(out, 8, announced);
    std::vector<std::uint32_t> starts;
    for (const auto& font : fonts) {
        while (out.size() % 4 != 0) out.push_back(0);
        auto base = static_cast<std::uint32_t>(out.size());
        starts.push_back(base);
        std::vector<std::uint8_t> moved = font;
        std::size_t tables = (std::size_t{moved[4]} << 8) | moved[5];
        for (std::size_t t = 0; t < tables; ++t)
            put32(moved, 12 + 16 * t + 8, get32(moved, 12 + 16 * t + 8) + base);
        out.insert(out.end(), moved.begin(), moved.end());
    }
    for (std::uint32_t i = 0; i < announced; ++i)
        put32(out, 12 + 4 * std::size_t{i}, starts[i % starts.size()]);
    return out;
}

} // namespace zendral_fonts::test
