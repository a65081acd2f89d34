// The engine's doors to the file formats. The engine holds no format code of
// its own: reading a file into a drawing, writing a drawing as the bytes of a
// file, plotting, and turning one entity into DXF groups and back all go
// through three process-wide cells that the executable fills once at start-up.
// A caller looks its cell up at the moment of use; an empty cell means "not in
// this build", and the caller says so with the sentences below.
//
//   // at start-up, once:
//   IO.set(IoHooks{read_any_file, write_by_extension, plot_space});
//   // in a command:
//   const IoHooks* io = IO.get();
//   if (io == nullptr) return fail(bad("open", kNoFileFormats));
//   auto drawing = io->read(bytes, path);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/result.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/space.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"

namespace zendral_engine::cmd::file {

// A drawing read from bytes (its reading notes inside it), or a one-line
// error text ready to show.
using ReadResult = zendral_base::Result<zendral_model::Drawing, std::string>;
// The complete bytes of a file, or a one-line error text.
using BytesResult = zendral_base::Result<std::string, std::string>;

// The file operations. The operations keep no state between calls and may be
// called from several threads at once.
struct IoHooks {
    // The bytes of a whole file and its name (a path, or a name standing for
    // one; the extension hints at the kind) to a drawing.
    std::function<ReadResult(std::string_view bytes, std::string_view name)> read;
    // A drawing to the bytes of the file that the path's extension chooses.
    // Nothing is written to disk; the caller does that.
    std::function<BytesResult(const zendral_model::Drawing& drawing, std::string_view path)> write;
    // A space of a drawing to plot output; may be empty while the others are set.
    std::function<BytesResult(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                              const nlohmann::json& options)>
        plot;
};

// How a save at a chosen release writes: binary DXF or not, and the release
// (none: the drawing's own).
struct SaveAs {
    bool binary = false;
    std::optional<zendral_dxf::Version> version;

    friend bool operator==(const SaveAs&, const SaveAs&) = default;
};

// A drawing written to a path with the save options.
using WriteAs = std::function<BytesResult(const zendral_model::Drawing& drawing,
                                          std::string_view path, const SaveAs& options)>;

// One entity to DXF groups and back.
struct EntityCodec {
    // The record's DXF type name and its groups, without the 0 group.
    std::function<std::pair<std::string, std::vector<zendral_dxf::Tag>>(
        const zendral_model::Drawing& drawing, const zendral_model::Entity& entity)>
        to_groups;
    // None when the groups make no entity of that type (any letter case).
    std::function<std::optional<zendral_model::Entity>(std::string_view type,
                                                     const std::vector<zendral_dxf::Tag>& groups)>
        from_groups;
};

// A cell that takes one value for the life of the process: the first `set`
// fills it, later ones change nothing. Reading is lock-free, so it is safe from
// any thread once filled; a reader that comes before the filling sees nothing.
template <class T>
class SetOnce {
  public:
    constexpr SetOnce() = default;
    SetOnce(const SetOnce&) = delete;
    SetOnce& operator=(const SetOnce&) = delete;

    void set(T value) {
        std::lock_guard lock(mutex_);
        if (value_) return;
        value_ = std::make_unique<const T>(std::move(value));
        ptr_.store(value_.get(), std::memory_order_release);
    }
    // Null while empty.
    const T* get() const { return ptr_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::unique_ptr<const T> value_;
    std::atomic<const T*> ptr_{nullptr};
};

// The three cells, filled at start-up in this order.
inline SetOnce<IoHooks> IO;
inline SetOnce<WriteAs> WRITE_AS;
inline SetOnce<EntityCodec> CODEC;

// The reading RECOVER uses: as IO's read, but a damaged DXF file is read up
// to the first group that cannot be read, as if the file ended there, with a
// reading note that says so. Filled at start-up after the three cells; while
// it is empty RECOVER reads through IO.
using ReadOp = std::function<ReadResult(std::string_view bytes, std::string_view name)>;
inline SetOnce<ReadOp> RECOVER_READ;

// The bodies (BODY, REGION, 3DSOLID and the surfaces) that a DXF file of the
// release holds without their 3D modeler data for other programs, by record
// type and count: the data of a drawing read from a newer release that the
// older one's records cannot carry, or the text data of one read from an
// older release that has no form in the newer one's data store (the text
// stays in the record, where only this program reads it). Asked before a DXF
// save is written, so that the save says so. Filled at start-up with the
// others; while it is empty, nothing is reported.
using BodiesWithoutData = std::function<std::map<std::string, std::uint64_t>(
    const zendral_model::Drawing& drawing, zendral_dxf::Version release)>;
inline SetOnce<BodiesWithoutData> BODIES_WITHOUT_DATA;

// A plot handed to `put` as its bytes are made, so that a large PDF is never
// held whole: fails (a one-line text) before anything is put, or ends at the
// first put that fails. Filled at start-up with the others; while it is
// empty, plots are made whole by IO's plot operation.
using PlotTo = std::function<zendral_base::Result<void, std::string>(
    const zendral_model::Drawing& drawing, const zendral_model::Space& space,
    const nlohmann::json& options, const zendral_base::disk::Put& put)>;
inline SetOnce<PlotTo> PLOT_TO;

// What callers say when a cell (or the plot operation) is empty.
inline constexpr std::string_view kNoFileFormats = "file formats are not available in this build";
inline constexpr std::string_view kNoWriteAs =
    "saving at a chosen version or as binary DXF is not available in this build";
inline constexpr std::string_view kNoPlotting = "plotting is not available in this build";
inline constexpr std::string_view kNoEntityLists = "entity lists are not available in this build";

// The plot operation of IO on a space; kNoPlotting when IO is empty or has no
// plot operation.
BytesResult plot(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                 const nlohmann::json& options);

// The plot handed to `put`: through PLOT_TO, else made whole by `plot`.
zendral_base::Result<void, std::string> plot_to(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                const nlohmann::json& options,
                                                const zendral_base::disk::Put& put);

} // namespace zendral_engine::cmd::file
