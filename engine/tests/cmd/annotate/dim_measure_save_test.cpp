// What a dimension measures, and where its text sits, survive a save: the
// dimensions of a file another program wrote (among them angles between two
// lines whose points lie on either side of the vertex) and the dimensions the
// commands make, which report their measurement and text point as soon as the
// command ends. Each drawing is saved with SAVEAS in every release, ASCII and
// binary, each save opened again in the program, and the independent reader
// lists every dimension of every save.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_block.hpp"
#include "zendral_render/dim_layout.hpp"

namespace {
namespace dim_measure_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Handle;

constexpr double kPi = std::numbers::pi;

// The independent reader's listing of dimensions, beside the file library's
// other scripts.
std::filesystem::path dimensions_script() {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    return root / "io/tests/data/dxf_dimensions.py";
}

// Every dimension of model space by handle.
std::map<Handle, Dimension> dimensions_of(const Drawing& d) {
    std::map<Handle, Dimension> out;
    for (const zendral_model::EntityPtr& e : d.model)
        if (const auto* dim = e->kind.get<Dimension>()) out.emplace(e->handle, *dim);
    return out;
}

// A text point is the layout's, so it moves only by what the fonts of two
// layouts differ in; a dimension on the wrong side of its vertex moves its
// text by the arc's diameter, several units in these drawings.
constexpr double kTextSlack = 0.5;

void same_text_point(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_LE((got - want).len(), kTextSlack) << what << ": text at (" << got.x << ", " << got.y
                                              << "), was (" << want.x << ", " << want.y << ")";
}

// The save's dimensions are those before it: the same kind, points, text,
// style and text placement, the same measurement, and the text where it was.
void same_dimensions(const std::map<Handle, Dimension>& before,
                     const std::map<Handle, Dimension>& after, const std::string& what) {
    ASSERT_EQ(after.size(), before.size()) << what;
    for (const auto& [handle, was] : before) {
        SCOPED_TRACE(what + ", dimension " + handle.hex());
        const auto it = after.find(handle);
        ASSERT_NE(it, after.end());
        const Dimension& now = it->second;
        EXPECT_EQ(now.kind, was.kind);
        // An angle by three points is saved with its ends counter-clockwise
        // through the angle it shows, the order the format fixes: ends held
        // the other way round come back exchanged.
        const bool exchanged = std::holds_alternative<zendral_model::DimKind::Angular3P>(was.kind.v) &&
                               now.p13 == was.p14 && now.p14 == was.p13;
        for (const char* p : {"defpt", "p13", "p14", "p15", "p16"}) {
            const std::string_view held = !exchanged         ? std::string_view(p)
                                          : p == std::string_view("p13") ? "p14"
                                          : p == std::string_view("p14") ? "p13"
                                                                         : std::string_view(p);
            EXPECT_EQ(*now.point(p), *was.point(held)) << p;
        }
        EXPECT_EQ(now.text, was.text);
        EXPECT_EQ(now.style, was.style);
        EXPECT_EQ(now.userTextPos, was.userTextPos);
        EXPECT_NEAR(now.measurement, was.measurement, 1e-9);
        same_text_point(now.textMid.xy(), was.textMid.xy(), "in the program");
    }
}

// The independent reader finds each dimension with the measurement and text
// point it had, and the block that draws it.
void listed_as(const json& listed, const std::map<Handle, Dimension>& before) {
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(listed.size(), before.size());
    for (const auto& [handle, was] : before) {
        SCOPED_TRACE("dimension " + handle.hex());
        ASSERT_TRUE(listed.contains(handle.hex()));
        const json& one = listed[handle.hex()];
        ASSERT_TRUE(one["measurement"].is_number());
        EXPECT_NEAR(one["measurement"].get<double>(), was.measurement, 1e-9);
        ASSERT_TRUE(one["text"].is_array());
        same_text_point({one["text"][0].get<double>(), one["text"][1].get<double>()},
                        was.textMid.xy(), "in the independent reader");
        EXPECT_TRUE(one["block_found"].get<bool>());
    }
}

// SAVEAS in every release, ASCII and binary; each save opened again in the
// program gives the dimensions as they were, and so does the independent
// reader's reading of it.
void saved_every_way(Session& s, zendral_engine::testing::Harness& h,
                     const std::map<Handle, Dimension>& before, const file_test::TempDir& dir) {
    std::vector<std::string> files;
    for (const int version : {2000, 2004, 2007, 2010, 2013, 2018}) {
        for (const bool binary : {false, true}) {
            const std::string what = std::to_string(version) + (binary ? " binary" : " ascii");
            const std::string path =
                dir.file("saved_" + std::to_string(version) + (binary ? "_bin" : "") + ".dxf");
            auto saved =
                s.execute("saveas", {{"path", path}, {"version", version}, {"binary", binary}});
            ASSERT_TRUE(saved.ok()) << what << ": " << saved.error().text();
            files.push_back(path);
            const std::size_t from = s.current;
            auto opened = s.execute("open", {{"path", path}});
            ASSERT_TRUE(opened.ok()) << what << ": " << opened.error().text();
            same_dimensions(before, dimensions_of(h.drawing()), what);
            s.current = from;
        }
    }
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> found = zendral_io::test::census_of(files, dimensions_script());
    ASSERT_EQ(found.size(), files.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (found[k].is_object()) listed_as(found[k], before);
    }
}

// A DIMENSION record of another program: its own measurement (42) and text
// point (11), no block.
std::string dimension_record(std::string_view handle, int type, Vec2 text, double measurement,
                             const std::vector<std::pair<int, Vec2>>& points,
                             std::string_view subclass) {
    std::string out =
        "0\nDIMENSION\n5\n" + std::string(handle) + "\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n";
    const auto point = [&](int code, Vec2 p) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%d\n%.17g\n%d\n%.17g\n%d\n0.0\n", code, p.x, code + 10, p.y,
                      code + 20);
        out += buf;
    };
    for (const auto& [code, p] : points)
        if (code == 10) point(10, p);
    point(11, text);
    char buf[80];
    std::snprintf(buf, sizeof buf, "70\n%d\n42\n%.17g\n3\nStandard\n", type, measurement);
    out += buf;
    out += "100\n" + std::string(subclass) + "\n";
    for (const auto& [code, p] : points)
        if (code != 10) point(code, p);
    return out;
}

