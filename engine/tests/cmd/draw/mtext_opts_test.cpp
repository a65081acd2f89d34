// The options of one MTEXT run: their start values, the frame they build, the
// option questions (prompts, answers, refusals and which question follows)
// and the readers of the JSON form's attachment, paragraph and column
// arguments.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/draw/mtext_opts.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/mtext_parse.hpp"
#include "zendral_model/drawing.hpp"

namespace mtext_opts_test {
namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::cmd::mtext_opts::attach_code;
using zendral_engine::cmd::mtext_opts::json_columns;
using zendral_engine::cmd::mtext_opts::json_paragraphs;
using zendral_engine::cmd::mtext_opts::MTextAsk;
using zendral_engine::cmd::mtext_opts::MTextOpts;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::HVal;
using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;

// A quarter turn in radians. The options keep their rotation in radians, while the rotation
// question shows and reads degrees, so this value appears as 90 in a prompt and is the result of
// typing "90".
constexpr double kHalfPi = 1.5707963267948966;

// Typed text and a picked keyword are separate kinds of input, and a question may treat them
// differently: text "abc" is refused as a height, while keyword "Other" only makes the question
// come again.
Input text(std::string t) {
    return Input{Input::Text{std::move(t)}};
}
Input kw(std::string k) {
    return Input{Input::Keyword{std::move(k)}};
}
Input point(double x, double y) {
    return Input{Input::Point{{x, y}}};
}
Input enter() {
    return Input{Input::Enter{}};
}

// --- Start values ---

TEST(MTextOptsStart, HeightAndStyleFromTheDrawing) {
    // A field left at nullopt stands for a header variable that is absent, which is a different
    // case from one that is present but unusable.
    struct Case {
        std::optional<HVal> textsize, textstyle;
        double height;
        std::string style;
    };
    // TEXTSIZE may be a real, an integer or a string holding a number, with blanks around it
    // allowed, so " 1.25 " gives 1.25. A word, a point or no value gives 0.2. TEXTSTYLE counts
    // only as a string: an empty one is kept as it is, while the integer 3 falls back to
    // "Standard".
    const std::vector<Case> cases = {
        {HVal::Real{3.5}, HVal::Str{"Fancy"}, 3.5, "Fancy"},
        {HVal::Int{2}, HVal::Str{""}, 2.0, ""},
        {HVal::Str{" 1.25 "}, HVal::Int{3}, 1.25, "Standard"},
        {HVal::Str{"abc"}, std::nullopt, 0.2, "Standard"},
        {HVal::Point{{1, 2, 0}}, std::nullopt, 0.2, "Standard"},
        {std::nullopt, std::nullopt, 0.2, "Standard"},
    };
    for (const Case& c : cases) {
        Harness h;
        zendral_model::Drawing& d = **h.session().doc_mut();
        // Both variables are removed first so that a nullopt row really tests absence, whatever
        // values the harness drawing starts with.
        d.header.remove("TEXTSIZE");
        d.header.remove("TEXTSTYLE");
        if (c.textsize) d.header.set("TEXTSIZE", *c.textsize);
        if (c.textstyle) d.header.set("TEXTSTYLE", *c.textstyle);
        const MTextOpts o = MTextOpts::make(h.session());
        EXPECT_EQ(o.height, c.height) << c.style;
        EXPECT_EQ(o.style, c.style);
        EXPECT_EQ(o.attach, 1);
        EXPECT_EQ(o.line_spacing, 1.0);
        EXPECT_EQ(o.rotation, 0.0);
        EXPECT_FALSE(o.width);
        EXPECT_FALSE(o.columns);
        EXPECT_FALSE(o.exact);
    }
    // A session without a document still yields usable options, with the same fallbacks as a
    // drawing that lacks both variables.
    const MTextOpts none = MTextOpts::make(zendral_engine::Session::empty());
    EXPECT_EQ(none.height, 0.2);
    EXPECT_EQ(none.style, "Standard");
}

// --- The entity of the options ---

TEST(MTextOptsFrame, AttachmentPicksThePointOfTheFrame) {
    // Insertion points for attachments 1 to 9 on a frame 10 wide and 5 high with its top left at
    // the origin. The codes run left, centre, right within a row and then top, middle, bottom.
    // Code 6 has row (6-1)/3 = 1 and column (6-1)%3 = 2, which is the middle right, (10, -2.5).
    const Vec2 expected[] = {{0, 0},     {5, 0},  {10, 0}, {0, -2.5}, {5, -2.5},
                             {10, -2.5}, {0, -5}, {5, -5}, {10, -5}};
    for (std::uint8_t a = 1; a <= 9; ++a) {
        // No Width option is set here, so the width of 10 expected below has to come from the two
        // corners.
        MTextOpts o;
        o.attach = a;
        // The frame is the same whichever corner comes first.
        for (const auto& [first, opposite] :
             {std::pair{Vec2{0, 0}, Vec2{10, -5}}, std::pair{Vec2{10, -5}, Vec2{0, 0}},
              std::pair{Vec2{0, -5}, Vec2{10, 0}}}) {
            // The opposite corner is the first argument and the first corner the second. They are
            // easy to swap unnoticed, because with both corners given the result is the same
            // either way round.
            const zendral_model::MText m = o.mtext(opposite, first, "x");
            EXPECT_EQ(m.insert.x, expected[a - 1].x) << int(a);
            EXPECT_EQ(m.insert.y, expected[a - 1].y) << int(a);
            EXPECT_EQ(m.insert.z, 0.0);
            EXPECT_EQ(m.width, 10.0);
            EXPECT_EQ(m.attach, a);
        }
    }
}

TEST(MTextOptsFrame, FieldsRotationAndColumns) {
    MTextOpts o;
    // Every value set here differs from its start value, so a field that mtext() failed to copy
    // would show up in the checks below.
    o.height = 1.5;
    o.style = "Fancy";
    o.line_spacing = 2.0;
    o.exact = true;
    o.rotation = kHalfPi;
    // After type, count, gutter and height come a flag that is true for dynamic columns without
    // heights of their own, the list of single heights, and the reversed flow.
    o.columns = MTextColumns{MTextColumnType::static_, 2, 0.5, 6.0, false, {}, false};

    // Rotated a quarter turn: the text runs up, the frame's top is at -x.
    zendral_model::MText m = o.mtext(Vec2{-5, 11}, Vec2{0, 1}, "a\\Pb");
    // With the text direction at (0, 1), the text's own "up" is (-1, 0). The diagonal (-5, 10) is
    // therefore 10 along the text and 5 up, and the top left is (0, 1) moved 5 up, which is (-5,
    // 1). The tolerance is there because the cosine of kHalfPi is not exactly zero in floating
    // point.
    EXPECT_NEAR(m.insert.x, -5.0, 1e-12);
    EXPECT_NEAR(m.insert.y, 1.0, 1e-12);
    EXPECT_NEAR(m.width, 10.0, 1e-12);
    EXPECT_EQ(m.height, 1.5);
    EXPECT_EQ(m.style, "Fancy");
    EXPECT_EQ(m.contents, "a\\Pb");
    EXPECT_EQ(m.lineSpacing, 2.0);
    EXPECT_TRUE(m.lineSpacingExact);
    EXPECT_EQ(m.rotation, kHalfPi);
    EXPECT_EQ(m.columns, o.columns);
    // The bottom right lies at the far end of the text direction, y = 11, and on the bottom edge,
    // x = 0.
    o.attach = 9; // bottom right: the opposite corner
    m = o.mtext(Vec2{-5, 11}, Vec2{0, 1}, "");
    EXPECT_NEAR(m.insert.x, 0.0, 1e-12);
    EXPECT_NEAR(m.insert.y, 11.0, 1e-12);

    // Without an opposite corner: the first corner and the Width option.
    o.attach = 5;
    // With no frame to pick a point from, the attachment does not move the insertion point: even
    // for 5, middle centre, it is the first corner itself.
    m = o.mtext(std::nullopt, Vec2{3, 4}, "");
    EXPECT_EQ(m.insert, (zendral_geom::Vec3{3, 4, 0}));
    EXPECT_EQ(m.width, 0.0);
    EXPECT_FALSE(m.columns); // no width, no columns
    // The same options now keep their columns: a positive width is what mtext() needs before it
    // passes them on.
    o.width = 7.0;
    m = o.mtext(std::nullopt, Vec2{3, 4}, "");
    EXPECT_EQ(m.width, 7.0);
    EXPECT_EQ(m.columns, o.columns);

    // Attachments out of range are brought to 1 and 9.
    MTextOpts flat;
    // The range is enforced when the entity is built, so the option itself may hold any code until
    // then.
    flat.attach = 0;
    EXPECT_EQ(flat.mtext(Vec2{4, -2}, Vec2{0, 0}, "").attach, 1);
    flat.attach = 12;
    const zendral_model::MText br = flat.mtext(Vec2{4, -2}, Vec2{0, 0}, "");
    EXPECT_EQ(br.attach, 9);
    // The corrected code also picks the point: 9 is the bottom right of the frame from (0, 0) to
    // (4, -2).
    EXPECT_EQ(br.insert, (zendral_geom::Vec3{4, -2, 0}));
    flat.columns = o.columns;
    // An opposite corner straight below the first gives a frame of width 0, and columns are
    // dropped just as they are when there is no width at all.
    EXPECT_FALSE(flat.mtext(Vec2{0, -2}, Vec2{0, 0}, "").columns);
}

TEST(MTextOptsAttach, Codes) {
    // Case and outer white space are ignored, but the rest must be exactly one of the nine codes.
    // "T" and "TCX" show that neither a prefix nor a longer word is matched.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"TL", 1},
        {" tc ", 2},
        {"tr", 3},
        {"Ml", 4},
        {"MC", 5},
        {"mr", 6},
        {"BL", 7},
        {"bc", 8},
        {"\tBr\n", 9},
        {"T", std::nullopt},
        {"", std::nullopt},
        {"TCX", std::nullopt},
        {"LEFT", std::nullopt},
    };
    for (const auto& [code, expected] : cases) {
        const auto got = attach_code(code);
        // The code is widened to int so that both sides are the same optional type. The brackets
        // make blanks and tabs visible in a failure message.
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, expected) << "[" << code << "]";
    }
}

