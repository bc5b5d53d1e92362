/*
 * Produces the page-side bridge script by writing the handler name into a fixed script. The script
 * installs window.__TELVO__ once, frozen and non-writable: invoke and the window actions post a
 * message with an increasing id to the named message handler. The text answer becomes a promise
 * that resolves with the JSON after a leading "1" (null if nothing follows) and otherwise rejects
 * with the rest. listen keeps handlers per event name under counter ids and resolves to an
 * unlisten function; __dispatch parses each [name, payload] pair, falling back to the raw text,
 * and calls a snapshot of the handlers, logging their exceptions. A left mousedown on an element
 * that itself carries data-telvo-drag-region starts a drag, or toggles maximize on a double click.
 */
#include "platform/webview/bridge_script.h"

#include "platform/webview/js_escape.h"

namespace telvo::webview {
namespace {

// Answers come back as text: "1" followed by the JSON answer, or "0" followed by the rejection
// text, so a rejection reaches the page as the plain text and never as an engine error object.
constexpr const char* kScript = R"JS((function () {
  'use strict';
  if (window.__TELVO__) return;
  var handlerName = __HANDLER__;
  var nextId = 1;
  function post(message) {
    message.id = nextId++;
    var handlers = window.webkit && window.webkit.messageHandlers;
    var handler = handlers && handlers[handlerName];
    if (!handler) return Promise.reject('bridge unavailable');
    return handler.postMessage(message).then(function (answer) {
      answer = String(answer);
      if (answer.charAt(0) === '1') return answer.length > 1 ? JSON.parse(answer.slice(1)) : null;
      throw answer.slice(1);
    });
  }
  var listeners = new Map();
  var nextListener = 1;
  function listen(event, handler) {
    event = String(event);
    if (typeof handler !== 'function') return Promise.reject('handler must be a function');
    var id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return Promise.resolve(function unlisten() {
      var set = listeners.get(event);
      if (set) {
        set.delete(id);
        if (set.size === 0) listeners.delete(event);
      }
    });
  }
  function dispatch(batch) {
    for (var i = 0; i < batch.length; i++) {
      var name = batch[i][0];
      var set = listeners.get(name);
      if (!set) continue;
      var payload;
      try { payload = JSON.parse(batch[i][1]); } catch (e) { payload = batch[i][1]; }
      Array.from(set.values()).forEach(function (handler) {
        try { handler({ event: name, payload: payload }); } catch (e) { console.error(e); }
      });
    }
  }
  function windowCall(action) {
    return function () { return post({ cmd: 'window', action: action }); };
  }
  var api = {
    invoke: function (name) { return post({ cmd: 'invoke', name: String(name) }); },
    listen: listen,
    window: Object.freeze({
      minimize: windowCall('minimize'),
      close: windowCall('close'),
      startDragging: windowCall('startDragging'),
      toggleMaximize: windowCall('toggleMaximize')
    }),
    __dispatch: dispatch
  };
  Object.defineProperty(window, '__TELVO__', { value: Object.freeze(api), writable: false, configurable: false });
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0) return;
    var target = e.target;
    if (!(target instanceof Element) || !target.hasAttribute('data-telvo-drag-region')) return;
    e.preventDefault();
    if (e.detail === 2) api.window.toggleMaximize(); else api.window.startDragging();
  });
})();
)JS";

}  // namespace

std::string bridge_script(const std::string& handler_name) {
    std::string script = kScript;
    const std::string marker = "__HANDLER__";
    // The marker occurs once in kScript, as the value of handlerName; js_string_literal turns the
    // name into a string literal before it is put there.
    script.replace(script.find(marker), marker.size(), js_string_literal(handler_name));
    return script;
}

}  // namespace telvo::webview
