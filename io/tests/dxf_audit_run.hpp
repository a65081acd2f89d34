// Running the independent reader's audit (dxf_audit.py, kept with the file
// library's test data) over written DXF files: shared by the tests of every
// library that saves drawings.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zendral_io::test {

// Debian's Python, where python3-ezdxf lives; never one found first on the PATH.
inline const std::string kAuditPython = "/usr/bin/python3";

// Whether the independent reader can be imported at all; tests skip without
// it. Asked once per test program: each asking starts Python and imports the
// reader, which takes longer than many of the tests that ask.
inline bool independent_reader_present() {
    static const bool present =
        std::system((kAuditPython + " -c 'import ezdxf' 2>/dev/null").c_str()) == 0;
    return present;
}

// The audit's exit status (0: every file loaded and audited clean) and all it
// printed, errors included.
struct AuditRun {
    int status = -1;
    std::string output;
};

// Runs `script` over `files`; absent when the process cannot be started.
inline std::optional<AuditRun> run_dxf_audit(const std::filesystem::path& script,
                                             const std::vector<std::string>& files) {
    std::string command = kAuditPython + " " + script.string();
    for (const std::string& f : files) command += " " + f;
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    AuditRun run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    run.status = ::pclose(pipe);
    return run;
}

} // namespace zendral_io::test