// --- Questions ---

MTextColumns columns_of(MTextColumnType type, std::uint16_t count, double gutter, double height) {
    // Fields that are not parameters keep the start values of MTextColumns.
    MTextColumns c;
    c.type = type;
    c.count = count;
    c.gutter = gutter;
    c.height = height;
    return c;
}

TEST(MTextAskPrompts, MessagesKeywordsAndDefaults) {
    // `set` changes the options before the prompt is built, and `band` tells whether the prompt
    // carries the first corner as its base point.
    struct Case {
        MTextAsk::Kind kind;
        void (*set)(MTextOpts&);
        std::string display;
        bool band;
    };
    // A lambda without captures converts to the plain function pointer in Case, so rows that need
    // no change can share this one.
    const auto none = [](MTextOpts&) {};
    // Defaults come from the current options. Lengths are shown with four decimals, the factor
    // with a trailing x, and the rotation in degrees: 0.5 radians is 28.6479. An attachment of 12
    // or 0 is shown as BR or TL, the same limits that mtext() applies.
    const std::vector<Case> cases = {
        {MTextAsk::Height, none, "Specify height <2.5000>:", true},
        {MTextAsk::Justify, none,
         "Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>:", false},
        {MTextAsk::Justify, [](MTextOpts& o) { o.attach = 5; },
         "Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <MC>:", false},
        {MTextAsk::Justify, [](MTextOpts& o) { o.attach = 12; },
         "Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <BR>:", false},
        {MTextAsk::Justify, [](MTextOpts& o) { o.attach = 0; },
         "Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>:", false},
        {MTextAsk::LineSpacingType, none,
         "Enter line spacing type or [At least/Exactly] <At least>:", false},
        {MTextAsk::LineSpacingType, [](MTextOpts& o) { o.exact = true; },
         "Enter line spacing type or [At least/Exactly] <Exactly>:", false},
        {MTextAsk::LineSpacingFactor, none, "Enter line spacing factor or distance <1x>:", false},
        {MTextAsk::LineSpacingFactor, [](MTextOpts& o) { o.line_spacing = 0.25; },
         "Enter line spacing factor or distance <0.25x>:", false},
        {MTextAsk::Rotation, none, "Specify rotation angle <0>:", true},
        {MTextAsk::Rotation, [](MTextOpts& o) { o.rotation = kHalfPi; },
         "Specify rotation angle <90>:", true},
        {MTextAsk::Rotation, [](MTextOpts& o) { o.rotation = 0.5; },
         "Specify rotation angle <28.6479>:", true},
        {MTextAsk::Style, none, "Enter style name or [?] <Standard>:", false},
        {MTextAsk::Width, none, "Specify width:", true},
        {MTextAsk::ColumnType, none, "Enter column type or [Dynamic/Static/No] <No>:", false},
        {MTextAsk::ColumnType,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::static_, 0, 0, 0); },
         "Enter column type or [Dynamic/Static/No] <Static>:", false},
        {MTextAsk::ColumnType,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::dynamic, 0, 0, 0); },
         "Enter column type or [Dynamic/Static/No] <Dynamic>:", false},
        {MTextAsk::ColumnWidth,
         [](MTextOpts& o) {
             // Static columns are asked for their total width, so the default is total_width, 10,
             // and not the 3 of a single column.
             o.columns = columns_of(MTextColumnType::static_, 0, 0, 0);
             o.width = 3.0;
             o.total_width = 10.0;
         },
         "Specify total width <10.0000>:", true},
        {MTextAsk::ColumnWidth,
         [](MTextOpts& o) {
             // Dynamic columns are asked for the width of one column, so the same two values now
             // give 3 as the default.
             o.columns = columns_of(MTextColumnType::dynamic, 0, 0, 0);
             o.width = 3.0;
             o.total_width = 10.0;
         },
         "Specify column width <3.0000>:", true},
        {MTextAsk::ColumnWidth,
         [](MTextOpts& o) {
             // A width of 0 counts as no value: the prompt then shows no default at all instead of
             // <0.0000>.
             o.columns = columns_of(MTextColumnType::dynamic, 0, 0, 0);
             o.width = 0.0;
         },
         "Specify column width:", true},
        {MTextAsk::ColumnCount, none, "Specify number of columns <2>:", false},
        {MTextAsk::ColumnCount,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::static_, 1, 0, 0); },
         "Specify number of columns <2>:", false},
        {MTextAsk::ColumnCount,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::static_, 5, 0, 0); },
         "Specify number of columns <5>:", false},
        {MTextAsk::Gutter, none, "Specify gutter width <2.5000>:", true},
        {MTextAsk::Gutter,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::static_, 0, 0.5, 0); },
         "Specify gutter width <0.5000>:", true},
        {MTextAsk::ColumnHeight, [](MTextOpts& o) { o.columns = MTextColumns{}; },
         "Specify column height:", true},
        {MTextAsk::ColumnHeight,
         [](MTextOpts& o) { o.columns = columns_of(MTextColumnType::static_, 0, 0, 4); },
         "Specify column height <4.0000>:", true},
    };
    for (const Case& c : cases) {
        MTextOpts o;
        // The height must be set before c.set runs, so that a row could still override it. It is
        // also where the gutter default of 2.5 comes from when there are no columns yet. The
        // column count default is never below 2 in these rows: a count of 1 is shown as <2>.
        o.height = 2.5;
        c.set(o);
        const zendral_engine::Prompt p = MTextAsk{c.kind}.prompt(o, Vec2{1, 2});
        EXPECT_EQ(p.display(), c.display);
        // Questions about lengths and the angle carry the base point. Those answered by a word, a
        // factor or a count have none.
        EXPECT_EQ(p.base, c.band ? std::optional<Vec2>(Vec2{1, 2}) : std::nullopt) << c.display;
        // Enter is let through even where no default is shown. Whether it is a valid answer is
        // decided later by input(), which refuses it for a column width that has no value yet.
        EXPECT_TRUE(p.accept.enter);
    }
}

