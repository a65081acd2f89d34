// Closing drawings from the interface, and quitting: clean drawings close at
// once, drawings with unsaved changes wait for the close prompt.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "zendral_ui/app.hpp"

namespace zendral_ui {

namespace {

// Queues drawings that need the prompt, joining a sequence already running.
void queue_for_prompt(CadApp& app, const std::vector<std::uint64_t>& ids) {
    if (ids.empty()) return;
    if (!app.closing) app.closing = CloseState{};
    for (std::uint64_t id : ids)
        if (std::find(app.closing->queue.begin(), app.closing->queue.end(), id) ==
            app.closing->queue.end())
            app.closing->queue.push_back(id);
}

} // namespace

void CadApp::close_documents(const std::vector<std::uint64_t>& ids) {
    for (std::uint64_t id : ids) {
        const auto it = std::find_if(session.docs.begin(), session.docs.end(),
                                     [&](const zendral_engine::DocState& d) { return d.id == id; });
        if (it == session.docs.end()) continue;
        const auto index = static_cast<std::size_t>(it - session.docs.begin());
        if (auto r = session.execute("close", nlohmann::json{{"index", index}}); !r)
            session.echo(r.error().text());
    }
}

void CadApp::request_close_ids(const std::vector<std::uint64_t>& ids) {
    std::vector<std::uint64_t> clean;
    std::vector<std::uint64_t> asking;
    for (std::uint64_t id : ids)
        for (const zendral_engine::DocState& doc : session.docs)
            if (doc.id == id) (doc.is_dirty() ? asking : clean).push_back(id);
    close_documents(clean);
    queue_for_prompt(*this, asking);
}

void CadApp::request_close(std::optional<std::size_t> index) {
    const std::size_t i = index.value_or(session.current);
    if (i >= session.docs.size()) {
        session.echo("Close: no drawing to close");
        return;
    }
    request_close_ids({session.docs[i].id});
}

void CadApp::request_quit() {
    if (closing) return; // a sequence under way goes on as it is
    CloseState state;
    for (const zendral_engine::DocState& doc : session.docs) state.queue.push_back(doc.id);
    state.quit = true;
    closing = std::move(state);
    advance_close();
}

void CadApp::request_close_all() {
    std::vector<std::uint64_t> ids;
    for (const zendral_engine::DocState& doc : session.docs) ids.push_back(doc.id);
    request_close_ids(ids);
}

} // namespace zendral_ui
