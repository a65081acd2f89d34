// The first two sections of every written file: HEADER (release, code page,
// model-space extents, a fixed list of header variables, every other variable
// of the drawing's header, the handle seed) and CLASSES (the classes the file
// uses, chosen by what the drawing holds).
//
//   const std::size_t seed = write_header(w, drawing, Version::R2018);
//   write_classes(w, ctx, ClassUse{.helix = true});
//   ...                          // the other sections
//   w.tags[seed] = {5, ...};     // the final pass puts the next free handle here
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/write/state.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"

namespace zendral_io::dxf_write {

// The $DWGCODEPAGE text for a header release: "ANSI_1252" from 2007 on;
// before, the drawing's DWGCODEPAGE text, trimmed, when it is ASCII, 1 to 32
// bytes and a code page the codec knows; else "ANSI_1252".
std::string header_codepage(const zendral_model::Header& header, zendral_dxf::Version release);

// Writes the HEADER section for the header release and returns the index in
// `w.tags` of the $HANDSEED value group, a placeholder 5 "0" that the final
// pass replaces with the next free handle. After the fixed list come the
// header's other variables in name order, each at the group other readers
// know for it (the dimension variables, names of table records, flags,
// handles), else at the group of its value's kind. A variable that names an
// object by handle is written only when the drawing kept objects of the file
// it was read from; the final pass gives it the object's handle in this file.
std::size_t write_header(W& w, const zendral_model::Drawing& drawing, zendral_dxf::Version release);
// The same with the model-space extents already known.
std::size_t write_header(W& w, const zendral_model::Drawing& drawing, zendral_dxf::Version release,
                         const zendral_geom::Bounds2& model_extents);

// Other readers look for the settings of dimensions in the header only: the
// dimension variables the drawing's header lacks, each with the value the
// current dimension style gives it, in the order DIMSTYLE records list them.
// Empty without a current style.
std::vector<std::pair<std::string_view, zendral_model::HVal>>
style_dim_vars(const zendral_model::Drawing& d);
// The header to write: the drawing's own, with those variables added. None
// when there are none to add.
std::optional<zendral_model::Header> header_with_style_dim_vars(const zendral_model::Drawing& d);
// Their names joined by commas (empty when there are none), which the file
// keeps under `dxf_read::kDimVarsFromStyle` so that reading it back leaves
// them out of the header again.
std::string style_dim_var_names(const zendral_model::Drawing& d);

// What the drawing as saved holds that brings optional classes. Tables come
// from `Ctx::table_blocks`, the release gate of MULTILEADER from `Ctx::version`.
struct ClassUse {
    bool helix = false;       // a helix among the entities written
    bool multileader = false; // a multileader among the entities written
    bool wipeout = false;     // a wipeout among the entities written
    bool dim_assoc = false;   // at least one associativity object
    bool images = false;      // the raster-image plan writes images
    bool sort_tables = false; // a space's draw order is written as a sort table
};

// Writes the CLASSES section. The instance counts (91) are left to the final
// pass.
void write_classes(W& w, const Ctx& ctx, const ClassUse& use);

} // namespace zendral_io::dxf_write