TEST(MTextAskPrompts, OpenedByTheOppositeCornerKeywords) {
    // Keywords must match in full and in case, so "height" and "Line" open nothing. "Line spacing"
    // opens the type question, and the factor follows from its answer.
    const std::vector<std::pair<std::string, std::optional<MTextAsk::Kind>>> cases = {
        {"Height", MTextAsk::Height},
        {"Justify", MTextAsk::Justify},
        {"Line spacing", MTextAsk::LineSpacingType},
        {"Rotation", MTextAsk::Rotation},
        {"Style", MTextAsk::Style},
        {"Width", MTextAsk::Width},
        {"Columns", MTextAsk::ColumnType},
        {"height", std::nullopt},
        {"Line", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [word, kind] : cases) {
        const auto ask = MTextAsk::from_keyword(word);
        EXPECT_EQ(ask ? std::optional(ask->kind) : std::nullopt, kind) << word;
    }
}

// One question answered on a metric drawing (TEXTSIZE 2.5), from (0, 0).
struct Asking {
    // The harness must stay declared before the options: members are initialised in declaration
    // order, and `o` is built from this session.
    Harness h;
    MTextOpts o = MTextOpts::make(h.session());
    std::vector<std::string> echoes;

    // The next question's kind, -1 when the question closed; the refusal in `error`.
    int answer(MTextAsk::Kind kind, const Input& in, std::string* error = nullptr) {
        // Answers change `o` in place, so one Asking can carry a whole series of questions, each
        // starting from what the earlier ones left.
        auto r = MTextAsk{kind}.input(h.session(), in, o, Vec2{0, 0});
        // Echoes are collected before the result is looked at, so the lines written by a refused
        // answer are kept too.
        for (std::string& e : h.echoed()) echoes.push_back(std::move(e));
        if (!r.ok()) {
            // The string is written only on a refusal. After an accepted answer it still holds the
            // previous message, so it proves something only next to a kRefused result.
            if (error) *error = r.error().text();
            return -2;
        }
        // An accepted answer holds either the next question or nothing. Here the kind becomes an
        // int, so it can be compared with the two negative codes.
        return *r ? int((*r)->kind) : -1;
    }
    const HVal* textsize() const { return h.drawing().header.get("TEXTSIZE"); }
};

// These two must match the literals returned by Asking::answer, and they must stay distinct from
// the values of MTextAsk::Kind, since the tests compare all of them as ints.
constexpr int kClosed = -1;
constexpr int kRefused = -2;

TEST(MTextAskAnswers, Height) {
    struct Case {
        Input in;
        int next;
        double height; // after the answer
        std::string error;
    };
    // A point is measured from the base corner (0, 0), so (3, 4) is a height of 5 and the corner
    // itself is a height of 0, which is refused. A keyword that means nothing here asks the same
    // question again.
    const std::vector<Case> cases = {
        {text("3"), kClosed, 3.0, ""},
        {point(3, 4), kClosed, 5.0, ""},
        {enter(), kClosed, 2.5, ""},
        {kw("Other"), MTextAsk::Height, 2.5, ""},
        {text("abc"), kRefused, 2.5, "Requires a positive height."},
        {text("0"), kRefused, 2.5, "Requires a positive height."},
        {text("-1"), kRefused, 2.5, "Requires a positive height."},
        {point(0, 0), kRefused, 2.5, "Requires a positive height."},
    };
    for (const Case& c : cases) {
        // Each row gets its own drawing, because an accepted height would otherwise be the
        // starting value of the next row.
        Asking a;
        std::string error;
        EXPECT_EQ(a.answer(MTextAsk::Height, c.in, &error), c.next) << c.height;
        EXPECT_EQ(error, c.error);
        // A refusal leaves 2.5 in both the options and the header, just as Enter does.
        EXPECT_EQ(a.o.height, c.height);
        // The height answered is the drawing's new default text height.
        EXPECT_EQ(*a.textsize(), HVal{HVal::Real{c.height}});
    }
}

TEST(MTextAskAnswers, JustifyAndLineSpacing) {
    // One Asking serves the whole test, so the checks after a refusal and after Enter show that
    // the earlier answer survives.
    Asking a;
    std::string error;
    EXPECT_EQ(a.answer(MTextAsk::Justify, text("mc"), &error), kClosed);
    EXPECT_EQ(a.o.attach, 5);
    EXPECT_EQ(a.answer(MTextAsk::Justify, kw("BR")), kClosed);
    EXPECT_EQ(a.o.attach, 9);
    EXPECT_EQ(a.answer(MTextAsk::Justify, text("XX"), &error), kRefused);
    EXPECT_EQ(error, "Invalid option keyword.");
    EXPECT_EQ(a.o.attach, 9);
    EXPECT_EQ(a.answer(MTextAsk::Justify, enter()), kClosed);
    EXPECT_EQ(a.o.attach, 9);

    // Enter keeps the type and goes on to the factor.
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, enter()), MTextAsk::LineSpacingFactor);
    EXPECT_FALSE(a.o.exact);
    // The answers alternate between the two types, so each of them has to change `exact`; an
    // ignored answer would leave the previous value and fail. Abbreviations work in either case:
    // "AT" and "e".
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, kw("Exactly")), MTextAsk::LineSpacingFactor);
    EXPECT_TRUE(a.o.exact);
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, text("AT")), MTextAsk::LineSpacingFactor);
    EXPECT_FALSE(a.o.exact);
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, text("e")), MTextAsk::LineSpacingFactor);
    EXPECT_TRUE(a.o.exact);
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, kw("At least")), MTextAsk::LineSpacingFactor);
    EXPECT_FALSE(a.o.exact);
    EXPECT_EQ(a.answer(MTextAsk::LineSpacingType, text("x"), &error), kRefused);
    EXPECT_EQ(error, "Invalid option keyword.");

    struct Factor {
        std::string typed;
        double height;
        std::optional<double> factor; // none: refused
    };
    // With an x the number is the factor itself, and both limits, 0.25x and 4x, are allowed. A
    // bare number is a distance, divided by 5/3 of the text height: for height 0.3 that is 0.5, so
    // "1" gives a factor of 2 and "0.1" gives 0.2, which is below the limit.
    const std::vector<Factor> factors = {
        {"2x", 2.5, 2.0}, {"2X", 2.5, 2.0},  {"1", 0.3, 2.0},  {"0.25x", 2.5, 0.25},
        {"4x", 2.5, 4.0}, {"5x", 2.5, {}},   {"0.1", 0.3, {}}, {"x", 2.5, {}},
        {"abc", 2.5, {}}, {"0.2x", 2.5, {}},
    };
    for (const Factor& f : factors) {
        // A new Asking for each row keeps the factor at its start value of 1.0, which is what a
        // refusal must leave behind.
        Asking b;
        b.o.height = f.height;
        const int next = b.answer(MTextAsk::LineSpacingFactor, text(f.typed), &error);
        if (f.factor) {
            EXPECT_EQ(next, kClosed) << f.typed;
            EXPECT_DOUBLE_EQ(b.o.line_spacing, *f.factor) << f.typed;
        } else {
            EXPECT_EQ(next, kRefused) << f.typed;
            EXPECT_EQ(error, "Requires a factor between 0.25x and 4x, or a distance.");
            EXPECT_EQ(b.o.line_spacing, 1.0);
        }
    }
    // A point is not an answer here; Enter leaves the factor.
    Asking c;
    // Unlike a wrong word, the point is not an error: the same question comes back and nothing is
    // changed.
    EXPECT_EQ(c.answer(MTextAsk::LineSpacingFactor, point(1, 1)), MTextAsk::LineSpacingFactor);
    EXPECT_EQ(c.answer(MTextAsk::LineSpacingFactor, enter()), kClosed);
    EXPECT_EQ(c.o.line_spacing, 1.0);
}

