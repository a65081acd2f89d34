// NEW and QNEW: plain drawings, MEASUREINIT, templates, QNEWTEMPLATE and the
// shared count of new drawings.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "dxf_audit_run.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/library.hpp"
#include "zendral_render/dim_layout.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::View;
namespace fl = zendral_engine::cmd::file;
using file_test::Routed;
using file_test::TempDir;

// QNEWTEMPLATE set for one test and put back afterwards.
struct QnewTemplate {
    std::string before = fl::templates::qnew_template();
    explicit QnewTemplate(const std::string& path) { fl::templates::set_qnew_template(path); }
    ~QnewTemplate() { fl::templates::set_qnew_template(before.empty() ? "." : before); }
};

// MEASUREINIT set for one test and put back afterwards.
struct Measureinit {
    std::uint8_t before = zendral_engine::MEASUREINIT.load();
    explicit Measureinit(std::uint8_t units) { zendral_engine::MEASUREINIT = units; }
    ~Measureinit() { zendral_engine::MEASUREINIT = before; }
};

// A template with one line from (0,0) to (40,20), metric units.
std::string template_with_a_line(const TempDir& dir) {
    const std::string path = dir.file("line.dxf");
    file_test::spit(path, "0\nSECTION\n2\nHEADER\n9\n$MEASUREMENT\n70\n1\n0\nENDSEC\n"
                          "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n40\n21\n"
                          "20\n0\nENDSEC\n0\nEOF\n");
    return path;
}

json run(Session& s, const json& args) {
    auto r = s.execute("new", args);
    EXPECT_TRUE(r) << args.dump() << ": " << (r ? "" : r.error().text());
    return r ? r->get() : json();
}

TEST(FileNew, PlainDrawingsTakeTheirUnitsAndTheFirstView) {
    struct Case {
        json args;
        bool metric;
        View view;
    };
    const Case cases[] = {
        {json(nullptr), false, {{6.0, 4.5}, 10.0}},
        {json::object(), false, {{6.0, 4.5}, 10.0}},
        {{{"metric", true}}, true, {{210.0, 148.5}, 297.0}},
        {{{"metric", false}}, false, {{6.0, 4.5}, 10.0}},
        // Only a JSON boolean counts.
        {{{"metric", 1}}, false, {{6.0, 4.5}, 10.0}},
        {{{"metric", "yes"}}, false, {{6.0, 4.5}, 10.0}},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        EXPECT_EQ(run(s, c.args), (json{{"index", 0}, {"title", "Drawing1"}})) << c.args.dump();
        ASSERT_EQ(s.docs.size(), 1u);
        const auto& doc = s.docs[0];
        EXPECT_EQ(doc.drawing->header.i64("MEASUREMENT", -1), c.metric ? 1 : 0) << c.args.dump();
        EXPECT_EQ(doc.view(), c.view) << c.args.dump();
        EXPECT_FALSE(doc.path.has_value());
        EXPECT_EQ(doc.saved, doc.drawing) << "a new drawing starts saved";
    }
}

TEST(FileNew, MeasureinitDecidesTheUnitsWhenTheArgumentsDoNot) {
    struct Case {
        std::uint8_t measureinit;
        json args;
        bool metric;
    };
    const Case cases[] = {
        {1, json(nullptr), true},         // typed NEW, Ctrl+N, File > New
        {1, json::object(), true},        // the Start tab's New
        {1, {{"metric", nullptr}}, true}, // null is absent
        {1, {{"metric", false}}, false},  // asked for: imperial
        {1, {{"metric", 1}}, false},      // only a boolean asks for metric
        {0, json(nullptr), false},        // the default
        {0, {{"metric", true}}, true},    // the Start tab's New (metric)
    };
    for (const Case& c : cases) {
        const Measureinit units(c.measureinit);
        Session s = Session::empty();
        run(s, c.args);
        ASSERT_EQ(s.docs.size(), 1u);
        const zendral_model::Drawing& d = *s.docs[0].drawing;
        const auto label = "MEASUREINIT " + std::to_string(c.measureinit) + " " + c.args.dump();
        if (c.metric) {
            EXPECT_EQ(d.header, zendral_model::Drawing::new_metric().header) << label;
            EXPECT_EQ(d.dim_styles.size(), 2u) << label;
            EXPECT_EQ(s.docs[0].view(), (View{{210.0, 148.5}, 297.0})) << label;
        } else {
            EXPECT_EQ(d.header, zendral_model::Header::imperial()) << label;
            EXPECT_EQ(s.docs[0].view(), (View{{6.0, 4.5}, 10.0})) << label;
        }
    }
}

