#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/mline.hpp"
#include "zendral_model/named_table.hpp"

namespace {

using namespace zendral_model;

struct Rec {
    std::string name;
    int tag = 0;
    friend bool operator==(const Rec&, const Rec&) = default;
};

using Table = NamedTable<Rec>;

std::vector<Rec> recs(std::initializer_list<const char*> names) {
    std::vector<Rec> out;
    int tag = 0;
    for (const char* n : names) out.push_back(Rec{n, tag++});
    return out;
}

// What the scans this index replaced answered: the first record whose name
// equals the request with ASCII letters folded.
std::optional<std::size_t> first_match(const std::vector<Rec>& records, std::string_view name) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (zendral_base::utf8::ascii_iequal(records[i].name, name)) return i;
    return std::nullopt;
}

// Every name below, in several spellings, answered as the scan answers it.
void expect_scan_answers(const Table& t, const char* what) {
    const char* names[] = {
        "a",      "A", "b", "B", "Walls", "WALLS", "walls", "doors",        "Doors",
        "Doors ", "",  "x", "X", "new",   "NEW",   "c",     "\xC3\x84rger", "\xC3\xA4rger"};
    for (const char* n : names) {
        const auto want = first_match(t.records(), n);
        EXPECT_EQ(t.index_of(n), want) << what << ": `" << n << "`";
        EXPECT_EQ(t.find(n), want ? &t[*want] : nullptr) << what << ": `" << n << "`";
    }
}

TEST(NamedTable, FirstMatchInTableOrderIgnoringAsciiCase) {
    const Table t = recs({"Walls", "WALLS", "doors", "Doors ", "\xC3\x84rger", "walls", ""});
    struct Case {
        const char* request;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"walls", 0},
        {"WALLS", 0}, // the later spelling that matches exactly is not preferred
        {"wAlLs", 0},
        {"DOORS", 2},
        {"doors ", 3}, // nothing trimmed in a plain table
        {" doors", std::nullopt},
        {"\xC3\x84RGER", 4},            // "ÄRGER": ASCII letters fold
        {"\xC3\xA4rger", std::nullopt}, // "ärger": others do not
        {"", 6},
        {"wall", std::nullopt},
        {"wallss", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(t.index_of(c.request), c.found);
        EXPECT_EQ(t.find(c.request), c.found ? &t[*c.found] : nullptr);
    }
    EXPECT_EQ(Table{}.find("a"), nullptr);
}

// Each change is made after a lookup has built the index; the lookups after
// it must answer as a scan of the changed records does.
TEST(NamedTable, LookupsFollowEveryChange) {
    struct Case {
        const char* what;
        std::function<void(Table&)> change;
    };
    const Case cases[] = {
        {"push_back of a new name", [](Table& t) { t.push_back(Rec{"new"}); }},
        {"push_back of a later spelling", [](Table& t) { t.push_back(Rec{"WALLS"}); }},
        {"push_back of a copy", [](Table& t) { t.push_back(t.front()); }},
        {"emplace_back, renamed through its reference",
         [](Table& t) { t.emplace_back(Rec{"new"}).name = "x"; }},
        {"insert at the front", [](Table& t) { t.insert(t.begin(), Rec{"b"}); }},
        {"erase the first of two spellings", [](Table& t) { t.erase(t.begin()); }},
        {"erase a range", [](Table& t) { t.erase(t.begin() + 1, t.end()); }},
        {"pop_back", [](Table& t) { t.pop_back(); }},
        {"clear", [](Table& t) { t.clear(); }},
        {"clear, then push_back",
         [](Table& t) {
             t.clear();
             t.push_back(Rec{"Doors"});
         }},
        {"rename through operator[]", [](Table& t) { t[0].name = "x"; }},
        {"rename through at", [](Table& t) { t.at(2).name = "Walls"; }},
        {"rename through front", [](Table& t) { t.front().name = "b"; }},
        {"rename through back", [](Table& t) { t.back().name = "A"; }},
        {"rename through an iterator", [](Table& t) { (t.begin() + 1)->name = "new"; }},
        {"rename through a range-for",
         [](Table& t) {
             for (Rec& r : t) r.name += "s";
         }},
        {"rename through find_mut", [](Table& t) { t.find_mut("doors")->name = "a"; }},
        {"rename through records_mut", [](Table& t) { t.records_mut()[2].name = "walls"; }},
        {"resize", [](Table& t) { t.resize(1); }},
        {"assignment from a vector",
         [](Table& t) {
             t = recs({"x", "WALLS", "walls"});
         }},
        {"assignment from a table",
         [](Table& t) {
             t = Table(recs({"b", "B"}));
         }},
    };
    for (const Case& c : cases) {
        Table t = recs({"Walls", "walls", "doors", "a"});
        expect_scan_answers(t, "before");
        c.change(t);
        expect_scan_answers(t, c.what);
    }
}

