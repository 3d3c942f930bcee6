// The real backend behind the page: kelpa-invoke speaks the same commands and events as the
// window's bridge, one JSON object a line.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { createInterface } from "node:readline";
import type { BrowserContext, Page } from "playwright-core";

export type EngineAnswer = { ok: true; value: unknown } | { ok: false; error: string };
type EventHandler = (event: string, payload: unknown) => void;

export class Engine {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly waiting = new Map<number, (answer: EngineAnswer) => void>();
  private readonly handlers: EventHandler[] = [];
  private nextId = 1;
  readonly exited: Promise<number | null>;

  constructor(binary: string, env: NodeJS.ProcessEnv, args: string[] = []) {
    this.child = spawn(binary, args, { env, stdio: ["pipe", "pipe", "pipe"] });
    this.exited = new Promise((resolve) => this.child.on("exit", resolve));
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      const message = JSON.parse(line) as {
        event?: string;
        payload?: unknown;
        id?: number;
        ok?: boolean;
        value?: unknown;
        error?: unknown;
      };
      if (message.event !== undefined) {
        for (const handler of this.handlers) handler(message.event, message.payload);
        return;
      }
      const settle = this.waiting.get(message.id!);
      this.waiting.delete(message.id!);
      settle?.(message.ok ? { ok: true, value: message.value } : { ok: false, error: String(message.error) });
    });
  }

  invoke(cmd: string, args: Record<string, unknown>): Promise<EngineAnswer> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });
  }

  onEvent(handler: EventHandler): void {
    this.handlers.push(handler);
  }

  async close(): Promise<number | null> {
    this.child.stdin.end();
    return this.exited;
  }
}

declare global {
  interface Window {
    __engineInvoke(cmd: string, args: Record<string, unknown>): Promise<EngineAnswer>;
    __engineEmit(event: string, payload: unknown): void;
  }
}

/** Runs in the page: the shell's bridge, carried over to the engine process. */
function installEngineBridge(): void {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  window.__engineEmit = (event, payload) => {
    for (const handler of listeners.get(event) ?? []) handler(payload);
  };
  window.__KELPA_IN_APP__ = true;
  window.__KELPA__ = {
    async invoke(cmd, args = {}) {
      const answer = await window.__engineInvoke(cmd, args);
      if (answer.ok) return answer.value;
      throw answer.error;
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => set.delete(handler));
    },
  };
}

export async function connectEngine(context: BrowserContext, page: () => Page, engine: Engine): Promise<void> {
  await context.exposeFunction("__engineInvoke", (cmd: string, args: Record<string, unknown>) =>
    engine.invoke(cmd, args),
  );
  engine.onEvent((event, payload) => {
    page()
      .evaluate(([e, p]) => window.__engineEmit(e as string, p), [event, payload] as const)
      .catch(() => undefined);
  });
  await context.addInitScript(installEngineBridge);
}
