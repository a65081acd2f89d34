// Runs of random commands, undone back to where they started, give back the
// drawing they started from byte for byte in its saved form: whatever the
// upkeep after each command did to associative hatches and dimensions, and
// with UNDO, U and REDO among the commands, given as JSON calls or typed.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Hatch;

// The shared sample corpus (ZENDRAL_CORPUS, else the shared one).
std::string corpus(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return (std::filesystem::path(dir ? dir : "/work/shared/corpus") / std::string(name)).string();
}

// The drawing's saved form: the DXF text that a save writes.
std::string saved_form(Session& s) {
    auto r = s.execute("document.bytes", json::object());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    if (!r.ok()) return {};
    return zendral_engine::cmd::file::base64_decode(r->get()["data"].get<std::string>())
        .value_or(std::string());
}

// The first line where two DXF texts differ, for the failure message.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        if (a[i] == '\n') ++line;
        ++i;
    }
    const auto around = [&](const std::string& t) {
        const std::size_t from = t.rfind('\n', i == 0 ? 0 : i - 1);
        const std::size_t start = from == std::string::npos ? 0 : from + 1;
        return t.substr(start, t.find_first_of("\r\n", start) - start);
    };
    return "line " + std::to_string(line) + ": \"" + around(a) + "\" against \"" + around(b) +
           "\"";
}

// What the random commands work on: every entity of model space, with the
// associative hatches, their boundary objects and the dimensions tied to
// geometry picked more often, since the upkeep acts on those.
struct Targets {
    std::vector<Handle> all;
    std::vector<Handle> favoured;
};

Targets targets(const Drawing& d) {
    Targets t;
    for (const EntityPtr& e : d.model) {
        t.all.push_back(e->handle);
        if (const Hatch* h = e->kind.get<Hatch>(); h != nullptr && h->associative) {
            t.favoured.push_back(e->handle);
            for (const auto& loop : h->loops)
                t.favoured.insert(t.favoured.end(), loop.sources.begin(), loop.sources.end());
        } else if (const Dimension* dim = e->kind.get<Dimension>();
                   dim != nullptr && !dim->assoc.empty()) {
            t.favoured.push_back(e->handle);
            for (const auto& tie : dim->assoc) t.favoured.push_back(tie.handle);
        }
    }
    return t;
}

struct Run {
    Session& s;
    zendral_engine::testing::Harness* typed; // the command line
    std::mt19937 rng;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    double between(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); }

    // One to three handles; half of the time one alone, since the upkeep
    // acts when a hatch or a dimension changes without what it follows.
    json handles(const Targets& t) {
        json out = json::array();
        const int n = below(2) == 0 ? 1 : 1 + below(3);
        for (int i = 0; i < n && !t.all.empty(); ++i) {
            const bool favour = !t.favoured.empty() && below(4) != 0;
            const auto& from = favour ? t.favoured : t.all;
            out.push_back(from[static_cast<std::size_t>(below(int(from.size())))].hex());
        }
        return out;
    }

    // One random command. Failing ones are part of the game: they must
    // leave the drawing as it was.
    void step() {
        const Drawing& d = *s.docs[s.current].drawing;
        const Targets t = targets(d);
        const zendral_geom::Bounds2 box = d.extents(zendral_model::Space::model());
        const bool has_box = box.min.x <= box.max.x && box.min.y <= box.max.y;
        const auto point = [&] {
            if (!has_box) return json{between(-10, 10), between(-10, 10)};
            return json{between(box.min.x, box.max.x), between(box.min.y, box.max.y)};
        };
        const double size = has_box ? std::max(box.width(), box.height()) : 10.0;
        const auto delta = [&] {
            return json{between(-size, size) / 4, between(-size, size) / 4};
        };
        switch (below(12)) {
        case 0:
        case 1:
            (void)s.execute("move", {{"handles", handles(t)}, {"delta", delta()}});
            break;
        case 2:
            (void)s.execute("copy", {{"handles", handles(t)}, {"delta", delta()}});
            break;
        case 3:
            (void)s.execute("rotate",
                            {{"handles", handles(t)}, {"base", point()}, {"angle", between(-90, 90)}});
            break;
        case 4:
            (void)s.execute("scale",
                            {{"handles", handles(t)}, {"base", point()}, {"factor", between(0.5, 2)}});
            break;
        case 5:
            (void)s.execute("mirror", {{"handles", handles(t)}, {"p1", point()}, {"p2", point()}});
            break;
        case 6: {
            const json a = point();
            const json b{a[0].get<double>() + size / 8, a[1].get<double>() + size / 8};
            (void)s.execute("stretch", {{"window", {a, b}}, {"delta", delta()}});
            break;
        }
        case 7:
            (void)s.execute("erase", {{"handles", handles(t)}});
            break;
        case 8:
            (void)s.execute("properties.set", {{"handles", handles(t)}, {"color", 1 + below(7)}});
            break;
        case 9:
            history(false, [&] { (void)s.execute(below(2) == 0 ? "undo" : "u", json::object()); });
            break;
        case 10:
            history(true, [&] { (void)s.execute("redo", json::object()); });
            break;
        case 11: {
            const bool redo = below(2) == 0;
            history(redo, [&] {
                (void)typed->type(redo ? "redo" : "u");
                // REDO asks how many steps; Enter takes its default of one.
                if (s.running) (void)typed->enter();
            });
            break;
        }
        }
    }

    // Runs an UNDO, U or REDO and checks that a step it took put back the
    // very state that the step recorded.
    template <class F>
    void history(bool redo, F run_it) {
        zendral_engine::DocState& doc = s.docs[s.current];
        const std::deque<zendral_engine::Snapshot>& from = redo ? doc.redo : doc.undo;
        if (from.empty()) return run_it();
        const auto expected = from.back().drawing;
        const std::size_t steps = from.size();
        run_it();
        if (from.size() >= steps) return;
        ++stepped;
        if (doc.drawing != expected) ++wrong;
    }

    int stepped = 0; // steps taken through the history
    int wrong = 0;   // of them, those that did not give back the recorded state
};

