#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dxf_test_util.hpp"
#include "zendral_dxf/tag_reader.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "test_data_dir.hpp"

namespace {

using namespace zendral_dxf;
using test::BinaryBytes;
using test::kLimit;

// Every group the pull reader gives, or its error text.
struct Pulled {
    Tags tags;
    std::string error;
};

Pulled pull(std::string_view bytes, std::uint64_t limit = kLimit) {
    Pulled out;
    codepage::Decoded decoded;
    auto r = TagReader::open(bytes, limit, decoded);
    if (!r) {
        out.error = r.error().text();
        return out;
    }
    Tag t;
    for (;;) {
        auto got = r->next(t);
        if (!got) {
            out.error = got.error().text();
            out.tags.clear();
            return out;
        }
        if (!*got) return out;
        out.tags.push_back(t);
    }
}

// The pull reader and the whole-file tokenizer agree: the same groups, or
// the same error (message and line number).
void expect_same(std::string_view bytes, const std::string& what, std::uint64_t limit = kLimit) {
    const Pulled pulled = pull(bytes, limit);
    const auto whole = parse_with_limit(bytes, limit);
    if (whole) {
        EXPECT_EQ(pulled.error, "") << what;
        EXPECT_EQ(pulled.tags, *whole) << what;
    } else {
        EXPECT_EQ(pulled.error, whole.error().text()) << what;
    }
}

std::string binary_file() {
    BinaryBytes b;
    b.sentinel().str(0, "SECTION").str(2, "HEADER");
    b.str(9, "$ACADVER").str(1, "AC1015");
    b.str(9, "$DWGCODEPAGE").str(3, "ANSI_1251");
    b.str(0, "ENDSEC").str(0, "SECTION").str(2, "ENTITIES");
    b.str(0, "TEXT").str(5, "2A").real(10, 1.5).code(70).le(3, 2);
    b.str(1, "\xC0\xE1"); // two Cyrillic letters in windows-1251
    b.code(310).le(2, 1).raw("\x01\xFF");
    b.str(0, "ENDSEC").str(0, "EOF");
    return b.bytes;
}

TEST(TagReader, GivesTheTokenizersGroupsAndErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"blank lines", "\n\n  \n"},
        {"two groups", "  0\nSECTION\n  2\nHEADER\n"},
        {"blank code lines skipped", "\n\n 10\n1.5\n\n 70\n3.7\n"},
        {"bad code with its line", "0\nSECTION\n\n1e1\nx\n"},
        {"long bad code", "0\nA\n" + std::string(60, 'z') + "\nx\n"},
        {"missing value line", "0\nSECTION\n2"},
        {"code forms", "  10  \n1\n007\n2\n-5\nx\n+10\n3\n2147483647\nx\n999999999\nx\n"},
        {"code past 32 bits", "0\nA\n2147483648\nx\n"},
        {"ten digits", "0\nA\n1000000000\nx\n"},
        {"code with a tab", "0\nA\n\t10\n1\n"},
        {"code split by a space", "0\nA\n1 0\n1\n"},
        {"crlf and spaces", "  0\r\nLINE\r\n  1\r\n  Hello  \r\r\n290\r\n1.0\r\n"},
        {"groups after EOF", "0\nEOF\n0\nLINE\nbad\n"},
        {"binary", binary_file()},
        {"binary sentinel only", std::string(kBinarySentinel.begin(), kBinarySentinel.end())},
        {"binary one stray byte", binary_file().substr(0, binary_file().size() - 6) + "\x00"},
        {"binary cut string", BinaryBytes{}.sentinel().code(0).raw("SECT").bytes},
        {"binary trailing byte", BinaryBytes{}.sentinel().str(0, "LINE").raw("x").bytes},
        {"r12 binary", test::read_file((zendral_test::data_dir() / "r12_binary_cut.dxf").string())},
    };
    for (const auto& [what, bytes] : cases) expect_same(bytes, what);
}

TEST(TagReader, RefusesTooManyGroupsWhereTheTokenizerDoes) {
    // The line-feed estimate refuses before decoding; a count past the limit
    // by blank lines that the estimate let through fails at the group.
    expect_same("0\nA\n0\nB\n0\nC\n", "three groups, limit 2", 2);
    expect_same("0\nA\n0\nB\n", "two groups, limit 2", 2);
    const std::string bin = binary_file();
    expect_same(bin, "binary, limit 5", 5);
    EXPECT_EQ(pull(bin, 5).error, parse_with_limit(bin, 5).error().text());
}

TEST(TagReader, SamplesReadAlike) {
    // The shared sample drawings and the reader's own fixtures, ASCII and binary.
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& dir : {std::filesystem::path("/work/shared/corpus"),
                                             zendral_test::data_dir() / "../../../io/tests/data"}) {
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".dxf") files.push_back(e.path());
    }
    if (files.empty()) GTEST_SKIP() << "no sample files";
    for (const auto& f : files) expect_same(test::read_file(f.string()), f.filename().string());
}