TEST(NamedTable, AppendsKeepTheFirstPositionOfAName) {
    Table t;
    for (int i = 0; i < 1000; ++i) {
        t.push_back(Rec{"L" + std::to_string(i), i});
        // A lookup after each append: every append lands on a built index.
        ASSERT_EQ(t.index_of("l" + std::to_string(i)), static_cast<std::size_t>(i));
    }
    t.push_back(Rec{"l500", 1000});
    EXPECT_EQ(t.find("L500")->tag, 500);
    EXPECT_EQ(t.find("l999")->tag, 999);
}

TEST(NamedTable, CopiesShareTheIndexUntilOneChanges) {
    Table a = recs({"Walls", "doors"});
    EXPECT_EQ(a.index_of("walls"), 0u);
    Table b = a;
    EXPECT_TRUE(b.shares_index_with(a));
    // The copy's own record, through the shared index.
    EXPECT_EQ(b.find("DOORS"), &b.records()[1]);
    EXPECT_TRUE(b.shares_index_with(a));

    b.push_back(Rec{"new"});
    EXPECT_FALSE(b.shares_index_with(a));
    EXPECT_EQ(b.index_of("new"), 2u);
    EXPECT_EQ(a.index_of("new"), std::nullopt);

    // Copied before any lookup: the one that changes leaves, and the other
    // builds its index from its own records.
    Table c = recs({"a", "b"});
    Table d = c;
    c.erase(c.begin());
    EXPECT_FALSE(c.shares_index_with(d));
    EXPECT_EQ(d.index_of("b"), 1u);
    EXPECT_EQ(c.index_of("b"), 0u);
    EXPECT_EQ(c.index_of("a"), std::nullopt);
    EXPECT_EQ(d.index_of("a"), 0u);
}

TEST(NamedTable, CopiesOfADrawingShareEachTableUntilThatTableChanges) {
    Drawing d = Drawing::new_metric();
    ASSERT_TRUE(d.layer("defpoints"));
    ASSERT_TRUE(d.linetype("continuous"));
    const Drawing snapshot = d;
    EXPECT_TRUE(snapshot.layers.shares_index_with(d.layers));
    EXPECT_TRUE(snapshot.linetypes.shares_index_with(d.linetypes));

    EXPECT_TRUE(d.ensure_layer("Walls"));
    EXPECT_FALSE(snapshot.layers.shares_index_with(d.layers));
    EXPECT_TRUE(snapshot.linetypes.shares_index_with(d.linetypes));
    EXPECT_TRUE(snapshot.dim_styles.shares_index_with(d.dim_styles));
    EXPECT_EQ(d.layer("WALLS"), &d.layers[2]);
    EXPECT_EQ(snapshot.layer("WALLS"), nullptr);
    EXPECT_EQ(snapshot.layer("defpoints"), &snapshot.layers[1]);
}

// Records renamed through references taken before the index was built: the
// index still points at them under their old names.
TEST(NamedTable, StaleHitFallsBackToAScan) {
    Table t = recs({"a", "b", "c", "B"});
    Rec& first = t[0];
    Rec& second = t[1];
    EXPECT_EQ(t.index_of("b"), 1u); // built with "a" at 0 and "b" at 1
    second.name = "z";
    EXPECT_EQ(t.index_of("b"), 3u);
    EXPECT_EQ(t.find("B"), &t.records()[3]);
    first.name = "q";
    EXPECT_EQ(t.find("a"), nullptr);
}

// Two names with one hash: the index keeps the first, the other is found by
// the scan behind the hit check.
struct CollidingFold : AsciiFold {
    static std::uint64_t hash(std::string_view) { return 7; }
};

TEST(NamedTable, NamesWithOneHashAreAllFound) {
    const NamedTable<Rec, CollidingFold> t(recs({"a", "b", "B", "c"}));
    EXPECT_EQ(t.index_of("A"), 0u);
    EXPECT_EQ(t.index_of("B"), 1u);
    EXPECT_EQ(t.index_of("c"), 3u);
    EXPECT_EQ(t.index_of("d"), std::nullopt);
}

TEST(NamedTable, MovedFromTableStillAnswers) {
    Table a = recs({"a"});
    EXPECT_EQ(a.index_of("A"), 0u);
    Table b = std::move(a);
    EXPECT_EQ(b.index_of("A"), 0u);
    EXPECT_EQ(a.index_of("a"), std::nullopt); // NOLINT(bugprone-use-after-move): emptied
    a.push_back(Rec{"x"});
    EXPECT_EQ(a.index_of("X"), 0u);
    a = recs({"x", "y"});
    EXPECT_EQ(a.index_of("Y"), 1u);
}

