/*
 * Tests the application framework with a GUI-free backend. FakeBackend queues posted tasks and
 * runs them only when the test asks. It records scripts, window calls and replies in a shared Log,
 * and on_run lets each test play the page's side inside the event loop. The Fixture's builder
 * replaces the GUI module with a factory that counts the backends made, so a test can prove the
 * GUI was never loaded. The tests cover the setup hook, failure texts, command-line matching,
 * invocations with state, and event batching.
 */
#include "platform/webview/application.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace telvo::webview {
namespace {

// A GUI backend without a GUI: posted tasks queue up and run inside `run`, scripts are recorded,
// and the page's messages are played by the test through the host.
class FakeBackend : public GuiBackend, public WindowControl {
  public:
    // Shared between the test and the backend, so what happened can still be read after run
    // returns and the core with its backend is gone.
    struct Log {
        std::mutex mutex;
        std::vector<std::string> scripts;
        std::vector<std::string> window_calls;
        std::vector<std::pair<bool, std::string>> replies;
        std::function<void(FakeBackend&, BackendHost&)> on_run;
    };
    explicit FakeBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    Status create_window(const WindowConfig& config, BackendHost& host) override {
        // The label "fail" makes window creation fail with a display error, which drives the error
        // path of create_window.
        if (config.label == "fail") return Error{"no display"};
        host_ = &host;
        return Status::success();
    }
    // on_run plays the page while the loop runs; the posted tasks still waiting afterwards are
    // then run before run returns.
    void run() override {
        if (log_->on_run) log_->on_run(*this, *host_);
        run_posted();
    }
    // Locked because the handler may answer from a spawned thread, which posts through here.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    void evaluate_in_all(const std::string& script) override { log_->scripts.push_back(script); }
    void minimize() override { log_->window_calls.push_back("minimize"); }
    void close() override { log_->window_calls.push_back("close"); }
    void start_dragging() override { log_->window_calls.push_back("drag"); }
    void toggle_maximize() override { log_->window_calls.push_back("maximize"); }

    // Plays one message from the page. The callback records into the log, so a reply appears there
    // only when the core calls it.
    void send(const std::string& body) {
        host_->on_message(body, *this, [log = log_](bool ok, std::string v) {
            log->replies.emplace_back(ok, std::move(v));
        });
    }
    // Releases the lock before each task, so a task that posts more work is picked up by the same
    // loop and can post without a deadlock.
    void run_posted() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty()) return;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }

  private:
    std::shared_ptr<Log> log_;
    BackendHost* host_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

// "1.2.3" passes run's semantic-version check.
Context test_context() {
    Context c;
    c.product_name = "Test";
    c.version = "1.2.3";
    return c;
}

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeBackend::Log> log = std::make_shared<FakeBackend::Log>();
    int backends_made = 0;
    AppBuilder builder() {
        AppBuilder b;
        // Counting the calls lets a test tell whether create_window ever made a backend.
        b.gui_backend([this]() -> Result<std::unique_ptr<GuiBackend>> {
            ++backends_made;
            return std::unique_ptr<GuiBackend>(std::make_unique<FakeBackend>(log));
        });
        return b;
    }
};

using ApplicationTest = Fixture;

// The hook makes no window, so run must finish without making a backend or running a loop.
TEST_F(ApplicationTest, HookWithoutWindowNeverLoadsTheGui) {
    bool ran = false;
    AppBuilder b = builder();
    b.setup([&](Application& app) {
        ran = true;
        EXPECT_EQ(app.context().product_name, "Test");
        return Status::success();
    });
    EXPECT_TRUE(b.run(test_context(), {}));
    EXPECT_TRUE(ran);
    EXPECT_EQ(backends_made, 0);
}

TEST_F(ApplicationTest, FailuresEndTheRunWithTheirText) {
    AppBuilder hook_fails = builder();
    hook_fails.setup([](Application&) -> Status { return Error{"hook broke"}; });
    Status s = hook_fails.run(test_context(), {});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "hook broke");

    AppBuilder window_fails = builder();
    window_fails.setup([](Application& app) {
        WindowConfig w;
        w.label = "fail";
        return app.create_window(w);
    });
    EXPECT_FALSE(window_fails.run(test_context(), {}));

    // Loading fails inside create_window; the test checks only that the error text mentions the
    // module's name.
    AppBuilder missing_module;
    missing_module.gui_module("/nonexistent/libnothing.so");
    missing_module.setup([](Application& app) { return app.create_window({}); });
    Status m = missing_module.run(test_context(), {});
    ASSERT_FALSE(m);
    EXPECT_NE(m.error().message.find("libnothing"), std::string::npos);

    Context bad = test_context();
    // run rejects "0.3" as not a semantic version before building a core.
    bad.version = "0.3";
    EXPECT_FALSE(builder().run(bad, {}));
}

