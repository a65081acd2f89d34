// Saving and reading back: every fixture drawing, written in each release as
// ASCII and as binary DXF, reads back through our reader with the same
// entities, tables and header values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dxf/kept/put_back.hpp"
#include "corpus_saves.hpp"
#include "../dxf_audit_run.hpp"
#include "kinds_fixture.hpp"
#include "table_fixture.hpp"
#include "../io_test_util.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/kept_transform.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_model::Drawing;
using zendral_model::EntityStore;

// The differences between two drawings, one readable line each.
struct Diff {
    std::vector<std::string> lines;
    void add(std::string line) {
        if (lines.size() < 400) lines.push_back(std::move(line));
    }
    std::string text() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// The paths at which two JSON values differ, with both values.
void json_diff(const nlohmann::json& a, const nlohmann::json& b, const std::string& path,
               std::vector<std::string>& out) {
    if (a == b) return;
    // Angles travel in degrees and come back in radians: the last bit may
    // differ.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        if (std::abs(x - y) <= 1e-12 * std::max({1.0, std::abs(x), std::abs(y)})) return;
    }
    if (a.is_object() && b.is_object()) {
        for (const auto& [key, value] : a.items())
            json_diff(value, b.contains(key) ? b[key] : nlohmann::json(), path + "." + key, out);
        for (const auto& [key, value] : b.items())
            if (!a.contains(key)) json_diff(nlohmann::json(), value, path + "." + key, out);
        return;
    }
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            json_diff(a[i], b[i], path + "[" + std::to_string(i) + "]", out);
        return;
    }
    if (a.is_array() && b.is_array()) {
        // Different lengths: name the first element that differs.
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        out.push_back(path + ": " + std::to_string(a.size()) + " elements became " +
                      std::to_string(b.size()) + ", first difference at " + std::to_string(i) +
                      ": " + (i < a.size() ? a[i].dump() : "end") + " -> " +
                      (i < b.size() ? b[i].dump() : "end"));
        return;
    }
    std::string was = a.dump();
    std::string now = b.dump();
    if (was.size() > 200) was = was.substr(0, 200) + "...";
    if (now.size() > 200) now = now.substr(0, 200) + "...";
    out.push_back(path + ": " + was + " -> " + now);
}

// Drops what a file of `release` cannot carry from an attribute's JSON form.
// `reference_layer` is the layer of the block reference that carries it, none
// for a definition.
void attribute_as_saved(nlohmann::json& a, Version release,
                        const std::optional<std::string>& reference_layer) {
    if (release < Version::R2007) {
        a.erase("multiline");
        if (a.contains("modes")) {
            a["modes"]["lockPosition"] = false;
            if (a["modes"] ==
                nlohmann::json{{"lockPosition", false}, {"preset", false}, {"verify", false}})
                a.erase("modes");
        }
    }
    // An attribute on its reference's layer reads back without a layer of
    // its own.
    if (reference_layer && a.contains("props") &&
        zendral_base::utf8::ascii_iequal(a["props"].value("layer", ""), *reference_layer)) {
        a["props"].erase("layer");
        if (a["props"].empty()) a.erase("props");
    }
}

