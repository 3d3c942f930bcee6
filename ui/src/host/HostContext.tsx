// The page's one host, picked when it starts and handed to every flow and view by context.
import { createContext, useContext, type ReactNode } from "react";
import { appHost } from "./appHost";
import { inAppHost } from "./bridge";
import { browserHost } from "./browserHost";
import type { Host } from "./host";

const HostContext = createContext<Host | null>(null);

/** The program's window marks the page before its scripts run; anything else is a plain browser. */
export function chooseHost(): Host {
  return inAppHost() ? appHost : browserHost;
}

export function HostProvider({ host, children }: { host: Host; children: ReactNode }) {
  return <HostContext.Provider value={host}>{children}</HostContext.Provider>;
}

export function useHost(): Host {
  const host = useContext(HostContext);
  if (!host) throw new Error("useHost outside a HostProvider");
  return host;
}
