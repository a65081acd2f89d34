// Block references with attributes for the attribute editing and extraction
// tests: definitions with attribute definitions, references carrying
// attributes, and short ways to read their values back.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../fillet_offset_fixture.hpp"
#include "scratch_dir.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::attrib_test {

using edit_test::EntityKind;
using edit_test::Handle;
using edit_test::Space;
using edit_test::Vec2;
using zendral_model::Attrib;
using zendral_model::Insert;

// An attribute (or attribute definition) with a tag and a value.
struct Att {
    std::string tag;
    std::string value;
    bool invisible = false;
    bool constant = false;
};

inline Attrib attrib_of(const Att& a) {
    Attrib out;
    out.tag = a.tag;
    out.text.value = a.value;
    out.text.height = 2.5;
    out.invisible = a.invisible;
    out.constant = a.constant;
    return out;
}

struct AttribSheet : edit_test::Sheet {
    // A block whose contents are one line and the given attribute definitions
    // (each on `attdef_layer`).
    void define(const std::string& name, const std::vector<Att>& attdefs, bool anonymous = false,
                const std::string& attdef_layer = "0") {
        zendral_model::Block b = zendral_model::Block::make(name);
        b.anonymous = b.anonymous || anonymous;
        zendral_model::Drawing& d = setup();
        b.entities.push(zendral_model::Entity{
            zendral_model::Handle{d.next_handle++}, {}, edit_test::line_kind({0, 0}, {1, 0})});
        for (const Att& a : attdefs) {
            zendral_model::Common common;
            common.layer = attdef_layer;
            b.entities.push(zendral_model::Entity{zendral_model::Handle{d.next_handle++}, common,
                                                  zendral_model::EntityKind{attrib_of(a)}});
        }
        d.blocks[name] = std::make_shared<zendral_model::Block>(std::move(b));
    }
    // A reference of `block` carrying the attributes, straight into a space.
    Handle ref(const std::string& block, const std::vector<Att>& attribs, Vec2 at = {0, 0},
               const Space& space = Space::model(), const std::string& layer = "0",
               double rotation = 0.0) {
        Insert ins;
        ins.block = block;
        ins.insert = {at.x, at.y, 0.0};
        ins.rotation = rotation;
        for (const Att& a : attribs) ins.attribs.push_back(attrib_of(a));
        return add(EntityKind{std::move(ins)}, space, layer);
    }
    const Insert* insert(Handle h) const { return kind<Insert>(h); }
    // The value of the reference's first attribute with that tag.
    std::string value(Handle h, const std::string& tag) const {
        if (const Insert* ins = insert(h)) {
            for (const Attrib& a : ins->attribs)
                if (a.tag == tag) return a.text.value;
        }
        return "(no attribute " + tag + ")";
    }
    const Attrib& attribute(Handle h, std::size_t index) const {
        return insert(h)->attribs.at(index);
    }
    nlohmann::json run(std::string_view command, const nlohmann::json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << edit_test::error_text(r);
        return r.ok() ? r->get() : nlohmann::json();
    }
    std::string fails(std::string_view command, const nlohmann::json& args) {
        auto r = s.execute(command, args);
        EXPECT_FALSE(r.ok()) << command << " " << args.dump()
                             << " succeeded: " << (r.ok() ? r->get().dump() : "");
        return edit_test::error_text(r);
    }
    // Hands the running command one input as the canvas or a menu would.
    void give(Input in) {
        auto r = s.input(std::move(in));
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // Whether every one of these lines was echoed since the last look.
    bool said_all(const std::vector<std::string>& wanted) {
        const std::vector<std::string> lines = h.echoed();
        for (const std::string& w : wanted) {
            if (std::find(lines.begin(), lines.end(), w) == lines.end()) {
                ADD_FAILURE() << "not echoed: " << w;
                return false;
            }
        }
        return true;
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

// A private folder for one test, removed with everything in it afterwards.
struct ScratchDir : zendral_io::test::ScratchDir {
    ScratchDir() : zendral_io::test::ScratchDir("zendral-attrib-test", std::to_string(next())) {}
    std::string file(const std::string& name) const { return (path / name).string(); }
    // The names of the files in the folder.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename().string());
        return out;
    }

  private:
    static int next() {
        static int n = 0;
        return n++;
    }
};

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace zendral_engine::attrib_test