TEST(TagReader, SeekReadsTheSameGroupsAgain) {
    // The code page named in the header must still apply after the seek:
    // the position carries the string state of a binary file.
    for (const std::string& bytes : {binary_file(), std::string("0\nSECTION\n2\nENTITIES\n0\nTEXT\n"
                                                                "1\ncaf\\U+00E9\n0\nENDSEC\n")}) {
        codepage::Decoded decoded;
        auto r = TagReader::open(bytes, kLimit, decoded);
        ASSERT_TRUE(r);
        Tag t;
        std::vector<Tags> tails;
        std::vector<TagReader::Position> marks;
        Tags all;
        for (;;) {
            marks.push_back(r->position());
            auto got = r->next(t);
            ASSERT_TRUE(got);
            if (!*got) break;
            all.push_back(t);
        }
        ASSERT_EQ(marks.size(), all.size() + 1);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            r->seek(marks[i]);
            Tags tail;
            while (r->next(t).value()) tail.push_back(t);
            EXPECT_EQ(tail, Tags(all.begin() + static_cast<std::ptrdiff_t>(i), all.end())) << i;
        }
    }
}

// The tag a reader reads into is used again for the next group: each text
// must come out whole whatever the one before left in it, longer or shorter,
// and after a real. Every pair of lengths from 0 to 40, CRs before the line
// end dropped, with LF and CRLF line ends.
TEST(TagReader, AReusedTagTakesEveryTextWhateverItHeld) {
    std::string file;
    Tags want;
    const auto text_of = [](std::size_t n, char c) {
        std::string t;
        for (std::size_t k = 0; k < n; ++k) t += static_cast<char>(c + k % 7);
        return t;
    };
    for (std::size_t a = 0; a <= 40; ++a) {
        for (std::size_t b = 0; b <= 40; ++b) {
            file += "  1\n" + text_of(a, 'a') + "\n  3\n" + text_of(b, 'K') + "\r\n";
            want.push_back(test::S(1, text_of(a, 'a')));
            want.push_back(test::S(3, text_of(b, 'K')));
        }
        file += " 10\n2.5\n";
        want.push_back(test::R(10, 2.5));
    }
    file += "  0\nEOF\n";
    want.push_back(test::S(0, "EOF"));
    std::string crlf;
    for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& bytes : {file, crlf}) {
        const Pulled pulled = pull(bytes);
        EXPECT_EQ(pulled.error, "");
        ASSERT_EQ(pulled.tags.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(pulled.tags[i], want[i]) << "group " << i;
    }
}

// The binary reader fills the same reused group: every text whole whatever
// the one before left in it, longer or shorter, a text with an escape
// decoded where a text stood, and every text after a number, a chunk and a
// flag have taken the group's place. Every pair of lengths from 0 to 40.
TEST(TagReader, AReusedTagTakesEveryBinaryValueWhateverItHeld) {
    const auto text_of = [](std::size_t n, char c) {
        std::string t;
        for (std::size_t k = 0; k < n; ++k) t += static_cast<char>(c + k % 7);
        return t;
    };
    BinaryBytes b;
    b.sentinel();
    Tags want;
    for (std::size_t x = 0; x <= 40; ++x) {
        for (std::size_t y = 0; y <= 40; ++y) {
            b.str(1, text_of(x, 'a')).str(3, text_of(y, 'K'));
            want.push_back(test::S(1, text_of(x, 'a')));
            want.push_back(test::S(3, text_of(y, 'K')));
        }
        b.str(1, "x\\U+00E9y").real(10, 2.5).code(70).le(7, 2);
        b.code(310).le(2, 1).raw("\x01\xFF").code(290).le(1, 1);
        want.push_back(test::S(1, "x\xC3\xA9y"));
        want.push_back(test::R(10, 2.5));
        want.push_back(test::I(70, 7));
        want.push_back(test::X(310, "01FF"));
        want.push_back(test::B(290, true));
    }
    b.str(0, "EOF");
    want.push_back(test::S(0, "EOF"));
    const Pulled pulled = pull(b.bytes);
    EXPECT_EQ(pulled.error, "");
    ASSERT_EQ(pulled.tags.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(pulled.tags[i], want[i]) << "group " << i;
}

TEST(TagReader, UnwantedValuesAreLeftEmpty) {
    for (const std::string& bytes :
         {binary_file(), std::string("0\nTEXT\n5\n2A\n10\n1.5\n1\nabc\n0\nEOF\n")}) {
        const Tags whole = parse_with_limit(bytes, kLimit).value();
        codepage::Decoded decoded;
        auto r = TagReader::open(bytes, kLimit, decoded);
        ASSERT_TRUE(r);
        Tag t;
        std::size_t i = 0;
        while (r->next(t, [](std::int32_t code) { return code == 5; }).value()) {
            ASSERT_LT(i, whole.size());
            EXPECT_EQ(t.code, whole[i].code);
            // Code 0 is always read: 0/EOF ends the file.
            if (t.code == 0 || t.code == 5)
                EXPECT_EQ(t.value, whole[i].value);
            else
                EXPECT_EQ(t.value, Value{});
            ++i;
        }
        EXPECT_EQ(i, whole.size());
    }
}

} // namespace