// The scans the drawing's lookups replaced: the first record named `name`,
// ASCII letters folded, the request trimmed or not.
template <class T>
const T* scanned(const std::vector<T>& records, std::string_view name, bool trim) {
    const std::string_view wanted = trim ? zendral_base::utf8::trim(name) : name;
    for (const T& r : records)
        if (zendral_base::utf8::ascii_iequal(r.name, wanted)) return &r;
    return nullptr;
}

// The drawing's tables keep the rule of the scans they replaced: the plain
// ones fold ASCII letters, multiline styles, annotation scales and plot
// style tables also trim the request (never the record's own name).
TEST(NamedTable, EachDrawingTableKeepsItsRule) {
    Drawing d = Drawing::new_metric();
    for (const char* n : {" Pad", "\xC3\x84rger", "pad", "ISO-25"}) {
        d.layers.push_back(Layer::make(n));
        Linetype lt;
        lt.name = n;
        d.linetypes.push_back(lt);
        TextStyle ts;
        ts.name = n;
        d.text_styles.push_back(ts);
        MLeaderStyle ms;
        ms.name = n;
        d.mleader_styles.push_back(ms);
        TableStyle tb;
        tb.name = n;
        d.table_styles.push_back(tb);
        MLineStyle ml;
        ml.name = n;
        d.mline_styles.push_back(ml);
        d.anno_scales.push_back(AnnoScale::make(n, 1.0, 2.0));
        d.plot_style_tables.push_back(PlotStyleTable::named(n, "", {}));
    }
    // Named tables are trimmed when made; this one keeps its blank.
    d.plot_style_tables.records_mut().front().name = " Pad";

    const char* requests[] = {
        "standard",  " STANDARD\t",  " Pad",         "pad",     "PAD ", "1:20",
        " 1:20 ",    "1:020",        "iso-25",       " ISO-25", "0",    " 0",
        "defpoints", "\xC3\x84RGER", "\xC3\xA4rger", "",        "Nope"};
    for (const char* r : requests) {
        SCOPED_TRACE(r);
        EXPECT_EQ(d.layer(r), scanned(d.layers.records(), r, false));
        EXPECT_EQ(d.linetype(r), scanned(d.linetypes.records(), r, false));
        EXPECT_EQ(d.text_style(r), scanned(d.text_styles.records(), r, false));
        EXPECT_EQ(d.dim_style(r), scanned(d.dim_styles.records(), r, false));
        EXPECT_EQ(d.mleader_styles.find(r), scanned(d.mleader_styles.records(), r, false));
        EXPECT_EQ(d.table_styles.find(r), scanned(d.table_styles.records(), r, false));
        EXPECT_EQ(d.mline_style(r), find_mline_style(d.mline_styles.records(), r));
        EXPECT_EQ(d.anno_scale(r), anno::find_scale(d.anno_scales.records(), r));
        EXPECT_EQ(d.plot_style_tables.find(r), scanned(d.plot_style_tables.records(), r, true));
    }
    // Spot checks of the rules themselves.
    EXPECT_EQ(d.layer("PAD "), nullptr);
    EXPECT_EQ(d.layer("PAD"), &d.layers[4]);
    EXPECT_EQ(d.mline_style(" Pad"), &d.mline_styles[3]); // "pad": the request is trimmed
    EXPECT_EQ(d.anno_scale(" 1:20 ")->name, "1:20");
    EXPECT_EQ(d.dim_style(" ISO-25"), nullptr);
    EXPECT_EQ(d.dim_style("iso-25"), &d.dim_styles[1]);
    EXPECT_EQ(d.text_style("\xC3\xA4rger"), nullptr);

    // The styles of a plot style table fold ASCII letters only.
    const PlotStyleTable t = PlotStyleTable::named("t.stb", "", {PlotStyle::object("Thick")});
    EXPECT_EQ(t.styles.index_of("NORMAL"), 0u);
    EXPECT_EQ(t.styles.index_of("thick"), 1u);
    EXPECT_EQ(t.styles.index_of(" thick"), std::nullopt);
}

TEST(NamedTable, ConcurrentLookupsAgree) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 2000;
    std::vector<Rec> records;
    for (int i = 0; i < kRecords; ++i) records.push_back(Rec{"Layer" + std::to_string(i), i});
    const Table table = records;
    const Table copy = table; // shares the index the threads race to build

    std::latch start(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            const Table& t = k % 2 == 0 ? table : copy;
            start.arrive_and_wait();
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kRecords; ++i) {
                    const int j = (i * 7 + k * 131) % kRecords;
                    const Rec* r = t.find("LAYER" + std::to_string(j));
                    if (r == nullptr || r->tag != j || r != &t[static_cast<std::size_t>(j)])
                        ++wrong[k];
                }
                if (t.find("nope") != nullptr) ++wrong[k];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(wrong[k], 0) << "thread " << k;
    EXPECT_TRUE(copy.shares_index_with(table));
}

} // namespace