TEST_F(ApplicationTest, HookSeesTheCommandLine) {
    Context c = test_context();
    // The hook reads args["all"] of the matched "query" subcommand; "query --all" should count one
    // occurrence.
    c.cli.subcommands.push_back({"query", {{"all", {}}}, {}});
    AppBuilder b = builder();
    unsigned all = 0;
    b.setup([&](Application& app) {
        Result<CliMatches> m = app.cli_matches();
        if (m && m->subcommand) all = m->subcommand->matches.args["all"].occurrences;
        return Status::success();
    });
    EXPECT_TRUE(b.run(c, {"query", "--all"}));
    EXPECT_EQ(all, 1u);
}

TEST_F(ApplicationTest, InvocationsReachTheHandlerWithStateAndAnswerOnTheGuiThread) {
    auto state = std::make_shared<int>(41);
    AppBuilder b = builder();
    b.manage(state);
    b.invoke_handler([](Invocation inv) {
        if (inv.name == "later") {
            // Answers from a spawned thread, reading the managed int 41 and resolving "42". The
            // core must carry that answer back to the GUI thread.
            spawn([inv] { inv.responder.resolve(std::to_string(inv.state<int>() + 1)); });
        } else if (inv.name == "now") {
            inv.responder.resolve("\"now\"");
        } else {
            inv.responder.reject("command " + inv.name + " not found");
        }
    });
    b.setup([](Application& app) { return app.create_window({}); });
    log->on_run = [&](FakeBackend& fake, BackendHost&) {
        // Of the five messages, the window minimize, the unknown window action and the bad JSON
        // are answered at once. The two invocations answer through posted tasks, so only three
        // replies exist before run_posted.
        fake.send(R"({"id":1,"cmd":"invoke","name":"now"})");
        fake.send(R"({"id":2,"cmd":"invoke","name":"nope"})");
        fake.send(R"({"id":3,"cmd":"window","action":"minimize"})");
        fake.send(R"({"id":4,"cmd":"window","action":"explode"})");
        fake.send("not json");
        // Answers are posted to the GUI thread, never given straight from the handler.
        EXPECT_TRUE(log->replies.size() == 3u);
        // Running the posted tasks delivers the answers to "now" and "nope", which makes five
        // replies.
        fake.run_posted();
        // The answer to "later" comes from a spawned thread at an unknown moment, so the next loop
        // keeps running posted tasks until it arrives as the sixth reply.
        fake.send(R"({"id":5,"cmd":"invoke","name":"later"})");
        while (log->replies.size() < 6) fake.run_posted();
    };
    ASSERT_TRUE(b.run(test_context(), {}));
    // The order follows delivery, not sending: the immediate replies come first, then the posted
    // ones.
    std::vector<std::pair<bool, std::string>> expected = {
        {true, "null"},
        {false, "unknown window call explode"},
        {false, "message is not a JSON object"},
        {true, "\"now\""},
        {false, "command nope not found"},
        {true, "42"},
    };
    EXPECT_EQ(log->replies, expected);
    EXPECT_EQ(log->window_calls, std::vector<std::string>{"minimize"});
}

TEST_F(ApplicationTest, EventsAreBatchedPerTurnInOrder) {
    AppHandlePtr handle;
    AppBuilder b = builder();
    b.setup([&](Application& app) {
        handle = app.handle();
        // No backend is live yet, so wake posts nothing. The wake inside create_window then
        // delivers this event.
        handle->emit_all("early", "0");  // before the window: held until it exists
        return app.create_window({});
    });
    log->on_run = [&](FakeBackend& fake, BackendHost&) {
        // This turn runs the drain posted by create_window, which gives the first script with only
        // the early event.
        fake.run_posted();
        // Each emit posts a drain. The first drain takes all three events and the others find
        // nothing, so exactly one more script is made.
        for (int i = 1; i <= 3; ++i) handle->emit_all("tick", std::to_string(i));
        fake.run_posted();
    };
    ASSERT_TRUE(b.run(test_context(), {}));
    ASSERT_EQ(log->scripts.size(), 2u);
    EXPECT_NE(log->scripts[0].find("[\"early\",\"0\"]"), std::string::npos);
    EXPECT_NE(log->scripts[1].find("[[\"tick\",\"1\"],[\"tick\",\"2\"],[\"tick\",\"3\"]]"),
              std::string::npos);
    // The loop has ended: the application refuses further events.
    EXPECT_FALSE(handle->emit_all("late", "0"));
}

}  // namespace
}  // namespace telvo::webview
