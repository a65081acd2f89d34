// Handing what we write to independent command-line tools in tests: whether
// a tool is installed, running one and taking what it printed, pdfinfo's
// fields, and decoding the PNG pictures they draw.
#pragma once

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "scratch_dir.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_io::test {

// Whether the shell finds the tool on the PATH.
inline bool tool_present(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command: its exit status (-1 when it did not exit normally or
// could not be started) and what it printed on both streams.
inline std::pair<int, std::string> run_tool(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The path in single quotes, for a shell command.
inline std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// pdfinfo's "Key:   value" lines as a map; the padding after the colon
// differs between versions and is left out.
inline std::map<std::string, std::string> pdfinfo_fields(const std::string& output) {
    std::map<std::string, std::string> info;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', colon + 1);
        info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return info;
}

// A PNG decoded to straight 8-bit RGBA; none when it is not one.
inline std::optional<zendral_render::raster::Image> decode_png(const std::string& bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::nullopt;
    img.format = PNG_FORMAT_RGBA;
    zendral_render::raster::Image out;
    out.width = img.width;
    out.height = img.height;
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return out;
}

// The PNG file decoded as by decode_png; none when it cannot be read.
inline std::optional<zendral_render::raster::Image> read_png(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return decode_png(
        std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

} // namespace zendral_io::test
