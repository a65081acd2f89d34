// What pdfinfo reads of a PDF file the batch plotting commands wrote: its
// page count and the size of every page, in millimetres.
#pragma once

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tool_check.hpp"

namespace pdf_pages {

namespace iot = zendral_io::test;

// Skips the test when a reader of PDF files is missing.
#define PDF_PAGES_NEED_READERS()                                                                   \
    for (const char* tool : {"qpdf", "pdftoppm", "pdfinfo"})                                       \
        if (!zendral_io::test::tool_present(tool))                                                 \
    GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh adds it)"

// The width and height of each page, rounded to 0.1 mm, in page order; the
// test fails when pdfinfo cannot read the file or its page count disagrees.
inline std::vector<std::pair<double, double>> page_sizes_mm(const std::filesystem::path& file) {
    auto [status, out] = iot::run_tool("pdfinfo -f 1 -l 100000 " + iot::quoted(file));
    EXPECT_EQ(status, 0) << file << ":\n" << out;
    static const std::regex size_line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    const double mm_per_point = 25.4 / 72.0;
    const auto rounded = [&](const std::string& pt) {
        return std::round(std::stod(pt) * mm_per_point * 10.0) / 10.0;
    };
    std::vector<std::pair<double, double>> sizes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, size_line)) sizes.emplace_back(rounded(m[1]), rounded(m[2]));
    }
    const auto info = iot::pdfinfo_fields(out);
    const auto pages = info.find("Pages");
    EXPECT_TRUE(pages != info.end() && pages->second == std::to_string(sizes.size()))
        << file << ":\n"
        << out;
    return sizes;
}

} // namespace pdf_pages
