// The file hooks as the file-command tests fill them. The cells take one value
// for the life of the test program, so `install` fills them once with adapters
// that look at `route()` on every call: a test that needs a failing or
// recording operation sets the override it needs (through `Routed`), and
// every other call goes to the DXF reader and writer and the plotter of io.
//
//   Routed io;                                      // installed, no overrides
//   io.route().write = [](auto&, auto) { return fail("disk on fire"); };
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_data_dir.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/plotter.hpp"

namespace file_test {

namespace fl = zendral_engine::cmd::file;
using zendral_model::Drawing;

// The io test fixtures, ASCII DXF files.
inline std::string io_data(std::string_view name) {
    // This library's data folder is <repo>/engine/tests/data.
    std::string repo = zendral_test::data_dir().string();
    repo.erase(repo.size() - std::string_view("engine/tests/data").size());
    return repo + "io/tests/data/" + std::string(name);
}

// What the installed operations do in the running test: an override when
// set, else the DXF code; and what they were asked.
struct Route {
    std::function<fl::ReadResult(std::string_view bytes, std::string_view name)> read;
    std::function<fl::BytesResult(const Drawing&, std::string_view path)> write;
    std::function<fl::BytesResult(const Drawing&, std::string_view path, const fl::SaveAs&)>
        write_as;
    std::function<fl::BytesResult(const Drawing&, const zendral_model::Space&,
                                  const nlohmann::json& options)>
        plot;
    // PLOT_TO; when empty, `plot` handed over whole if set, else the PDF
    // writer's own.
    std::function<zendral_base::Result<void, std::string>(
        const Drawing&, const zendral_model::Space&, const nlohmann::json& options,
        const zendral_base::disk::Put& put)>
        plot_to;
    int writes = 0;    // calls of the plain write operation
    int writes_as = 0; // calls of WRITE_AS
    fl::SaveAs last_options;
};

inline Route& route() {
    static Route r;
    return r;
}

inline std::string io_error_text(const zendral_io::IoError& e) {
    return e.display();
}

// The extension without its dot.
inline std::string extension_of(std::string_view path) {
    const std::string ext = std::filesystem::path(std::string(path)).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

inline fl::ReadResult dxf_read(std::string_view bytes, std::string_view name) {
    if (!fl::is_dxf(name))
        return zendral_base::fail("unsupported file type `" + extension_of(name) + "`");
    auto d = zendral_io::dxf_read::read(bytes);
    if (!d) return zendral_base::fail(io_error_text(d.error()));
    return std::move(*d);
}

inline fl::BytesResult dxf_write(const Drawing& d, std::string_view path, const fl::SaveAs& o) {
    if (!fl::is_dxf(path))
        return zendral_base::fail("unsupported file type `" + extension_of(path) + "`");
    const zendral_dxf::Version release = o.version.value_or(zendral_io::dxf_write::save_release(d));
    const auto tags = zendral_io::dxf_write::tags_for(d, release, release, o.binary);
    const bool utf8 = release >= zendral_dxf::Version::R2007;
    return o.binary ? zendral_dxf::write_binary(tags, utf8)
                    : zendral_dxf::write_ascii_as(tags, utf8);
}

inline fl::BytesResult io_plot(const Drawing& d, const zendral_model::Space& space,
                               const nlohmann::json& options) {
    auto bytes = zendral_io::plotter::plot(d, space, options);
    if (!bytes) return zendral_base::fail(io_error_text(bytes.error()));
    return std::move(*bytes);
}

// Fills IO, PLOT_TO and WRITE_AS, once.
inline void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        fl::IO.set(fl::IoHooks{[](std::string_view bytes, std::string_view name) -> fl::ReadResult {
                                   if (route().read) return route().read(bytes, name);
                                   return dxf_read(bytes, name);
                               },
                               [](const Drawing& d, std::string_view path) -> fl::BytesResult {
                                   ++route().writes;
                                   if (route().write) return route().write(d, path);
                                   return dxf_write(d, path, {});
                               },
                               [](const Drawing& d, const zendral_model::Space& space,
                                  const nlohmann::json& options) -> fl::BytesResult {
                                   if (route().plot) return route().plot(d, space, options);
                                   return io_plot(d, space, options);
                               }});
        fl::PLOT_TO.set([](const Drawing& d, const zendral_model::Space& space,
                           const nlohmann::json& options,
                           const zendral_base::disk::Put& put) -> zendral_base::Result<void, std::string> {
            if (route().plot_to) return route().plot_to(d, space, options, put);
            if (route().plot) {
                auto bytes = route().plot(d, space, options);
                if (!bytes) return zendral_base::fail(std::move(bytes.error()));
                (void)put(*bytes);
                return {};
            }
            auto made = zendral_io::plotter::plot_to(d, space, options, put);
            if (!made) return zendral_base::fail(io_error_text(made.error()));
            return {};
        });
        fl::BODIES_WITHOUT_DATA.set(zendral_io::dxf_write::bodies_without_data);
        fl::WRITE_AS.set(
            [](const Drawing& d, std::string_view path, const fl::SaveAs& o) -> fl::BytesResult {
                ++route().writes_as;
                route().last_options = o;
                if (route().write_as) return route().write_as(d, path, o);
                return dxf_write(d, path, o);
            });
    });
}

// The hooks installed and the route cleared for one test.
struct Routed {
    Routed() {
        install();
        route() = {};
    }
    ~Routed() { route() = {}; }
    Route& route() { return file_test::route(); }
};

// A private folder for one test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    // Always a new folder: one named by the process id and a count could be
    // a folder an earlier test process of the same id left behind, files and
    // all.
    TempDir() {
        std::string name =
            (std::filesystem::temp_directory_path() / "zendral-file-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
            return;
        }
        path = name;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(std::string_view name) const { return (path / std::string(name)).string(); }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the bytes begin as binary DXF does.
inline bool is_binary_dxf(std::string_view bytes) {
    const auto& sentinel = zendral_dxf::kBinarySentinel;
    return bytes.size() >= sentinel.size() &&
           std::string_view(reinterpret_cast<const char*>(sentinel.data()), sentinel.size()) ==
               bytes.substr(0, sentinel.size());
}

inline void spit(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The result of a command that must succeed; null (and a test failure) when
// it fails.
inline nlohmann::json ok(zendral_engine::Session& s, std::string_view name,
                         const nlohmann::json& args) {
    auto r = s.execute(name, args);
    EXPECT_TRUE(r) << name << " " << args.dump() << ": " << (r ? "" : r.error().text());
    return r ? r->get() : nlohmann::json();
}

// The error text of a command that must fail; empty (and a test failure) when
// it succeeds.
inline std::string error_of(zendral_engine::Session& s, std::string_view name,
                            const nlohmann::json& args) {
    auto r = s.execute(name, args);
    EXPECT_FALSE(r) << name << " " << args.dump();
    return r ? std::string() : r.error().text();
}

} // namespace file_test
