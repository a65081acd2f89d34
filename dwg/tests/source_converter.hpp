// The converter script of this source tree, run against the installed npm
// package: a private folder holds a copy of the script and a link to the
// installed package folder, and ZENDRAL_DWG_CONVERTER points at the copy for
// the object's life. The installed copy of the script may be older than the
// tree's, so tests of the real converter use this one.
//
//   test::SourceConverter converter;
//   if (!converter.ok()) GTEST_SKIP() << converter.why();
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "env_var.hpp"
#include "zendral_dwg/converter.hpp"

namespace zendral_dwg::test {

class SourceConverter {
  public:
    // `tree_script`: dwg/converter/dwg2dxf.mjs of the source tree.
    explicit SourceConverter(const std::filesystem::path& tree_script) {
        namespace fs = std::filesystem;
        const auto folder = converter::install_folder();
        std::error_code ec;
        if (!folder || !fs::is_regular_file(fs::path(*folder) / "node_modules" /
                                                std::string(converter::kPackage) / "package.json",
                                            ec)) {
            why_ = "the DWG converter is not installed (scripts/install-deps.sh installs the npm "
                   "package " + std::string(converter::kPackage) + ")";
            return;
        }
        if (!fs::is_regular_file(tree_script, ec)) {
            why_ = "no converter script at " + tree_script.string();
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "zendral-dwg-script-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            why_ = "can't make a folder for the converter script";
            return;
        }
        root_ = pattern;
        fs::copy_file(tree_script, root_ / std::string(converter::kScriptName), ec);
        if (!ec) fs::create_directory_symlink(fs::path(*folder) / "node_modules",
                                              root_ / "node_modules", ec);
        if (ec) {
            why_ = "can't stage the converter script: " + ec.message();
            return;
        }
        script_ = (root_ / std::string(converter::kScriptName)).string();
        chosen_.emplace("ZENDRAL_DWG_CONVERTER", script_.c_str());
    }
    ~SourceConverter() {
        chosen_.reset();
        if (root_.empty()) return;
        std::error_code ec;
        // The link goes, not the package it points at.
        std::filesystem::remove_all(root_, ec);
    }
    SourceConverter(const SourceConverter&) = delete;
    SourceConverter& operator=(const SourceConverter&) = delete;

    bool ok() const { return !script_.empty(); }
    const std::string& why() const { return why_; }
    const std::string& script() const { return script_; }

  private:
    std::filesystem::path root_;
    std::string script_;
    std::string why_;
    std::optional<EnvVar> chosen_;
};

} // namespace zendral_dwg::test
