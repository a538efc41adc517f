// The sign studio's page in headless Chromium: FLAT (one hand held) and DROP (two poses,
// repeated) made by pointing alone, with a mouse and with a finger; the file saved passes
// `kolvari lesson check` and plays in the suite hold for hold as the studio showed it.
// usage: node studio_test.js --kolvari build/ci-gcc/kolvari --page build/web
"use strict";
const assert = require("assert/strict");
const child_process = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { serve, launch, open_page, difference, headless } = require("./harness");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? path.resolve(args[i + 1]) : fallback;
};
const root = path.resolve(__dirname, "../..");
const kolvari = option("--kolvari", path.join(root, "build/ci-gcc/kolvari"));
const page_dir = option("--page", path.join(root, "build/web"));

// The studio's picture as RGB bytes.
async function read_canvas(page, id) {
  const got = await page.evaluate((canvas_id) => {
    const c = document.getElementById(canvas_id);
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let bytes = "";
    for (let i = 0; i < d.length; i += 4) bytes += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { width: c.width, height: c.height, rgb: btoa(bytes) };
  }, id);
  return { width: got.width, height: got.height, rgb: Buffer.from(got.rgb, "base64") };
}

// A drag from one point to another, by mouse or by a finger.
async function drag(page, touch, from, to) {
  if (!touch) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
    await page.mouse.move(to.x, to.y, { steps: 3 });
    await page.mouse.up();
    return;
  }
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p.x, y: p.y, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  for (let i = 1; i <= 6; ++i)
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchMove", touchPoints: point({ x: from.x + (to.x - from.x) * i / 6, y: from.y + (to.y - from.y) * i / 6 }) });
  // The finger rests before it lifts, as a hand set down does: lifted moving, it would fling,
  // and the browser takes the next tap for the end of the fling.
  await page.waitForTimeout(200);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(to) });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

// The page point of screen pixel (x, y) of the studio's picture.
async function on_view(page, x, y) {
  await page.$eval("#stage", (e) => e.scrollIntoView({ block: "nearest" }));
  const r = await (await page.$("#view")).boundingBox();
  return { x: r.x + (x + 0.5) * r.width / 320, y: r.y + (y + 0.5) * r.height / 200 };
}
async function centre(page, selector) {
  const r = await (await page.$(selector)).boundingBox();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}
async function press(page, touch, selector) {
  if (touch) await page.tap(selector);
  else await page.click(selector);
}
const state = (page) => page.evaluate(() => window.kolvari_studio_page.state());

// Makes FLAT and DROP by pointing, and returns the lesson file the studio saved.
async function make_scenery(page, touch) {
  // A word and a name are typed; no draw text is.
  await page.fill("#name", "SCENERY");
  await page.dispatchEvent("#name", "change");
  await page.fill("#word", "FLAT");
  await page.dispatchEvent("#word", "change");
  // FLAT: a new hand drawn as four strokes on the pad, used, dragged to its place.
  await page.$eval("#pad", (e) => e.scrollIntoView({ block: "center" }));
  const pad = await (await page.$("#pad")).boundingBox();
  const at = (x, y) => ({ x: pad.x + x * pad.width / 320, y: pad.y + y * pad.height / 200 });
  for (const [a, b] of [[[160, 130], [160, 105]], [[160, 105], [175, 105]], [[175, 105], [175, 130]],
                        [[175, 130], [160, 130]]])
    await drag(page, touch, at(...a), at(...b));
  assert.equal((await state(page)).drawing.text, "U10R6D10L6");
  await press(page, touch, "#use-hand");
  await page.$eval("#work", (e) => e.scrollIntoView());
  let s = await state(page);
  assert.deepEqual(s.signs[0].poses[0].shapes.map((p) => [p.x, p.y]), [[150, 140]]);
  await drag(page, touch, await on_view(page, 150, 140), await on_view(page, 130, 140));
  s = await state(page);
  assert.deepEqual(s.signs[0].poses[0].shapes.map((p) => [p.shape, p.x, p.y]), [["HAND_A", 130, 140]]);
  assert.equal(s.signs[0].poses[0].hold, 2);

  // DROP: the letter A's hand from the palette, for both hands, then a second pose lower.
  await press(page, touch, "#add-sign");
  await page.fill("#word", "DROP");
  await page.dispatchEvent("#word", "change");
  const letter = '#palette button[aria-label="LETTER A"]';
  await page.$eval(letter, (b) => b.scrollIntoView());
  await drag(page, touch, await centre(page, letter), await on_view(page, 150, 120));
  await page.$eval(letter, (b) => b.scrollIntoView());
  await drag(page, touch, await centre(page, letter), await on_view(page, 220, 120));
  await press(page, touch, "#mirror");  // the second is the other hand
  await press(page, touch, "#add-pose");
  await drag(page, touch, await on_view(page, 150, 120), await on_view(page, 150, 150));
  await drag(page, touch, await on_view(page, 220, 120), await on_view(page, 220, 150));
  await press(page, touch, "#repeat");
  s = await state(page);
  const drop = s.signs[1];
  assert.equal(drop.word, "DROP");
  assert.deepEqual(drop.poses.map((p) => p.shapes.map((h) => [h.x, h.y, h.mirror])),
                   [[[150, 120, false], [220, 120, true]], [[150, 150, false], [220, 150, true]]]);
  assert.deepEqual(drop.repeats, [{ first: 0, last: 1, passes: 2 }]);

  const download = page.waitForEvent("download");
  await press(page, touch, "#save");
  const file = await download;
  assert.equal(file.suggestedFilename(), "scenery.toml");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
  const saved = path.join(dir, "scenery.toml");
  await file.saveAs(saved);
  return { dir, saved };
}

