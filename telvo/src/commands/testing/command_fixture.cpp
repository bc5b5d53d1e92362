/*
 * Implements the test tools. RecordingApp keeps emitted events under one mutex and can stop an
 * emitting thread at a chosen count. ObservedProcesses logs starts and answers PowerShell from a
 * test-set output. Each Answer shares one box with the responder it hands out. SetUp builds the
 * temporary tree, the local server, the AppState and the CommandEnv that invoke then uses.
 */
#include "telvo/src/commands/testing/command_fixture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/wmi/locator.h"
#include "telvo/src/commands/command_dispatch.h"
#include "telvo/src/commands/srv_info_cache.h"

namespace telvo::testing {
namespace fs = std::filesystem;

bool RecordingApp::emit_all(std::string_view event, std::string payload_json) {
    std::unique_lock lock(mutex_);
    events_.emplace_back(std::string(event), std::move(payload_json));
    // Notifies before a possible hold, so a test waiting for this event count still wakes while
    // this thread then stands still.
    emitted_.notify_all();
    // Only the emit that brings the count to exactly hold_at_ stops; with 0 none does, since the
    // count is at least 1 here. Example: after hold_at(3), the third emit waits until release()
    // sets hold_at_ to 0.
    if (events_.size() == hold_at_) emitted_.wait(lock, [&] { return hold_at_ == 0; });
    return true;
}

void RecordingApp::hold_at(std::size_t count) {
    std::lock_guard lock(mutex_);
    hold_at_ = count;
}

void RecordingApp::release() {
    {
        std::lock_guard lock(mutex_);
        hold_at_ = 0;
    }
    // Notified after unlocking; the held emitter's predicate then sees 0 and returns.
    emitted_.notify_all();
}

void RecordingApp::wait_for_events(std::size_t count) const {
    std::unique_lock lock(mutex_);
    emitted_.wait(lock, [&] { return events_.size() >= count; });
}

std::vector<std::pair<std::string, std::string>> RecordingApp::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingApp::states() const {
    std::vector<std::string> out;
    for (const auto& [event, payload] : events()) {
        // Throws if a payload is not JSON or has no string member named background.
        out.push_back(nlohmann::json::parse(payload).at("background").get<std::string>());
    }
    return out;
}

Status ObservedProcesses::start_detached(const fs::path& path,
                                         const std::vector<std::string>& args) {
    {
        std::lock_guard lock(mutex_);
        starts_.push_back({path, args});
        // The attempt is recorded before the throw, so starts() lists failed attempts too.
        if (starts_throw_) throw std::runtime_error("start failed");
    }
    return real_->start_detached(path, args);
}

Result<std::string> ObservedProcesses::run_captured(const std::string& program,
                                                    const std::vector<std::string>& args) {
    // Any program other than exactly "powershell" goes to the real layer and is not counted.
    if (program != "powershell") return real_->run_captured(program, args);
    std::lock_guard lock(mutex_);
    // Every call counts as a run, including one that fails to start.
    ++powershell_runs_;
    if (!powershell_output_) return Error{"powershell cannot be started"};
    return *powershell_output_;
}

void ObservedProcesses::set_powershell_output(std::optional<std::string> output) {
    std::lock_guard lock(mutex_);
    powershell_output_ = std::move(output);
}

void ObservedProcesses::make_starts_throw() {
    std::lock_guard lock(mutex_);
    starts_throw_ = true;
}

int ObservedProcesses::powershell_runs() const {
    std::lock_guard lock(mutex_);
    return powershell_runs_;
}

std::vector<ObservedProcesses::Start> ObservedProcesses::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

webview::Responder Answer::responder() {
    // The lambda holds its own reference to the box, so it may answer after this Answer is gone.
    return webview::Responder([box = box_](bool ok, std::string value) {
        {
            std::lock_guard lock(box->mutex);
            box->done = true;
            box->ok = ok;
            box->value = std::move(value);
        }
        box->cv.notify_all();
    });
}

bool Answer::answered() const {
    std::lock_guard lock(box_->mutex);
    return box_->done;
}

std::pair<bool, std::string> Answer::wait() const {
    std::unique_lock lock(box_->mutex);
    box_->cv.wait(lock, [&] { return box_->done; });
    return {box_->ok, box_->value};
}

bool Answer::wait_for(std::chrono::milliseconds limit) const {
    std::unique_lock lock(box_->mutex);
    return box_->cv.wait_for(lock, limit, [&] { return box_->done; });
}

void CommandFixture::SetUp() {
    temp_ =
        fs::temp_directory_path() / ("telvo-commands-" + std::to_string(std::random_device{}()));
    data_ = temp_ / "data";
    www_ = temp_ / "www";
    sys_ = temp_ / "sys";
    fs::create_directories(data_);
    fs::create_directories(www_);
    fs::create_directories(sys_);
    auto server = UpdateServer::start({.root = www_});
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(*server);
    state_ = make_app_state();
    env_ = std::make_shared<CommandEnv>();
    env_->data_folder = data_;
    env_->server_host = "127.0.0.1";
    env_->server_port = server_->port();
    env_->wmi_locator = wmi::system_locator({.sys = sys_, .proc = "/proc"});
    // Must follow the creation of env_, because use_elevation writes into it.
    use_elevation(true);
}

void CommandFixture::TearDown() {
    // A test that failed while an emit was held must not leave its download waiting for ever.
    app_->release();
    // The server stops before the tree it serves from is removed; errors from the removal are
    // ignored.
    server_.reset();
    std::error_code ec;
    fs::remove_all(temp_, ec);
}

Answer CommandFixture::invoke(const std::string& name) {
    Answer answer;
    command_dispatch(
        webview::Invocation{name, app_, answer.responder(), webview::ManagedState::hold(state_)},
        env_);
    return answer;
}

void CommandFixture::write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void CommandFixture::serve(const std::string& path, std::string_view json) {
    // The leading slash is dropped, so the path joins under www_.
    write_file(www_ / path.substr(1), json);
}

void CommandFixture::cache_bhu(std::string version, std::string path, std::string checksum) {
    // Writes the slot directly, without taking srv_info's lock.
    state_->srv_info->value.bhu_info =
        BHUSrvInfo{std::move(version), std::move(path), std::move(checksum)};
}

void CommandFixture::cache_uefi(std::string version, std::string path, std::string checksum) {
    state_->srv_info->value.uefi_info =
        UefiSrvInfo{std::move(version), std::move(path), std::move(checksum)};
}

void CommandFixture::use_elevation(bool elevated) {
    // Each call makes a new ObservedProcesses, so the recorded starts and any PowerShell output
    // set before are dropped.
    processes_ = std::make_shared<ObservedProcesses>(elevated);
    env_->processes = processes_;
}

}  // namespace telvo::testing
