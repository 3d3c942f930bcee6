import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/main.css";
import { applyTheme, readTheme } from "./lib/storage";
import { MainView } from "./MainView";
import { chooseHost, HostProvider } from "./host/HostContext";

applyTheme(readTheme());

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <HostProvider host={chooseHost()}>
      <MainView />
    </HostProvider>
  </StrictMode>,
);
