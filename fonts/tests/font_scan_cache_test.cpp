// The scan of the font folders kept in a cache file: used while every folder
// and link is as it was, scanned again when one changed, refused whole when
// damaged, and the file then written anew.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "font_fixture.hpp"
#include "zendral_base/siphash.hpp"
#include "zendral_fonts/detail/font_db.hpp"

namespace zendral_fonts {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;
using ttf::detail::cache_text;
using ttf::detail::read_cache_text;
using ttf::detail::scan;
using ttf::detail::scan_cached;
using ttf::detail::scan_recorded;

// Any change keeps a scan: the tests that need a kept scan use this.
constexpr std::int64_t kAlwaysSettled = std::numeric_limits<std::int64_t>::max();

std::vector<std::string> key_list(const std::map<std::string, Source>& sources) {
    std::vector<std::string> out;
    for (const auto& [k, v] : sources) out.push_back(k);
    return out;
}

std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sets a folder's modification time a day back, so that a change made in
// the same tick of the file system's clock as the scan still shows.
void age_folder(const fs::path& folder) {
    fs::last_write_time(folder, fs::last_write_time(folder) - std::chrono::hours(24));
}

// Two font folders, a subfolder and a link out of them to a file elsewhere.
struct ScanFolders {
    TempDir tmp;
    fs::path system = tmp / "system";
    fs::path user = tmp / "user";
    fs::path cache = tmp / "font-scan.cache";
    std::vector<std::string> stack{system.string(), user.string()};