// The newest entity of model space.
Handle newest(const Session& s) {
    Handle h;
    for (const EntityPtr& e : s.docs[s.current].drawing->model) h = e->handle;
    return h;
}

// Makes a plate with a hatch that follows its outline and its hole, and
// dimensions tied to its corners and to the hole; a new drawing starts with
// no steps to undo.
void make_plate(Session& s) {
    const auto run = [&](const char* name, json args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().text());
    };
    run("rectang", {{"p1", {0, 0}}, {"p2", {40, 25}}});
    const Handle plate = newest(s);
    run("circle", {{"center", {30, 12}}, {"radius", 4}});
    const Handle hole = newest(s);
    run("hatch", {{"handles", {plate.hex(), hole.hex()}}, {"associative", true}});
    run("line", {{"points", {{0, 30}, {40, 30}}}});
    run("dimlinear", {{"p1", {0, 0}}, {"p2", {40, 0}}, {"at", {20, -6}}});
    run("dimradius", {{"handle", hole.hex()}, {"at", {34, 16}}});
    s.docs[s.current].undo.clear();
}

// 500 random commands, then UNDO until no step is left: the drawing is the
// one from the start, the very shared version and the same saved bytes.
void undo_all_gives_back_the_start(zendral_engine::testing::Harness& h) {
    Session& s = h.session();
    const Targets start = targets(*s.docs[s.current].drawing);
    ASSERT_FALSE(start.favoured.empty()) << "no associative hatch or dimension to work on";

    const auto before = s.docs[s.current].drawing;
    const std::string saved_before = saved_form(s);
    ASSERT_FALSE(saved_before.empty());

    Run run{s, &h, std::mt19937(20260315)};
    for (int i = 0; i < 500; ++i) run.step();
    ASSERT_FALSE(s.docs[s.current].undo.empty());
    while (!s.docs[s.current].undo.empty()) {
        const std::size_t steps = s.docs[s.current].undo.size();
        run.history(false, [&] { ASSERT_TRUE(s.execute("undo", json::object()).ok()); });
        ASSERT_LT(s.docs[s.current].undo.size(), steps);
    }
    EXPECT_EQ(run.wrong, 0) << "of " << run.stepped << " steps through the history";
    const std::string saved_after = saved_form(s);
    EXPECT_TRUE(saved_after == saved_before) << first_difference(saved_after, saved_before);
    EXPECT_TRUE(s.docs[s.current].drawing == before) << "not the very drawing of the start";
}

TEST(UndoRandom, ANewDrawingComesBackByteForByte) {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    make_plate(h.session());
    undo_all_gives_back_the_start(h);
}

TEST(UndoRandom, ADrawingOpenedFromAFileComesBackByteForByte) {
    file_test::Routed io;
    const std::string path = corpus("sample_AC1032_ascii.dxf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    zendral_engine::testing::Harness h;
    auto opened = h.session().execute("open", {{"path", path}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    undo_all_gives_back_the_start(h);
}

} // namespace