// What the studio shows at each hold of sign k when stepped through, against the suite's own
// shots of the saved file; every pixel of the figure is lit in each.
async function expect_holds_as_suite(page, touch, saved, k, holds, figure) {
  await press(page, touch, `#signs button:nth-child(${k})`);
  const suite = headless(kolvari, ["--lesson", saved, "--mode", "3", "--keys", `${k}{WAIT 30}`]);
  assert.equal(suite.shots.length, holds, `sign ${k}: the suite's holds`);
  for (let h = 0; h < holds; ++h) {
    await press(page, touch, "#step");
    const shown = await read_canvas(page, "view");
    assert.equal(difference(shown, suite.shots[h]), "", `sign ${k} hold ${h + 1}`);
    let cut = 0;
    for (let i = 0; i < figure.length; ++i)
      if (figure[i] && suite.shots[h].index[i] === suite.shots[h].index[0]) ++cut;
    assert.equal(cut, 0, `sign ${k} hold ${h + 1}: figure pixels not lit`);
  }
}

// The figure alone, as a new lesson's empty pose shows it, without the legend and hint rows.
async function figure_pixels(page) {
  const c = await read_canvas(page, "view");
  const lit = new Uint8Array(320 * 200);
  const bg = c.rgb.subarray(0, 3);
  for (let i = 0; i < lit.length; ++i) {
    const y = Math.floor(i / 320);
    if (y < 24 || y >= 168) continue;
    const p = c.rgb.subarray(3 * i, 3 * i + 3);
    lit[i] = p[0] !== bg[0] || p[1] !== bg[1] || p[2] !== bg[2] ? 1 : 0;
  }
  return lit;
}

async function scenery_by(browser, url, touch) {
  const options = touch
    ? { viewport: { width: 1024, height: 1366 }, context: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } }
    : { viewport: { width: 1400, height: 1000 } };
  const p = await open_page(browser, url + "studio.html", options);
  const { page } = p;
  await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                             { timeout: 30000 });
  const figure = await figure_pixels(page);
  assert.ok(figure.reduce((a, b) => a + b, 0) > 200, "the figure stands in a new lesson's pose");
  const { dir, saved } = await make_scenery(page, touch);
  const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
  assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
  await expect_holds_as_suite(page, touch, saved, 1, 1, figure);
  await expect_holds_as_suite(page, touch, saved, 2, 4, figure);
  // Kept in Your lessons: the saved file's text, under the name the suite's page reads.
  await press(page, touch, "#keep");
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("kolvari-lessons")));
  assert.equal(kept.SCENERY[1], fs.readFileSync(saved, "utf8"));
  assert.ok(await page.$('#kept option[value="SCENERY"]'), "the studio offers it to open again");
  // The share link is the saved file's, and the suite's page opens it.
  await press(page, touch, "#share");
  await page.waitForSelector("#share-link", { state: "visible" });
  const link = await page.inputValue("#share-link");
  assert.ok(link.startsWith(url + "index.html#lesson="), link.slice(0, 60));
  const suite = await open_page(browser, link);
  await suite.page.waitForFunction(() => document.title.includes("SCENERY"), null, { timeout: 30000 });
  await suite.close();
  fs.rmSync(dir, { recursive: true, force: true });
  assert.deepEqual(p.errors, []);
  await p.close();
}