TEST(MTextAskAnswers, RotationStyleAndWidth) {
    Asking a;
    std::string error;
    // Typed angles are in degrees and stored in radians.
    EXPECT_EQ(a.answer(MTextAsk::Rotation, text("90")), kClosed);
    EXPECT_DOUBLE_EQ(a.o.rotation, kHalfPi);
    // A point gives the direction from the first corner. Straight down is stored as 270 degrees,
    // not as -90.
    EXPECT_EQ(a.answer(MTextAsk::Rotation, point(0, -1)), kClosed);
    EXPECT_DOUBLE_EQ(a.o.rotation, 3 * kHalfPi);
    EXPECT_EQ(a.answer(MTextAsk::Rotation, text("abc"), &error), kRefused);
    EXPECT_EQ(error, "Requires an angle.");
    EXPECT_DOUBLE_EQ(a.o.rotation, 3 * kHalfPi);
    EXPECT_EQ(a.answer(MTextAsk::Rotation, enter()), kClosed);
    EXPECT_DOUBLE_EQ(a.o.rotation, 3 * kHalfPi);

    // Width along the text direction: with the text running down, a point
    // 7 below the corner is 7 wide.
    EXPECT_EQ(a.answer(MTextAsk::Width, point(3, -7)), kClosed);
    // The text runs along (0, -1), so of the offset (3, -7) only the 7 counts and the 3 across the
    // text is ignored. This depends on the rotation left at 270 degrees by the steps above.
    EXPECT_NEAR(*a.o.width, 7.0, 1e-12);
    // Zero is a valid width here, unlike in the height and column width questions; only a negative
    // one is refused.
    EXPECT_EQ(a.answer(MTextAsk::Width, text("0")), kClosed);
    EXPECT_EQ(a.o.width, 0.0);
    EXPECT_EQ(a.answer(MTextAsk::Width, text("-1"), &error), kRefused);
    EXPECT_EQ(error, "Requires a non-negative width.");
    EXPECT_EQ(a.o.width, 0.0);
    // With unrotated text, a point to the left of the corner gives a positive width too: the
    // offset (-6, 2) is 6 wide.
    Asking flat;
    EXPECT_EQ(flat.answer(MTextAsk::Width, point(-6, 2)), kClosed);
    EXPECT_EQ(flat.o.width, 6.0);
    EXPECT_EQ(flat.answer(MTextAsk::Width, enter()), kClosed);
    EXPECT_EQ(flat.o.width, 6.0);

    Asking s;
    {
        // The style is added to the drawing's own table, since that is what the question lists and
        // searches.
        zendral_model::TextStyle fancy;
        fancy.name = "Fancy";
        (*s.h.session().doc_mut())->text_styles.records_mut().push_back(fancy);
    }
    // The question mark echoes the names and asks again, leaving the style unchanged.
    EXPECT_EQ(s.answer(MTextAsk::Style, kw("?")), MTextAsk::Style);
    ASSERT_FALSE(s.echoes.empty());
    EXPECT_EQ(s.echoes.back(), "Text styles: Standard, Fancy");
    // The search ignores case, but the option takes the spelling of the table: "fancy" becomes
    // "Fancy".
    EXPECT_EQ(s.answer(MTextAsk::Style, text("fancy")), kClosed);
    EXPECT_EQ(s.o.style, "Fancy");
    EXPECT_EQ(s.answer(MTextAsk::Style, text("nope"), &error), kRefused);
    EXPECT_EQ(error, "Cannot find text style \"nope\".");
    EXPECT_EQ(s.o.style, "Fancy");

    // Checking a style name needs a document, so without one even "Standard" is refused.
    zendral_engine::Session empty = zendral_engine::Session::empty();
    MTextOpts o;
    auto r = MTextAsk{MTextAsk::Style}.input(empty, text("Standard"), o, Vec2{0, 0});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

TEST(MTextAskAnswers, ColumnType) {
    Asking a;
    std::string error;
    // New columns start with two columns, a gutter equal to the text height of 2.5, and height 0,
    // which means not yet given.
    EXPECT_EQ(a.answer(MTextAsk::ColumnType, kw("Static")), MTextAsk::ColumnWidth);
    EXPECT_EQ(a.o.columns, (MTextColumns{MTextColumnType::static_, 2, 2.5, 0.0, false, {}, false}));
    // "No" removes the columns and ends the questions, since there is nothing left to size.
    EXPECT_EQ(a.answer(MTextAsk::ColumnType, text("n")), kClosed);
    EXPECT_FALSE(a.o.columns);
    // The start values are those of static columns, apart from the type and the flag that is set
    // for dynamic columns.
    EXPECT_EQ(a.answer(MTextAsk::ColumnType, text("D")), MTextAsk::ColumnWidth);
    EXPECT_EQ(a.o.columns, (MTextColumns{MTextColumnType::dynamic, 2, 2.5, 0.0, true, {}, false}));

    // New columns keep the gutter, height, count and flow of the old ones.
    a.o.columns = MTextColumns{MTextColumnType::dynamic, 3, 1.0, 4.0, true, {1.0, 2.0}, true};
    // Going from dynamic to static drops the single heights {1, 2} and clears the flag, because
    // both belong to dynamic columns.
    EXPECT_EQ(a.answer(MTextAsk::ColumnType, text("static")), MTextAsk::ColumnWidth);
    EXPECT_EQ(a.o.columns, (MTextColumns{MTextColumnType::static_, 3, 1.0, 4.0, false, {}, true}));

    // Only the whole word or its first letter is taken, so "nope" does not pass as "n". A point is
    // refused here, whereas the line spacing factor would ask again.
    for (const Input& in : {text("x"), point(1, 1), text("nope")}) {
        EXPECT_EQ(a.answer(MTextAsk::ColumnType, in, &error), kRefused);
        EXPECT_EQ(error, "Invalid option keyword.");
    }
    // Enter leaves the columns as they are and ends the series, without going on to the width
    // question as a typed type does.
    EXPECT_EQ(a.answer(MTextAsk::ColumnType, enter()), kClosed);
    EXPECT_EQ(a.o.columns, (MTextColumns{MTextColumnType::static_, 3, 1.0, 4.0, false, {}, true}));
}

TEST(MTextAskAnswers, StaticColumnsSplitTheTotalWidth) {
    Asking a;
    std::string error;
    // This has to succeed before the rest can run: the later checks read through a.o.columns,
    // which exists only after a type was chosen.
    ASSERT_EQ(a.answer(MTextAsk::ColumnType, text("static")), MTextAsk::ColumnWidth);
    EXPECT_EQ(a.answer(MTextAsk::ColumnWidth, enter(), &error), kRefused); // no width yet
    EXPECT_EQ(error, "Requires a positive value.");
    EXPECT_EQ(a.answer(MTextAsk::ColumnWidth, text("0"), &error), kRefused);
    EXPECT_EQ(error, "Requires a positive value.");
    EXPECT_EQ(a.answer(MTextAsk::ColumnWidth, text("10")), MTextAsk::ColumnCount);
    // The total is kept apart from `width`, which is the width of one column and can't be known
    // before the count and the gutter are.
    EXPECT_EQ(a.o.total_width, 10.0);
    EXPECT_FALSE(a.o.width);

    // A fraction, a word and whole numbers outside 1 to 100 all get the same message.
    for (const char* bad : {"2.5", "0", "101", "-3", "abc"}) {
        EXPECT_EQ(a.answer(MTextAsk::ColumnCount, text(bad), &error), kRefused) << bad;
        EXPECT_EQ(error, "Requires a whole number of columns from 1 to 100.");
    }
    // The upper limit itself is accepted. The count is then set to 3, the value the sums below
    // rely on.
    EXPECT_EQ(a.answer(MTextAsk::ColumnCount, text("100")), MTextAsk::Gutter);
    EXPECT_EQ(a.o.columns->count, 100);
    EXPECT_EQ(a.answer(MTextAsk::ColumnCount, text("3")), MTextAsk::Gutter);
    EXPECT_EQ(a.o.columns->count, 3);

    // Three columns have two gutters between them, and 2 * 6 = 12 is more than the total of 10.
    // The refusal changes neither the gutter nor the width.
    EXPECT_EQ(a.answer(MTextAsk::Gutter, text("6"), &error), kRefused);
    EXPECT_EQ(error, "The columns and gutters don't fit in the total width.");
    EXPECT_EQ(a.o.columns->gutter, 2.5);
    EXPECT_FALSE(a.o.width);
    EXPECT_EQ(a.answer(MTextAsk::Gutter, text("-1"), &error), kRefused);
    EXPECT_EQ(error, "Requires a gutter width of 0 or more.");
    EXPECT_EQ(a.answer(MTextAsk::Gutter, text("1")), MTextAsk::ColumnHeight);
    EXPECT_EQ(a.o.columns->gutter, 1.0);
    // Two gutters of 1 leave 8 of the total of 10, shared by three columns.
    EXPECT_DOUBLE_EQ(*a.o.width, 8.0 / 3.0);

    // Height 0 means that none was given, so Enter has no value to take.
    EXPECT_EQ(a.answer(MTextAsk::ColumnHeight, enter(), &error), kRefused); // height 0
    EXPECT_EQ(error, "Requires a positive value.");
    // Across the text direction from the first corner.
    EXPECT_EQ(a.answer(MTextAsk::ColumnHeight, point(1, -6)), kClosed);
    // For unrotated text only the vertical offset counts, as a positive length: (1, -6) gives 6.
    EXPECT_EQ(a.o.columns->height, 6.0);

    // Asked again, Enter takes the values already there.
    EXPECT_EQ(a.answer(MTextAsk::ColumnWidth, enter()), MTextAsk::ColumnCount);
    EXPECT_EQ(a.o.total_width, 10.0);
    EXPECT_EQ(a.answer(MTextAsk::ColumnCount, enter()), MTextAsk::Gutter);
    EXPECT_EQ(a.o.columns->count, 3);
    EXPECT_EQ(a.answer(MTextAsk::Gutter, enter()), MTextAsk::ColumnHeight);
    // The split starts again from the stored total of 10 and gives the same result. Splitting the
    // column width instead would shrink it on each pass, here to (8/3 - 2) / 3, about 0.22.
    EXPECT_DOUBLE_EQ(*a.o.width, 8.0 / 3.0);
    EXPECT_EQ(a.answer(MTextAsk::ColumnHeight, enter()), kClosed);
    EXPECT_EQ(a.o.columns->height, 6.0);
}

TEST(MTextAskAnswers, DynamicColumnsTakeTheColumnWidth) {
    Asking a;
    // The dynamic path is shorter: the answer to the width question leads straight to the gutter,
    // and the count is not asked.
    ASSERT_EQ(a.answer(MTextAsk::ColumnType, text("dynamic")), MTextAsk::ColumnWidth);
    EXPECT_EQ(a.answer(MTextAsk::ColumnWidth, point(-4, 9)), MTextAsk::Gutter);
    // Measured along the text, the offset (-4, 9) is 4. It is stored directly as the width of one
    // column, so total_width stays 0.
    EXPECT_EQ(a.o.width, 4.0);
    EXPECT_EQ(a.o.total_width, 0.0);
    EXPECT_EQ(a.answer(MTextAsk::Gutter, enter()), MTextAsk::ColumnHeight);
    EXPECT_EQ(a.o.columns->gutter, 2.5);
    // For dynamic columns the gutter does not change the column width, as no total is being
    // divided.
    EXPECT_EQ(a.o.width, 4.0);
    EXPECT_EQ(a.answer(MTextAsk::ColumnHeight, text("12")), kClosed);
    // The count is still the 2 set along with the type, since no question changed it.
    EXPECT_EQ(a.o.columns, (MTextColumns{MTextColumnType::dynamic, 2, 2.5, 12.0, true, {}, false}));
    // Value questions pass over keywords.
    EXPECT_EQ(a.answer(MTextAsk::ColumnHeight, kw("X")), MTextAsk::ColumnHeight);
}

// --- JSON: paragraphs ---

std::string code(std::vector<double> tabs, double first, double indent, double right,
                 std::uint8_t align) {
    // Expected codes are written by ParaProps itself, so the cases test which properties are read
    // from the JSON and not how they are spelled. The align values are 1 left, 2 centre, 3 right,
    // 4 justify and 5 distributed, with 0 for none.
    zendral_fonts::ParaProps p;
    for (double t : tabs) p.tabs.emplace_back(t, zendral_fonts::TabKind::Left);
    p.first_indent = first;
    p.indent = indent;
    p.right_indent = right;
    p.align = align;
    return p.code();
}

TEST(MTextJsonParagraphs, ParagraphCodes) {
    struct Case {
        json args;
        std::string contents;
    };
    std::vector<double> seventy;
    json seventy_json = json::array();
    // The stops are given in falling order, 70 down to 1, and only the first 64 are read, which
    // leaves 70 to 7. Because of that order the case shows that the cut comes before the sorting;
    // the other way round, 1 to 64 would be left.
    for (int i = 70; i > 0; --i) {
        seventy_json.push_back(i);
        if (i > 6) seventy.push_back(i);
    }
    // The code lists its stops in rising order, whatever order they were given in.
    std::sort(seventy.begin(), seventy.end());
    // The string stands in the 71st place, beyond what is read, so it causes no refusal.
    json tail_bad = seventy_json;
    tail_bad.push_back("ignored");
    // When every property ends up at its default, no code is written and the text stays as it was.
    // Negative `indent` and `rightIndent` count as 0, but a negative `firstIndent` is kept, since
    // it makes a hanging first line. The code stands once, in front of the whole text.
    const std::vector<Case> cases = {
        {json::object(), "a\\Pb"},
        {{{"rightIndent", -1}}, "a\\Pb"},
        {{{"firstIndent", 0}, {"indent", -2}}, "a\\Pb"},
        {{{"indent", 2}}, "\\pxi0,l2;a\\Pb"},
        {{{"firstIndent", -1}}, "\\pxi-1,l0;a\\Pb"},
        {{{"rightIndent", 1.5}, {"align", "Centre"}}, "\\pxi0,l0,r1.5,qc;a\\Pb"},
        {{{"align", "c"}}, code({}, 0, 0, 0, 2) + "a\\Pb"},
        {{{"align", "JUSTIFY"}}, code({}, 0, 0, 0, 4) + "a\\Pb"},
        {{{"align", "d"}}, code({}, 0, 0, 0, 5) + "a\\Pb"},
        {{{"align", "l"}}, code({}, 0, 0, 0, 1) + "a\\Pb"},
        {{{"align", "right"}}, code({}, 0, 0, 0, 3) + "a\\Pb"},
        {{{"tabs", {30, 10, 20}}}, "\\pxi0,l0,t10,20,30;a\\Pb"},
        {{{"tabs", json::array()}}, "a\\Pb"},
        {{{"tabs", seventy_json}}, code(seventy, 0, 0, 0, 0) + "a\\Pb"},
        {{{"tabs", tail_bad}}, code(seventy, 0, 0, 0, 0) + "a\\Pb"},
    };
    for (const Case& c : cases) {
        // The last argument is the text height. It has no effect on these rows; it matters for a
        // list without an `indent`.
        auto r = json_paragraphs(c.args, "a\\Pb", 2.0);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        EXPECT_EQ(*r, c.contents) << c.args.dump();
    }
}

TEST(MTextJsonParagraphs, Lists) {
    using zendral_fonts::para::list_contents;
    using zendral_fonts::para::ListStyle;
    struct Case {
        json args;
        ListStyle style;
        double indent;
    };
    // List names work in singular and plural and in any case, and "letter" means lower-case
    // letters. A given `indent` replaces the default of three text heights, 3 * 0.5 = 1.5. In the
    // last row `align` and `tabs` would be refused on their own, but they are not read for a list.
    const std::vector<Case> cases = {
        {{{"list", "Numbers"}}, ListStyle::Number, 1.5}, // three text heights
        {{{"list", "number"}, {"indent", 2}}, ListStyle::Number, 2.0},
        {{{"list", "numbered"}}, ListStyle::Number, 1.5},
        {{{"list", "BULLET"}}, ListStyle::Bullet, 1.5},
        {{{"list", "bullets"}}, ListStyle::Bullet, 1.5},
        {{{"list", "letter"}}, ListStyle::Lower, 1.5},
        {{{"list", "letters"}}, ListStyle::Lower, 1.5},
        {{{"list", "lower"}}, ListStyle::Lower, 1.5},
        {{{"list", "Upper"}, {"align", 5}, {"tabs", "x"}}, ListStyle::Upper, 1.5},
    };
    for (const Case& c : cases) {
        auto r = json_paragraphs(c.args, "one\\Ptwo\\P", 0.5);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        // The text is split at each paragraph break, so the break at the end produces a third,
        // empty item.
        EXPECT_EQ(*r, list_contents({"one", "two", ""}, c.style, c.indent)) << c.args.dump();
    }
    auto r = json_paragraphs({{"list", "number"}}, "a\\Pb", 0.5);
    ASSERT_TRUE(r.ok());
    // One result written out in full: the first line starts 1.5 to the left of the indent, and the
    // tab stop at 1.5 brings the text after the number back in line with it.
    EXPECT_EQ(*r, "\\pxi-1.5,l1.5,t1.5;1.\ta\\P2.\tb");
}

TEST(MTextJsonParagraphs, Refusals) {
    const std::string bad = "invalid parameters for `mtext`: ";
    const std::string list = bad + "`list` must be bullet, number, lower or upper";
    const std::string align = bad + "`align` must be left, center, right, justify or distributed";
    const std::string tabs = bad + "`tabs` must be an array of numbers";
    // Rows with two bad arguments fix the order of the checks: `list`, then the indents, then
    // `align`, then `tabs`. A null counts as given and is refused. Numbers out of range, such as
    // 2000 or -1001, get the same message as a value that is no number. `align` is not trimmed,
    // and a negative tab stop is an error although a negative `indent` is not.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"list", "roman"}}, list},
        {{{"list", nullptr}}, list},
        {{{"list", 1}}, list},
        {{{"list", "number"}, {"indent", 2000}}, bad + "`indent` must be a number"},
        {{{"list", "roman"}, {"indent", "x"}}, list},
        {{{"indent", 2000}}, bad + "`indent` must be a number"},
        {{{"indent", nullptr}}, bad + "`indent` must be a number"},
        {{{"firstIndent", "1"}}, bad + "`firstIndent` must be a number"},
        {{{"rightIndent", -1001}}, bad + "`rightIndent` must be a number"},
        {{{"indent", "x"}, {"align", "x"}}, bad + "`indent` must be a number"},
        {{{"align", " center"}}, align},
        {{{"align", "middle"}}, align},
        {{{"align", 2}}, align},
        {{{"align", "x"}, {"tabs", 5}}, align},
        {{{"tabs", 5}}, tabs},
        {{{"tabs", {5, -1}}}, tabs},
        {{{"tabs", {1001}}}, tabs},
        {{{"tabs", {"5"}}}, tabs},
        {{{"tabs", nullptr}}, tabs},
    };
    for (const auto& [args, message] : cases) {
        auto r = json_paragraphs(args, "a", 1.0);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), message) << args.dump();
    }
}

