// The gallery printed by Chromium at A4 (page.pdf): every page holds at least two pictures,
// and no lesson takes more than two pages. Exit status 1 with what is wrong.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve, launch } = require("../web/harness");

function arg(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error(`${name} is needed`);
  return process.argv[i + 1];
}

// Pictures on each page, from poppler's list of the PDF's images (page numbers from 1).
function pictures_per_page(pdf, pages) {
  const list = child_process.execFileSync("pdfimages", ["-list", pdf], { encoding: "utf8" });
  const count = new Array(pages + 1).fill(0);
  for (const line of list.split("\n").slice(2)) {
    const page = parseInt(line.trim().split(/\s+/)[0], 10);
    if (page >= 1) count[page] += 1;
  }
  return count;
}

function page_text(pdf, page) {
  return child_process.execFileSync("pdftotext", ["-f", String(page), "-l", String(page), "-layout", pdf, "-"],
                                    { encoding: "utf8" });
}

async function main() {
  const kolvari = path.resolve(arg("--kolvari"));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-print-"));
  const faults = [];
  try {
    const gallery = path.join(dir, "gallery");
    const made = child_process.spawnSync(kolvari, ["gallery", gallery], { encoding: "utf8" });
    if (made.status !== 0) throw new Error(`gallery: status ${made.status} ${made.stderr}`);
    const html = fs.readFileSync(path.join(gallery, "index.html"), "utf8");
    const headings = [...html.matchAll(/<h2>([^<]+)<\/h2>/g)].map((m) => m[1]);

    const server = await serve(gallery + path.sep);
    const browser = await launch();
    const pdf = path.join(dir, "gallery.pdf");
    try {
      const page = await browser.newPage();
      await page.goto(server.url, { waitUntil: "load" });
      await page.pdf({ path: pdf, format: "A4" });
    } finally {
      await browser.close();
      server.close();
    }
    const info = child_process.execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
    const pages = parseInt(/Pages:\s+(\d+)/.exec(info)[1], 10);
    const pictures = pictures_per_page(pdf, pages);
    // The page on which each lesson's heading stands.
    const starts = [];
    let heading = 0;
    for (let p = 1; p <= pages && heading < headings.length; ++p) {
      const text = page_text(pdf, p);
      while (heading < headings.length && new RegExp(`(^|\\n)\\s*${headings[heading]}\\s*\\n`).test(text))
        starts.push(p), ++heading;
    }
    if (starts.length !== headings.length)
      faults.push(`headings found on pages: ${starts.length} of ${headings.length}`);
    for (let p = 1; p <= pages; ++p)
      if (pictures[p] < 2) faults.push(`page ${p} holds ${pictures[p]} pictures`);
    for (let i = 0; i < starts.length; ++i) {
      const end = i + 1 < starts.length ? starts[i + 1] - 1 : pages;
      if (end - starts[i] + 1 > 2) faults.push(`${headings[i]} takes ${end - starts[i] + 1} pages`);
    }
    if (process.env.KOLVARI_PRINT_PDF) fs.copyFileSync(pdf, process.env.KOLVARI_PRINT_PDF);
    console.log(`${pages} pages, pictures per page ${pictures.slice(1).join(" ")}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  for (const f of faults) console.log(f);
  process.exit(faults.length ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
