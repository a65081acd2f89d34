// The DWG reader of this program: a converter that runs as a program of its
// own. Node.js runs our script dwg2dxf.mjs (dwg/converter/ in the source
// tree), which loads the npm package @mlightcad/libredwg-web (GPL-3.0, a DWG
// library compiled to WebAssembly) installed beside it; nothing of it is
// linked into ours. scripts/install-deps.sh installs both into the user's data
// folder; ZENDRAL_DWG_CONVERTER may name another copy of the script.
//
// The DWG bytes go to a private temporary file, the script writes the DXF
// text to another, and both are removed whatever happens. The converter writes
// no DWG, so saving as DWG stays unavailable.
//
//   ConverterFacility reader;                 // finds the installed script
//   auto doc = reader.read_dwg(bytes);        // doc->write_dxf(sink)
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_dwg/facility.hpp"

namespace zendral_dwg::converter {

inline constexpr std::string_view kPackage = "@mlightcad/libredwg-web";
inline constexpr std::string_view kPackageVersion = "0.7.14";
inline constexpr std::string_view kScriptName = "dwg2dxf.mjs";
// A conversion stopped because its caller cancelled it.
inline constexpr std::string_view kCancelled = "the DWG conversion was cancelled";

// The converter's own DXF limit, the largest the bridge ever accepts: a text
// past it is cut one byte past, so that the bridge's sink refuses it.
inline constexpr std::uint64_t kMaxDxf = 1ull << 30;

// How long a conversion may run before the converter is stopped.
inline constexpr std::chrono::seconds kTimeLimit{120};
// Sets that limit in whole seconds for the process (test runs on busy
// machines give themselves a longer one).
inline constexpr const char* kTimeLimitVariable = "ZENDRAL_DWG_CONVERTER_SECONDS";

// The memory the converter may take for a DWG file of this many bytes: the
// reader's own gigabyte of WebAssembly memory and half as much again, and
// 16 bytes for each byte of the file, for the document of a large one; at
// most half the machine's memory, unless that is less than the first part.
// A damaged file that makes the reader grow without end meets it soon.
std::uint64_t memory_limit_for(std::uint64_t dwg_bytes);

struct Options {
    // The script to run; empty: `installed_script()` at every read.
    std::string script;
    // Node.js, a path or a name looked up on PATH.
    std::string node = "node";
    // None: `configured_time_limit()` at every read.
    std::optional<std::chrono::milliseconds> time_limit;
    std::uint64_t max_dxf = kMaxDxf;
    // None: `memory_limit_for` the file at every read.
    std::optional<std::uint64_t> memory_limit;
};

// ZENDRAL_DWG_CONVERTER_SECONDS when it holds a whole number of seconds from
// 1 to 1,000,000, else `kTimeLimit`.
std::chrono::milliseconds configured_time_limit();

// Deletes the private folders (and the copies of DWG files in them) that
// conversions of programs that have ended left in TMPDIR (else /tmp): this
// user's folders named for a process that is gone. Gives how many it
// deleted. Every read does this first; the program does it at start too.
std::size_t remove_stale_work_folders();

// The address space Node reserves beyond the data it maps (the guard
// regions of the reader's WebAssembly memory, the heap's cage): an
// address-space limit below the data limit and this much leaves the
// converter short of address space before its data reaches the data limit.
inline constexpr std::uint64_t kNodeAddressReserve = 16ull << 30;

// The limits on a conversion's memory: its own for the file, and the ones
// this program has, which the converter inherits.
struct MemoryLimits {
    std::uint64_t own = 0;                       // `memory_limit_for` the file, or the option
    std::optional<std::uint64_t> data;           // this program's data limit (ulimit -d)
    std::optional<std::uint64_t> address_space;  // this program's address-space limit (ulimit -v)
};

// This program's limits with a conversion's own.
MemoryLimits memory_limits(std::uint64_t own);

// Why a conversion failed when the converter ran out of memory, naming the
// limit it ran into: this program's address-space limit when that is lower
// than the data limit plus `kNodeAddressReserve`, else the data limit in
// force, the lower of this program's (inherited: the computer's setting, not
// the file, is at fault) and the conversion's own; then `said`, the
// converter's own account, when there is one.
std::string out_of_memory(const MemoryLimits& limits, std::string_view said = {});

// The folder install-deps.sh installs the converter into:
// $XDG_DATA_HOME/VtCAD/dwg-converter, else ~/.local/share/VtCAD/dwg-converter;
// none without a home folder.
std::optional<std::string> install_folder();

// The converter script to run: ZENDRAL_DWG_CONVERTER when set and not empty,
// else dwg2dxf.mjs in `install_folder()` when that file exists; none otherwise.
std::optional<std::string> installed_script();

class ConverterFacility : public native::Facility {
  public:
    explicit ConverterFacility(Options options = {}) : options_(std::move(options)) {}

    zendral_base::Result<std::unique_ptr<native::Document>>
    read_dwg(std::string_view bytes) const override;
    // Takes the text and gives a document that fails to write DWG: this
    // converter has no DWG writer.
    zendral_base::Result<std::unique_ptr<native::Document>>
    read_dxf(std::string text) const override;
    bool writes_dwg() const override { return false; }

  private:
    Options options_;
};

} // namespace zendral_dwg::converter
