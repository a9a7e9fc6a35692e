// Opens report pages in headless Chromium: no console error, no request leaving the page, every
// chart drawn. Usage: node report_browser_test.mjs PAGE EXPECTED_CHARTS [--partial] [--screenshot PNG]
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const require = createRequire(new URL("../../tools/sim/report/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const [page, expectedText, ...rest] = process.argv.slice(2);
const expectedCharts = Number(expectedText);
const partial = rest.includes("--partial");
const screenshotAt = rest.indexOf("--screenshot");
const screenshot = screenshotAt >= 0 ? rest[screenshotAt + 1] : null;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const problems = [];
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  const tab = await context.newPage();
  tab.on("console", m => { if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text()); });
  tab.on("pageerror", e => problems.push("page error: " + e.message));
  const url = pathToFileURL(page).href;
  tab.on("request", r => { if (r.url() !== url) problems.push("request: " + r.url()); });

  const start = Date.now();
  await tab.goto(url);
  await tab.waitForSelector("body[data-drawn=yes]", { timeout: 120000 });
  const loadMs = Date.now() - start;

  // A chart is drawn when its canvas holds many painted pixels in more than one colour.
  const charts = await tab.evaluate(() => [...document.querySelectorAll("canvas")].map(c => {
    const pixels = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let painted = 0;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i + 3] === 0) continue;
      painted++;
      if (colours.size < 50) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
    const chart = Chart.getChart(c);
    const points = chart ? chart.data.datasets.reduce((n, d) => n + d.data.length, 0) : 0;
    return { id: c.id, width: c.width, height: c.height, painted, colours: colours.size, points };
  }));
  if (charts.length !== expectedCharts) problems.push(`${charts.length} charts, expected ${expectedCharts}`);
  for (const c of charts) {
    if (c.width < 100 || c.height < 100 || c.painted < 2000 || c.colours < 3 || c.points === 0)
      problems.push("chart not drawn: " + JSON.stringify(c));
  }
  const banner = await tab.locator(".partial").count();
  if (partial !== (banner > 0)) problems.push(partial ? "no partial-trace notice" : "a partial-trace notice on a whole trace");
  if (screenshot) await tab.screenshot({ path: screenshot, fullPage: true });
  console.log(`${page}: ${charts.length} charts drawn, page ready in ${loadMs} ms`);
} finally {
  await browser.close();
}
for (const p of problems) console.error("FAIL: " + p);
process.exit(problems.length ? 1 : 0);