Vec2 polar(Vec2 centre, double radius, double angle) {
    return centre + Vec2{std::cos(angle), std::sin(angle)} * radius;
}

// Dimensions as another program wrote them. The angles between two lines
// have the first line from 13 to 14 and the second from 15 to 10, and the
// arc point in 16; where a line's points lie on the far side of the vertex
// from the angle measured, the angle is bounded by the line's extension.
struct ReadCase {
    const char* what;
    std::string handle;
    double measurement;
    std::string record;
};

std::vector<ReadCase> read_cases() {
    std::vector<ReadCase> out;
    const auto two_lines = [&](const char* what, std::string handle, Vec2 a1, Vec2 a2, Vec2 b1,
                               Vec2 b2, Vec2 arc, double angle, double mid, Vec2 vertex) {
        const double r = (arc - vertex).len();
        out.push_back({what, handle, angle,
                       dimension_record(handle, 2 + 32, polar(vertex, r + 0.3, mid), angle,
                                        {{10, b2}, {13, a1}, {14, a2}, {15, b1}, {16, arc}},
                                        "AcDb2LineAngularDimension")});
    };
    // The smallest case: 45 degrees between the first line and the second's
    // extension, where the lines' far points make 225.
    two_lines("first line and the second's extension", "A0", {2, 0}, {10, 0}, {-2, -2}, {-8, -8},
              {3, 1}, kPi / 4, kPi / 8, {0, 0});
    // 120 degrees between both lines' extensions, 240 between their points.
    const Vec2 v{40, 0};
    two_lines("both extensions", "A1", v + Vec2{2, 0}, v + Vec2{9, 0}, polar(v, 2, 4 * kPi / 3),
              polar(v, 7, 4 * kPi / 3), polar(v, 4, 2 * kPi / 3), 2 * kPi / 3, 2 * kPi / 3, v);
    // 30 degrees between lines running away from their vertex, the arc
    // between them (the case that always held).
    const Vec2 w{80, 0};
    two_lines("between the lines", "A2", w + Vec2{1, 0}, w + Vec2{8, 0}, polar(w, 1, kPi / 6),
              polar(w, 8, kPi / 6), polar(w, 5, kPi / 12), kPi / 6, kPi / 12, w);
    // The second line drawn towards the vertex, the first away from it, the
    // arc over the second's extension: 180 − 50 = 130 degrees.
    const Vec2 u{120, 0};
    const double fifty = 50 * kPi / 180;
    two_lines("the second line drawn towards the vertex", "A3", u + Vec2{-1, 0}, u + Vec2{-9, 0},
              polar(u, 9, kPi + fifty), polar(u, 2, kPi + fifty), polar(u, 5, fifty + 1.1),
              kPi - fifty, fifty + (kPi - fifty) / 2, u);
    // Three points: the reflex side when the arc point lies there.
    const Vec2 c{160, 0};
    out.push_back(
        {"three points, the reflex side", "A4", 3 * kPi / 2,
         dimension_record(
             "A4", 5 + 32, polar(c, 4.3, 5 * kPi / 4), 3 * kPi / 2,
             {{10, polar(c, 4, 5 * kPi / 4)}, {13, c + Vec2{6, 0}}, {14, c + Vec2{0, 6}}, {15, c}},
             "AcDb3PointAngularDimension")});
    return out;
}

