// AUDIT and RECOVER: audit without fix changes nothing, audit with fix is one
// undo step, the typed machines, recovery of sound, truncated and hostile
// files, and failed recoveries that leave the session as it was.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "cmd/upkeep/audit.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"

// Named, not anonymous: the unity build puts these cases beside other
// test files' helpers of the same names.
namespace audit_cmd_test {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
namespace fl = zendral_engine::cmd::file;
using file_test::error_of;
using file_test::ok;
using file_test::Routed;
using file_test::TempDir;

// The file hooks of the file tests, and the damaged-file reading of io.
struct Hooks : Routed {
    Hooks() {
        static std::once_flag once;
        std::call_once(once, [] {
            fl::RECOVER_READ.set([](std::string_view bytes,
                                    std::string_view name) -> fl::ReadResult {
                if (file_test::route().read) return file_test::route().read(bytes, name);
                auto d = zendral_io::dxf_read::read_past_damage(bytes);
                if (!d) return zendral_base::fail(d.error().display());
                return std::move(*d);
            });
        });
    }
};

void add(Session& s, std::uint64_t h, zendral_model::Vec3 a, zendral_model::Vec3 b) {
    Drawing* d = *s.doc_mut();
    d->model.push(Entity{Handle{h}, {}, EntityKind{zendral_model::Line{a, b}}});
    d->next_handle = std::max<std::uint64_t>(d->next_handle, h + 1);
}

// A current drawing with one zero-length line (handle 2A) and one sound line.
void damaged(Session& s) {
    add(s, 0x2A, {1, 2, 0}, {1, 2, 0});
    add(s, 0x2B, {0, 0, 0}, {5, 0, 0});
    s.docs[s.current].saved = s.docs[s.current].drawing;
}

constexpr const char* kLineFound = "Model: object 2A: Line has zero length";

TEST(AuditCommand, WithoutFixNothingChanges) {
    for (const json& args : {json::object(), json{{"fix", false}}, json{{"fix", "yes"}}}) {
        Harness h;
        Session& s = h.session();
        damaged(s);
        const auto drawing = s.docs[0].drawing;
        const auto revision = s.docs[0].revision;
        const json r = ok(s, "audit", args);
        EXPECT_EQ(r["errors"], 1);
        EXPECT_EQ(r["fixed"], 0);
        EXPECT_EQ(r["message"], std::string(kLineFound) +
                                    "\nAudit: 1 error found, 0 fixed.\n"
                                    "Run AUDIT and answer Yes to fix them.");
        EXPECT_EQ(s.docs[0].drawing, drawing) << args.dump();
        EXPECT_EQ(s.docs[0].revision, revision);
        EXPECT_TRUE(s.docs[0].undo.empty());
    }
}

TEST(AuditCommand, FixIsOneUndoStep) {
    Harness h;
    Session& s = h.session();
    damaged(s);
    const auto before = s.docs[0].drawing;
    const json r = ok(s, "audit", {{"fix", true}});
    EXPECT_EQ(r["errors"], 1);
    EXPECT_EQ(r["fixed"], 1);
    EXPECT_EQ(r["issues"][0]["handle"], "2A");
    EXPECT_EQ(s.docs[0].drawing->model.size(), 1u);
    EXPECT_TRUE(s.docs[0].is_dirty());
    // The undo step holds the very drawing the audit started from.
    ASSERT_EQ(s.docs[0].undo.size(), 1u);
    EXPECT_EQ(s.docs[0].undo[0].label, "Audit");
    auto undone = s.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(s.docs[0].drawing, before);

    // A sound drawing is left as it is, with no undo step.
    Harness sound;
    const auto same = sound.session().docs[0].drawing;
    const json clean = ok(sound.session(), "audit", {{"fix", true}});
    EXPECT_EQ(clean["errors"], 0);
    EXPECT_EQ(clean["fixed"], 0);
    EXPECT_EQ(clean["issues"], json::array());
    EXPECT_EQ(sound.session().docs[0].drawing, same);
    EXPECT_TRUE(sound.session().docs[0].undo.empty());
}

TEST(AuditCommand, NeedsADrawing) {
    Session s = Session::empty();
    auto r = zendral_engine::cmd::audit::run_audit(s, json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no active document");
    EXPECT_FALSE(s.execute("audit", json::object()));
}

TEST(AuditCommand, TypedAnswers) {
    {
        Harness h;
        damaged(h.session());
        ASSERT_TRUE(h.type("audit"));
        EXPECT_EQ(h.prompt(), "AUDIT Fix any errors detected? [Yes/No] <N>:");
        h.echoed();
        ASSERT_TRUE(h.type("maybe"));
        EXPECT_EQ(h.echoed(),
                  std::vector<std::string>{"AUDIT: answer Yes or No"});
        EXPECT_EQ(h.prompt(), "AUDIT Fix any errors detected? [Yes/No] <N>:");
        ASSERT_TRUE(h.type("y"));
        EXPECT_EQ(h.echoed(), (std::vector<std::string>{std::string(kLineFound) + " (removed)",
                                                        "Audit: 1 error found, 1 fixed."}));
        EXPECT_EQ(h.prompt(), "Command:");
        EXPECT_EQ(h.drawing().model.size(), 1u);
        ASSERT_EQ(h.session().docs[0].undo.size(), 1u);
        EXPECT_EQ(h.session().docs[0].undo[0].label, "Audit");
    }
    {
        // Enter checks without fixing.
        Harness h;
        damaged(h.session());
        const auto drawing = h.session().docs[0].drawing;
        ASSERT_TRUE(h.type("audit"));
        h.echoed();
        ASSERT_TRUE(h.enter());
        EXPECT_EQ(h.echoed(), (std::vector<std::string>{kLineFound, "Audit: 1 error found, 0 fixed.",
                                                        "Run AUDIT and answer Yes to fix them."}));
        EXPECT_EQ(h.session().docs[0].drawing, drawing);
        EXPECT_TRUE(h.session().docs[0].undo.empty());
    }
}

// --- RECOVER ---

// The legal but extreme drawings of the shared sample corpus (ZENDRAL_CORPUS,
// else the shared one); tests that use them skip when they are missing.
std::string recover_data(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return std::string(dir ? dir : "/work/shared/corpus") + "/hostile/" + std::string(name);
}

bool have_corpus() {
    return std::filesystem::exists(recover_data("cycle_2.dxf"));
}

// A DXF file of `n` lines from (i, 0) to (i, 1), written by the file code.
std::string lines_file(int n) {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < n; ++i)
        (void)d.add(zendral_model::Space::model(), {},
                    EntityKind{zendral_model::Line{{double(i), 0, 0}, {double(i), 1, 0}}});
    auto bytes = file_test::dxf_write(d, "lines.dxf", {});
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::string();
}

TEST(RecoverCommand, SoundFileByPathAndAsACopy) {
    Hooks hooks;
    TempDir dir;
    const std::string path = dir.file("plan.dxf");
    file_test::spit(path, lines_file(3));

    Harness h;
    Session& s = h.session();
    const json r = ok(s, "recover", {{"path", path}});
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["fixed"], 0);
    EXPECT_EQ(r["index"], 1);
    EXPECT_EQ(r["uid"], s.docs[1].id);
    EXPECT_EQ(r["message"], "Audit: 0 errors found, 0 fixed.");
    ASSERT_EQ(s.docs.size(), 2u);
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(s.docs[1].path, path);
    EXPECT_EQ(s.docs[1].name, "plan.dxf");
    EXPECT_FALSE(s.docs[1].is_dirty());
    EXPECT_EQ(s.docs[1].drawing->model.size(), 3u);

