// A scripted stand-in for the program's bridge (window.__TELVO__). Runs inside the page before
// any of its scripts. Calls wait until the test answers them, unless `auto` names an answer for
// the command. The drag-region rule mirrors the framework's injected script.
export function installFakeBridge(auto) {
  const calls = [];
  const pending = new Map();
  const listeners = new Map();
  const windowCalls = [];
  const autoAnswers = { ...(auto || {}) };

  const windowCall = (name) => () => {
    windowCalls.push({ name, t: Date.now() });
    return Promise.resolve();
  };

  window.__TELVO__ = {
    invoke(name) {
      calls.push({ name, t: Date.now() });
      if (Object.prototype.hasOwnProperty.call(autoAnswers, name)) {
        return Promise.resolve(structuredClone(autoAnswers[name]));
      }
      return new Promise((resolve, reject) => {
        if (!pending.has(name)) pending.set(name, []);
        pending.get(name).push({ resolve, reject });
      });
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (e) => handler(e);
      listeners.get(event).add(entry);
      return Promise.resolve(() => listeners.get(event).delete(entry));
    },
    window: {
      minimize: windowCall('minimize'),
      close: windowCall('close'),
      startDragging: windowCall('startDragging'),
      toggleMaximize: windowCall('toggleMaximize'),
    },
  };

  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.hasAttribute('data-telvo-drag-region')) return;
    if (e.detail === 2) window.__TELVO__.window.toggleMaximize();
    else window.__TELVO__.window.startDragging();
  });

  window.__fake = {
    calls,
    windowCalls,
    pendingCount: (name) => (pending.get(name) || []).length,
    settle(name, ok, value) {
      const queue = pending.get(name) || [];
      const next = queue.shift();
      if (!next) return false;
      if (ok) next.resolve(value);
      else next.reject(new Error(`command ${name} failed`));
      return true;
    },
    setAuto(name, value) {
      autoAnswers[name] = value;
    },
    clearAuto(name) {
      delete autoAnswers[name];
    },
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) || [])]) handler({ event, payload });
    },
    listenerCount: (event) => (listeners.get(event) || new Set()).size,
  };
}
