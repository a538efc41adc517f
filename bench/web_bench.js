// The page in headless Chromium, measured: how long a 1 s pause lasts on the page's clock
// (goal: within 20 ms), load to FOYER's first frame (goal: under 500 ms, and within 1.5 x the
// first picture of the least a wasm page in a worker can be, bench/web_minimal, built here
// with emcc), PROGRESS's first frame over 1,000 and 100,000 kept answers (goal: within 2 x),
// the main thread's busy time while FOYER waits and while ANGRY's circle moves (goal: under
// 2% each), and the sizes of what the page loads (goal: kolvari.wasm at most 700 KB, 200 KB
// gzipped; bench/wasm_breakdown.js says what it is made of).
// usage: node bench/web_bench.js [build/web]   (after npm ci in tests/web)
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const child_process = require("child_process");
const zlib = require("zlib");
const { serve, launch, open_page } = require("../tests/web/harness");

const page_dir = path.resolve(process.argv[2] || path.join(__dirname, "../build/web"));

const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
// A busy share measured on several pages: the machine may be shared, so the median and the
// spread say more than one run.
const spread = (v) => `median ${(100 * median(v)).toFixed(2)}% (${(100 * Math.min(...v)).toFixed(2)}-` +
                      `${(100 * Math.max(...v)).toFixed(2)}%, ${v.length} pages)`;
const pages_measured = 7;

async function waits_at(page, program, timeout = 20000) {
  await page.waitForFunction((t) => document.title === t && kolvari_page.waits_for_key,
                             `KOLVARI for Theater - ${program}`, { timeout });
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

  // The floor: the same steps (fetch the module, hand it to a worker, draw what it sends)
  // with a module that does nothing else.
  const minimal_dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-minimal-"));
  for (const f of ["index.html", "worker.js"])
    fs.copyFileSync(path.join(__dirname, "web_minimal", f), path.join(minimal_dir, f));
  const emcc = child_process.spawnSync("emcc", ["-Oz", "-sENVIRONMENT=worker", path.join(__dirname, "web_minimal/minimal.c"),
                                                "-o", path.join(minimal_dir, "minimal.js")],
                                       { encoding: "utf8", env: { NODE_PATH: "/usr/share/nodejs", ...process.env } });
  if (emcc.status !== 0) throw new Error(`emcc: ${emcc.stderr}`);
  const minimal_server = await serve(minimal_dir);
  // Taken in turns, so that what the machine does besides weighs on both alike.
  const loads = [], floor = [];
  for (let i = 0; i < 9; ++i) {
    const p = await open_page(browser, server.url);
    await waits_at(p.page, "FOYER");
    loads.push(await p.page.evaluate(() => kolvari_page.first_present_at));
    await p.close();
    const m = await open_page(browser, minimal_server.url);
    await m.page.waitForFunction(() => first_present_at >= 0);
    floor.push(await m.page.evaluate(() => first_present_at));
    await m.close();
  }
  minimal_server.close();
  fs.rmSync(minimal_dir, { recursive: true, force: true });
  console.log(`load to FOYER's first frame: median ${median(loads).toFixed(0)} ms ` +
              `(${loads.map((t) => t.toFixed(0)).join(", ")})`);
  console.log(`load to a minimal wasm page's first picture in a worker: median ${median(floor).toFixed(0)} ms ` +
              `(${floor.map((t) => t.toFixed(0)).join(", ")}); FOYER ${(median(loads) / median(floor)).toFixed(2)} x (goal: 1.5)`);

  // PROGRESS over a page's kept answers, at the second visit (the first makes the tables of
  // what the answers left): a visit reads what the items cost, not what the answers cost.
  {
    const firsts = {};
    for (const count of [1000, 100000]) {
      const p = await open_page(browser, server.url + "icon-192.png");
      await p.page.evaluate((n) => new Promise((resolve, reject) => {
        const open = indexedDB.open("kolvari-progress", 1);
        open.onupgradeneeded = () => open.result.createObjectStore("answers", { autoIncrement: true });
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction("answers", "readwrite");
          const words = ["PRODUCE", "DIRECT", "THEATER", "STAGE", "MANAGE", "PERFORMANCE", "PERFORMER"];
          // 100 a day, the newest day 2026-12-20.
          const last = Date.UTC(2026, 11, 20) / 86400000;
          for (let i = 0; i < n; ++i) {
            const day = new Date((last - Math.floor((n - 1 - i) / 100)) * 86400000).toISOString().slice(0, 10);
            tx.objectStore("answers").add({ version: 1, kind: "sign", lesson: "CURTAIN1", item: words[i % 7],
                                            typed: "1", outcome: i % 5 ? "first" : "missed", speed: 0, day, second: i % 86400 });
          }
          tx.oncomplete = () => { db.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
        open.onerror = () => reject(open.error);
      }), count);
      const times = [];
      for (let visit = 0; visit < 4; ++visit) {
        const page = await p.context.newPage();
        await page.goto(server.url + "?program=PROGRESS&date=2026-12-20");
        // The first visit reads every answer. Its screen is whole when no picture has come
        // for half a second.
        await page.waitForFunction(() => document.title === "KOLVARI for Theater - PROGRESS" &&
                                          kolvari_page.presents > 0 && performance.now() - kolvari_page.last_present_at > 500,
                                   null, { timeout: 180000 });
        times.push(await page.evaluate(() => kolvari_page.first_present_at));
        await page.close();
      }
      firsts[count] = times;
      console.log(`PROGRESS's first frame over ${count} answers: first visit ${times[0].toFixed(0)} ms, ` +
                  `then median ${median(times.slice(1)).toFixed(0)} ms (${times.slice(1).map((t) => t.toFixed(0)).join(", ")})`);
      await p.close();
    }
    console.log(`PROGRESS at 100,000 answers: ${(median(firsts[100000].slice(1)) / median(firsts[1000].slice(1))).toFixed(2)} x ` +
                `its time at 1,000 (goal: 2)`);
  }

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
