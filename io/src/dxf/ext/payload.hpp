// The reading side of the system's own JSON payloads, stored in named
// XRECORDs of the root dictionary: the annotation data, the constraints with
// the parametric data, the saved layer states, the plot style tables and the
// system's own header texts.
//
//   if (auto p = dxf_ext::parse_anno(text)) dxf_ext::apply_anno(drawing, std::move(*p));
//
// Each parser accepts only version 1, a text of at most 64 MiB and lists
// within their limits; anything else, broken JSON and a key repeated within
// one object included, gives none, and the payload is then ignored whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/read/objects.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_io::dxf_ext {

// Longest joined payload text a parser takes.
inline constexpr std::size_t kMaxPayloadBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxAnnoObjects = 1'000'000;
inline constexpr std::size_t kMaxAnnoBlocks = 1'000'000;
inline constexpr std::size_t kMaxConstraints = 1'000'000;
inline constexpr std::size_t kMaxLayerStates = 100'000;
inline constexpr std::size_t kMaxPlotStyleTables = 1000;
inline constexpr std::size_t kMaxHeaderTexts = 1000;
// Scales kept on one object.
inline constexpr std::size_t kMaxObjectScales = 1000;

// One annotative object of the payload: its handle as written and its scales.
struct AnnoObject {
    std::string handle;
    std::vector<zendral_model::AnnoScale> scales;
};

struct AnnoPayload {
    std::optional<std::string> cannoscale;
    std::optional<std::int64_t> annoallvisible;
    std::vector<std::string> blocks; // annotative block definitions
    std::vector<AnnoObject> objects;
};

// The constraints payload.
struct Payload {
    std::vector<zendral_model::Constraint> constraints;
    zendral_model::Parametric parametric;
};

std::optional<AnnoPayload> parse_anno(std::string_view text);
std::optional<Payload> parse_constraints(std::string_view text);
std::optional<std::vector<zendral_model::LayerState>> parse_layer_states(std::string_view text);
// The header texts: each entry whose name, normalised, begins with
// "ZENDRAL_" and whose value is a text, in name order; other entries are
// passed over. None when the payload does not parse or holds more than
// kMaxHeaderTexts entries.
std::optional<std::vector<std::pair<std::string, std::string>>>
parse_header_texts(std::string_view text);
// The tables repaired for use; those left without a name are dropped.
std::optional<std::vector<zendral_model::PlotStyleTable>> parse_plot_styles(std::string_view text);

// Puts a parsed annotation payload into the drawing being read: CANNOSCALE
// (a text that is not blank and shorter than 256 bytes), ANNOALLVISIBLE (as
// 0 or 1), the annotative flag of the named blocks (names compared in ASCII
// upper case; a flag is only ever set), and the scale lists of annotative
// entities of model space and the layouts, found by handle. Bad handles,
// unusable scales and unknown block names are passed over one by one.
void apply_anno(zendral_model::Drawing& d, AnnoPayload payload);

// Makes the entities that another program marked annotative annotative, in
// model space, the layouts and the block definitions, found by handle: each
// takes the scales its mark names (the drawing's list entry of the same name
// where there is one, names compared ignoring ASCII case; a repeated name
// once; at most kMaxObjectScales), or, when the file names none, the scale a
// new annotative object takes, the current annotation scale. Entities of
// kinds that carry no annotation scales are left alone. Runs once the
// drawing's scale list and header are read, before `apply_anno`.
void apply_anno_marks(zendral_model::Drawing& d, const std::vector<dxf_read::AnnoMark>& marks);

// The reader's steps after OBJECTS: each reads its named record from the
// scan's index and, when the payload parses, puts it into the drawing;
// otherwise the drawing stays as it was.
void read_constraints(const dxf_read::Objects& objects, zendral_model::Drawing& d);
void read_anno(const dxf_read::Objects& objects, zendral_model::Drawing& d);
void read_layer_states(const dxf_read::Objects& objects, zendral_model::Drawing& d);
void read_plot_styles(const dxf_read::Objects& objects, zendral_model::Drawing& d);
void read_header_texts(const dxf_read::Objects& objects, zendral_model::Drawing& d);

} // namespace zendral_io::dxf_ext
