// The page in headless Chromium, measured: how long a 1 s pause lasts on the page's clock
// (goal: within 20 ms), load to FOYER's first frame (goal: under 500 ms), the main thread's
// busy time while FOYER waits and while ANGRY's circle moves (goal: under 2% each), and the
// sizes of what the page loads.
// usage: node bench/web_bench.js [build/web]   (after npm ci in tests/web)
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve, launch, open_page } = require("../tests/web/harness");

const page_dir = path.resolve(process.argv[2] || path.join(__dirname, "../build/web"));

const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
// A busy share measured on several pages: the machine may be shared, so the median and the
// spread say more than one run.
const spread = (v) => `median ${(100 * median(v)).toFixed(2)}% (${(100 * Math.min(...v)).toFixed(2)}-` +
                      `${(100 * Math.max(...v)).toFixed(2)}%, ${v.length} pages)`;
const pages_measured = 7;

async function waits_at(page, program) {
  await page.waitForFunction((t) => document.title === t && kolvari_page.waits_for_key,
                             `KOLVARI for Theater - ${program}`, { timeout: 20000 });
}

// The main thread's busy share over `seconds`, from the browser's own task accounting.
async function busy_share(page, seconds) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const t0 = await task();
  const w0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const t1 = await task();
  return (t1 - t0) / ((Date.now() - w0) / 1000);
}

(async () => {
  for (const name of ["kolvari.wasm", "kolvari.js", "index.html"]) {
    const body = fs.readFileSync(path.join(page_dir, name));
    console.log(`size ${name}: ${(body.length / 1024).toFixed(1)} KB, ` +
                `${(zlib.gzipSync(body, { level: 9 }).length / 1024).toFixed(1)} KB gzipped`);
  }

  const server = await serve(page_dir);
  const browser = await launch();

  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const p = await open_page(browser, server.url);
    await waits_at(p.page, "FOYER");
    loads.push(await p.page.evaluate(() => kolvari_page.first_present_at));
    await p.close();
  }
  console.log(`load to FOYER's first frame: median ${median(loads).toFixed(0)} ms ` +
              `(${loads.map((t) => t.toFixed(0)).join(", ")})`);

  {
    const p = await open_page(browser, server.url);
    await waits_at(p.page, "FOYER");
    console.log(`main thread busy while FOYER waits: ${(100 * await busy_share(p.page, 5)).toFixed(2)}% over 5 s`);
    await p.close();
  }
  {
    const p = await open_page(browser, server.url + "?program=CURTAIN1&mode=3");
    await p.page.waitForFunction(() => kolvari_page.presents > 0 && performance.now() - kolvari_page.last_present_at > 500);
    console.log(`main thread busy while a lesson polls for a number: ${(100 * await busy_share(p.page, 5)).toFixed(2)}% over 5 s`);
    await p.close();
  }

  // HEARTS's ANGRY: the face drawn, then the hand on a circle of 22 places, 0.05 s each.
  {
    const shares = [];
    for (let i = 0; i < pages_measured; ++i) {
      const p = await open_page(browser, server.url + "?program=HEARTS&mode=3");
      await p.page.waitForFunction(() => kolvari_page.presents > 0 && performance.now() - kolvari_page.last_present_at > 500);
      const before = await p.page.evaluate(() => kolvari_page.presents);
      await p.page.keyboard.press("2");
      await p.page.waitForFunction((n) => kolvari_page.presents > n, before);
      shares.push(await busy_share(p.page, 1));
      await p.close();
    }
    console.log(`main thread busy while ANGRY's circle moves: ${spread(shares)} over 1 s each`);
  }

  // The 1 s pauses of CURTAIN1's signs, from the trace's times on the page's clock: each
  // pause to the next event after it but the pause's own present.
  {
    const lines = [];
    const p = await open_page(browser, server.url + "?program=CURTAIN1&mode=3&trace", {
      before: (page) => page.on("console", (m) => { if (m.type() === "log") lines.push(m.text()); }),
    });
    await p.page.waitForFunction(() => kolvari_page.presents > 0 && performance.now() - kolvari_page.last_present_at > 500);
    const errors = [];
    for (const key of ["1", "2", "3", "4", "5"]) {
      await p.page.keyboard.press(key);
      await p.page.waitForFunction(() => performance.now() - kolvari_page.last_present_at > 1500, null, { timeout: 60000 });
    }
    const events = lines.map((l) => l.split(" ")).filter(([, event]) => event !== "present");
    for (let i = 0; i + 1 < events.length; ++i) {
      const [t, event, arg] = events[i];
      if (event === "pause" && arg === "1") errors.push((Number(events[i + 1][0]) - Number(t) - 1) * 1000);
    }
    const worst = Math.max(...errors.map(Math.abs));
    console.log(`1 s pauses on the page's clock: ${errors.length} measured, late by median ` +
                `${median(errors).toFixed(1)} ms, worst ${worst.toFixed(1)} ms (trace times in whole ms)`);
    await p.close();
  }

  await browser.close();
  server.close();
})();