TEST(FileNew, MeasureinitIsAProcessWideVariableOfZeroOrOne) {
    const Measureinit units(0);
    Session s = Session::empty(); // no drawing needed
    EXPECT_EQ(zendral_engine::sysvars::get(s, " measureinit "), json(0));
    ASSERT_TRUE(zendral_engine::sysvars::set(s, "MEASUREINIT", json("1")));
    EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 1);
    for (const json& bad : {json(2), json(-1), json(0.5), json("metric"), json(nullptr)}) {
        auto r = zendral_engine::sysvars::set(s, "MEASUREINIT", bad);
        ASSERT_FALSE(r) << bad.dump();
        EXPECT_EQ(r.error().text(),
                  "invalid parameters for `setvar`: invalid value for MEASUREINIT");
        EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 1) << bad.dump();
    }
}

TEST(FileNew, HatchesAndDimensionsOfAMetricNewDrawingTakeMetricSizes) {
    const Measureinit units(1);
    Session s = Session::empty();
    ASSERT_TRUE(s.execute("new", json(nullptr)));
    {
        zendral_model::Drawing& d = zendral_model::make_mut(s.docs[0].drawing);
        const zendral_geom::Vec2 c[] = {{0, 0}, {15, 0}, {15, 10}, {0, 10}};
        for (int i = 0; i < 4; ++i) {
            const auto a = c[i];
            const auto b = c[(i + 1) % 4];
            ASSERT_TRUE(d.add(
                zendral_model::Space::model(), {},
                zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
        }
    }
    auto hatch = s.execute("hatch", {{"points", {{5, 5}}}});
    ASSERT_TRUE(hatch) << hatch.error().text();
    auto dim = s.execute("dimlinear", {{"p1", {0, 0}}, {"p2", {15.5, 0}}, {"at", {7, -5}}});
    ASSERT_TRUE(dim) << dim.error().text();

    const zendral_model::Drawing& d = *s.docs[0].drawing;
    const auto entity = [&](const json& handle) {
        return *d.entity(*zendral_model::Handle::parse_hex(handle.get<std::string>()));
    };
    const auto& h = *entity(hatch->get().at("handles").at(0))->kind.get<zendral_model::Hatch>();
    EXPECT_EQ(h.pattern, "ANSI31");
    const auto lines = zendral_model::library::library_lines(d, h);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].delta[1], 3.175);

    const auto& dimension = *entity(dim->get().at("handle"))->kind.get<zendral_model::Dimension>();
    const auto layout = zendral_render::dim::dimension_in(d, dimension);
    // ISO-25: two decimals, trailing zeros left out (an imperial drawing
    // shows 15.5000 at 0.18).
    EXPECT_EQ(layout.plain, "15.5");
    EXPECT_DOUBLE_EQ(layout.text_height, 2.5);
}

