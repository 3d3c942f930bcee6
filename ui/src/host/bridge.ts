// The desktop shell's script bridge: it injects these globals before the page's scripts run.
import type { CommandAnswer, CommandArgs, CommandName, EventName, HostEvents } from "./commands";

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

/** Read afresh on every call: the page picks its host with it once, when it starts. */
export function inAppHost(): boolean {
  return window.__KELPA_IN_APP__ === true;
}

function bridge(): HostBridge {
  const host = window.__KELPA__;
  if (!host) throw new Error("The app host bridge is not available");
  return host;
}

/** Calls a host command; the promise fails with the command's error text. */
export async function call<C extends CommandName>(cmd: C, args: CommandArgs<C>): Promise<CommandAnswer<C>> {
  return (await bridge().invoke(cmd, args)) as CommandAnswer<C>;
}

/** Listens to a host event; the answer stops the listening. */
export function listen<E extends EventName>(event: E, handler: (payload: HostEvents[E]) => void): Promise<Unlisten> {
  return bridge().listen(event, (payload) => handler(payload as HostEvents[E]));
}

/** Ends listenings that may still be on their way. */
export function stopListening(stops: Promise<Unlisten>[]): void {
  for (const stop of stops)
    stop.then(
      (unlisten) => unlisten(),
      () => undefined,
    );
}

/** The text of a failure, whether the host rejected with its error text or something threw. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