const tests = [
  ["FLAT and DROP made with a mouse: checked, and played in the suite as the studio showed them",
   (b, u) => scenery_by(b, u, false)],
  ["FLAT and DROP made by touch on a tablet-sized page", (b, u) => scenery_by(b, u, true)],
  ["DROP made by keyboard alone: a hand placed with Enter, moved with the arrows, every action a key",
   async (browser, url) => {
     const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
     const { page } = p;
     await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                { timeout: 30000 });
     await page.focus('#palette button[aria-label="LETTER A"]');
     await page.keyboard.press("Enter");  // at (150,140)
     await page.focus("#view");
     await page.keyboard.press("Shift+ArrowUp");
     await page.keyboard.press("Shift+ArrowUp");
     await page.keyboard.press("ArrowLeft");
     await page.focus('#palette button[aria-label="LETTER A"]');
     await page.keyboard.press("Enter");
     await page.focus("#view");
     for (let i = 0; i < 7; ++i) await page.keyboard.press("Shift+ArrowRight");
     await page.keyboard.press("Shift+ArrowUp");
     await page.keyboard.press("m");
     await page.keyboard.press("]");  // a turn, and back
     await page.keyboard.press("[");
     await page.keyboard.press("a");
     for (const key of [".", "Shift+ArrowDown", "Shift+ArrowDown", "Shift+ArrowDown", ".", "Shift+ArrowDown",
                        "Shift+ArrowDown", "Shift+ArrowDown", "r"])
       await page.keyboard.press(key);
     const s = await state(page);
     assert.deepEqual(s.signs[0].poses.map((q) => q.shapes.map((h) => [h.x, h.y, h.turn, h.mirror])),
                      [[[149, 120, 0, false], [220, 130, 0, true]], [[149, 150, 0, false], [220, 160, 0, true]]]);
     assert.deepEqual(s.signs[0].repeats, [{ first: 0, last: 1, passes: 2 }]);
     const download = page.waitForEvent("download");
     await page.keyboard.press("s");
     const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
     const saved = path.join(dir, "my-signs.toml");
     await (await download).saveAs(saved);
     const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
     assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
     fs.rmSync(dir, { recursive: true, force: true });
     assert.deepEqual(p.errors, []);
     await p.close();
   }],
  ["a run of poses repeated: its first and last pose and its passes chosen by pointing, played as the suite plays it",
   async (browser, url) => {
     const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
     const { page } = p;
     await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                { timeout: 30000 });
     const figure = await figure_pixels(page);
     const letter = '#palette button[aria-label="LETTER A"]';
     await drag(page, false, await centre(page, letter), await on_view(page, 150, 110));
     await page.click("#add-pose");
     await drag(page, false, await on_view(page, 150, 110), await on_view(page, 150, 130));
     await page.click("#add-pose");
     await drag(page, false, await on_view(page, 150, 130), await on_view(page, 150, 150));
     const thumb = (k) => `#timeline .pose:nth-child(${k}) button.thumb`;
     await page.click(thumb(2));
     await page.click("#run-first");
     let s = await state(page);
     assert.deepEqual(s.signs[0].repeats, [{ first: 1, last: 2, passes: 2 }]);
     await page.click("#more-passes");
     await page.click("#more-passes");
     await page.click("#fewer-passes");
     s = await state(page);
     assert.deepEqual(s.signs[0].repeats, [{ first: 1, last: 2, passes: 3 }]);
     assert.match(await page.textContent("#repeat"), /Poses 2 to 3 3 times/);
     // The run narrowed to the second pose alone, its passes kept.
     await page.click(thumb(2));
     await page.click("#run-last");
     s = await state(page);
     assert.deepEqual(s.signs[0].repeats, [{ first: 1, last: 1, passes: 3 }]);
     assert.deepEqual(s.signs[0].poses.map((q) => q.shapes.map((h) => h.y)), [[110], [130], [150]]);
     assert.deepEqual(await page.$$eval("#timeline .pose", (all) => all.map((e) => e.classList.contains("repeated"))),
                      [false, true, false]);
     const download = page.waitForEvent("download");
     await page.click("#save");
     const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
     const saved = path.join(dir, "my-signs.toml");
     await (await download).saveAs(saved);
     const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
     assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
     assert.match(fs.readFileSync(saved, "utf8"), /repeat \d+-\d+ 3 passes/);
     // Pose 1 once, pose 2 three times, pose 3 once.
     await expect_holds_as_suite(page, false, saved, 1, 5, figure);
     fs.rmSync(dir, { recursive: true, force: true });
     assert.deepEqual(p.errors, []);
     await p.close();
   }],
  ["a hand set in the middle of a sign, by keys alone: refused where it cannot be, played as the suite plays it",
   async (browser, url) => {
     const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
     const { page } = p;
     await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                { timeout: 30000 });
     const figure = await figure_pixels(page);
     await page.focus('#palette button[aria-label="LETTER A"]');
     await page.keyboard.press("Enter");  // pose 1: the letter A's hand at (150,140)
     await page.focus("#view");
     await page.keyboard.press("Shift+ArrowLeft");
     await page.keyboard.press("h");  // a letter's hand is never set
     await page.waitForSelector("#faults", { state: "visible" });
     assert.match(await page.textContent("#faults"), /letter's hand/);
     await page.keyboard.press("a");  // pose 2: the letter, and a built-in lesson's hand beside it
     const hand = await page.$eval("#palette", (e) => e.children[26].getAttribute("aria-label"));
     await page.focus(`#palette button[aria-label="${hand}"]`);
     await page.keyboard.press("Enter");
     await page.focus("#view");
     for (let i = 0; i < 5; ++i) await page.keyboard.press("Shift+ArrowRight");
     await page.keyboard.press("h");
     let s = await state(page);
     assert.deepEqual(s.signs[0].poses.map((q) => q.sets), [[], ["HAND_A"]]);
     assert.deepEqual(s.signs[0].poses[1].shapes.map((h) => [h.shape, h.x]), [["LETTER_A", 140], ["HAND_A", 200]]);
     assert.match(await page.textContent("#where"), /set before this pose/);
     await page.keyboard.press("h");  // and back, and again
     assert.deepEqual((await state(page)).signs[0].poses[1].sets, []);
     await page.keyboard.press("h");
     // Nor may pose 1 show it now: it has no value there.
     await page.keyboard.press("PageUp");
     await page.focus(`#palette button[aria-label="${hand}"]`);
     await page.keyboard.press("Enter");
     await page.waitForSelector("#faults", { state: "visible" });
     assert.match(await page.textContent("#faults"), /HAND_A is set before pose 2: it has no value yet in pose 1/);
     assert.deepEqual((await state(page)).signs[0].poses[0].shapes.map((h) => h.shape), ["LETTER_A"]);
     await page.focus("#view");
     await page.keyboard.press("PageDown");
     await page.keyboard.press(".");
     // A pose 3 standing HAND_A needs no set of its own; one set before pose 2 serves it.
     await page.keyboard.press("a");
     s = await state(page);
     assert.deepEqual(s.signs[0].poses.map((q) => q.sets), [[], ["HAND_A"], []]);
     assert.ok(s.signs[0].steps.includes("set HAND_A"), s.signs[0].steps.join("\n"));
     const download = page.waitForEvent("download");
     await page.keyboard.press("s");
     const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
     const saved = path.join(dir, "my-signs.toml");
     await (await download).saveAs(saved);
     const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
     assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
     await expect_holds_as_suite(page, false, saved, 1, 3, figure);
     fs.rmSync(dir, { recursive: true, force: true });
     assert.deepEqual(p.errors, []);
     await p.close();
   }],
  ["a letter's hand edited as text: the sign's own hand stands where the letter stood, the alphabet's unchanged",
   async (browser, url) => {
     const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
     const { page } = p;
     await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                { timeout: 30000 });
     const figure = await figure_pixels(page);
     const letter = '#palette button[aria-label="LETTER A"]';
     await drag(page, false, await centre(page, letter), await on_view(page, 150, 120));
     await page.click("#add-pose");
     await drag(page, false, await on_view(page, 150, 120), await on_view(page, 150, 150));
     const before = await read_canvas(page, "view");
     const alphabet = await page.inputValue("#hand-text");
     assert.ok(alphabet.length > 0, "the letter's text is shown");
     await page.focus("#view");
     await page.keyboard.press("t");  // to the chosen hand's text
     await page.keyboard.press("End");
     await page.keyboard.type("R8");
     await page.keyboard.press("Tab");
     let s = await state(page);
     const tidy = (alphabet + "R8").replace(/ /g, "").toUpperCase();
     assert.deepEqual(s.signs[0].hands.map((h) => [h.name, h.text, h.edited]), [["HAND_A", tidy, true]]);
     assert.deepEqual(s.signs[0].poses.map((q) => q.shapes.map((h) => [h.shape, h.y])),
                      [[["HAND_A", 120]], [["HAND_A", 150]]]);
     assert.ok(!before.rgb.equals((await read_canvas(page, "view")).rgb), "the edit shows at once");
     assert.match(await page.textContent("#message"), /LETTER_A edited: HAND_A/);
     // The alphabet's own is as it was: the letter placed again draws its own text.
     await page.$eval(letter, (b) => b.scrollIntoView());
     await drag(page, false, await centre(page, letter), await on_view(page, 220, 150));
     s = await state(page);
     assert.deepEqual(s.signs[0].poses[1].shapes.map((h) => h.shape), ["HAND_A", "LETTER_A"]);
     assert.equal(await page.inputValue("#hand-text"), alphabet);
     const download = page.waitForEvent("download");
     await page.click("#save");
     const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
     const saved = path.join(dir, "my-signs.toml");
     await (await download).saveAs(saved);
     const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
     assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
     assert.ok(fs.readFileSync(saved, "utf8").includes(`HAND_A = "${tidy}"`));
     await expect_holds_as_suite(page, false, saved, 1, 2, figure);
     fs.rmSync(dir, { recursive: true, force: true });
     assert.deepEqual(p.errors, []);
     await p.close();
   }],
  ["offline after one visit to the suite's page: the studio from what its worker kept", async (browser) => {
    const server = await serve(page_dir);
    const p = await open_page(browser, server.url);
    const { page } = p;
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
    server.close();
    await p.context.setOffline(true);
    await page.goto(server.url + "studio.html");
    await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                               { timeout: 30000 });
    assert.match(await page.title(), /Sign studio/);
    assert.ok((await state(page)).signs.length === 1);
    assert.deepEqual(p.errors, []);
    await p.close();
  }],
  ["a hand round the circle: checked, and every point of it shown as the suite shows it", async (browser, url) => {
    const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
    const { page } = p;
    await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                               { timeout: 30000 });
    const letter = '#palette button[aria-label="LETTER B"]';
    await drag(page, false, await centre(page, letter), await on_view(page, 160, 140));
    await page.click("#circle");
    const s = await state(page);
    assert.equal(s.signs[0].poses[0].circle, "LETTER_B");
    assert.deepEqual(s.signs[0].poses[0].shapes, []);
    const download = page.waitForEvent("download");
    await page.click("#save");
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
    const saved = path.join(dir, "my-signs.toml");
    await (await download).saveAs(saved);
    const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
    assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
    // Round a circle of 10 pixels in steps of 2: 11 points below, 11 above.
    await expect_holds_as_suite(page, false, saved, 1, 22, new Uint8Array(320 * 200));
    fs.rmSync(dir, { recursive: true, force: true });
    assert.deepEqual(p.errors, []);
    await p.close();
  }],
  ["a damaged lesson file or share link opens nothing and says why", async (browser, url) => {
    const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
    const { page } = p;
    await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                               { timeout: 30000 });
    const before = await state(page);
    await page.setInputFiles("#file", { name: "bad.toml", mimeType: "text/plain",
                                        buffer: Buffer.from('format = 1\nname = "BAD"\n[[signs]]\nword = "X"\nHAND_A = "U3Q3"\nsteps = [\'pause 1\']\n') });
    await page.waitForSelector("#faults", { state: "visible" });
    assert.match(await page.textContent("#faults"), /^lesson:5:\d+: /m);
    assert.deepEqual(await state(page), before);
    await p.close();
    // Two megabytes of blanks deflate to a short link that would unpack past the bound.
    const bomb = zlib.deflateRawSync(Buffer.alloc(2 << 20, 32)).toString("base64url");
    for (const [link, why] of [["#lesson=%%%", /holds what/], ["#lesson=AAAA", /cannot be unpacked/],
                               ["#lesson=" + "A".repeat(300000), /holds what/], ["#lesson=" + bomb, /1 MB/]]) {
      const q = await open_page(browser, url + "studio.html" + link, { viewport: { width: 1400, height: 1000 } });
      await q.page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                   { timeout: 30000 });
      const said = await q.page.textContent("#message");
      assert.match(said, /The share link is damaged: /, link.slice(0, 20));
      assert.match(said, why, link.slice(0, 20));
      assert.equal((await state(q.page)).signs[0].word, "SIGN");
      await q.close();
    }
  }],
  ["a built-in lesson opened is saved under a name of its own, and a program's name is refused", async (browser, url) => {
    const p = await open_page(browser, url + "studio.html", { viewport: { width: 1400, height: 1000 } });
    const { page } = p;
    await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                               { timeout: 30000 });
    await page.selectOption("#built-in", "CURTAIN1");
    assert.equal((await state(page)).name, "MY-CURTAIN1");
    assert.equal((await state(page)).signs.length, 7);
    const download = page.waitForEvent("download");
    await page.click("#save");
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolvari-studio-"));
    const saved = path.join(dir, "my-curtain1.toml");
    await (await download).saveAs(saved);
    const check = child_process.spawnSync(kolvari, ["lesson", "check", saved], { encoding: "utf8" });
    assert.equal(check.status, 0, `lesson check: ${check.stdout}${check.stderr}`);
    fs.rmSync(dir, { recursive: true, force: true });
    await page.fill("#name", "HEARTS");
    await page.dispatchEvent("#name", "change");
    await page.click("#save");
    await page.waitForSelector("#faults", { state: "visible" });
    assert.match(await page.textContent("#faults"), /program named HEARTS/);
    await p.close();
  }],
  ["every control a finger's 44 px at least, and the suite's page reaches the studio", async (browser, url) => {
    const p = await open_page(browser, url + "studio.html", { viewport: { width: 1024, height: 1366 },
                                                            context: { hasTouch: true, isMobile: true } });
    const { page } = p;
    await page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                               { timeout: 30000 });
    const small = await page.$$eval("button:not([hidden]), select, input:not([hidden]), a, label", (all) =>
      all.filter((e) => e.offsetParent !== null)
        .map((e) => ({ id: e.id || e.getAttribute("aria-label") || e.textContent.trim(), r: e.getBoundingClientRect() }))
        .filter((e) => (e.r.width < 44 || e.r.height < 44) && e.id !== "")
        .map((e) => `${e.id} ${Math.round(e.r.width)}x${Math.round(e.r.height)}`));
    assert.deepEqual(small.filter((s) => !s.startsWith("pen-up")), []);
    await p.close();
    const suite = await open_page(browser, url);
    await suite.page.click("#make-sign");
    await suite.page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready, null,
                                     { timeout: 30000 });
    assert.match(await suite.page.title(), /Sign studio/);
    await suite.close();
  }],
];

(async () => {
  const server = await serve(page_dir);
  const browser = await launch();
  let failed = 0;
  for (const [name, fn] of tests) {
    const start = Date.now();
    try {
      await fn(browser, server.url);
      console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (err) {
      ++failed;
      console.log(`FAIL ${name}\n     ${err.stack || err}`);
    }
  }
  await browser.close();
  server.close();
  console.log(failed ? `${failed} of ${tests.length} studio tests failed` : `all ${tests.length} studio tests passed`);
  process.exit(failed ? 1 : 0);
})();