// Other readers take the settings of dimensions from the header alone: a
// metric new drawing saved as DXF, in every release, ASCII and binary, holds
// the ISO-25 style's settings there (not the imperial defaults those readers
// would fall back on), and opens again with the header it had.
TEST(FileNew, AMetricNewDrawingSavedAsDxfHoldsItsDimensionSettingsInTheHeader) {
    Routed io;
    TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    ASSERT_TRUE(h.type(R"(new {"metric": true})"));
    const std::size_t drawing = s.current;
    ASSERT_TRUE(h.type(R"(dimlinear {"p1": [0, 0], "p2": [160, 0], "at": [80, -10]})"));
    const zendral_model::Header header = s.docs[drawing].drawing->header;
    ASSERT_NE(header.get("DIMSCALE"), nullptr);
    ASSERT_EQ(header.get("DIMDEC"), nullptr);

    const bool theirs = zendral_io::test::independent_reader_present();
    const std::string script = file_test::io_data("dxf_header_vars.py");
    for (const char* year : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        for (const bool binary : {false, true}) {
            const std::string label = std::string(year) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const std::string path =
                dir.file(std::string("metric_") + year + (binary ? "_b" : "_a") + ".dxf");
            ASSERT_TRUE(h.type(R"(document.switch {"index": )" + std::to_string(drawing) + "}"));
            ASSERT_TRUE(h.type(R"(saveas {"path": ")" + path + R"(", "version": )" + year +
                               R"(, "binary": )" + (binary ? "true" : "false") + "}"));

            if (theirs) {
                const auto run = zendral_io::test::run_dxf_audit(
                    script, {path, "DIMSTYLE", "DIMSCALE", "DIMDEC", "DIMTXT", "DIMASZ", "DIMEXO",
                             "DIMGAP", "DIMTAD", "DIMZIN"});
                ASSERT_TRUE(run.has_value());
                EXPECT_EQ(run->status, 0) << run->output;
                EXPECT_EQ(json::parse(run->output, nullptr, false),
                          json::array({{{"DIMSTYLE", "ISO-25"},
                                        {"DIMSCALE", 1.0},
                                        {"DIMDEC", 2},
                                        {"DIMTXT", 2.5},
                                        {"DIMASZ", 2.5},
                                        {"DIMEXO", 0.625},
                                        {"DIMGAP", 0.625},
                                        {"DIMTAD", 1},
                                        {"DIMZIN", 8}}}))
                    << run->output;
            }

            // Opened again, the drawing has the header it had.
            ASSERT_TRUE(h.type(R"(open {"path": ")" + path + R"("})"));
            const zendral_model::Header& back = s.docs[s.current].drawing->header;
            for (const zendral_model::DimVar& v : zendral_model::kDimVars) {
                const zendral_model::HVal* was = header.get(v.var);
                const zendral_model::HVal* now = back.get(v.var);
                EXPECT_EQ(now != nullptr, was != nullptr) << v.var;
                if (was && now) {
                    EXPECT_EQ(*now, *was) << v.var;
                }
            }
            ASSERT_TRUE(h.type("close"));
        }
    }
    if (!theirs)
        GTEST_SKIP() << "python3-ezdxf is not installed; the independent reader did not run";
}

TEST(FileNew, TheTemplateChoiceFollowsTheArguments) {
    Routed io;
    TempDir dir;
    const std::string line = template_with_a_line(dir);
    const QnewTemplate qnew(line);
    struct Case {
        json args;
        bool from_template;
    };
    const Case cases[] = {
        {json(nullptr), true},                                      // QNEWTEMPLATE
        {json::object(), true},                                     // QNEWTEMPLATE
        {{{"template", nullptr}}, true},                            // null is absent
        {{{"template", "."}}, false},                               // none, over QNEWTEMPLATE
        {{{"template", "   "}}, false},                             // blanks are none
        {{{"metric", false}}, false},                               // units given: plain
        {{{"metric", true}, {"template", " " + line + " "}}, true}, // trimmed, metric ignored
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        const json result = run(s, c.args);
        ASSERT_EQ(s.docs.size(), 1u) << c.args.dump();
        EXPECT_EQ(result.contains("template"), c.from_template) << c.args.dump();
        EXPECT_EQ(s.docs[0].drawing->model.size(), c.from_template ? 1u : 0u) << c.args.dump();
        if (c.from_template) {
            EXPECT_EQ(result["template"], line);
        }
    }
}

TEST(FileNew, ATemplateOpensUntitledWithItsViewAndNoPath) {
    Routed io;
    TempDir dir;
    const std::string line = template_with_a_line(dir);
    Session s = Session::empty();
    s.new_drawing(false);
    EXPECT_EQ(run(s, {{"template", line}}),
              (json{{"index", 1}, {"title", "Drawing2"}, {"template", line}}));
    ASSERT_EQ(s.docs.size(), 2u);
    const auto& doc = s.docs[1];
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(doc.name, "Drawing2");
    EXPECT_FALSE(doc.path.has_value());
    EXPECT_EQ(doc.saved, doc.drawing);
    // Framed on the line: height max(20, 40 × 800 / 1200) × 1.1.
    EXPECT_EQ(doc.view().center, (zendral_geom::Vec2{20.0, 10.0}));
    EXPECT_NEAR(doc.view().height, 29.333333333333336, 1e-9);
    // The next plain drawing goes on counting.
    EXPECT_EQ(run(s, json::object())["title"], "Drawing3");
    EXPECT_EQ(file_test::slurp(line).find("LINE") != std::string::npos, true)
        << "the template is only read";
}

