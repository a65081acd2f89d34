// A DWG reader and writer for tests: its documents are plain records that the
// test fills in beforehand and inspects afterwards.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_dwg/facility.hpp"
#include "zendral_dwg/native.hpp"

namespace zendral_dwg::testing {

using namespace zendral_dwg::native;

// Everything a fake document holds; shared with the test, so what the bridge
// changed can be looked at after the document is gone.
struct FakeState {
    ReadStats stats;
    HeaderValues header;
    Release release = Release::r2018;
    std::vector<std::string> raw; // raw record bytes per entity
    std::vector<TableCells> tables;
    std::vector<TableStyleFlags> table_styles;
    std::vector<UnknownRecord> unknown_entities;
    std::vector<UnknownRecord> unknown_objects;
    // What write_dxf sends to the sink, run by run, and the error it then gives.
    std::vector<std::string> dxf_runs;
    std::optional<std::string> dxf_error;
    std::optional<std::string> dwg_error;
    // Seen by the facility.
    std::string dxf_read; // the text given to read_dxf
    int dwg_reads = 0;
};

class FakeDocument : public Document {
  public:
    explicit FakeDocument(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}

    ReadStats stats() const override { return s_->stats; }
    HeaderValues header() const override { return s_->header; }
    Release release() const override { return s_->release; }
    void set_release(Release r) override { s_->release = r; }
    void discard_raw_entity_bytes() override {
        for (std::string& r : s_->raw) r.clear();
    }
    void edit_tables(const std::function<void(TableCells&)>& edit) override {
        for (TableCells& t : s_->tables) edit(t);
    }
    void edit_table_styles(const std::function<void(TableStyleFlags&)>& edit) override {
        for (TableStyleFlags& t : s_->table_styles) edit(t);
    }
    std::vector<UnknownRecord> unknown_entities() const override { return s_->unknown_entities; }
    std::vector<UnknownRecord> unknown_objects() const override { return s_->unknown_objects; }
    void remove_entity(std::uint64_t h) override { erase(s_->unknown_entities, h); }
    void remove_object(std::uint64_t h) override { erase(s_->unknown_objects, h); }

    zendral_base::Result<void> write_dxf(CappedWriter& sink) override {
        for (const std::string& run : s_->dxf_runs) {
            auto r = sink.write_all(run);
            if (!r) return r;
        }
        if (s_->dxf_error) return zendral_base::fail(*s_->dxf_error);
        return {};
    }
    zendral_base::Result<std::string> write_dwg() override {
        if (s_->dwg_error) return zendral_base::fail(*s_->dwg_error);
        return std::string(release_name(s_->release)) + " DWG";
    }

  private:
    static void erase(std::vector<UnknownRecord>& v, std::uint64_t h) {
        v.erase(std::remove_if(v.begin(), v.end(),
                               [h](const UnknownRecord& r) { return r.handle == h; }),
                v.end());
    }
    std::shared_ptr<FakeState> s_;
};

class FakeFacility : public Facility {
  public:
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    std::optional<std::string> read_error; // given by both readers

    zendral_base::Result<std::unique_ptr<Document>> read_dwg(std::string_view) const override {
        ++state->dwg_reads;
        if (read_error) return zendral_base::fail(*read_error);
        return std::unique_ptr<Document>(std::make_unique<FakeDocument>(state));
    }
    zendral_base::Result<std::unique_ptr<Document>> read_dxf(std::string text) const override {
        state->dxf_read = std::move(text);
        if (read_error) return zendral_base::fail(*read_error);
        return std::unique_ptr<Document>(std::make_unique<FakeDocument>(state));
    }
};

} // namespace zendral_dwg::testing