// An entity's JSON form as a file of `release` keeps it.
nlohmann::json entity_json(const zendral_model::Entity& e, Version release) {
    nlohmann::json j;
    j["handle"] = zendral_model::to_json_value(e.handle);
    j["common"] = zendral_model::to_json_value(e.common);
    j["kind"] = zendral_model::to_json_value(e.kind);
    // The reader brings points given in an entity's own plane into world
    // coordinates; the file carries them so, with the default normal.
    j["common"].erase("extrusion");
    // Handles in other applications' extended data point at records the
    // writer numbers anew: they come back naming the same record under its
    // new handle.
    if (j["common"].contains("xdata"))
        for (auto& t : j["common"]["xdata"])
            if (t["code"] == 1005) t["value"] = "(a handle)";
    auto& kind = j["kind"];
    const std::string type = kind.value("type", "");
    if (type == "unknown") {
        // A kept record comes back with its own groups: its owner names the
        // block record that now holds it, and its application groups and
        // extended data return with the rest of the kept extras. Its pointer
        // groups name what they pointed at by the handles of the file it is
        // in, so they are compared by code only.
        nlohmann::json kept = nlohmann::json::array();
        bool in_group = false;
        for (const auto& t : kind["tags"]) {
            const int code = t["code"].get<int>();
            if (code >= 1000) break;
            if (code == 102) {
                in_group = t["value"].get<std::string>().starts_with("{");
                continue;
            }
            if (in_group || code == 330) continue;
            kept.push_back(t);
            if (zendral_io::dxf_raw::pointer_code(code)) kept.back()["value"] = "(handle)";
        }
        kind["tags"] = kept;
    } else if (type == "image") {
        // An image without a boundary of its own is written with the one that
        // covers the whole picture, and reads back with it.
        zendral_model::Image image = *e.kind.get<zendral_model::Image>();
        if (image.clip.size() < 2) {
            image.clip = {{-0.5, -0.5}, {image.size.x - 0.5, image.size.y - 0.5}};
            kind = zendral_model::to_json_value(zendral_model::EntityKind{image});
        }
    } else if (type == "dimension") {
        // The record carries the value the dimension measures and, unless the
        // user placed the text, the text point as the layout computes them
        // from the definition points (the writer's tests check both); what
        // the file held there comes back recomputed.
        kind.erase("measurement");
        if (!kind.value("userTextPos", false)) kind.erase("textMid");
    } else if (type == "mText" && release < Version::R2004) {
        // Background fills and frames came with release 2004.
        kind.erase("fill");
    } else if (type == "attDef") {
        attribute_as_saved(kind, release, std::nullopt);
    } else if (type == "insert") {
        for (auto& a : kind["attribs"]) attribute_as_saved(a, release, e.common.layer);
    }
    return j;
}

// What the reader gives back for an entity written as other records: the
// kinds of those records, in order (the multileader of a file before 2007
// travels as leaders, text and block reference). Empty for the kinds that
// read back as themselves.
std::vector<std::string> read_back_as(const zendral_model::Entity& e, Version release) {
    using zendral_model::KindId;
    switch (e.kind.id()) {
    case KindId::MLeader: {
        if (release >= Version::R2007) return {};
        const auto& m = *e.kind.get<zendral_model::MLeader>();
        std::vector<std::string> out(std::min<std::size_t>(m.leaders.size(), 64), "leader");
        if (m.text) out.push_back("mText");
        if (m.block) out.push_back("insert");
        return out;
    }
    default:
        return {};
    }
}

std::string read_type(const zendral_model::Entity& e) {
    const auto j = zendral_model::to_json_value(e.kind);
    const std::string type = j.value("type", "");
    return type == "unknown" ? type + " " + j.value("dxf_type", "") : type;
}

// A body read from a file of 2013 or later and saved in an older release
// comes back with its modeler data in its own record (70 and the groups 1
// and 3) in place of the newer release's data flag and identifier (290, 2),
// and one read from an older file and saved as 2013 or later the other way
// round: those groups of its modeler part are left out of both forms here
// (the data itself is checked where it is written, in body_data_test and
// body_text_data_test).
void body_as_saved(nlohmann::json& written, nlohmann::json& back, Version release) {
    if (written["kind"].value("type", "") != "unknown") return;
    if (!zendral_model::is_modeler_type(written["kind"].value("dxf_type", ""))) return;
    const auto has_text = [](const nlohmann::json& j) {
        for (const auto& t : j["kind"]["tags"])
            if (t["code"] == 1) return true;
        return false;
    };
    const bool moved = release >= Version::R2013 ? has_text(written) && !has_text(back)
                                                 : !has_text(written) && has_text(back);
    if (!moved) return;
    for (nlohmann::json* j : {&written, &back}) {
        nlohmann::json kept = nlohmann::json::array();
        bool in_part = false;
        for (const auto& t : (*j)["kind"]["tags"]) {
            const int code = t["code"].get<int>();
            if (code == 100) in_part = t["value"] == "AcDbModelerGeometry";
            if (in_part && (code == 290 || code == 2 || code == 70 || code == 1 || code == 3))
                continue;
            kept.push_back(t);
        }
        (*j)["kind"]["tags"] = kept;
    }
}