// --- JSON: columns ---

TEST(MTextJsonColumns, Read) {
    struct Case {
        json args;
        double width;
        std::optional<MTextColumns> columns;
    };
    // Entries that are not positive numbers are skipped, which leaves {2, 3}. With no `height`
    // given, the column height comes from that list and is 3.
    const json dyn = {{"type", "dynamic"}, {"heights", {2, -1, "x", 3}}};
    // Without columns, neither the width nor the height is checked. Static is the default type,
    // with 2 columns; dynamic starts with 1. The count is held within 1 to 100, so 250 gives 100,
    // while 2.5 is ignored. A negative gutter falls back to the text height, but 0 is kept. Only a
    // JSON true reverses the flow. A given `height` wins over `heights`, and static columns keep
    // no list.
    const std::vector<Case> cases = {
        {json::object(), 5, std::nullopt},
        {{{"columns", nullptr}}, 0, std::nullopt},
        {{{"columns", {{"type", "No"}}}}, 0, std::nullopt},
        {{{"columns", {{"type", "none"}, {"height", -1}}}}, 5, std::nullopt},
        {{{"columns", dyn}},
         5,
         MTextColumns{MTextColumnType::dynamic, 1, 0.5, 3, false, {2, 3}, false}},
        {{{"columns", {{"type", "D"}, {"height", 4}}}},
         5,
         MTextColumns{MTextColumnType::dynamic, 1, 0.5, 4, true, {}, false}},
        {{{"columns", {{"height", 4}, {"heights", {1, 9}}}}},
         5,
         MTextColumns{MTextColumnType::static_, 2, 0.5, 4, false, {}, false}},
        {{{"columns", {{"type", "s"}, {"heights", {1, 9}}}}},
         5,
         MTextColumns{MTextColumnType::static_, 2, 0.5, 9, false, {}, false}},
        {{{"columns", {{"type", "STATIC"}, {"height", 4}, {"count", 0}, {"gutter", 0}}}},
         5,
         MTextColumns{MTextColumnType::static_, 1, 0, 4, false, {}, false}},
        {{{"columns", {{"height", 4}, {"count", 250}, {"gutter", -1}, {"reversed", true}}}},
         5,
         MTextColumns{MTextColumnType::static_, 100, 0.5, 4, false, {}, true}},
        {{{"columns", {{"height", 4}, {"count", 2.5}, {"reversed", "yes"}}}},
         5,
         MTextColumns{MTextColumnType::static_, 2, 0.5, 4, false, {}, false}},
        {{{"columns", {{"type", "dynamic"}, {"height", 4}, {"count", -3}, {"gutter", 1.25}}}},
         5,
         MTextColumns{MTextColumnType::dynamic, 1, 1.25, 4, true, {}, false}},
        {{{"columns", {{"height", 4}, {"count", 7}}}},
         5,
         MTextColumns{MTextColumnType::static_, 7, 0.5, 4, false, {}, false}},
    };
    for (const Case& c : cases) {
        // The text height of 0.5 is passed as the second argument and returns as the gutter in the
        // rows that give no usable one.
        auto r = json_columns(c.args, 0.5, c.width);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        EXPECT_EQ(*r, c.columns) << c.args.dump();
    }
}

