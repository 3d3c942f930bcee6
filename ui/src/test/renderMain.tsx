// The main view as the page mounts it: under the host chosen when it starts.
import { render } from "@testing-library/react";
import { chooseHost, HostProvider } from "../host/HostContext";
import { MainView } from "../MainView";

export function renderMain() {
  return render(
    <HostProvider host={chooseHost()}>
      <MainView />
    </HostProvider>,
  );
}
