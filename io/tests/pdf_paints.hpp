// What the content streams of an uncompressed PDF paint, in order: "S red",
// "f white" and so on for each stroke and fill operator with the colour then
// set (red, green, blue and white by name, any other as its three numbers),
// repeats of the same paint in a row counted once. Tests of paint order read
// a written file through this instead of comparing its bytes.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace zendral_io::test {

inline std::vector<std::string> pdf_paints(const std::string& doc) {
    const auto name = [](const std::vector<std::string>& ops) -> std::string {
        if (ops.size() < 3) return "?";
        const std::string rgb = ops[ops.size() - 3] + " " + ops[ops.size() - 2] + " " + ops.back();
        if (rgb == "1 0 0") return "red";
        if (rgb == "0 1 0") return "green";
        if (rgb == "0 0 1") return "blue";
        if (rgb == "1 1 1") return "white";
        return rgb;
    };
    std::vector<std::string> out;
    std::vector<std::string> operands;
    std::string stroke = "?";
    std::string fill = "?";
    std::istringstream in(doc);
    bool inside = false; // within a stream: the cross-reference table has "f" entries too
    for (std::string tok; in >> tok;) {
        if (tok == "stream" || tok == "endstream") {
            inside = tok == "stream";
            continue;
        }
        if (!inside) continue;
        if (tok == "RG") {
            stroke = name(operands);
        } else if (tok == "rg") {
            fill = name(operands);
        } else if (tok == "S" || tok == "f" || tok == "f*") {
            const std::string paint = (tok == "S" ? "S " + stroke : "f " + fill);
            if (out.empty() || out.back() != paint) out.push_back(paint);
        }
        const bool number = !tok.empty() && (std::isdigit(static_cast<unsigned char>(tok[0])) ||
                                             tok[0] == '-' || tok[0] == '.');
        if (number)
            operands.push_back(tok);
        else
            operands.clear();
    }
    return out;
}

} // namespace zendral_io::test
