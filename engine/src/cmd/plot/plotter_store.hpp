// The plotter store: the user's plotter configurations, one
// "<name>.plotter.json" file each in the "plotters" folder of the
// configuration directory (config_dir.hpp). Four operations on that folder,
// each answering with a value or the sentence that says why not:
//
//   const PlotterStore& s = store();
//   s.list();                                  // {"A3 Laser.plotter.json", ...}
//   s.read("A3 Laser.plotter.json");           // the file's text
//   s.write("A3 Laser.plotter.json", text);    // through a temporary file and a rename
//   s.remove("A3 Laser.plotter.json");
//   s.read("../x.json");
//   // "`../x.json` is not a plotter configuration file name"
//
// With ZENDRAL_CONFIG_DIR set but empty there is no folder, and every
// operation fails with "there is no settings folder for plotter
// configurations". The folder is found afresh for every operation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_engine::cmd::plotters {

// The ending of every configuration file's name.
inline constexpr std::string_view kPlotterFileSuffix = ".plotter.json";
// The most names a listing gives and the most files the device list reads.
inline constexpr std::size_t kMostPlotterFiles = 1000;
inline constexpr std::string_view kNoPlotterFolder =
    "there is no settings folder for plotter configurations";

struct PlotterStore {
    using List = zendral_base::Result<std::vector<std::string>, std::string> (*)();
    using Read = zendral_base::Result<std::string, std::string> (*)(std::string_view name);
    using Write = zendral_base::Result<void, std::string> (*)(std::string_view name,
                                                              std::string_view text);
    using Remove = zendral_base::Result<void, std::string> (*)(std::string_view name);

    // The names of the files ending in ".plotter.json", at most 1000 of them,
    // in the order the folder gives them; an empty list when the folder does
    // not exist.
    List list = nullptr;
    // The text of a file of at most 1 MiB; "<name>: <why>" otherwise.
    Read read = nullptr;
    // Replaces the file whole, making the folder first (private: 0700) when
    // it is missing, as every file of the program is replaced
    // (zendral_base::disk::replace_file): through a temporary file and a
    // rename, the file 0600; a failure leaves the file as it was and no
    // temporary file.
    Write write = nullptr;
    // Deletes the file.
    Remove remove = nullptr;

    // The store on the "plotters" folder of the configuration directory.
    static PlotterStore settings_folder();
};

// The "plotters" folder of the configuration directory; none when there is no
// configuration directory.
std::optional<std::filesystem::path> plotters_folder();

// The process-wide store, made from `PlotterStore::settings_folder` on the
// first call and never replaced.
const PlotterStore& store();

} // namespace zendral_engine::cmd::plotters