TEST(MTextJsonColumns, Refusals) {
    const std::string bad = "invalid parameters for `mtext`: ";
    const std::string height = bad + "columns need a positive `height`";
    const std::string width = bad + "columns need a `width` (the width of one column)";
    const std::string type = bad + "`columns.type` must be static or dynamic";
    std::vector<json> many(1001, json(1));
    many.push_back(50); // beyond the first 1000: not read
    struct Case {
        json columns;
        double width;
        std::string message; // empty: the height message
    };
    // The type is checked first, then the width, then the height: a wrong type with width 0
    // reports the type, and "d" with width 0 reports the width although its height is missing too.
    // A `height` of 0 is refused even when `heights` has a usable entry, and a list without usable
    // entries counts as none.
    const std::vector<Case> cases = {
        {{{"type", "dynamic"}}, 5, height},
        {{{"type", "dynamic"}, {"heights", {-1, "x"}}}, 5, ""},
        {{{"height", 0}}, 5, height},
        {{{"height", 0}, {"heights", {2}}}, 5, height},
        {{{"height", 4}}, 0, width},
        {{{"height", 4}}, -1, width},
        {{{"type", "x"}}, 5, type},
        {{{"type", ""}}, 5, type},
        {{{"type", "x"}}, 0, type},
        {5, 5, height},  // not an object: an object without keys
        {"d", 0, width}, // the same, and static by default
    };
    for (const Case& c : cases) {
        auto r = json_columns({{"columns", c.columns}}, 1.0, c.width);
        ASSERT_FALSE(r.ok()) << c.columns.dump();
        EXPECT_EQ(r.error().text(), c.message.empty() ? height : c.message) << c.columns.dump();
    }
    // Only the first 1000 heights are read: the 50 at the end is not the height.
    auto r = json_columns({{"columns", {{"type", "dynamic"}, {"heights", many}}}}, 1.0, 5.0);
    // The read has to succeed before the two checks below, which look inside the returned columns.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)->height, 1.0);
    // The list holds 1002 entries, so the extra 1 and the 50 are both cut off.
    EXPECT_EQ((*r)->heights.size(), 1000u);
}

} // namespace
} // namespace mtext_opts_test