    const json copy = ok(s, "recover", {{"path", path}, {"copy", true}, {"title", "Rescued"}});
    EXPECT_EQ(copy["index"], 2);
    EXPECT_EQ(s.docs[2].path, std::nullopt);
    EXPECT_EQ(s.docs[2].name, "Rescued");
    EXPECT_TRUE(s.docs[2].is_dirty());
}

TEST(RecoverCommand, RepairsWhatItReadsAndCountsTheRepairsAsChanges) {
    if (!have_corpus()) GTEST_SKIP() << "no sample corpus at " << recover_data("");
    Hooks hooks;
    Harness h;
    Session& s = h.session();
    const json r = ok(s, "recover", {{"path", recover_data("cycle_2.dxf")}});
    EXPECT_GT(r["errors"], 0);
    EXPECT_EQ(r["fixed"], r["errors"]);
    bool cycle = false;
    for (const json& i : r["issues"]) cycle = cycle || i["kind"] == "blockCycle";
    EXPECT_TRUE(cycle) << r.dump();
    EXPECT_TRUE(s.docs[1].is_dirty());
    // What was recovered holds no cycle any more.
    const json again = ok(s, "audit", json::object());
    EXPECT_EQ(again["errors"], 0) << again.dump();
}

TEST(RecoverCommand, TruncatedFileOpensWhatCouldBeRead) {
    Hooks hooks;
    const std::string whole = lines_file(40);
    const std::size_t entities = whole.find("ENTITIES");
    const std::size_t objects = whole.find("OBJECTS");
    ASSERT_NE(entities, std::string::npos);
    ASSERT_NE(objects, std::string::npos);
    // Cuts inside the entities: in the middle of a line, right after a group
    // code (its value is missing) and right after a value. Lines alternate
    // code and value, the first being a code.
    const std::size_t middle = entities + (objects - entities) / 2;
    std::size_t after_code = 0;
    std::size_t after_value = 0;
    std::size_t line = 0;
    for (std::size_t at = 0; at < whole.size() && (!after_code || !after_value); ++at) {
        if (whole[at] != '\n') continue;
        if (at > middle) (line % 2 == 0 ? after_code : after_value) = at + 1;
        ++line;
    }
    for (const std::size_t cut : {middle, after_code, after_value}) {
        SCOPED_TRACE(cut);
        const std::string cut_bytes = whole.substr(0, cut);
        Harness h;
        Session& s = h.session();
        const json args{{"data", fl::base64_encode(cut_bytes)}, {"name", "cut.dxf"}};
        const json r = ok(s, "recover", args);
        // Nothing the cut left is broken enough for the audit to find.
        EXPECT_EQ(r["errors"], 0) << r.dump();
        ASSERT_EQ(s.docs.size(), 2u);
        const Drawing& got = *s.docs[1].drawing;
        EXPECT_GT(got.model.size(), 5u);
        EXPECT_LT(got.model.size(), 40u);
        // The lines that were read are the first ones of the file, whole:
        // the line the cut went through is left out.
        double x = 0.0;
        for (const auto& e : got.model) {
            const auto* l = e->kind.get<zendral_model::Line>();
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->a.x, x);
            EXPECT_EQ(l->b.y, 1.0);
            x += 1.0;
        }
        // The reading note says where reading stopped.
        ASSERT_FALSE(r["warnings"].empty()) << r.dump();
        EXPECT_TRUE(r["warnings"][0].get<std::string>().starts_with("the file is damaged ("))
            << r.dump();
        // OPEN takes a file that the cut leaves with a group code without
        // its value as one cut before that line, and says it was cut short.
        if (cut == after_code) {
            auto opened = s.execute("open", args);
            ASSERT_TRUE(opened) << opened.error().text();
            EXPECT_EQ(s.docs.size(), 3u);
            EXPECT_NE(opened->get().dump().find("it may have been cut short"), std::string::npos)
                << opened->get().dump();
        }
    }
}