void compare_store(const std::string& where, const EntityStore& a, const EntityStore& b,
                   Version release, Diff& d) {
    std::vector<const zendral_model::Entity*> got;
    for (const auto& e : b) got.push_back(e.get());
    std::size_t k = 0;
    std::size_t i = 0;
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++i) {
        const std::string at = where + " #" + std::to_string(i);
        if (const auto types = read_back_as(**ia, release); !types.empty()) {
            for (const auto& type : types) {
                if (k >= got.size() || read_type(*got[k]) != type)
                    d.add(at + ": expected a " + type + " record back");
                ++k;
            }
            continue;
        }
        if (k >= got.size()) {
            d.add(at + " (" + read_type(**ia) + ") lost");
            continue;
        }
        const zendral_model::Entity& back = *got[k++];
        if (**ia == back) continue;
        std::vector<std::string> paths;
        auto ja = entity_json(**ia, release);
        auto jb = entity_json(back, release);
        body_as_saved(ja, jb, release);
        json_diff(ja, jb, "", paths);
        if (paths.empty()) continue;
        std::string line = at + " (" + ja["kind"].value("type", std::string("?")) + "):";
        for (std::size_t n = 0; n < std::min<std::size_t>(paths.size(), 4); ++n)
            line += "\n    " + paths[n];
        d.add(line);
    }
    if (k < got.size())
        d.add(where + ": " + std::to_string(got.size() - k) + " entities more than written");
}

template <class Records, class Name>
void compare_list(const std::string& what, const Records& a, const Records& b, Name name, Diff& d) {
    if (a.size() != b.size())
        d.add(what + ": " + std::to_string(a.size()) + " records became " +
              std::to_string(b.size()));
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i])) d.add(what + " '" + name(a[i]) + "' changed");
}

// As compare_list, naming the fields that changed.
// A style's JSON form with its text style named as the drawing's text-style
// table names it: references resolve ignoring letter case.
template <class T>
nlohmann::json style_json(const T& style, const Drawing& d) {
    nlohmann::json j = zendral_model::to_json_value(style);
    if (j.contains("textStyle") && j["textStyle"].is_string())
        if (const auto* ts = d.text_style(j["textStyle"].get<std::string>()))
            j["textStyle"] = ts->name;
    return j;
}

template <class Records>
void compare_json_list(const std::string& what, const Records& a, const Records& b,
                       const Drawing& da, const Drawing& db, Diff& d) {
    if (a.size() != b.size())
        d.add(what + ": " + std::to_string(a.size()) + " records became " +
              std::to_string(b.size()));
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i]) continue;
        std::vector<std::string> paths;
        json_diff(style_json(a[i], da), style_json(b[i], db), "", paths);
        if (paths.empty()) continue;
        std::string line = what + " '" + a[i].name + "' changed:";
        for (const auto& p : paths) line += "\n    " + p;
        d.add(line);
    }
}