TEST(FileNew, AnEmptyTemplateShowsItsLimits) {
    Routed io;
    TempDir dir;
    struct Case {
        const char* limits; // the LIMMIN and LIMMAX groups
        View view;
    };
    const Case cases[] = {
        {"9\n$LIMMIN\n10\n-10\n20\n0\n9\n$LIMMAX\n10\n30\n20\n50\n", {{10.0, 25.0}, 50.0}},
        // Equal on one axis: the view stays as opening left it.
        {"9\n$LIMMIN\n10\n0\n20\n5\n9\n$LIMMAX\n10\n30\n20\n5\n", {{6.0, 4.5}, 10.0}},
        // The corners the wrong way round.
        {"9\n$LIMMIN\n10\n30\n20\n0\n9\n$LIMMAX\n10\n10\n20\n50\n", {{6.0, 4.5}, 10.0}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("empty.dxf");
        file_test::spit(path,
                        std::string("0\nSECTION\n2\nHEADER\n") + c.limits + "0\nENDSEC\n0\nEOF\n");
        Session s = Session::empty();
        run(s, {{"template", path}});
        ASSERT_EQ(s.docs.size(), 1u);
        EXPECT_EQ(s.docs[0].view(), c.view) << c.limits;
        EXPECT_TRUE(s.docs[0].previous_views.empty()) << "the limits view records no previous view";
    }
}

TEST(FileNew, TemplateAndPlainCreationsShareOneCount) {
    Routed io;
    TempDir dir;
    const std::string line = template_with_a_line(dir);
    Session s = Session::empty();
    EXPECT_EQ(run(s, json::object())["title"], "Drawing1");
    EXPECT_EQ(run(s, {{"template", line}})["title"], "Drawing2");
    EXPECT_EQ(run(s, {{"metric", true}})["title"], "Drawing3");
    EXPECT_EQ(s.current, 2u);
}

TEST(FileNew, FailuresNameNewAndCreateNothing) {
    Routed io;
    TempDir dir;
    const std::string broken = dir.file("broken.dxf");
    file_test::spit(broken, "this is no drawing");
    io.route().read = [](std::string_view bytes, std::string_view) -> fl::ReadResult {
        if (bytes == "this is no drawing") return zendral_base::fail(std::string("not a DXF file"));
        return file_test::dxf_read(bytes, "x.dxf");
    };
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"template", 3}}, "invalid parameters for `new`: `template` must be a file path"},
        {{{"template", json::array()}},
         "invalid parameters for `new`: `template` must be a file path"},
        {{{"template", dir.file("missing.dwt")}},
         "invalid parameters for `new`: template " + dir.file("missing.dwt") +
             ": No such file or directory"},
        {{{"template", broken}},
         "invalid parameters for `new`: template " + broken + ": not a DXF file"},
        {{{"template", "/dev/zero"}},
         "invalid parameters for `new`: template /dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        s.new_drawing(true);
        auto r = s.execute("new", c.args);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(s.docs.size(), 1u);
        EXPECT_EQ(s.current, 0u);
        EXPECT_EQ(s.untitled_count, 1u) << "a failed template takes no number";
    }
}

TEST(FileNew, TypedNewUsesTheDefaultTemplate) {
    Routed io;
    TempDir dir;
    const std::string line = template_with_a_line(dir);
    const QnewTemplate qnew(" . ");
    EXPECT_EQ(fl::templates::qnew_template(), "");

    zendral_engine::testing::Harness h;
    ASSERT_TRUE(h.type("qnew"));
    EXPECT_EQ(h.session().docs.size(), 2u);
    EXPECT_EQ(h.session().docs[1].drawing->model.size(), 0u);

    fl::templates::set_qnew_template(line);
    ASSERT_TRUE(h.type("new"));
    ASSERT_EQ(h.session().docs.size(), 3u);
    EXPECT_EQ(h.session().docs[2].drawing->model.size(), 1u);
    EXPECT_EQ(h.session().docs[2].name, "Drawing3");
}

} // namespace
