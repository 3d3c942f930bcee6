// A scripted stand-in for the desktop shell's bridge. Commands with a scripted answer settle at
// once; every other command stays pending until the test answers or fails it, and events reach
// the page only when the test emits them, so a flow advances exactly as far as the test says.

export interface FakeHostScript {
  answers: Record<string, unknown>;
  failures?: Record<string, string>;
}

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeHandle {
  calls: FakeCall[];
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  pendingCount(cmd: string): number;
  answer(cmd: string, value: unknown): void;
  fail(cmd: string, text: string): void;
}

declare global {
  interface Window {
    __fakeHost: FakeHandle;
  }
}

/** Runs in the page before its scripts (through addInitScript); keep it self-contained. */
export function installFakeHost(script: FakeHostScript): void {
  type Pending = { cmd: string; resolve: (v: unknown) => void; reject: (e: unknown) => void };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const pending: Pending[] = [];
  const calls: FakeCall[] = [];
  const settle = (cmd: string): Pending => {
    const index = pending.findIndex((p) => p.cmd === cmd);
    if (index < 0) throw new Error(`no pending ${cmd}`);
    return pending.splice(index, 1)[0];
  };
  window.__fakeHost = {
    calls,
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    pendingCount: (cmd: string) => pending.filter((p) => p.cmd === cmd).length,
    answer: (cmd: string, value: unknown) => settle(cmd).resolve(value),
    fail: (cmd: string, text: string) => settle(cmd).reject(text),
  };
  window.__KELPA_IN_APP__ = true;
  window.__KELPA__ = {
    invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      if (script.failures && cmd in script.failures) return Promise.reject(script.failures[cmd]);
      if (cmd in script.answers) return Promise.resolve(JSON.parse(JSON.stringify(script.answers[cmd])));
      return new Promise((resolve, reject) => pending.push({ cmd, resolve, reject }));
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => set.delete(handler));
    },
  };
}