std::string made_file(const std::vector<ReadCase>& cases) {
    std::string out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n200\n"
                      "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const ReadCase& c : cases) out += c.record;
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

TEST(DimMeasureSave, ReadAnglesKeepTheirMeasurementThroughSaves) {
    file_test::Routed io;
    file_test::TempDir dir;
    const std::vector<ReadCase> cases = read_cases();
    const std::string original = dir.file("angles.dxf");
    std::ofstream(original, std::ios::binary) << made_file(cases);

    zendral_engine::testing::Harness h;
    Session& s = h.session();
    auto opened = s.execute("open", {{"path", original}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const std::map<Handle, Dimension> before = dimensions_of(h.drawing());
    ASSERT_EQ(before.size(), cases.size());
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto it = before.find(Handle::parse_hex(c.handle).value_or(Handle{}));
        ASSERT_NE(it, before.end());
        EXPECT_NEAR(it->second.measurement, c.measurement, 1e-12) << "as read";
        // What the program lays out is what the file says.
        const zendral_render::dim::DimGeometry g =
            zendral_render::dim::dimension_in(h.drawing(), it->second);
        EXPECT_NEAR(g.measurement, c.measurement, 1e-12) << "as laid out";
        same_text_point(g.text_pos, it->second.textMid.xy(), "as laid out");
    }
    saved_every_way(s, h, before, dir);
}

// The one entity a command run with the arguments adds to model space.
std::vector<Handle> made(zendral_engine::testing::Harness& h, std::string_view command,
                         const json& args) {
    std::set<Handle> was;
    for (const zendral_model::EntityPtr& e : h.drawing().model) was.insert(e->handle);
    auto r = h.session().execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": "
                        << (r.ok() ? std::string() : r.error().text());
    std::vector<Handle> added;
    for (const zendral_model::EntityPtr& e : h.drawing().model)
        if (!was.contains(e->handle)) added.push_back(e->handle);
    return added;
}

// The first value of `key` anywhere inside a JSON value, null when none.
json first_of(const json& v, std::string_view key) {
    if (v.is_object()) {
        if (const auto it = v.find(key); it != v.end()) return *it;
        for (const auto& [k, inner] : v.items())
            if (json found = first_of(inner, key); !found.is_null()) return found;
    } else if (v.is_array()) {
        for (const json& inner : v)
            if (json found = first_of(inner, key); !found.is_null()) return found;
    }
    return nullptr;
}

// A dimension a command made, with what it measures.
struct Made {
    const char* what;
    Handle handle;
    double measurement;
};

// A dimension of every kind, each made by its command in the harness's
// drawing, with the geometry they measure.
std::vector<Made> every_kind(zendral_engine::testing::Harness& h) {
    const auto one = [&](std::string_view command, const json& args) {
        const std::vector<Handle> added = made(h, command, args);
        EXPECT_EQ(added.size(), 1u) << command;
        return added.empty() ? Handle{} : added.front();
    };
    one("line", {{"points", {{0, 0}, {10, 0}}}});
    const Handle hub = one("circle", {{"center", {50, 0}}, {"radius", 5}});
    const Handle ring = one("circle", {{"center", {70, 0}}, {"radius", 5}});
    const Handle big = one("circle", {{"center", {100, 0}}, {"radius", 20}});
    const Handle bend =
        one("arc", {{"center", {40, 20}}, {"radius", 5}, {"start", 0}, {"end", 90}});
    const Handle leg1 = one("line", {{"points", {{0, 20}, {10, 20}}}});
    const Handle leg2 = one("line", {{"points", {{0, 20}, {8, 26}}}});

    std::vector<Made> dims = {
        {"linear", one("dimlinear", {{"p1", {0, 0}}, {"p2", {10, 0}}, {"at", {5, -5}}}), 10},
    };
    // Dimensions continued from the linear one: added by the chain itself.
    const std::vector<Handle> chain = made(h, "dimcontinue", {{"points", {{18, 0}, {25, 0}}}});
    EXPECT_EQ(chain.size(), 2u);
    if (chain.size() != 2) return {};
    dims.push_back({"continued", chain[0], 8});
    dims.push_back({"continued again", chain[1], 7});
    const std::vector<Made> more = {
        {"aligned", one("dimaligned", {{"p1", {20, 0}}, {"p2", {26, 8}}, {"at", {22, 5}}}), 10},
        {"ordinate",
         one("dimordinate", {{"feature", {10, 0}}, {"leader", {10, -12}}, {"xtype", true}}), 10},
        {"radius", one("dimradius", {{"handle", hub.hex()}, {"at", {54, 4}}}), 5},
        {"diameter", one("dimdiameter", {{"handle", ring.hex()}, {"at", {73, 3}}}), 10},
        {"angle by three points",
         one("dimangular",
             {{"vertex", {0, -30}}, {"p1", {5, -30}}, {"p2", {0, -25}}, {"at", {-3, -33}}}),
         3 * kPi / 2},
        {"angle of two lines",
         one("dimangular", {{"lines", {leg1.hex(), leg2.hex()}}, {"at", {6, 22}}}),
         std::atan(0.75)},
        {"angle of an arc", one("dimangular", {{"arc", bend.hex()}, {"at", {44, 24}}}), kPi / 2},
        {"arc length", one("dimarc", {{"handle", bend.hex()}, {"at", {45, 25}}}), 5 * kPi / 2},
        {"jogged radius",
         one("dimjogged",
             {{"handle", big.hex()}, {"centerOverride", {120, -30}}, {"at", {112, 12}}}),
         20},
    };
    dims.insert(dims.end(), more.begin(), more.end());
    // A quick dimension of a line, added by the command itself.
    const Handle edge = one("line", {{"points", {{0, -50}, {12, -50}}}});
    const std::vector<Handle> quick =
        made(h, "qdim", {{"handles", {edge.hex()}}, {"at", {6, -56}}});
    EXPECT_EQ(quick.size(), 1u);
    if (quick.size() == 1) dims.push_back({"quick", quick[0], 12});
    return dims;
}


TEST(DimMeasureSave, NewDimensionsReportWhatTheyShowAndKeepItThroughSaves) {
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const std::vector<Made> dims = every_kind(h);
    ASSERT_EQ(dims.size(), 13u);

    const Drawing& d = h.drawing();
    for (const Made& m : dims) {
        SCOPED_TRACE(m.what);
        const auto* e = d.entity(m.handle);
        ASSERT_TRUE(e);
        const auto* dim = (*e)->kind.get<Dimension>();
        ASSERT_NE(dim, nullptr);
        // What the display lays out, the dimension holds.
        const zendral_render::dim::DimGeometry g = zendral_render::dim::dimension_in(d, *dim);
        EXPECT_NEAR(g.measurement, m.measurement, 1e-9);
        EXPECT_NEAR(dim->measurement, g.measurement, 1e-12);
        if (!dim->userTextPos) {
            EXPECT_NEAR(dim->textMid.x, g.text_pos.x, 1e-12);
            EXPECT_NEAR(dim->textMid.y, g.text_pos.y, 1e-12);
        }
        // And the inquiries say so.
        auto listed = s.execute("properties", {{"handles", {m.handle.hex()}}});
        ASSERT_TRUE(listed.ok()) << listed.error().text();
        const json measurement = first_of(listed->get(), "measurement");
        ASSERT_TRUE(measurement.is_number()) << listed->get().dump();
        EXPECT_NEAR(measurement.get<double>(), g.measurement, 1e-12);
    }
    saved_every_way(s, h, dimensions_of(h.drawing()), dir);
}

// The block a dimension holds draws what the display lays out: the same
// entities, each with a handle of the drawing's own.
void draws_as_laid_out(const Drawing& d, Handle h, const std::string& what) {
    SCOPED_TRACE(what);
    const auto* e = d.entity(h);
    ASSERT_TRUE(e);
    const auto* dim = (*e)->kind.get<Dimension>();
    ASSERT_NE(dim, nullptr);
    ASSERT_TRUE(dim->block.has_value()) << "no block";
    const auto* block = d.block(*dim->block);
    ASSERT_TRUE(block) << "no block named " << *dim->block;
    const std::vector<zendral_model::Entity> want = zendral_render::dim::dim_block_of(d, **e);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ((*block)->entities.size(), want.size());
    std::size_t k = 0;
    for (const zendral_model::EntityPtr& inner : (*block)->entities) {
        EXPECT_NE(inner->handle, Handle{});
        EXPECT_EQ(inner->kind, want[k].kind) << "entity " << k;
        EXPECT_EQ(inner->common.layer, want[k].common.layer) << "entity " << k;
        ++k;
    }
}

// The names of the "*D" blocks of a drawing.
std::set<std::string> dimension_blocks(const Drawing& d) {
    std::set<std::string> out;
    for (const auto& [name, block] : d.blocks)
        if (name.size() > 1 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd'))
            out.insert(name);
    return out;
}

// The handles (group 5, and 105 of dimension styles) of an ASCII DXF file
// that more than one record holds.
std::vector<std::string> repeated_handles(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string code;
    std::string value;
    std::map<std::string, int> seen;
    std::vector<std::string> out;
    while (std::getline(in, code) && std::getline(in, value)) {
        const auto trimmed = [](std::string t) {
            while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
            while (!t.empty() && t.front() == ' ') t.erase(t.begin());
            return t;
        };
        const std::string c = trimmed(code);
        if (c == "5" || c == "105")
            if (++seen[trimmed(value)] == 2) out.push_back(trimmed(value));
    }
    return out;
}

// The text of one section of an ASCII DXF file, from its name to its end;
// empty when the file has none.
std::string section_text(const std::string& file, std::string_view name) {
    const std::size_t at = file.find("\n" + std::string(name) + "\r\n");
    const std::size_t at_lf = file.find("\n" + std::string(name) + "\n");
    const std::size_t from = std::min(at, at_lf);
    if (from == std::string::npos) return {};
    const std::size_t end = file.find("ENDSEC", from);
    return file.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The text of `key` of the record of `handle` in what a command answered.
json answered(Session& s, std::string_view command, const json& args, Handle handle) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << ": " << (r.ok() ? std::string() : r.error().text());
    if (!r.ok()) return nullptr;
    // The record of the handle: the object inside the answer whose "handle"
    // names it.
    std::vector<const json*> todo{&r->get()};
    while (!todo.empty()) {
        const json* v = todo.back();
        todo.pop_back();
        if (v->is_object()) {
            if (const auto it = v->find("handle");
                it != v->end() && it->is_string() && it->get<std::string>() == handle.hex())
                return first_of(*v, "block");
            for (const auto& [k, inner] : v->items()) todo.push_back(&inner);
        } else if (v->is_array()) {
            for (const json& inner : *v) todo.push_back(&inner);
        }
    }
    // A single record's properties need not name its handle.
    return first_of(r->get(), "block");
}

TEST(DimMeasureSave, NewDimensionsHoldTheBlockThatDrawsThemAndTheSaveWritesIt) {
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const std::vector<Made> dims = every_kind(h);
    ASSERT_EQ(dims.size(), 13u);

    // As soon as each command ends, each dimension holds a block of its own
    // that draws it, and the inquiries name it.
    std::map<Handle, std::string> names;
    for (const Made& m : dims) {
        SCOPED_TRACE(m.what);
        draws_as_laid_out(h.drawing(), m.handle, m.what);
        const auto* dim = (*h.drawing().entity(m.handle))->kind.get<Dimension>();
        ASSERT_TRUE(dim->block);
        names[m.handle] = *dim->block;
        const json args = {{"handles", {m.handle.hex()}}};
        EXPECT_EQ(answered(s, "properties", args, m.handle), json(*dim->block)) << "properties";
        // The listing gives the dimension's data as JSON text.
        auto listed = s.execute("list", args);
        ASSERT_TRUE(listed.ok());
        const std::string text = listed->get().value("message", "");
        EXPECT_NE(text.find("\"block\":\"" + *dim->block + "\""), std::string::npos)
            << "list: " << text;
        EXPECT_EQ(answered(s, "entities", {{"type", "dimension"}}, m.handle), json(*dim->block))
            << "entities";
    }
    std::set<std::string> distinct;
    for (const auto& [handle, name] : names) distinct.insert(name);
    EXPECT_EQ(distinct.size(), dims.size()) << "two dimensions share a block";
    EXPECT_EQ(dimension_blocks(h.drawing()), distinct);

    std::vector<std::string> files;
    for (const int version : {2018, 2000}) {
        SCOPED_TRACE(version);
        const std::string first = dir.file("first_" + std::to_string(version) + ".dxf");
        const std::string second = dir.file("second_" + std::to_string(version) + ".dxf");
        const std::size_t from = s.current;
        ASSERT_TRUE(s.execute("saveas", {{"path", first}, {"version", version}}).ok());
        files.push_back(first);
        EXPECT_EQ(repeated_handles(first), std::vector<std::string>{});
        ASSERT_TRUE(s.execute("open", {{"path", first}}).ok());
        // The save wrote each dimension's own block, and no second one.
        const Drawing& back = h.drawing();
        EXPECT_EQ(dimension_blocks(back), distinct);
        for (const auto& [handle, name] : names) {
            const auto* e = back.entity(handle);
            ASSERT_TRUE(e) << handle.hex();
            const auto* dim = (*e)->kind.get<Dimension>();
            ASSERT_NE(dim, nullptr);
            EXPECT_EQ(dim->block, std::optional<std::string>(name)) << handle.hex();
            const auto* was = h.session().docs[from].drawing->block(name);
            const auto* is = back.block(name);
            ASSERT_TRUE(was && is) << name;
            EXPECT_EQ((*is)->entities.size(), (*was)->entities.size()) << name;
        }
        // Saved again, the blocks and entities are those of the file it
        // was opened from, names and handles alike. (A new drawing's header
        // gains the variables a read one has, which is no matter here.)
        ASSERT_TRUE(s.execute("saveas", {{"path", second}, {"version", version}}).ok());
        for (const char* section : {"BLOCKS", "ENTITIES"}) {
            const std::string a = section_text(file_test::slurp(first), section);
            const std::string b = section_text(file_test::slurp(second), section);
            EXPECT_FALSE(a.empty()) << section;
            EXPECT_EQ(zendral_io::test::first_difference(a, b), "")
                << "the second save differs from the first in " << section;
        }
        s.current = from;
    }
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> found = zendral_io::test::census_of(files, dimensions_script());
    ASSERT_EQ(found.size(), files.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(files[k]);
        ASSERT_TRUE(found[k].is_object()) << found[k].dump();
        for (const auto& [handle, name] : names) {
            ASSERT_TRUE(found[k].contains(handle.hex())) << handle.hex();
            const json& one = found[k][handle.hex()];
            EXPECT_EQ(one["block"], json(name)) << handle.hex();
            EXPECT_TRUE(one["block_found"].get<bool>()) << handle.hex();
        }
    }
}

TEST(DimMeasureSave, EditedDimensionsDrawTheirBlockAgainUnderItsName) {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    ASSERT_TRUE(s.execute("line", {{"points", {{0, 0}, {10, 0}}}}).ok());
    const std::vector<Handle> added =
        made(h, "dimlinear", {{"p1", {0, 0}}, {"p2", {10, 0}}, {"at", {5, -5}}});
    ASSERT_EQ(added.size(), 1u);
    const Handle dim = added.front();
    const auto block_of = [&] {
        const auto* d = (*h.drawing().entity(dim))->kind.get<Dimension>();
        return d->block;
    };
    const std::optional<std::string> name = block_of();
    ASSERT_TRUE(name);
    // What the block draws, and on which layer.
    const auto contents = [&] {
        std::vector<std::pair<zendral_model::EntityKind, std::string>> out;
        for (const zendral_model::EntityPtr& e : (*h.drawing().block(*name))->entities)
            out.emplace_back(e->kind, e->common.layer);
        return out;
    };
    const std::string style = (*h.drawing().entity(dim))->kind.get<Dimension>()->style;

    struct Edit {
        const char* what;
        const char* command;
        json args;
    };
    const std::string hex = dim.hex();
    const std::vector<Edit> edits = {
        {"move", "move", {{"handles", {hex}}, {"delta", {0, 5}}}},
        {"stretch", "stretch", {{"window", {{9, -12}, {12, 8}}}, {"delta", {5, 0}}}},
        {"style", "dimstyle", {{"name", style}, {"textHeight", 0.5}}},
        {"text override", "dimoverride", {{"handles", {hex}}, {"text", "Span <>"}}},
        {"layer", "properties.set", {{"handles", {hex}}, {"layer", "Defpoints"}}},
    };
    std::vector<std::vector<std::pair<zendral_model::EntityKind, std::string>>> before_each;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        before_each.push_back(contents());
        auto r = s.execute(e.command, e.args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(block_of(), name);
        draws_as_laid_out(h.drawing(), dim, e.what);
        EXPECT_NE(contents(), before_each.back()) << "the block did not change";
        EXPECT_EQ(dimension_blocks(h.drawing()), std::set<std::string>{*name});
    }
    // Each undo brings the block back as it was before that edit.
    for (std::size_t k = edits.size(); k-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + edits[k].what);
        ASSERT_TRUE(s.execute("undo", json::object()).ok());
        EXPECT_EQ(block_of(), name);
        EXPECT_EQ(contents(), before_each[k]);
    }
}

} // namespace dim_measure_save
} // namespace
