// Every view at the program's own window size (and a larger one): nothing wraps, is cut or is
// squeezed, the header keeps one height, the results leave room for a real list, and each view
// is photographed in both themes.
import { describe, expect, test } from "vitest";
import { openApp, windowSize, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import { openWalkablePage, visitEveryView } from "./support/everyView";
import { hostScript, screenshotBothThemes, servedPage } from "./support/pageKit";

const server = servedPage();
let app: AppPage | undefined;

const large = { width: 1280, height: 800 };

describe.each([
  ["the program's window", windowSize, ""],
  ["a larger window", large, "-1280"],
])("every view in %s", (_, viewport, suffix) => {
  test("keeps one header height and wraps, cuts or squeezes nothing", async () => {
    app = await openWalkablePage(server.url, viewport);
    const { page } = app;
    const headerHeights = new Map<string, number>();
    await visitEveryView(app, async (view) => {
      await page.mouse.move(0, 0);
      headerHeights.set(view, await page.locator(".panel-header").evaluate((el) => el.getBoundingClientRect().height));
      expect.soft(await page.evaluate(layoutFaults), view).toEqual([]);
      // The list is the view's main content: it gets most of the window's height.
      if (view.startsWith("results-")) {
        const list = await page.locator(".item-list-container").boundingBox();
        expect(list!.height, view).toBeGreaterThanOrEqual(viewport.height * 0.5);
      }
      await screenshotBothThemes(page, `view-${view}${suffix}`);
    });

    const heights = new Set(headerHeights.values());
    expect(heights.size, JSON.stringify(Object.fromEntries(headerHeights))).toBe(1);
  });
});

test("a goal without scan data offers a scan, whole, in the program's window", async () => {
  app = await openApp(server.url, hostScript());
  const { page } = app;
  await page.getByRole("navigation").getByRole("button", { name: "Find what is hogging" }).click();
  await page.locator(".results-empty-state").waitFor();
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "view-results-empty");
});
