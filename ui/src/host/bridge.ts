// The desktop shell's script bridge: it injects these globals before the page's scripts run.

export type Unlisten = () => void;

export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __KELPA_IN_APP__?: boolean;
    __KELPA__?: HostBridge;
  }
}

/** Read afresh on every call: the shell may mark the page after this module loaded. */
export function inAppHost(): boolean {
  return window.__KELPA_IN_APP__ === true;
}

function bridge(): HostBridge {
  const host = window.__KELPA__;
  if (!host) throw new Error("The app host bridge is not available");
  return host;
}

/** Calls a host command; the promise fails with the command's error text. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await bridge().invoke(cmd, args)) as T;
}

/** Listens to a host event; the answer stops the listening. */
export function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return bridge().listen(event, (payload) => handler(payload as T));
}

/** The text of a failure, whether the host rejected with its error text or something threw. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
