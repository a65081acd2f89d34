/*
 * Checks the functions that turn a command's JSON arguments into numbers, flags, strings, points,
 * object handles and support text. Most tests are tables of an argument and its expected result,
 * run through one loop that prints the argument when a check fails. Lenient readers answer a
 * missing or unusable value with a fallback or nullopt, while strict ones return an error whose
 * exact text is compared, so rewording a message breaks these tests. Arguments that are not
 * objects are fed to many of the readers through one shared list. The support text tests work on
 * real files in a scratch folder that exists for one test at a time.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zendral_engine/input/args.hpp"

#include "../engine_test_support.hpp"

namespace {

using nlohmann::json;
using zendral_model::Handle;
using zendral_engine::EngineError;
using zendral_geom::Vec2;
namespace ze = zendral_engine;

using zendral_engine::test::kInf;
using zendral_engine::test::kNaN;

// Parsing stores whole numbers from zero up as unsigned, whereas `json(42)` built from an int is
// signed. Values that JSON text cannot express, such as infinity and NaN, are therefore built in
// memory in the tables below.
json parse(const char* text) {
    return json::parse(text);
}

// The argument values that are not objects: every key of them is missing.
std::vector<json> non_objects() {
    // The string holds a word that is also used as a key, so a reader that mixed up content and
    // keys would be caught.
    return {json(nullptr), parse("[1, 2]"), json(5), json("radius"), json(true)};
}

// Gives a success a text of its own, so a call that should have failed shows up as a plain string
// mismatch instead of reading an error that is not there.
template <class T>
std::string refusal_text(const ze::EngineResult<T>& r) {
    return r.ok() ? std::string("<ok>") : r.error().text();
}

// Looks at the kind of error held, which the message text alone would not prove.
bool is_invalid_params(const EngineError& e) {
    return std::holds_alternative<EngineError::InvalidParams>(e.v);
}

TEST(Args, F64OrTakesFiniteNumbersOnly) {
    struct Case {
        json args;
        double expected;
    };
    // The fallback 9.0 appears in no input, so getting it back means the value was refused.
    // Strings and booleans are not converted: "2.5" gives 9.0, not 2.5. The largest 64-bit integer
    // has no exact double; it rounds to the same value as the literal beside it, so the exact
    // comparison holds.
    const Case cases[] = {
        {parse(R"({"r": 2.5})"), 2.5},
        {parse(R"({"r": 7})"), 7.0},
        {parse(R"({"r": -3})"), -3.0},
        {parse(R"({"r": 18446744073709551615})"), 18446744073709551615.0},
        {parse(R"({"r": "2.5"})"), 9.0},
        {parse(R"({"r": true})"), 9.0},
        {parse(R"({"r": null})"), 9.0},
        {parse(R"({"r": [1]})"), 9.0},
        {parse(R"({"other": 1})"), 9.0},
        {json{{"r", kInf}}, 9.0},
        {json{{"r", kNaN}}, 9.0},
    };
    for (const auto& c : cases) EXPECT_EQ(ze::f64_or(c.args, "r", 9.0), c.expected) << c.args;
    for (const auto& args : non_objects()) EXPECT_EQ(ze::f64_or(args, "r", 9.0), 9.0) << args;
}

TEST(Args, BoolOrAndStrParamTakeTheirOwnTypeOnly) {
    EXPECT_TRUE(ze::bool_or(parse(R"({"f": true})"), "f", false));
    EXPECT_FALSE(ze::bool_or(parse(R"({"f": false})"), "f", true));
    // The fallback is true here because 0 and "false" would turn into false if they were
    // converted; true proves they were ignored.
    EXPECT_TRUE(ze::bool_or(parse(R"({"f": 0})"), "f", true));
    EXPECT_TRUE(ze::bool_or(parse(R"({"f": "false"})"), "f", true));
    EXPECT_FALSE(ze::bool_or(parse(R"({"f": null})"), "f", false));

    // Kept in a named variable because `str_param` returns a view into it. With a temporary,
    // `name` would dangle after the statement that made it.
    const json args = parse(R"({"name": "Hidden", "empty": "", "n": 3, "z": null})");
    const auto name = ze::str_param(args, "name");
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "Hidden");
    // Borrowed from the argument, not copied.
    EXPECT_EQ(name->data(), args.at("name").get_ref<const std::string&>().data());
    // An empty string is a value that was given, distinct from the nullopt of a missing key, a
    // null or another type.
    EXPECT_EQ(ze::str_param(args, "empty"), std::optional<std::string_view>(""));
    EXPECT_EQ(ze::str_param(args, "n"), std::nullopt);
    EXPECT_EQ(ze::str_param(args, "z"), std::nullopt);
    EXPECT_EQ(ze::str_param(args, "missing"), std::nullopt);

    for (const auto& a : non_objects()) {
        EXPECT_TRUE(ze::bool_or(a, "f", true)) << a;
        EXPECT_EQ(ze::str_param(a, "name"), std::nullopt) << a;
    }
}

TEST(Args, F64ReqFailsNamingCommandAndKey) {
    // Only presence, type and finiteness are checked, so a negative radius passes. Limits on the
    // range belong to `size_param`.
    const auto ok = ze::f64_req("circle", parse(R"({"radius": -4})"), "radius");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, -4.0);

    // A missing key, a null, a wrong type and a number that is not finite share this one message.
    const std::string expected = "invalid parameters for `circle`: `radius` (number) is required";
    std::vector<json> failing = {parse(R"({"radius": "5"})"), parse(R"({"radius": null})"),
                                 parse(R"({})"), json{{"radius", kInf}}, json{{"radius", kNaN}}};
    for (const auto& a : non_objects()) failing.push_back(a);
    for (const auto& args : failing) {
        const auto r = ze::f64_req("circle", args, "radius");
        ASSERT_FALSE(r.ok()) << args;
        EXPECT_TRUE(is_invalid_params(r.error()));
        EXPECT_EQ(r.error().text(), expected) << args;
    }
}

// There are three outcomes: a usable size, success with nullopt when the key is absent or null,
// and an error when a value is there but unusable. The caller can thus apply a default without
// hiding bad input.
TEST(Args, SizeParam) {
    struct Case {
        json args;
        bool zero_allowed;
        std::optional<double> value; // when the call succeeds
        const char* error;           // else its text
    };
    // The wording follows `zero_allowed`, not the kind of mistake: a string is told it must be
    // positive just as -1 is.
    const char* positive = "invalid parameters for `circle`: `radius` must be positive";
    const char* zero_ok = "invalid parameters for `circle`: `radius` must be zero or positive";
    // An argument that is not an object counts as a missing key, so `[5]` and 5 succeed with
    // nullopt. Zero and -0.0 pass only where zero is allowed. There is no tolerance below zero:
    // -1e-300 is refused even then.
    const Case cases[] = {
        {parse(R"({"radius": 5})"), false, 5.0, nullptr},
        {parse(R"({"radius": 0.25})"), true, 0.25, nullptr},
        {parse(R"({"radius": null})"), false, std::nullopt, nullptr},
        {parse(R"({})"), false, std::nullopt, nullptr},
        {json(nullptr), false, std::nullopt, nullptr},
        {parse("[5]"), false, std::nullopt, nullptr},
        {json(5), true, std::nullopt, nullptr},
        {parse(R"({"radius": 0})"), true, 0.0, nullptr},
        {parse(R"({"radius": -0.0})"), true, -0.0, nullptr},
        {parse(R"({"radius": 0})"), false, std::nullopt, positive},
        {parse(R"({"radius": "5"})"), false, std::nullopt, positive},
        {parse(R"({"radius": true})"), false, std::nullopt, positive},
        {parse(R"({"radius": [5]})"), false, std::nullopt, positive},
        {parse(R"({"radius": {"v": 5}})"), false, std::nullopt, positive},
        {parse(R"({"radius": -1})"), false, std::nullopt, positive},
        {parse(R"({"radius": -1e-300})"), true, std::nullopt, zero_ok},
        {parse(R"({"radius": "0"})"), true, std::nullopt, zero_ok},
        {json{{"radius", kInf}}, false, std::nullopt, positive},
        {json{{"radius", kNaN}}, true, std::nullopt, zero_ok},
    };
    for (const auto& c : cases) {
        const auto r = ze::size_param("circle", c.args, "radius", c.zero_allowed);
        if (c.error) {
            EXPECT_EQ(refusal_text(r), c.error) << c.args;
        } else {
            ASSERT_TRUE(r.ok()) << c.args << ": " << r.error().text();
            // Compares two optionals, so a row with neither value nor error demands that the
            // result be nullopt.
            EXPECT_EQ(*r, c.value) << c.args;
        }
    }
}

TEST(Args, PointValueInItsThreeNotations) {
    struct Case {
        json value;
        std::optional<Vec2> expected;
    };
    // A lone "@" is the origin itself, and "5'6,0" reads as 5 feet 6 inches, 5 * 12 + 6 = 66.
    // "1e400,0" is refused because the number exceeds the range of a double. Strings inside an
    // array or object are not converted, so `["3", 4]` fails although the text "3,4" works.
    const Case cases[] = {
        // typed point text, relative to the origin
        {json("3,4"), Vec2{3, 4}},
        {json("@1,2"), Vec2{1, 2}},
        {json("@"), Vec2{0, 0}},
        {json("#3,4"), Vec2{3, 4}},
        {json("5'6,0"), Vec2{66, 0}},
        {json("3"), std::nullopt},
        {json(""), std::nullopt},
        {json("a,b"), std::nullopt},
        {json("1e400,0"), std::nullopt},
        // arrays: two finite numbers first, more elements ignored
        {parse("[3, 4]"), Vec2{3, 4}},
        {parse("[3, 4, 5]"), Vec2{3, 4}},
        {parse("[3, 4, \"z\"]"), Vec2{3, 4}},
        {parse("[-1, 18446744073709551615]"), Vec2{-1, 18446744073709551615.0}},
        {parse("[3]"), std::nullopt},
        {parse("[]"), std::nullopt},
        {parse("[\"3\", 4]"), std::nullopt},
        {parse("[3, null]"), std::nullopt},
        {json::array({kInf, 1.0}), std::nullopt},
        // objects: x and y, other keys ignored
        {parse(R"({"x": 3, "y": 4})"), Vec2{3, 4}},
        {parse(R"({"x": 3, "y": 4, "z": 9, "w": "q"})"), Vec2{3, 4}},
        {parse(R"({"x": 3})"), std::nullopt},
        {parse(R"({"x": 3, "y": "4"})"), std::nullopt},
        {parse(R"({"X": 3, "Y": 4})"), std::nullopt},
        {json{{"x", 1.0}, {"y", kNaN}}, std::nullopt},
        // anything else
        {json(3), std::nullopt},
        {json(nullptr), std::nullopt},
        {json(true), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ze::point_value(c.value), c.expected) << c.value;
}

TEST(Args, PolarPointTextUsesDegreesCounterClockwiseFromEast) {
    // Distance 10 at 90 degrees is (10 cos 90, 10 sin 90) = (0, 10). The tolerance is needed
    // because a right angle in radians has no exact double, so the cosine comes out tiny instead
    // of zero.
    const auto p = ze::point_value(json("10<90"));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 0.0, 1e-12);
    EXPECT_NEAR(p->y, 10.0, 1e-12);
    const auto q = ze::point_value(json("@2<180"));
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->x, -2.0, 1e-12);
    EXPECT_NEAR(q->y, 0.0, 1e-12);
}

TEST(Args, PointParamAndPointReq) {
    const json args = parse(R"({"center": [1, 2], "bad": [1], "text": "@5,6"})");
    EXPECT_EQ(ze::point_param(args, "center"), (Vec2{1, 2}));
    EXPECT_EQ(ze::point_param(args, "text"), (Vec2{5, 6}));
    // The lenient form does not tell a malformed point from a missing one; both give nullopt.
    EXPECT_EQ(ze::point_param(args, "bad"), std::nullopt);
    EXPECT_EQ(ze::point_param(args, "missing"), std::nullopt);

    const auto ok = ze::point_req("circle", args, "center");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, (Vec2{1, 2}));

    // The strict form also has one message for both cases, and it names the command and the key.
    const std::string expected = "invalid parameters for `circle`: `center` ([x, y]) is required";
    std::vector<json> failing = {parse(R"({"radius": 1})"), parse(R"({"center": [1]})"),
                                 parse(R"({"center": null})"), parse(R"({"center": "x"})")};
    for (const auto& a : non_objects()) failing.push_back(a);
    for (const auto& a : failing) {
        const auto r = ze::point_req("circle", a, "center");
        ASSERT_FALSE(r.ok()) << a;
        EXPECT_TRUE(is_invalid_params(r.error()));
        EXPECT_EQ(r.error().text(), expected) << a;
    }
}

TEST(Args, PointsParamIsAllOrNothing) {
    using Points = std::vector<Vec2>;
    struct Case {
        json args;
        std::optional<Points> expected;
    };
    // One bad element rejects the whole list, so a caller never gets a shape with a corner
    // silently left out. An empty array is a valid list of no points, unlike a missing key. `[0,
    // 0]` fails because its elements are numbers, not points, and a single point outside an array
    // is not taken as a list of one.
    const Case cases[] = {
        {parse(R"({"pts": [[0, 0], "1,1", {"x": 2, "y": 2}]})"), Points{{0, 0}, {1, 1}, {2, 2}}},
        {parse(R"({"pts": []})"), Points{}},
        {parse(R"({"pts": [[0, 0], [1], [2, 2]]})"), std::nullopt},
        {parse(R"({"pts": [[0, 0], null]})"), std::nullopt},
        {parse(R"({"pts": [0, 0]})"), std::nullopt},
        {parse(R"({"pts": "0,0"})"), std::nullopt},
        {parse(R"({"pts": {"x": 0, "y": 0}})"), std::nullopt},
        {parse(R"({"pts": null})"), std::nullopt},
        {parse(R"({})"), std::nullopt},
        {parse(R"([[[0, 0]]])"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ze::points_param(c.args, "pts"), c.expected) << c.args;
}

TEST(Args, DistinctPointsDropsConsecutiveNearDuplicates) {
    using Points = std::vector<Vec2>;
    struct Case {
        Points in;
        Points out;
    };
    // In the first row (1, 0.5e-12) lies too close to (1, 0) and goes, while the last (0, 0) stays
    // because its neighbour is far away. In the creep row 0.6e-12 is dropped, then 1.2e-12 is
    // measured from the kept origin and stays; measured from the dropped point it would be only
    // 0.6e-12 away. A ring's closing point is kept too, as only neighbours are compared.
    const Case cases[] = {
        {{{0, 0}, {0, 0}, {1, 0}, {1, 0.5e-12}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}}},
        {{}, {}},
        {{{5, 5}}, {{5, 5}}},
        // Measured from the last kept point, so a slow creep is still dropped.
        {{{0, 0}, {0.6e-12, 0}, {1.2e-12, 0}}, {{0, 0}, {1.2e-12, 0}}},
        {{{0, 0}, {2e-12, 0}}, {{0, 0}, {2e-12, 0}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ze::distinct_points(c.in), c.out);
}

// The order of precedence is `handles`, then `handle`, then the selection. A null counts as absent
// and passes the choice on to the next.
TEST(Args, TargetsFromHandlesHandleOrSelection) {
    using Handles = std::vector<Handle>;
    const Handles selection{Handle{0x10}, Handle{0x20}};
    struct Case {
        json args;
        Handles expected;
    };
    // Strings are read as hex and integers as they are, so "1A2" is 0x1A2 while 300 is 0x12C.
    // Blanks around the text, a plus sign and lower case are accepted, and duplicates and zero are
    // kept. An empty `handles` array is an explicit choice of nothing: it yields neither `handle`
    // nor the selection.
    const Case cases[] = {
        {parse(R"({"handles": ["1A2", 300]})"), Handles{Handle{0x1A2}, Handle{0x12C}}},
        {parse(R"({"handles": [" +ff ", "ff", 0]})"),
         Handles{Handle{0xFF}, Handle{0xFF}, Handle{0}}},
        {parse(R"({"handles": ["FFFFFFFFFFFFFFFF", 18446744073709551615]})"),
         Handles{Handle{~0ULL}, Handle{~0ULL}}},
        {parse(R"({"handles": []})"), Handles{}},
        {parse(R"({"handles": [], "handle": "FF"})"), Handles{}},
        {parse(R"({"handles": null, "handle": "FF"})"), Handles{Handle{0xFF}}},
        {parse(R"({"handle": 7})"), Handles{Handle{7}}},
        {parse(R"({"handle": null})"), selection},
        {parse(R"({"other": 1})"), selection},
        {json(nullptr), selection},
        {parse(R"(["1A2"])"), selection},
        {json(5), selection},
    };
    for (const auto& c : cases) {
        const auto r = ze::targets(c.args, selection);
        ASSERT_TRUE(r.ok()) << c.args << ": " << r.error().text();
        EXPECT_EQ(*r, c.expected) << c.args;
    }
    // Having nothing to act on is a success with an empty list; a command that needs objects must
    // check for that itself.
    const auto none = ze::targets(parse("{}"), {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    // An in-memory integer (signed storage) counts as well.
    const auto signed_int = ze::targets(json{{"handle", 42}}, {});
    ASSERT_TRUE(signed_int.ok());
    EXPECT_EQ(*signed_int, Handles{Handle{42}});
}

TEST(Args, TargetsErrorsAreMessagesShowingTheValue) {
    struct Case {
        json args;
        std::string error;
    };
    // Begins with a space because each row puts the key and the offending value in front of it.
    const std::string tail = " is not an object handle (a hex string such as \"1A2\")";
    // "10000000000000000" has 17 hex digits and is 2^64, one more than a 64-bit handle can hold.
    // 3.0 is refused although it is whole, because it is stored as a floating-point number. In a
    // list the first bad element is the one named: 3.0 is reported and "zz" is not.
    const Case cases[] = {
        {parse(R"({"handles": "1A2"})"),
         R"(`handles` must be an array of object handles, got "1A2")"},
        {parse(R"({"handles": {"a": [1, 2]}})"),
         R"(`handles` must be an array of object handles, got {"a":[1,2]})"},
        {parse(R"({"handles": 5})"), "`handles` must be an array of object handles, got 5"},
        {parse(R"({"handle": 12.5})"), "`handle`: 12.5" + tail},
        {parse(R"({"handle": -1})"), "`handle`: -1" + tail},
        {parse(R"({"handle": "xyz"})"), "`handle`: \"xyz\"" + tail},
        {parse(R"({"handle": "10000000000000000"})"), "`handle`: \"10000000000000000\"" + tail},
        {parse(R"({"handle": [1]})"), "`handle`: [1]" + tail},
        {parse(R"({"handle": true})"), "`handle`: true" + tail},
        {parse(R"({"handles": ["1A2", 3.0, "zz"]})"), "`handles`: 3.0" + tail},
        {parse(R"({"handles": ["1A2", null]})"), "`handles`: null" + tail},
        {parse(R"({"handles": ["a\"b"]})"), R"(`handles`: "a\"b")" + tail},
        // A bad `handles` is reported even when `handle` is good.
        {parse(R"({"handles": "FF", "handle": "FF"})"),
         R"(`handles` must be an array of object handles, got "FF")"},
    };
    for (const auto& c : cases) {
        const auto r = ze::targets(c.args, {});
        ASSERT_FALSE(r.ok()) << c.args;
        // These errors are plain messages: `targets` is not told the command's name, so it cannot
        // build the InvalidParams form used by the other readers.
        EXPECT_TRUE(std::holds_alternative<EngineError::Message>(r.error().v)) << c.args;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // A string built in memory with invalid UTF-8 is shown, not thrown on.
    const auto r = ze::targets(json{{"handle", std::string("\xff")}}, {});
    ASSERT_FALSE(r.ok());
    // The byte 0xFF is shown as the replacement character U+FFFD, bytes EF BF BD. The JSON
    // library's default dump throws on invalid UTF-8, so the message needs the replacing mode.
    EXPECT_EQ(r.error().text(), "`handle`: \"\xEF\xBF\xBD\"" + tail);
}

TEST(Args, BadBuildsInvalidParams) {
    // The command and the message stay in separate fields, and the sentence around them is put
    // together only by `text()`.
    const EngineError e = ze::bad("hatch", "`scale` must be positive");
    const auto* p = std::get_if<EngineError::InvalidParams>(&e.v);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->command, "hatch");
    EXPECT_EQ(p->message, "`scale` must be positive");
    EXPECT_EQ(e.text(), "invalid parameters for `hatch`: `scale` must be positive");
}

// Gives each test an empty scratch folder. The fixture has the same name as the engine's result
// type, so that type is written `ze::SupportText` throughout.
class SupportText : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("args_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Runs after a failed assertion as well, so the next test in this process starts with an empty
    // folder under the same name.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = (dir_ / name).string();
        // Binary mode keeps the bytes and the size exact. The stream is a temporary, closed at the
        // end of the statement, so the data is written before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The result has two layers: the outer one says whether reading failed, the inner one whether
    // any text was given. Hence `*r` is an optional and `**r` the text.
    static ze::EngineResult<std::optional<ze::SupportText>> read(const json& args) {
        return ze::support_text("linetype", args, "file", "text");
    }

    std::filesystem::path dir_;
};

TEST_F(SupportText, NothingWhenNoKeyGivesAValue) {
    // A text key of the wrong type counts as not given, so with no file there is nothing to return
    // and no error.
    for (const json& args :
         {json(nullptr), parse("[\"a\"]"), json("text"), parse("{}"), parse(R"({"file": null})"),
          parse(R"({"text": null})"), parse(R"({"text": 5})")}) {
        const auto r = read(args);
        ASSERT_TRUE(r.ok()) << args << ": " << r.error().text();
        EXPECT_EQ(*r, std::nullopt) << args;
    }
}

TEST_F(SupportText, InlineTextWinsAndNeverTouchesTheFile) {
    // The file named here does not exist, so success shows that it was not opened.
    const json args = {{"file", (dir_ / "missing.lin").string()}, {"text", "*DASHED\nA,.5,-.25"}};
    const auto r = read(args);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->text, "*DASHED\nA,.5,-.25");
    EXPECT_EQ((*r)->source, "the given text");

    // A text key of the wrong type falls back to the file.
    const auto path = write("a.lin", "from file");
    const auto f = read(json{{"file", path}, {"text", 3}});
    ASSERT_TRUE(f.ok()) << f.error().text();
    // The source is the path as the caller gave it, ready to be shown in later messages.
    EXPECT_EQ(**f, (ze::SupportText{"from file", path}));
}

TEST_F(SupportText, InlineTextSizeLimit) {
    // Exactly 8 * 1024 * 1024 = 8388608 bytes still pass and one more fails. The literal below
    // pins the constant, so changing the limit breaks this test on purpose.
    const auto at_limit = read(json{{"text", std::string(ze::kSupportTextLimit, 'a')}});
    ASSERT_TRUE(at_limit.ok());
    EXPECT_EQ((*at_limit)->text.size(), 8388608u);

    const auto over = read(json{{"text", std::string(ze::kSupportTextLimit + 1, 'a')}});
    EXPECT_EQ(refusal_text(over), "invalid parameters for `linetype`: `text` is larger than 8 MB");
}

TEST_F(SupportText, FileSizeLimit) {
    // The same boundary holds for files, but the refusal names the path where the inline one names
    // the key.
    const auto exact = write("exact.pat", std::string(8388608, 'x'));
    const auto r = read(json{{"file", exact}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ((*r)->text.size(), 8388608u);
    EXPECT_EQ((*r)->source, exact);

    const auto over = write("over.pat", std::string(8388609, 'x'));
    EXPECT_EQ(refusal_text(read(json{{"file", over}})),
              "invalid parameters for `linetype`: " + over + ": larger than 8 MB");
}

TEST_F(SupportText, FileErrors) {
    const auto missing = (dir_ / "missing.lin").string();
    EXPECT_EQ(refusal_text(read(json{{"file", missing}})),
              "invalid parameters for `linetype`: " + missing + ": No such file or directory");
    EXPECT_EQ(refusal_text(read(json{{"file", dir_.string()}})),
              "invalid parameters for `linetype`: " + dir_.string() + ": Is a directory");
    // Neither waits for a writer nor reads up to the limit.
    const auto fifo = (dir_ / "pipe.lin").string();
    // Opening a FIFO for reading normally blocks until something opens it for writing. None does
    // here, so a reader that opened it that way before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(refusal_text(read(json{{"file", fifo}})),
              "invalid parameters for `linetype`: " + fifo + ": not a regular file");
    // A device that never reaches its end, so it has to be refused by type and not by size.
    EXPECT_EQ(refusal_text(read(json{{"file", "/dev/zero"}})),
              "invalid parameters for `linetype`: /dev/zero: not a regular file");
    // The explicit length keeps the bytes after the NUL; built from the bare literal, the string
    // would end at "a". System calls stop at the NUL too, which would open a different file from
    // the one named.
    const std::string with_nul = std::string("a\0b", 3);
    EXPECT_EQ(refusal_text(read(json{{"file", with_nul}})),
              "invalid parameters for `linetype`: " + with_nul +
                  ": file name contained an unexpected NUL byte");
    // Unlike a mistyped `text`, a `file` that is present but not a string is an error.
    for (const char* args : {R"({"file": 5})", R"({"file": ["a.lin"]})", R"({"file": true})"}) {
        EXPECT_EQ(refusal_text(read(parse(args))),
                  "invalid parameters for `linetype`: `file` must be a file path")
            << args;
    }
}

TEST_F(SupportText, FileBytesDecodedAsUtf8WithReplacement) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows, and "b"
    // is one. E2 82 is a valid start cut short, so it becomes one replacement. After E0, ED or F4
    // the next byte here lies outside the range allowed for that lead, so each byte is replaced
    // alone: ED A0 80 gives three. A NUL inside the text is kept.
    const Case cases[] = {
        {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        // A truncated sequence is one invalid sequence, replaced once.
        {"a\xE2\x82"
         "b",
         "a" + fffd + "b"},
        {"end\xF0\x9F\x98", "end" + fffd},
        // Overlong forms and surrogates: each byte that cannot continue is its own.
        {"\xC0\xAF", fffd + fffd},
        {"\xE0\x80\xAF", fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\x80x", fffd + "x"},
        {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
    };
    // Gives each row a file of its own.
    int n = 0;
    for (const auto& c : cases) {
        const auto path = write("u" + std::to_string(n++) + ".txt", c.bytes);
        const auto r = ze::support_text("aliasedit", json{{"file", path}}, "file", "text");
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ((*r)->text, c.text) << c.bytes;
    }
}

} // namespace