TEST(RecoverCommand, HostileFilesAreRecoveredAndLeftWithoutCycles) {
    if (!have_corpus()) GTEST_SKIP() << "no sample corpus at " << recover_data("");
    Hooks hooks;
    for (const char* name : {"cycle_2.dxf", "cycle_50.dxf", "self_insert_plain.dxf",
                             "minsert_32767x32767.dxf", "dimension_block_self.dxf",
                             "fanout_10x9.dxf"}) {
        SCOPED_TRACE(name);
        Harness h;
        Session& s = h.session();
        const json r = ok(s, "recover", {{"path", recover_data(name)}});
        ASSERT_EQ(s.docs.size(), 2u);
        EXPECT_EQ(r["errors"], r["fixed"]);
        EXPECT_EQ(ok(s, "audit", json::object())["errors"], 0);
    }
}

TEST(RecoverCommand, FailuresLeaveTheSessionAsItWas) {
    Hooks hooks;
    TempDir dir;
    struct Case {
        json args;
        std::string error;
    };
    const std::string missing = dir.file("missing.dxf");
    const Case cases[] = {
        {json::object(), "invalid parameters for `recover`: `path` or `data` (base64) is required"},
        {{{"path", 5}}, "invalid parameters for `recover`: `path` or `data` (base64) is required"},
        {{{"path", missing}},
         "invalid parameters for `recover`: " + missing + ": No such file or directory"},
        {{{"data", "!!"}}, "invalid parameters for `recover`: invalid base64"},
        {{{"data", fl::base64_encode("hello")}, {"name", "x.dxf"}},
         "invalid parameters for `recover`: x.dxf can't be read: line 1: bad group code "
         "`hello`"},
        {{{"data", fl::base64_encode("0\nEOF\n")}},
         "invalid parameters for `recover`: Drawing.dxf can't be read: no sections found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Harness h;
        Session& s = h.session();
        const auto drawing = s.docs[0].drawing;
        h.echoed();
        EXPECT_EQ(error_of(s, "recover", c.args), c.error);
        EXPECT_EQ(s.docs.size(), 1u);
        EXPECT_EQ(s.current, 0u);
        EXPECT_EQ(s.docs[0].drawing, drawing);
        EXPECT_TRUE(h.echoed().empty());
    }

    // A reader that throws is a refusal too.
    Harness h;
    hooks.route().read = [](std::string_view, std::string_view) -> fl::ReadResult {
        throw std::runtime_error("boom");
    };
    EXPECT_EQ(error_of(h.session(), "recover",
                       {{"data", fl::base64_encode("0\nSECTION\n")}, {"name", "y.dxf"}}),
              "invalid parameters for `recover`: y.dxf can't be read: the file could not be read");
    EXPECT_EQ(h.session().docs.size(), 1u);
}

TEST(RecoverCommand, TypedPathInQuotes) {
    Hooks hooks;
    TempDir dir;
    const std::string path = dir.file("with blanks in.dxf");
    file_test::spit(path, lines_file(2));
    Harness h;
    ASSERT_TRUE(h.type("recover"));
    EXPECT_EQ(h.prompt(), "RECOVER Enter name of drawing file to recover:");
    ASSERT_TRUE(h.type("  \"" + path + "\"  "));
    EXPECT_EQ(h.prompt(), "Command:");
    ASSERT_EQ(h.session().docs.size(), 2u);
    EXPECT_EQ(h.session().docs[1].path, path);
    EXPECT_EQ(h.session().docs[1].name, "with blanks in.dxf");

    // A file that cannot be read keeps the prompt; Enter cancels.
    ASSERT_TRUE(h.type("recover"));
    h.echoed();
    ASSERT_TRUE(h.type(dir.file("nope.dxf")));
    EXPECT_EQ(h.echoed(), std::vector<std::string>{"RECOVER: " +
                                                   dir.file("nope.dxf") +
                                                   ": No such file or directory"});
    EXPECT_EQ(h.prompt(), "RECOVER Enter name of drawing file to recover:");
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(h.session().docs.size(), 2u);
}

} // namespace audit_cmd_test
