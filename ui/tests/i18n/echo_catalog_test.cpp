// Every message template the engine's sources echo for the user has an entry
// in every catalog.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "test_data_dir.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace echo_catalog_test {
namespace {

namespace i18n = zendral_ui::i18n;

// --- Every template in every catalog ---

// The text of the C++ string literal starting at `at` (a '"'), with the
// index after its closing quote; the escapes the sources use are read.
std::pair<std::string, std::size_t> literal_at(const std::string& text, std::size_t at) {
    std::string out;
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const char c = text[i + 1];
        i += 2;
        if (c == 'x') {
            std::size_t end = i;
            while (end < text.size() && end < i + 2 && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            out += static_cast<char>(std::stoi(text.substr(i, end - i), nullptr, 16));
            i = end;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    return {out, i + 1};
}

// Every template written as UserText("...") in the engine's sources (adjacent
// literals joined), with the file it was first found in.
std::map<std::string, std::string> engine_templates() {
    const std::filesystem::path src = zendral_test::data_dir() / ".." / ".." / ".." / "engine" / "src";
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = f.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(f.path());
        std::stringstream buf;
        buf << in.rdbuf();
        const std::string text = buf.str();
        const std::string opener = "UserText(";
        for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
            // Not a longer name ending in UserText.
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
                continue;
            std::size_t i = at + opener.size();
            std::string joined;
            bool any = false;
            while (true) {
                while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
                if (i >= text.size() || text[i] != '"') break;
                auto [piece, next] = literal_at(text, i);
                joined += piece;
                i = next;
                any = true;
            }
            if (any) out.emplace(joined, std::filesystem::relative(f.path(), src / "..").string());
        }
    }
    return out;
}

TEST(EchoCatalogs, EveryMessageTemplateHasAnEntryInEveryCatalog) {
    const std::map<std::string, std::string> templates = engine_templates();
    // The session's and the selection's own messages are among them.
    for (const char* known : {"Unknown command \"{name}\".", "{found} found, {total} total",
                              "Point or option keyword required.", "Invalid point."})
        EXPECT_TRUE(templates.contains(known)) << known;
    std::size_t missing_total = 0;
    for (const i18n::Language& lang : i18n::languages().subspan(1)) {
        const i18n::Map* map = i18n::catalog(lang.code);
        ASSERT_NE(map, nullptr) << lang.code;
        std::string missing;
        std::size_t n = 0;
        for (const auto& [english, file] : templates) {
            if (map->contains(i18n::Key{"", english})) continue;
            missing += "\t" + english + "\t(" + file + ")\n";
            ++n;
        }
        missing_total += n;
        EXPECT_EQ(n, 0u) << lang.code << " lacks " << n << " of " << templates.size()
                         << " message templates:\n"
                         << missing;
    }
    RecordProperty("missing", static_cast<int>(missing_total));
}

} // namespace
} // namespace echo_catalog_test
