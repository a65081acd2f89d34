// A configuration directory of a test's own for the plotter store: a scratch
// folder that ZENDRAL_CONFIG_DIR names while the fixture lives, with the
// plotters folder inside it written and read directly. The environment is
// put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "scratch_dir.hpp"

namespace zendral_engine::plotter_test {

// Sets an environment variable (a null value unsets it) and puts the old
// value back when it goes.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// No configuration directory at all: only the built-in devices exist.
struct NoPlotterDir {
    EnvVar config{"ZENDRAL_CONFIG_DIR", ""};
};

// ZENDRAL_CONFIG_DIR naming a fresh, empty scratch folder.
struct PlotterDir {
    zendral_io::test::ScratchDir root{"zendral-plotter-test", std::to_string(next())};
    EnvVar config{"ZENDRAL_CONFIG_DIR", root.path.c_str()};

    std::filesystem::path plotters() const { return root.path / "plotters"; }
    // Writes a file into the plotters folder, making the folder when needed.
    void put(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(plotters());
        zendral_io::test::write_bytes(plotters() / name, text);
    }
    std::optional<std::string> text(const std::string& name) const {
        std::ifstream in(plotters() / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the plotters folder (none when it does not exist).
    std::set<std::string> names() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(plotters(), ec))
            out.insert(e.path().filename().string());
        return out;
    }

  private:
    static int next() {
        static int n = 0;
        return n++;
    }
};

} // namespace zendral_engine::plotter_test