    ScanFolders() {
        touch(system / "Arial.ttf");
        touch(system / "deep" / "Courier.otf");
        touch(user / "Mine.otc");
        touch(tmp / "elsewhere" / "Linked.ttf");
        fs::create_symlink(tmp / "elsewhere" / "Linked.ttf", user / "Linked.ttf");
        for (const fs::path& f : {system, system / "deep", user}) age_folder(f);
    }
    std::map<std::string, Source> cached() const {
        return scan_cached(stack, cache.string(), kAlwaysSettled);
    }
};

TEST(FontScanCache, RecordReadsBackWholeAndGivesWhatTheScanGives) {
    ScanFolders f;
    // Paths with the characters the format uses itself.
    const fs::path odd = f.tmp / "odd:\nname";
    touch(odd / "Odd 12:3.ttf");
    f.stack.push_back(odd.string());
    const ttf::detail::ScanRecord record = scan_recorded(f.stack);
    EXPECT_TRUE(record.complete);
    EXPECT_EQ(record.sources.size(), scan(f.stack).size());
    EXPECT_EQ(key_list(record.sources), key_list(scan(f.stack)));
    ASSERT_EQ(record.links.size(), 1u);
    EXPECT_EQ(record.folders.size(), 4u); // the three folders and the subfolder

    const auto back = read_cache_text(cache_text(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stack, record.stack);
    EXPECT_EQ(back->folders, record.folders);
    EXPECT_EQ(back->links, record.links);
    ASSERT_EQ(back->sources.size(), record.sources.size());
    for (const auto& [key, source] : record.sources)
        EXPECT_EQ(back->sources.at(key).path, source.path) << key;
}

TEST(FontScanCache, AHitGivesTheKeptScanWithoutListingTheFolders) {
    ScanFolders f;
    const auto first = f.cached();
    EXPECT_EQ(key_list(first), (std::vector<std::string>{"arial", "courier", "linked", "mine"}));
    ASSERT_TRUE(fs::exists(f.cache));
    EXPECT_EQ(key_list(f.cached()), key_list(first));

    // A kept scan with a source of its own, the folders unchanged: what
    // comes back is the file's, so the folders were not listed again.
    auto kept = read_cache_text(text_of(f.cache));
    ASSERT_TRUE(kept);
    kept->sources.emplace("only-in-cache", Source{"/nowhere/only-in-cache.ttf"});
    put_file(f.cache, cache_text(*kept));
    const auto hit = f.cached();
    ASSERT_TRUE(hit.contains("only-in-cache"));
    EXPECT_EQ(hit.at("only-in-cache").path, "/nowhere/only-in-cache.ttf");

    // The same file for another stack of folders is not used.
    const std::vector<std::string> other{f.system.string()};
    EXPECT_EQ(key_list(scan_cached(other, f.cache.string(), kAlwaysSettled)),
              (std::vector<std::string>{"arial", "courier"}));
}

TEST(FontScanCache, AChangedFolderOrLinkScansAgainAndKeepsTheNewScan) {
    struct Case {
        const char* what;
        void (*change)(const ScanFolders&);
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"a font added to a subfolder",
         [](const ScanFolders& f) { touch(f.system / "deep" / "Added.ttf"); },
         {"added", "arial", "courier", "linked", "mine"}},
        {"a font removed", [](const ScanFolders& f) { fs::remove(f.system / "Arial.ttf"); },
         {"courier", "linked", "mine"}},
        {"a folder renamed",
         [](const ScanFolders& f) { fs::rename(f.system / "deep", f.system / "deeper"); },
         {"arial", "courier", "linked", "mine"}},
        {"a folder made where one was missing",
         [](const ScanFolders& f) { touch(f.tmp / "later" / "Late.ttf"); },
         {"arial", "courier", "late", "linked", "mine"}},
        // The link's folder is unchanged: only the link shows it.
        {"a linked file gone", [](const ScanFolders& f) { fs::remove(f.tmp / "elsewhere" / "Linked.ttf"); },
         {"arial", "courier", "mine"}},
    };
    for (const Case& c : cases) {
        ScanFolders f;
        f.stack.push_back((f.tmp / "later").string()); // missing at first
        (void)f.cached();
        ASSERT_TRUE(fs::exists(f.cache)) << c.what;
        c.change(f);
        EXPECT_EQ(key_list(f.cached()), c.keys) << c.what;
        EXPECT_EQ(key_list(f.cached()), key_list(scan(f.stack))) << c.what;
        // The file now holds the new scan.
        const auto kept = read_cache_text(text_of(f.cache));
        ASSERT_TRUE(kept) << c.what;
        EXPECT_EQ(key_list(kept->sources), c.keys) << c.what;
    }
}

TEST(FontScanCache, ADamagedFileIsRefusedAndWrittenAnew) {
    ScanFolders f;
    (void)f.cached();
    const std::string good = text_of(f.cache);
    ASSERT_TRUE(read_cache_text(good));

    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x01;
    std::string unsummed = good.substr(0, good.rfind("sum "));
    const std::string cases[] = {
        "",
        "not a cache at all",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        flipped,
        unsummed,
        good + "more\n",
        std::string(good).replace(0, 5, "Zendr"),
    };
    for (const std::string& damaged : cases) {
        EXPECT_FALSE(read_cache_text(damaged)) << damaged.size();
        put_file(f.cache, damaged);
        EXPECT_EQ(key_list(f.cached()), (std::vector<std::string>{"arial", "courier", "linked", "mine"}));
        // Written again whole.
        EXPECT_TRUE(read_cache_text(text_of(f.cache))) << damaged.size();
    }

    // Files whose checksum holds but whose pieces do not: counts and
    // lengths that run past the end, a kind that does not exist.
    const std::string head = "zendral font folder scan 1\n";
    const std::string bodies[] = {
        head + "9\n",                                // nine folders asked for, none there
        head + "1\n999:/x\n0\n0\n0\n",           // a string longer than the file
        head + "0\n1\n2:/x\n7\n0\n0\n0\n0\n", // a seventh kind of path
        head + "0\n0\n0\n2\n1:a\n2:/a\n1:a\n2:/b\n", // a key twice
        head + "-1\n0\n0\n0\n",
    };
    for (const std::string& body : bodies) {
        zendral_base::SipHasher h;
        h.text(body);
        char sum[32];
        std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(h.finish()));
        EXPECT_FALSE(read_cache_text(body + sum)) << body;
    }
    // The same way of summing gives a file that reads.
    {
        const std::string body = head + "0\n0\n0\n1\n1:a\n2:/a\n";
        zendral_base::SipHasher h;
        h.text(body);
        char sum[32];
        std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(h.finish()));
        const auto read = read_cache_text(body + sum);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->sources.at("a").path, "/a");
    }
}

TEST(FontScanCache, AFreshlyChangedFolderIsScannedButNotKept) {
    ScanFolders f;
    touch(f.user / "New.ttf"); // the user folder changed just now
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ten_seconds_ago =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - 10'000'000'000;
    EXPECT_EQ(key_list(scan_cached(f.stack, f.cache.string(), ten_seconds_ago)),
              (std::vector<std::string>{"arial", "courier", "linked", "mine", "new"}));
    EXPECT_FALSE(fs::exists(f.cache));
}

TEST(FontScanCache, AFolderThatCannotBeWrittenOnlyCostsTheScan) {
    ScanFolders f;
    const fs::path cache = f.tmp / "no-such-folder" / "font-scan.cache";
    EXPECT_EQ(key_list(scan_cached(f.stack, cache.string(), kAlwaysSettled)), key_list(scan(f.stack)));
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
} // namespace zendral_fonts