Diff compare(const Drawing& a, const Drawing& b, Version release) {
    Diff d;
    auto by_name = [](const auto& r) { return r.name; };
    compare_list("layer", a.layers, b.layers, by_name, d);
    compare_list("linetype", a.linetypes, b.linetypes, by_name, d);
    compare_list("text style", a.text_styles, b.text_styles, by_name, d);
    compare_json_list("dimension style", a.dim_styles, b.dim_styles, a, b, d);
    compare_json_list("multileader style", a.mleader_styles, b.mleader_styles, a, b, d);
    compare_json_list("table style", a.table_styles, b.table_styles, a, b, d);
    compare_json_list("multiline style", a.mline_styles, b.mline_styles, a, b, d);
    compare_list("view", a.views, b.views, by_name, d);
    compare_list("ucs", a.ucs, b.ucs, by_name, d);
    compare_list("viewport configuration", a.vport_configs, b.vport_configs, by_name, d);
    compare_list("group", a.groups, b.groups, by_name, d);
    compare_list("annotation scale", a.anno_scales, b.anno_scales, by_name, d);
    compare_list("layer state", a.layer_states, b.layer_states, by_name, d);
    compare_list("plot style table", a.plot_style_tables, b.plot_style_tables, by_name, d);
    if (!(a.constraints == b.constraints)) d.add("constraints changed");
    if (!(a.parametric == b.parametric)) d.add("parametric data changed");
    // The current annotation settings travel in the system's own record,
    // which a drawing at "1:1" with every object shown leaves out.
    const auto canno = [](const Drawing& x) {
        const auto* v = x.header.get("CANNOSCALE");
        const auto* s = v ? std::get_if<zendral_model::HVal::Str>(&v->value) : nullptr;
        return s ? s->value : std::string("1:1");
    };
    if (canno(a) != canno(b)) d.add("CANNOSCALE " + canno(a) + " became " + canno(b));
    if ((a.header.i64("ANNOALLVISIBLE", 1) != 0) != (b.header.i64("ANNOALLVISIBLE", 1) != 0))
        d.add("ANNOALLVISIBLE changed");

    // Every header variable comes back, but those the file writes in places
    // of its own (the release, the code page, the extents of what it holds,
    // the handle seed) and the annotation settings compared above. A
    // variable naming an object by handle names an object of the same type,
    // or is left out when that object is not kept.
    static constexpr std::string_view kWrittenApart[] = {
        "ACADVER", "DWGCODEPAGE", "EXTMIN", "EXTMAX", "HANDSEED", "CANNOSCALE", "ANNOALLVISIBLE"};
    static constexpr std::string_view kHandles[] = {"CMATERIAL", "DRAGVS", "INTERFEREOBJVS",
                                                    "INTERFEREVPVS"};
    const auto kept_kind = [](const Drawing& x, const zendral_model::HVal& v) -> std::string {
        const auto* text = std::get_if<zendral_model::HVal::Str>(&v.value);
        const auto h = text ? zendral_model::Handle::parse_hex(text->value) : std::nullopt;
        if (!h) return {};
        for (const auto& object : x.foreign->objects)
            if (object.handle == *h) return object.kind;
        return {};
    };
    for (const auto& [name, value] : a.header.vars()) {
        if (std::find(std::begin(kWrittenApart), std::end(kWrittenApart), name) !=
            std::end(kWrittenApart))
            continue;
        const auto* got = b.header.get(name);
        if (std::find(std::begin(kHandles), std::end(kHandles), name) != std::end(kHandles)) {
            const std::string kind = kept_kind(a, value);
            if (kind.empty() ? got != nullptr : got == nullptr || kept_kind(b, *got) != kind)
                d.add("header " + name + " names " + (kind.empty() ? "nothing kept" : kind) +
                      " and came back as " +
                      (got ? zendral_model::to_json_value(*got).dump() : "nothing"));
            continue;
        }
        if (!got)
            d.add("header " + name + " lost");
        else if (!(*got == value))
            d.add("header " + name + ": " + zendral_model::to_json_value(value).dump() +
                  " became " + zendral_model::to_json_value(*got).dump());
    }

    compare_store("model space", a.model, b.model, release, d);
    if (a.layouts.size() != b.layouts.size())
        d.add(std::to_string(a.layouts.size()) + " layouts became " +
              std::to_string(b.layouts.size()));
    for (std::size_t i = 0; i < std::min(a.layouts.size(), b.layouts.size()); ++i) {
        const auto& la = a.layouts[i];
        const auto& lb = b.layouts[i];
        if (la.name != lb.name || la.tabOrder != lb.tabOrder || !(la.page == lb.page) ||
            !(la.paperView == lb.paperView))
            d.add("layout '" + la.name + "' changed");
        compare_store("layout '" + la.name + "'", la.entities, lb.entities, release, d);
    }

    for (const auto& [name, block] : a.blocks) {
        const auto it = b.blocks.find(name);
        if (it == b.blocks.end()) {
            d.add("block '" + name + "' lost");
            continue;
        }
        const auto& x = *block;
        const auto& y = *it->second;
        if (x.description != y.description || !(x.base == y.base) || x.path != y.path ||
            x.overlay != y.overlay || x.anonymous != y.anonymous || x.explodable != y.explodable ||
            x.units != y.units || !(x.array == y.array) || x.annotative != y.annotative)
            d.add("block '" + name + "' changed");
        compare_store("block '" + name + "'", x.entities, y.entities, release, d);
    }
    for (const auto& [name, block] : b.blocks)
        if (!a.blocks.contains(name)) d.add("block '" + name + "' appeared");
    return d;
}

