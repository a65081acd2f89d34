// Builds the licences the program shows from text files: its own licence
// documents in the source tree and the copyright files the Debian packages of
// its libraries and fonts install. Writes a C++ source that holds each file's
// text, in the order of the arguments.
//
//   vt_licence_texts out.cpp "LICENSE-MIT=/src/LICENSE-MIT"
//                    "SDL2=/usr/share/doc/libsdl2-dev/copyright" ...
//
// A file larger than kWhole keeps its header paragraph and the paragraphs
// that hold the full licence texts ("License:" paragraphs without "Files:"),
// and leaves out the per-file lists of holders. A file that is missing is
// named as missing in place of its text, so a build machine without one of
// the packages still builds.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWhole = 64 * 1024;

std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            if (!current.empty()) out.push_back(current);
            current.clear();
            continue;
        }
        current += line;
        current += '\n';
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

std::string shortened(const std::string& text) {
    const auto parts = paragraphs(text);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool header = i == 0;
        const bool licence = parts[i].starts_with("License:");
        if (!header && !licence) continue;
        if (!out.empty()) out += '\n';
        out += parts[i];
    }
    return out;
}

// The text as a C++ string literal, split in lines.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n\"\n\"";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                // A '?' before another '?' could form a trigraph in older
                // modes; C++20 has none, so bytes pass as they are.
                out += static_cast<char>(c);
            }
        }
    }
    out += "\"";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: vt_licence_texts out.cpp name=path...\n";
        return 2;
    }
    std::string body;
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "not name=path: " << arg << "\n";
            return 2;
        }
        const std::string name = arg.substr(0, eq);
        const std::string path = arg.substr(eq + 1);
        std::ifstream in(path, std::ios::binary);
        std::string text;
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
            if (text.size() > kWhole) text = shortened(text);
        } else {
            text = "The licence file " + path + " was not installed on the machine this copy was built on.\n";
        }
        body += "    {" + literal(name) + ",\n" + literal(text) + "},\n";
        ++count;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated at build time from the licence documents and copyright files; do not edit.\n"
           "#include \"vt_dialogs/licences.hpp\"\n\n"
           "namespace vt_dialogs::licences {\n\n"
           "namespace {\n"
           "const LicenceDoc kDocuments[] = {\n"
        << body
        << "};\n"
           "} // namespace\n\n"
           "std::span<const LicenceDoc> documents() {\n"
           "    return kDocuments;\n"
           "}\n\n"
           "} // namespace vt_dialogs::licences\n";
    if (count == 0) return 2;
    return out ? 0 : 1;
}
