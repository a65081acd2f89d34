// Referenced drawings written by the tests as DXF files into a private folder,
// read back through the file hooks as OPEN reads them, and a session whose
// current drawing is the host saved in that folder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_engine::xref_test {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::XrefStatus;
namespace load = cmd::xref::load;
namespace xref = cmd::xref;

inline EntityKind line_from(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

inline EntityKind insert_of(std::string block, Vec2 at = {}) {
    zendral_model::Insert i;
    i.block = std::move(block);
    i.insert = {at.x, at.y, 0.0};
    return EntityKind{std::move(i)};
}

// Puts a reference definition into the drawing, loaded from nothing yet.
inline void add_xref(Drawing& d, const std::string& name, const std::string& path,
                     bool overlay = false) {
    Block b = Block::make(name);
    b.path = path;
    b.overlay = overlay;
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

// A drawing holding `lines` lines on the layer "Walls" (a second one on 0),
// and a reference with a block reference to it for each (name, path) given.
inline Drawing part(std::vector<std::pair<std::string, std::string>> refs = {}, int lines = 1) {
    Drawing d = Drawing::new_metric();
    d.ensure_layer("Walls");
    for (int i = 0; i < lines; ++i) {
        zendral_model::Common on_walls;
        on_walls.layer = "Walls";
        EXPECT_TRUE(d.add(Space::model(), on_walls, line_from({0.0, double(i)}, {10.0, double(i)})));
    }
    for (auto& [name, path] : refs) {
        add_xref(d, name, path);
        EXPECT_TRUE(d.add(Space::model(), {}, insert_of(name)));
    }
    return d;
}

// A session with one drawing, the host, whose file is host.dxf in a private
// folder (not written unless a test writes it), with the DXF hooks installed.
struct XrefSheet : edit_test::Sheet {
    file_test::Routed io;
    file_test::TempDir dir;

    XrefSheet() { s.docs[s.current].path = dir.file("host.dxf"); }

    // Writes the drawing as a DXF file in the folder; gives its path.
    std::string write(const std::string& name, const Drawing& d) {
        const std::string path = dir.file(name);
        auto bytes = file_test::dxf_write(d, path, {});
        EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error());
        if (bytes) file_test::spit(path, *bytes);
        return path;
    }

    const Block* block(const std::string& name) const {
        const auto* b = drawing().block(name);
        return b ? b->get() : nullptr;
    }
    std::optional<std::string> host() const { return s.docs[s.current].path; }

    // Loads one reference of the current drawing as a command would.
    std::vector<load::Outcome> load(const std::string& name) {
        return load::load(setup(), name, host());
    }
};

} // namespace zendral_engine::xref_test