// A drawing of every kind that also carries everything the system keeps in
// its own records: annotative objects at several scales, an annotative block,
// the current annotation settings, constraints with parameters and settings,
// layer states and plot style tables, with non-ASCII texts and backslashes.
Drawing payload_drawing() {
    using namespace zendral_model;
    Drawing d = test::every_kind_drawing();
    const std::vector<AnnoScale> scales{AnnoScale::make("1:1", 1, 1),
                                        AnnoScale::make("1:20", 1, 20),
                                        AnnoScale::make("Maß 1:7,5 \\ x", 2, 15)};
    std::vector<Handle> capable;
    const auto collect = [&](const EntityStore& store) {
        for (const auto& e : store)
            if (anno::annotation_capable(*e)) capable.push_back(e->handle);
    };
    collect(d.model);
    for (const auto& layout : d.layouts) collect(layout.entities);
    for (std::size_t i = 0; i < capable.size(); ++i) {
        const std::vector<AnnoScale> some(scales.begin(), scales.begin() + 1 + i % scales.size());
        (void)d.modify_entity(capable[i], [&](Entity& e) { e.common.annoScales = some; });
    }
    if (!d.blocks.empty()) make_mut(d.blocks.begin()->second).annotative = true;
    d.header.set("CANNOSCALE", HVal::Str{"1:20"});
    d.header.set("ANNOALLVISIBLE", HVal::Int{0});

    std::vector<Handle> all;
    for (const auto& e : d.model) all.push_back(e->handle);
    if (all.size() >= 2) {
        Constraint fix;
        fix.id = 1;
        fix.kind.type = ConstraintType::fix;
        fix.refs = {{all[0], {SubKind::start, 0}}};
        Constraint dist;
        dist.id = 2;
        dist.kind = {ConstraintType::distance, DistAxis::vertical};
        dist.refs = {{all[0], {SubKind::vertex, 1}}, {all[1], {SubKind::center, 0}}};
        dist.name = "höhe";
        dist.expr = "breite / 2";
        d.constraints = {fix, dist};
        d.parametric.settings.dimExceptions = {all[1]};
    }
    d.parametric.parameters = {{"breite", "12.5", "Außen \"A\" C:\\plan"}};
    d.parametric.settings.barTransparency = 20;

    Layer frozen = Layer::make("Wände\\Außen");
    frozen.frozen = true;
    d.layer_states = {{"Plan ü", {d.layers[0], frozen}}, {"Leer", {}}};
    PlotStyle thick = PlotStyle::object("Dick");
    thick.lineweight = 50;
    d.plot_style_tables.push_back(*PlotStyleTable::builtin("grayscale.ctb"));
    d.plot_style_tables.push_back(PlotStyleTable::named("Stifte.stb", "Öl\\Wasser", {thick}));
    return d;
}

// One drawing saved in one release and encoding.
struct Saved {
    std::string label;
    Version release = Version::R2018;
    const Drawing* source = nullptr;
    std::filesystem::path path;
    // A save of a corpus file, shared with the corpus round trip, which has
    // the independent reader look at it.
    const test::CorpusSave* of_corpus = nullptr;
    // Whether the independent reader's run of the corpus round trip looks
    // at it.
    bool compared = false;
};

// A fixture drawing; `corpus_file` names the corpus file it was read from
// (relative to the corpus folder), empty for those made here.
struct RoundTripFixture {
    std::string name;
    Drawing drawing;
    std::string corpus_file;
    // Whether the corpus round trip compares its saves with the original
    // (every corpus file outside the hostile folder).
    bool compared = false;
};

// The fixture drawings: a drawing of every kind and every DXF file of the
// corpus (when it is there) that this run looks at, but the binary copies of
// the ASCII samples (the same drawings; reading both is the reader's test)
// and the hostile drawings: those hold blocks that insert each other or
// themselves, which the independent reader rightly reports in the originals
// too; what they must meet is staying responsive, not a clean audit.
const std::vector<RoundTripFixture>& fixtures() {
    static const auto all = [] {
        std::vector<RoundTripFixture> out;
        const auto dir = test::corpus_dir();
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(dir))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
                if (entry.path().extension() == ".dxf" &&
                    entry.path().filename().string().find("_binary") == std::string::npos &&
                    entry.path().parent_path().filename() != "hostile" &&
                    test::in_corpus_part(std::filesystem::relative(entry.path(), dir).string()))
                    files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        const std::vector<std::string> compared = test::corpus_dxf_files();
        for (const auto& path : files) {
            const std::string file = std::filesystem::relative(path, dir).string();
            const bool in_compared =
                std::find(compared.begin(), compared.end(), file) != compared.end();
            if (auto d = test::read_file(path))
                out.push_back({path.filename().string(), std::move(*d), file, in_compared});
        }
        // The drawings made here are the same in every part of the corpus:
        // one part saves, reads back and audits them.
        if (!test::in_first_corpus_part()) return out;
        out.push_back({"a drawing of every kind", test::every_kind_drawing(), {}, false});
        out.push_back({"a drawing of table extras", test::table_extras_drawing(), {}, false});
        out.push_back({"a drawing with the system's own records", payload_drawing(), {}, false});
        return out;
    }();
    return all;
}

