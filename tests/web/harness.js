// What the page's tests and measurements share: the page served on a loopback port, Debian's
// Chromium driven headless, the canvas read back, and headless runs of the suite to compare.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { read_png } = require("./png");

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png" };

// A static server of `root` on 127.0.0.1, on a port the system picks.
function serve(root) {
  const server = http.createServer((req, res) => {
    let file = path.join(root, path.normalize(decodeURIComponent(new URL(req.url, "http://page").pathname)));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    if (file.endsWith(path.sep)) file = path.join(file, "index.html");
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }));
  });
}

function find_chromium() {
  for (const dir of (process.env.PATH || "").split(path.delimiter))
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (err) {
        // not here
      }
    }
  throw new Error("no chromium on PATH (Debian package chromium)");
}

// Playwright gives every launch a fresh profile and passes --no-sandbox itself.
function launch() {
  return chromium.launch({
    executablePath: find_chromium(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// A page of its own at `url`, with every console error and uncaught exception it logs.
async function open_page(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 1024, height: 800 },
                                            ...(options.context || {}) });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(`console: ${m.text()}`); });
  page.on("pageerror", (e) => errors.push(`page: ${e.message}`));
  if (options.before) await options.before(page);
  await page.goto(url);
  return { page, errors, context, close: () => context.close() };
}

// A canvas's pixels as RGB bytes.
async function read_canvas(page, id = "screen") {
  const got = await page.evaluate((canvas_id) => {
    const c = document.getElementById(canvas_id);
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let bytes = "";
    for (let i = 0; i < d.length; i += 4) bytes += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { width: c.width, height: c.height, rgb: btoa(bytes), holds: kolvari_page.holds };
  }, id);
  return { width: got.width, height: got.height, rgb: Buffer.from(got.rgb, "base64"), holds: got.holds };
}

// Pixels of the canvas that differ from the PNG seen through its palette; "" when none do.
function difference(canvas, png) {
  if (canvas.width !== png.width || canvas.height !== png.height)
    return `canvas ${canvas.width}x${canvas.height}, expected ${png.width}x${png.height}`;
  let count = 0, first = "";
  for (let i = 0; i < png.index.length; ++i) {
    const want = png.palette[png.index[i]];
    const got = canvas.rgb.subarray(3 * i, 3 * i + 3);
    if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) {
      if (!count) first = `(${i % png.width},${Math.floor(i / png.width)}) is ${[...got]}, expected ${want}`;
      ++count;
    }
  }
  return count ? `${count} pixels differ, first ${first}` : "";
}

// Runs the suite headless with `args` in a fresh directory; --shots and --screen there.
function headless(kolvari, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-web-"));
  const run = child_process.spawnSync(kolvari, ["--headless", "--shots", path.join(dir, "shots"),
                                                "--screen", path.join(dir, "screen.png"),
                                                "--trace", path.join(dir, "trace"), ...args],
                                      { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${kolvari} ${args.join(" ")}: status ${run.status} ${run.stderr}`);
  const shots = fs.existsSync(path.join(dir, "shots"))
    ? fs.readdirSync(path.join(dir, "shots")).sort().map((f) => read_png(path.join(dir, "shots", f)))
    : [];
  const result = {
    screen: read_png(path.join(dir, "screen.png")),
    shots,
    trace: fs.readFileSync(path.join(dir, "trace"), "utf8").split("\n").filter((l) => l),
  };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

module.exports = { serve, launch, open_page, read_canvas, difference, headless, read_png };
