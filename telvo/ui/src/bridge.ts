// The page's only way to the program: the bridge that the program injects as window.__TELVO__.
// Without it (a plain browser) every call counts as rejected, which the page ignores.

export type Unlisten = () => void;

export interface BridgeEvent {
  event: string;
  payload: unknown;
}

interface TelvoBridge {
  invoke(name: string): Promise<unknown>;
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<Unlisten>;
  window: {
    minimize(): Promise<unknown>;
    close(): Promise<unknown>;
  };
}

declare global {
  interface Window {
    __TELVO__?: TelvoBridge;
  }
}

function bridge(): TelvoBridge {
  const found = window.__TELVO__;
  if (!found) throw new Error('no bridge');
  return found;
}

// Runs `action` on the bridge, turning a missing bridge or a thrown error into a rejection.
function attempt<T>(action: (b: TelvoBridge) => Promise<T>): Promise<T> {
  try {
    return Promise.resolve(action(bridge()));
  } catch (error) {
    return Promise.reject(error);
  }
}

// Invokes command `name`; `onAnswer` gets its JSON answer. A rejected call is dropped: the
// program never fails a command towards the page, so a rejection leaves everything as it was.
export function call(name: string, onAnswer?: (answer: unknown) => void): void {
  attempt((b) => b.invoke(name)).then(onAnswer, () => {});
}

// Subscribes `handler` to `event` and returns the release. The release may run before the
// subscription is confirmed; the subscription is then released as soon as it is, and no event
// reaches `handler` after the release.
export function subscribe(event: string, handler: (payload: unknown) => void): Unlisten {
  let released = false;
  let unlisten: Unlisten | undefined;
  const deliver = (e: BridgeEvent) => {
    if (!released) handler(e.payload);
  };
  attempt((b) => b.listen(event, deliver)).then(
    (fn) => {
      if (released) fn();
      else unlisten = fn;
    },
    () => {},
  );
  return () => {
    released = true;
    unlisten?.();
    unlisten = undefined;
  };
}

export const appWindow = {
  minimize(): void {
    attempt((b) => b.window.minimize()).catch(() => {});
  },
  close(): void {
    attempt((b) => b.window.close()).catch(() => {});
  },
};