// Every fixture written in every release, ASCII and binary, once per test
// run: the corpus drawings where the corpus round trip writes them, the
// others into a private folder.
const std::vector<Saved>& saved_files() {
    static const auto all = [] {
        std::vector<Saved> out;
        // The folder goes when the test program ends.
        static const test::ScratchDir dir("zendral-roundtrip");
        std::size_t n = 0;
        for (const RoundTripFixture& f : fixtures()) {
            if (!f.corpus_file.empty()) {
                for (const test::CorpusSave& c : test::corpus_saves(f.corpus_file)) {
                    Saved s;
                    s.label = f.name + " saved as " + c.release.name +
                              (c.binary ? " binary" : " ascii");
                    s.source = &f.drawing;
                    s.release = c.release.version;
                    s.path = c.path;
                    s.of_corpus = &c;
                    s.compared = f.compared;
                    out.push_back(std::move(s));
                }
                continue;
            }
            for (const auto& r : test::kSaveReleases) {
                const auto tags = dxf_write::tags_for(f.drawing, r.version, r.version);
                const bool utf8 = r.version >= Version::R2007;
                for (const bool binary : {false, true}) {
                    Saved s;
                    s.label = f.name + " saved as " + r.name + (binary ? " binary" : " ascii");
                    s.source = &f.drawing;
                    s.release = r.version;
                    s.path = dir.path / (std::to_string(n++) + ".dxf");
                    std::ofstream(s.path, std::ios::binary)
                        << (binary ? zendral_dxf::write_binary(tags, utf8)
                                   : zendral_dxf::write_ascii_as(tags, utf8));
                    out.push_back(std::move(s));
                }
            }
        }
        return out;
    }();
    return all;
}

TEST(DxfRoundTrip, CorpusDrawingsComeBackInEveryReleaseAndEncoding) {
    // The independent reader reads the corpus saves while ours reads them
    // back here.
    test::start_corpus_save_report();
    for (const auto& s : saved_files()) {
        // A corpus save is read back once for every test that reads it back.
        std::shared_ptr<const Drawing> back;
        if (s.of_corpus != nullptr) {
            back = test::read_back(*s.of_corpus);
        } else if (auto r = dxf_read::read(test::file_bytes(s.path))) {
            back = std::make_shared<const Drawing>(std::move(*r));
        }
        ASSERT_TRUE(back) << s.label << " does not read back";
        const Diff diff = compare(*s.source, *back, s.release);
        EXPECT_TRUE(diff.lines.empty()) << s.label << ":\n" << diff.text();
        // The corpus round trip saves what was read back again; it is read
        // back here already.
        if (s.compared && !s.of_corpus->binary)
            test::fixed_point_difference(*s.of_corpus, back.get());
    }
}

// An independent DXF reader loads every written file and its audit finds no
// error. The saves of the corpus drawings that the corpus round trip
// compares with their originals are loaded and audited once, in the run
// that compares them; what that run says of loading and auditing each is
// taken here. The others are audited here.
TEST(DxfRoundTrip, IndependentReaderAcceptsEveryWrittenFile) {
    const auto& report = test::corpus_save_report();
    if (!report)
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf); the "
                        "independent reader's audit of written files did not run";
    std::string output = report->failure;
    std::vector<std::string> paths;
    for (const auto& s : saved_files()) {
        if (!s.compared) {
            paths.push_back(s.path.string());
            continue;
        }
        const auto it = report->by_save.find(s.path.string());
        if (it == report->by_save.end()) continue;
        // Where the original would not load, the save was not looked at:
        // audited here instead.
        if (it->second.find(": original cannot be read") != std::string::npos) {
            paths.push_back(s.path.string());
            continue;
        }
        // Lines of loading and auditing; the others are the comparison's.
        const std::string& lines = it->second;
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = std::min(lines.find('\n', at), lines.size());
            const std::string line = lines.substr(at, end - at);
            const std::string rest = line.substr(std::min(line.size(), s.path.string().size() + 2));
            if (rest.starts_with("cannot be read: ") || rest.starts_with("audit error "))
                output += line + "\n";
            at = end + 1;
        }
    }
    if (!paths.empty()) {
        auto audit = test::run_dxf_audit(zendral_test::data_dir() / "dxf_audit.py", paths);
        ASSERT_TRUE(audit.has_value());
        if (audit->status != 0)
            output += audit->output + "(exit status " + std::to_string(audit->status) + ")\n";
    }
    // Name the drawing behind each file in the report.
    for (const auto& s : saved_files()) {
        const std::string p = s.path.string();
        for (auto at = output.find(p); at != std::string::npos; at = output.find(p, at))
            output.replace(at, p.size(), s.label);
    }
    EXPECT_EQ(output, "") << output;
}

} // namespace
} // namespace zendral_io
