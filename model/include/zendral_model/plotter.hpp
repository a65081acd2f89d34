// Plotter configurations: the output devices layouts are plotted to, each with
// the kind of file it produces, its raster resolution, the orientation a plot
// takes when the request names none, and the papers it offers.
//
// A user-defined device is one JSON file in the plotters folder:
//
//   auto name = plotter::plotter_file_name(config.name);  // "My A3.plotter.json"
//   std::string text = config.to_file_text();             // the caller writes it
//   auto back = plotter::PlotterConfig::from_file_text(text); // Result<PlotterConfig>
//
// Everything here is a plain value: no operation keeps state, and every
// configuration handed out by `sanitized` or `from_file_text` keeps its
// members in range, its paper keys distinct and its default paper listed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_model::plotter {

enum class Orientation : std::uint8_t { portrait, landscape };
enum class PlotOutput : std::uint8_t { pdf, png, svg };

// The largest file text read.
inline constexpr std::size_t kMaxFileBytes = 1'048'576;
// The format version this program writes and reads.
inline constexpr std::uint64_t kFileVersion = 1;
// At most this many papers of a list are considered; the rest are dropped.
inline constexpr std::size_t kMaxPapers = 512;
inline constexpr std::uint32_t kMinResolution = 50;
inline constexpr std::uint32_t kMaxResolution = 2400;
inline constexpr std::uint32_t kDefaultResolution = 300;

// One paper of a device, in millimetres, always stored portrait-wise.
struct DevicePaper {
    std::string name;
    double width = 210.0;                                 // the shorter side
    double height = 297.0;                                // the longer side
    std::array<double, 4> margins = {0.0, 0.0, 0.0, 0.0}; // left, bottom, right, top

    // Sizes within 1 ... 5080 with width <= height, margins within 0 ... 1000
    // (all 0 when they leave no printable area), and a cleaned name, or
    // "User (210.00 x 297.00 MM)" when the name cleans to nothing.
    DevicePaper sanitized() const;

    bool operator==(const DevicePaper&) const = default;
};

// One output device.
struct PlotterConfig {
    std::string name;
    std::string description;
    PlotOutput output = PlotOutput::pdf;
    std::uint32_t resolution = kDefaultResolution; // dots per inch of PNG output
    Orientation orientation = Orientation::landscape;
    std::string defaultPaper;
    std::vector<DevicePaper> papers;

    // The repaired configuration (see the file comment for what holds after).
    PlotterConfig sanitized() const;

    // The first paper whose paper key equals the key of `paper_name`; none for
    // a name whose key is empty.
    const DevicePaper* paper(std::string_view paper_name) const;
    // The paper named by `defaultPaper`, else the first paper, else none.
    const DevicePaper* default_paper() const;

    // The file text of the sanitized copy: indented JSON, keys in byte order,
    // the format marker "zendralPlotter" last.
    std::string to_file_text() const;
    // A sanitized configuration, or the message that says why the text is not
    // one. Unknown keys are ignored and a key named twice keeps its later value.
    static zendral_base::Result<PlotterConfig> from_file_text(std::string_view text);

    bool operator==(const PlotterConfig&) const = default;
};

// "pdf", "png" or "svg", with blanks around it and in any ASCII letter case.
std::optional<PlotOutput> parse_plot_output(std::string_view text);
// The lower-case JSON names of the values.
std::string_view plot_output_name(PlotOutput output);
std::string_view orientation_name(Orientation orientation);

// A device or paper name trimmed, without control characters, at most 100
// characters.
std::string clean_name(std::string_view text);

// The paper key: white space, hyphen-minus and low line dropped, ASCII
// letters lowered. "ISO A4", "iso-a4" and "ISO_A4" are all "isoa4".
std::string key(std::string_view text);

// "<stem>.plotter.json", the stem being the cleaned name with every character
// other than letters, digits, space, ( ) + , - and _ turned into '_'; none when
// the name cleans to nothing.
std::optional<std::string> plotter_file_name(std::string_view config_name);

} // namespace zendral_model::plotter
