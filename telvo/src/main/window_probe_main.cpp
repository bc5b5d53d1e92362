// A test program for the window mode: the main window's settings (size, frame, initialization
// script, bridge) around a probe page instead of the embedded one. The probe page reports what
// happens in it by invoking commands named "report:<what>"; each report is printed as one line
// on standard output. Commands the page uses to exercise the bridge:
//   "ping"        resolves with "pong"
//   "fail"        rejects with a text holding quotes and a line break
//   "burst"       emits 2000 "tick" events with payloads 0..1999 from another thread
// The key "m" minimizes the window through the page's window call; the top 40 pixels are a
// drag region.
// Usage: telvo_window_probe <data folder> [--without-browser-args]
// (the second form leaves out "--allow-run-as-system", which a root run needs)
#include <brotli/encode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/webview/application.h"
#include "telvo/src/main/main_window.h"

namespace {

using namespace telvo;

constexpr const char* kProbePage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>probe</title>
<style>html,body{margin:0;height:100%;background:#2a7;}#drag{height:40px;background:#135;}</style>
</head><body><div id="drag" data-telvo-drag-region></div><p id="status">probe</p>
<script>
const T = window.__TELVO__;
const report = (what) => T.invoke('report:' + what);
document.addEventListener('contextmenu', e => report('contextmenu:' + (e.defaultPrevented ? 'blocked' : 'open')));
document.addEventListener('keydown', e => {
  const mods = (e.ctrlKey ? 'ctrl+' : '') + (e.metaKey ? 'meta+' : '') + (e.shiftKey ? 'shift+' : '');
  report('key:' + mods + e.key + ':' + (e.defaultPrevented ? 'blocked' : 'passed'));
  if (e.key === 'm') T.window.minimize().then(() => report('minimized'));
});
(async () => {
  report('loaded:' + (typeof T.invoke));
  const pong = await T.invoke('ping');
  report('ping:' + pong);
  try { await T.invoke('fail'); report('fail:resolved'); }
  catch (text) { report('fail:' + (typeof text) + ':' + JSON.stringify(text)); }
  try { await T.invoke('no_such_command'); }
  catch (text) { report('unknown:' + text); }
  let next = 0, ok = true;
  const unlisten = await T.listen('tick', e => { if (e.payload.n !== next) ok = false; next++;
    if (next === 2000) { unlisten(); report('burst:' + next + ':' + (ok ? 'ordered' : 'disordered')); } });
  T.invoke('burst');
  report('ready');
})();
</script></body></html>
)HTML";

std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

void handle(webview::Invocation inv) {
    if (inv.name.rfind("report:", 0) == 0) {
        std::printf("%s\n", inv.name.c_str() + 7);
        std::fflush(stdout);
        inv.responder.resolve("null");
    } else if (inv.name == "ping") {
        inv.responder.resolve("\"pong\"");
    } else if (inv.name == "fail") {
        inv.responder.reject("it \"failed\"\nbadly");
    } else if (inv.name == "burst") {
        webview::spawn([app = inv.app] {
            for (int i = 0; i < 2000; ++i)
                app->emit_all("tick", "{\"n\":" + std::to_string(i) + "}");
        });
        inv.responder.resolve("null");
    } else {
        inv.responder.reject("command " + inv.name + " not found");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool without_args = argc == 3 && std::string(argv[2]) == "--without-browser-args";
    if (argc != 2 && !without_args) {
        std::fprintf(stderr, "usage: telvo_window_probe <data folder> [--without-browser-args]\n");
        return 2;
    }
    const std::vector<std::uint8_t> page = compress(kProbePage);
    const webview::AssetRecord records[] = {{"/index.html", page}};
    webview::Context context;
    context.product_name = "Telvo";
    context.version = "0.3.3";
    context.assets = webview::AssetTable(records);
    const std::string data_folder = argv[1];

    webview::AppBuilder builder;
    builder.invoke_handler(handle).setup([&](webview::Application& app) {
        webview::WindowConfig config = main_window_config(data_folder);
        if (without_args) config.browser_args.clear();
        return app.create_window(config);
    });
    const Status run = builder.run(std::move(context), {});
    if (!run) {
        std::fprintf(stderr, "error while running the probe: %s\n", run.error().message.c_str());
        return 1;
    }
    return 0;
}
