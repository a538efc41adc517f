// The suite's page in headless Chromium, against the headless front end's pictures.
// usage: node page_test.js --kolvari build/ci-gcc/kolvari --page build/web [--only TEXT] [--jobs N]
"use strict";
const assert = require("assert/strict");
const path = require("path");
const fs = require("fs");
const child_process = require("child_process");
const { serve, launch, open_page, read_canvas, difference, headless } = require("./harness");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? path.resolve(args[i + 1]) : fallback;
};
const root = path.resolve(__dirname, "../..");
const kolvari = option("--kolvari", path.join(root, "build/default/kolvari"));
const page_dir = option("--page", path.join(root, "build/web"));
const only = args.includes("--only") ? args[args.indexOf("--only") + 1] : "";

const tests = [];
const test = (name, fn) => tests.push({ name, fn });
// A test that lasts tens of seconds of the suite's own time: handed to a worker first, so that
// the run does not end waiting for one begun last.
const long_test = (name, fn) => tests.push({ name, fn, long: true });

const title_of = (program) => `KOLVARI for Theater - ${program}`;

// Until the program named waits: for a key with no time set, or (a program that polls)
// `quiet` ms without a new picture.
async function settled(page, program, quiet = 700) {
  await page.waitForFunction(({ title, quiet }) =>
    document.title === title && kolvari_page.presents > 0 &&
    (kolvari_page.waits_for_key || performance.now() - kolvari_page.last_present_at > quiet),
  { title: title_of(program), quiet }, { timeout: 20000 });
}

async function expect_screen(page, png, what) {
  assert.equal(difference(await read_canvas(page), png), "", what);
}

// The canvas at hold `n` (counted from the page's start), read while that hold lasts.
async function canvas_at_hold(page, n) {
  await page.waitForFunction((h) => kolvari_page.holds >= h, n, { timeout: 30000 });
  const canvas = await read_canvas(page);
  assert.equal(canvas.holds, n, `hold ${n} was over before the canvas could be read`);
  return canvas;
}

// The canvas shows each screen pixel as a whole-number block at the largest multiple that
// fits, and only the last step to the picture's size is smooth.
async function expect_view(page) {
  const screen = await read_canvas(page, "screen");
  const view = await read_canvas(page, "view");
  const box = await page.evaluate(() => {
    const r = document.getElementById("box").getBoundingClientRect();
    return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio,
             rendering: document.getElementById("view").style.imageRendering };
  });
  const kx = Math.max(1, Math.floor(Math.round(box.w) / screen.width));
  const ky = Math.max(1, Math.floor(Math.round(box.h) / screen.height));
  assert.deepEqual([view.width, view.height], [screen.width * kx, screen.height * ky], "the view's size");
  let wrong = 0;
  for (let y = 0; y < view.height; ++y)
    for (let x = 0; x < view.width; ++x) {
      const v = 3 * (y * view.width + x), s = 3 * (Math.floor(y / ky) * screen.width + Math.floor(x / kx));
      if (view.rgb[v] !== screen.rgb[s] || view.rgb[v + 1] !== screen.rgb[s + 1] || view.rgb[v + 2] !== screen.rgb[s + 2])
        ++wrong;
    }
  assert.equal(wrong, 0, "pixels of the view that are not their screen pixel");
  const exact = view.width === Math.round(box.w) && view.height === Math.round(box.h);
  assert.equal(box.rendering, exact ? "pixelated" : "auto", "how the last step is scaled");
}

test("FOYER on load: no console error, the headless front end's screen, sharp scaling", async (browser, url) => {
  const foyer = headless(kolvari, []).screen;
  for (const viewport of [{ width: 1024, height: 800 }, { width: 700, height: 500 }, { width: 2000, height: 1500 }]) {
    const p = await open_page(browser, url, { viewport });
    await settled(p.page, "FOYER");
    await expect_screen(p.page, foyer, `FOYER at ${viewport.width}x${viewport.height}`);
    await expect_view(p.page);
    const page_text = await p.page.textContent("body");
    assert.match(page_text, /needs a keyboard/);
    const cursor = await p.page.evaluate(() => getComputedStyle(document.getElementById("cursor")).display);
    assert.equal(cursor, "block", "FOYER's prompt shows the cursor over the canvas");
    assert.deepEqual(p.errors, []);
    await p.close();
  }
});

test("2 Enter P Enter 3: every hold of CURTAIN1's sign as headless, Esc to FOYER, End, again", async (browser, url) => {
  const sign = headless(kolvari, ["--keys", "2{ENTER}P{ENTER}3"]);
  const back = headless(kolvari, ["--keys", "2{ENTER}P{ENTER}3{WAIT 60}{ESC}"]);
  const first = headless(kolvari, []).screen;
  assert.ok(sign.shots.length >= 2, "the sign holds more than once");
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  for (const key of ["2", "Enter", "P", "Enter", "3"]) await page.keyboard.press(key);
  for (let n = 1; n <= sign.shots.length; ++n)
    assert.equal(difference(await canvas_at_hold(page, n), sign.shots[n - 1]), "", `hold ${n}`);
  assert.equal(await page.title(), title_of("CURTAIN1"));
  // Each present scaled only what changed: together, the whole screen scaled.
  await settled(page, "CURTAIN1");
  await expect_view(page);
  await page.keyboard.press("Escape");
  await settled(page, "FOYER");
  await expect_screen(page, back.screen, "FOYER after Esc");
  await page.keyboard.press("7");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => kolvari_page.ended, null, { timeout: 10000 });
  assert.match(await page.textContent("#message"), /The suite has ended/);
  assert.equal(await page.isVisible("#again"), true, "a button starts the suite again");
  await page.click("#again");
  await settled(page, "FOYER");
  await expect_screen(page, first, "FOYER started again");
  assert.equal(await page.textContent("#message"), "");
  assert.deepEqual(p.errors, []);
  await p.close();
});

long_test("URL parameters: the program and MODE to start with, a line for a wrong one", async (browser, url) => {
  const cases = [
    { query: "?program=HANDSHOW", program: "HANDSHOW", args: ["HANDSHOW"], message: /^$/ },
    { query: "?program=curtain2&mode=3", program: "CURTAIN2", args: ["CURTAIN2", "--mode", "3"], message: /^$/ },
    { query: "?program=Hearts&mode=3", program: "HEARTS", args: ["HEARTS", "--mode", "3"], message: /^$/ },
    { query: "?program=NOSUCH", program: "FOYER", args: [], message: /no program "NOSUCH".*FOYER/ },
    { query: "?program=", program: "FOYER", args: [], message: /no program "".*FOYER/ },
    { query: "?mode=three", program: "FOYER", args: [], message: /mode .*"three"/ },
    { query: "?slow", program: "FOYER - slow", args: ["--slow"], message: /^$/ },
    // As the command line reads --mode: a plain decimal that a float holds.
    { query: "?mode=1e39", program: "FOYER", args: [], message: /mode needs a finite number .*"1e39"/ },
    { query: "?mode=0x10", program: "FOYER", args: [], message: /mode needs .*"0x10"/ },
    // The last of a repeated parameter counts, as on the command line.
    { query: "?program=NOSUCH&program=handshow", program: "HANDSHOW", args: ["HANDSHOW"], message: /^$/ },
    { query: "?mode=3&mode=three", program: "FOYER", args: [], message: /mode .*"three"/ },
    // Control bytes escaped, a long value cut at 60 characters.
    { query: "?program=%1B%5D0;X%07", program: "FOYER", args: [], message: /no program "\\x1B\]0;X\\x07"/ },
    // A URL too long for the test's server to take, set before the page's scripts run.
    { query: "?program= and a million x", long: 1 << 20, program: "FOYER", args: [],
      message: new RegExp(`^There is no program "${"x".repeat(60)}\\.\\.\\." in the suite; FOYER starts instead\\.$`) },
  ];
  for (const c of cases) {
    const expected = headless(kolvari, c.args).screen;
    const p = await open_page(browser, url + (c.long ? "" : c.query), c.long ? {
      before: (page) => page.addInitScript((n) => history.replaceState(null, "", "?program=" + "x".repeat(n)), c.long),
    } : {});
    await settled(p.page, c.program);
    await expect_screen(p.page, expected, c.query);
    assert.match(await p.page.textContent("#message"), c.message, c.query);
    assert.deepEqual(p.errors, [], c.query);
    await p.close();
  }
});

// The holds of each practice sign of a lesson, as the headless front end shows them.
function practice_signs(lesson, count) {
  const keys = Array.from({ length: count }, (_, i) => `${i + 1}{WAIT 60}`).join("");
  const run = headless(kolvari, [lesson, "--mode", "3", "--keys", keys]);
  const signs = [];
  let holds = 0, sign = 0;
  for (const line of run.trace) {
    const [, event, arg] = line.split(" ");
    if (event === "key") sign = Number(arg) - 48;
    if (event === "pause" || event === "hold") {
      ++holds;
      if (sign) (signs[sign] = signs[sign] || []).push(run.shots[holds - 1]);
    }
  }
  return signs;
}

// Which sign the question from hold `first` on shows, told by its holds one after another
// (two signs may begin alike).
async function which_sign(page, signs, first) {
  let candidates = signs.map((_, k) => k).filter((k) => signs[k]);
  for (let j = 0; candidates.length > 1 && j < 20; ++j) {
    const canvas = await canvas_at_hold(page, first + j);
    // A question shows its sign again and again until a key comes.
    candidates = candidates.filter((k) => difference(canvas, signs[k][j % signs[k].length]) === "");
  }
  assert.equal(candidates.length, 1, `the question from hold ${first} shows no practice sign`);
  return candidates[0];
}

long_test("a test game's sounds: the engine's tones and tune, with their lengths, each one whole sound", async (browser, url) => {
  const signs = practice_signs("CURTAIN1", 7);
  const whole = 240 / 120;  // a whole note at the music macro's first tempo
  const tune = [];
  for (const [octave, semitone] of [[3, 0], [3, 2], [3, 4], [3, 5], [3, 7], [3, 9], [3, 11], [4, 0]])
    tune.push({ hz: 440 * 2 ** (octave - 3 + (semitone - 9) / 12), seconds: whole / 64 * 7 / 8 },
              { hz: 0, seconds: whole / 64 / 8 });
  const sweep = [130, 125, 120, 115].map((hz) => ({ hz, seconds: 2 / 18.2 }));
  const close_to = (a, b) => Math.abs(a - b) < 1e-9;

  for (const muted of [false, true]) {
    const p = await open_page(browser, url + "?program=CURTAIN1&mode=1" + (muted ? "&mute" : ""));
    const { page } = p;
    await page.waitForFunction(() => kolvari_page.holds >= 1, null, { timeout: 20000 });
    assert.equal(await page.isChecked("#mute"), muted);
    // Two wrong answers: the sweep. The first key lets the page sound.
    await page.keyboard.press("0");
    await page.keyboard.press("0");
    if (muted) {
      await page.waitForFunction(() => kolvari_page.skipped >= 1, null, { timeout: 30000 });
      assert.deepEqual(await page.evaluate(() => kolvari_page.notes), [], "nothing sounds when muted");
      assert.deepEqual(p.errors, []);
      await p.close();
      continue;
    }
    await page.waitForFunction(() => kolvari_page.notes.length >= 4, null, { timeout: 30000 });
    let notes = await page.evaluate(() => kolvari_page.notes);
    assert.deepEqual(notes.map((n) => n.hz), sweep.map((n) => n.hz), "the sweep's tones");
    notes.forEach((n, i) => assert.ok(close_to(n.seconds, sweep[i].seconds), `tone ${i}: ${n.seconds} s`));
    // The right answer to the next question: the tune.
    const next = notes[3].hold + 1;
    const k = await which_sign(page, signs, next);
    await page.keyboard.press(String(k));
    await page.waitForFunction(() => kolvari_page.notes.length >= 4 + 16, null, { timeout: 30000 });
    notes = (await page.evaluate(() => kolvari_page.notes)).slice(4);
    assert.equal(notes.length, tune.length, "notes and rests of the tune");
    notes.forEach((n, i) => {
      assert.ok(close_to(n.hz, tune[i].hz), `note ${i}: ${n.hz} Hz, expected ${tune[i].hz}`);
      assert.ok(close_to(n.seconds, tune[i].seconds), `note ${i}: ${n.seconds} s, expected ${tune[i].seconds}`);
    });
    // The sweep's four tones are one sound, as the tune's notes are: nothing can come between
    // them, however late the page wakes.
    const sounds = await page.evaluate(() => kolvari_page.sounds);
    assert.equal(sounds.length, 2, "the sweep and the tune");
    const length_of = (ns) => ns.reduce((s, n) => s + n.seconds, 0);
    const lengths = [length_of(sweep), length_of(tune)];
    sounds.forEach((s, i) => assert.equal(s.frames, Math.round(lengths[i] * s.rate), `sound ${i}'s samples`));
    assert.deepEqual(p.errors, []);
    await p.close();
  }
});

test("comforts: ?left-handed and ?slow, F2 and F3, as the window's", async (browser, url) => {
  const mirrored = headless(kolvari, ["CURTAIN1", "--mode", "3", "--left-handed", "--keys", "3"]);
  const p = await open_page(browser, url + "?program=CURTAIN1&mode=3&left-handed");
  const { page } = p;
  await settled(page, "CURTAIN1 - left-handed");
  await page.keyboard.press("3");
  assert.equal(difference(await canvas_at_hold(page, 1), mirrored.shots[0]), "", "the sign's first hold, mirrored");
  for (const [key, title] of [["F3", "CURTAIN1 - left-handed - slow"], ["F2", "CURTAIN1 - slow"],
                              ["F3", "CURTAIN1"]]) {
    await page.keyboard.press(key);
    await page.waitForFunction((t) => document.title === t, title_of(title), { timeout: 5000 });
  }
  assert.deepEqual(await page.evaluate(() => kolvari_page.pending_keys()), [], "no program sees F2 or F3");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("settings: the boxes toggle the comforts, and what the learner chose outlasts the page", async (browser, url) => {
  const p = await open_page(browser, url + "?program=CURTAIN1&mode=3");
  const { page } = p;
  await settled(page, "CURTAIN1");
  assert.equal(await page.evaluate(() => localStorage.getItem("kolvari-settings")), null, "nothing kept yet");
  await page.click("#left-handed");
  await page.waitForFunction((t) => document.title === t, title_of("CURTAIN1 - left-handed"), { timeout: 5000 });
  assert.equal(await page.isChecked("#left-handed"), true);
  assert.equal(await page.isChecked("#slow"), false);
  await page.keyboard.press("3");  // a hold keeps what changed
  await page.waitForFunction(() => /left-handed=on/.test(localStorage.getItem("kolvari-settings") || ""),
                             null, { timeout: 5000 });
  await page.reload();
  await settled(page, "CURTAIN1 - left-handed");
  assert.equal(await page.isChecked("#left-handed"), true, "the box says so after a reload");
  // F2 turns it off again, and the box follows.
  await page.keyboard.press("F2");
  await page.waitForFunction((t) => document.title === t, title_of("CURTAIN1"), { timeout: 5000 });
  assert.equal(await page.isChecked("#left-handed"), false);
  assert.deepEqual(p.errors, []);
  await p.close();
});

// Two tabs of one browser: what one keeps is merged into what the other kept meanwhile.
test("settings: a second tab's change is not lost", async (browser, url) => {
  const first = await open_page(browser, url + "?program=CURTAIN1&mode=3");
  const second = await first.context.newPage();
  await second.goto(url);
  await settled(first.page, "CURTAIN1");
  await settled(second, "FOYER");
  await second.click("#slow");
  const kept = (page, pattern) => page.waitForFunction(
    (p) => new RegExp(p).test(localStorage.getItem("kolvari-settings") || ""), pattern, { timeout: 5000 });
  await kept(first.page, "slow=on");
  await first.page.click("#left-handed");
  await kept(first.page, "left-handed=on");
  assert.equal(await first.page.evaluate(() => localStorage.getItem("kolvari-settings")),
               "left-handed=on\nslow=on\nquizword-speed=1.5\n");
  assert.deepEqual(first.errors, []);
  await first.close();
});

test("keys: what reaches the suite and which keys the browser keeps", async (browser, url) => {
  const cases = [
    { key: "a", codes: [97], prevented: true },
    { key: "Z", shift: true, codes: [90], prevented: true },
    { key: " ", codes: [32], prevented: true },
    { key: "Backspace", codes: [8], prevented: true },
    { key: "Enter", codes: [13], prevented: true },
    { key: "Escape", codes: [27], prevented: true },
    { key: "Tab", codes: [9], prevented: false },
    // The suite's help, in place of the browser's.
    { key: "F1", codes: [256 + 59], prevented: true },
    { key: "F10", codes: [256 + 68], prevented: false },
    { key: "ArrowUp", codes: [256 + 72], prevented: false },
    { key: "ArrowLeft", codes: [256 + 75], prevented: false },
    { key: "Home", codes: [256 + 71], prevented: false },
    { key: "End", codes: [256 + 79], prevented: false },
    { key: "Delete", codes: [256 + 83], prevented: false },
    { key: "F2", codes: [], prevented: true },
    { key: "F2", codes: [], prevented: true },
    { key: "F3", codes: [], prevented: true },
    { key: "F3", codes: [], prevented: true },
    { key: "F5", codes: [], prevented: false },
    { key: "F11", codes: [], prevented: false },
    { key: "F12", codes: [], prevented: false },
    { key: "r", ctrl: true, codes: [], prevented: false },
    { key: "c", meta: true, codes: [], prevented: false },
    { key: "d", alt: true, codes: [], prevented: false },
    { key: "é", codes: [], prevented: false },
    { key: "Shift", codes: [], prevented: false },
  ];
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  for (const c of cases) {
    const got = await p.page.evaluate((c) => {
      const e = new KeyboardEvent("keydown", { key: c.key, shiftKey: !!c.shift, ctrlKey: !!c.ctrl,
                                               metaKey: !!c.meta, altKey: !!c.alt, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return { codes: kolvari_page.pending_keys(), prevented: e.defaultPrevented };
    }, c);
    assert.deepEqual(got, { codes: c.codes, prevented: c.prevented }, JSON.stringify(c));
    await p.page.waitForFunction(() => kolvari_page.pending_keys().length === 0 && !kolvari_page.comforts_toggled());
  }
  assert.equal(await p.page.title(), title_of("FOYER"), "F2 and F3 twice each: the comforts are off again");
  await p.close();
});

const phone = { viewport: { width: 844, height: 390 }, context: { hasTouch: true, isMobile: true } };
const digits = "1234567890".split("");

// The page's keys that are shown, with their places in CSS pixels.
async function shown_keys(page) {
  return page.$$eval("#keys button", (buttons) => buttons.filter((b) => b.offsetParent !== null).map((b) => {
    const r = b.getBoundingClientRect();
    return { key: b.dataset.key, x: r.x, y: r.y, w: r.width, h: r.height };
  }));
}

async function offered_are(page, keys, what) {
  await page.waitForFunction((want) => JSON.stringify([...kolvari_page.offered].sort()) === want,
                             JSON.stringify([...keys].sort()), { timeout: 10000 })
    .catch(async () => assert.fail(`${what}: offered ${await page.evaluate(() => kolvari_page.offered)}`));
}

test("a phone: keys on the page for what each program reads, and CURTAIN1's sign 3 tapped", async (browser, url) => {
  const sign = headless(kolvari, ["--keys", "2{ENTER}P{ENTER}3"]);
  const p = await open_page(browser, url, phone);
  const { page } = p;
  await settled(page, "FOYER");
  assert.equal(await page.evaluate(() => kolvari_page.keys_shown()), true, "a coarse pointer shows the keys");
  assert.equal(await page.isVisible("#keyboard"), false, "no word of a keyboard the phone lacks");
  // A menu's line: its numbers and the answers of its questions.
  await offered_are(page, [...digits, "p", "t", "y", "n", "{ENTER}", "{ESC}"], "FOYER");
  // Landscape: the screen takes the height, the keys stand beside it, none off the page.
  const keys_fit = async (what) => {
    const box = await page.evaluate(() => document.getElementById("box").getBoundingClientRect().toJSON());
    assert.ok(box.width >= 360, `${what}: the screen is ${box.width} px wide`);
    for (const k of await shown_keys(page)) {
      assert.ok(k.w >= 44 && k.h >= 44, `${what}: ${k.key} is ${k.w} x ${k.h}`);
      assert.ok(k.x >= box.right, `${what}: ${k.key} beside the screen`);
      assert.ok(k.y >= 0 && k.x + k.w <= 844 && k.y + k.h <= 390, `${what}: ${k.key} on the page`);
    }
  };
  await keys_fit("FOYER");
  for (const key of ["2", "{ENTER}", "p", "{ENTER}"]) await page.tap(`#keys button[data-key="${key}"]`);
  await settled(page, "CURTAIN1");
  // A lesson's poll: its numbers and Esc.
  await offered_are(page, [...digits, "{ENTER}", "{ESC}"], "CURTAIN1");
  await page.tap('#keys button[data-key="3"]');
  for (let n = 1; n <= sign.shots.length; ++n)
    assert.equal(difference(await canvas_at_hold(page, n), sign.shots[n - 1]), "", `hold ${n}`);
  await page.tap('#keys button[data-key="{ESC}"]');
  await settled(page, "FOYER");
  // WORDHAND's word: letters, Space and Backspace as well.
  for (const key of ["5", "{ENTER}"]) await page.tap(`#keys button[data-key="${key}"]`);
  await offered_are(page, [...digits, ..."abcdefghijklmnopqrstuvwxyz", " ", "{BS}", "{ENTER}", "{ESC}"], "WORDHAND");
  await keys_fit("WORDHAND");
  // The word typed on the device's own keyboard, each key once.
  for (const key of ["2", "{ENTER}"]) await page.tap(`#keys button[data-key="${key}"]`);
  await page.tap("#device-keys");
  assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
  await page.keyboard.type("ab");
  await page.tap('#keys button[data-key="c"]');
  await page.waitForFunction(() => kolvari_page.waits_for_key && kolvari_page.pending_keys().length === 0);
  await expect_screen(page, headless(kolvari, ["--keys", "5{ENTER}2{ENTER}abc"]).screen, "WORDHAND's word typed");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("a tap shows the keys where nothing said there are none; portrait says to turn the device", async (browser, url) => {
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  assert.equal(await page.isVisible("#keys"), false, "a fine pointer: no keys at first");
  await page.click("#view");
  await page.waitForSelector("#keys", { state: "visible" });
  await p.close();
  const q = await open_page(browser, url, { ...phone, viewport: { width: 390, height: 844 } });
  await settled(q.page, "FOYER");
  assert.equal(await q.page.isVisible("#turn"), true, "portrait says that turning helps");
  const box = await q.page.evaluate(() => document.getElementById("box").getBoundingClientRect().toJSON());
  for (const k of await shown_keys(q.page)) assert.ok(k.y >= box.bottom && k.y + k.h <= 844, `${k.key} under the screen`);
  await q.close();
});

test("the comfort boxes say what is kept before the first picture, and a change is kept at once", async (browser, url) => {
  const cases = [
    { kept: "left-handed=on\nslow=off\n", boxes: [true, false, false, false, false], title: /FOYER.*left-handed/ },
    { kept: "left-handed=off\nslow=on\n", boxes: [false, true, false, false, false], title: /FOYER.*slow/ },
    { kept: "", boxes: [false, false, false, false, false], title: /FOYER$/ },
    { kept: "left-handed=off\nslow=off\nhigh-contrast=on\nshow-sounds=on\n", boxes: [false, false, true, true, false],
      title: /FOYER - high contrast - show sounds$/ },
    // Show again is no comfort of the title: its box alone says so.
    { kept: "show-again=on\n", boxes: [false, false, false, false, true], title: /FOYER$/ },
  ];
  for (const c of cases) {
    const p = await open_page(browser, url, {
      before: (page) => page.addInitScript((text) => { if (text) localStorage.setItem("kolvari-settings", text); }, c.kept) });
    await p.page.waitForFunction(() => kolvari_page.presents > 0, null, { timeout: 20000 });
    assert.deepEqual(await p.page.evaluate(() => kolvari_page.boxes_at_first_present), c.boxes, c.kept);
    assert.match(await p.page.title(), c.title);
    await p.close();
  }
  // Slow ticked at FOYER, where no hold comes: kept at once, and a reload is slow.
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  await page.click("#slow");
  await page.waitForFunction(() => /slow=on/.test(localStorage.getItem("kolvari-settings") || ""), null, { timeout: 5000 });
  await page.reload();
  await page.waitForFunction(() => kolvari_page.presents > 0, null, { timeout: 20000 });
  assert.deepEqual(await page.evaluate(() => kolvari_page.boxes_at_first_present), [false, true, false, false, false], "after the reload");
  assert.match(await page.title(), /FOYER.*slow/);
  // And off again by F3, kept as well.
  await page.keyboard.press("F3");
  await page.waitForFunction(() => /slow=off/.test(localStorage.getItem("kolvari-settings") || ""), null, { timeout: 5000 });
  assert.equal(await page.isChecked("#slow"), false);
  // Show again has a box and no key: ticked, it is kept as the settings file writes it.
  await page.click("#show-again");
  await page.waitForFunction(() => /show-again=on/.test(localStorage.getItem("kolvari-settings") || ""), null, { timeout: 5000 });
  assert.equal(await page.isChecked("#show-again"), true);
  await page.click("#show-again");
  await page.waitForFunction(() => !/show-again/.test(localStorage.getItem("kolvari-settings") || ""), null, { timeout: 5000 });
  assert.equal(await page.isChecked("#show-again"), false);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("Esc after a burst of keys, and after a held key's repeats, is read next", async (browser, url) => {
  const sign = headless(kolvari, ["CURTAIN1", "--mode", "3", "--keys", "3"]);
  const p = await open_page(browser, url + "?program=CURTAIN1&mode=3");
  const { page } = p;
  await settled(page, "CURTAIN1");
  const dispatch = (presses) => page.evaluate((presses) => {
    for (const [key, repeat] of presses)
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key, repeat, bubbles: true, cancelable: true }));
    return kolvari_page.pending_keys().length;
  }, presses);
  // 20,000 keys CURTAIN1 ignores, typed faster than the page reads, then Esc.
  const waiting = await dispatch([...Array(20000).fill(["x", false]), ["Escape", false]]);
  assert.ok(waiting <= 64, `${waiting} keys wait`);
  await settled(page, "FOYER");
  // 3 held down through its sign, then Esc: the sign once, then FOYER.
  for (const key of ["2", "Enter", "P", "Enter"]) await page.keyboard.press(key);
  await settled(page, "CURTAIN1");
  const before = await page.evaluate(() => kolvari_page.holds);
  await dispatch([["3", false]]);
  await page.waitForFunction((h) => kolvari_page.holds > h, before, { timeout: 10000 });
  for (let i = 0; i < 40; ++i) await dispatch([["3", true]]);
  await dispatch([["Escape", false]]);
  await settled(page, "FOYER");
  // The repeats wait for nothing: one may find the program reading and show the sign once more.
  const holds = await page.evaluate(() => kolvari_page.holds) - before;
  assert.ok(holds >= sign.shots.length && holds <= 2 * sign.shots.length, `${holds} holds`);
  assert.deepEqual(p.errors, []);
  await p.close();
});

// The icon sizes of a PNG file's header.
const png_size = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test("installable: the manifest with its icons; offline after one visit, FOYER as headless", async (browser) => {
  const foyer = headless(kolvari, []).screen;
  const server = await serve(page_dir);
  const p = await open_page(browser, server.url);
  const { page } = p;
  const manifest_url = await page.$eval('link[rel="manifest"]', (l) => l.href);
  const manifest = JSON.parse(await (await page.request.get(manifest_url)).text());
  assert.equal(manifest.display, "standalone");
  assert.ok(manifest.name && manifest.short_name && manifest.theme_color, "name, short name, theme colour");
  const sizes = [];
  for (const icon of manifest.icons) {
    const bytes = await (await page.request.get(new URL(icon.src, manifest_url).href)).body();
    assert.deepEqual(png_size(bytes).join("x"), icon.sizes, icon.src);
    sizes.push(icon.sizes);
  }
  assert.deepEqual(sizes.sort(), ["192x192", "512x512"]);
  await settled(page, "FOYER");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
  // No server and no network: the page and the suite from what the worker kept.
  server.close();
  await p.context.setOffline(true);
  await page.reload();
  await settled(page, "FOYER");
  await expect_screen(page, foyer, "FOYER offline");
  await page.goto(server.url + "?program=CURTAIN1&mode=3");
  await settled(page, "CURTAIN1");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("a new build's worker replaces the old cache", async (browser) => {
  const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "kolvari-page-"));
  for (const f of fs.readdirSync(page_dir)) fs.copyFileSync(path.join(page_dir, f), path.join(dir, f));
  const server = await serve(dir);
  const p = await open_page(browser, server.url);
  const { page } = p;
  await settled(page, "FOYER");
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
  const old = await page.evaluate(() => caches.keys());
  assert.equal(old.length, 1, `caches ${old}`);
  // Another build: another page and the worker named after it.
  const worker = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
  const version = worker.match(/kolvari-[0-9a-f]+/)[0];
  fs.writeFileSync(path.join(dir, "sw.js"), worker.replace(version, "kolvari-0000000000000000"));
  fs.appendFileSync(path.join(dir, "index.html"), "<!-- another build -->\n");
  await page.reload();
  const deadline = Date.now() + 20000;
  while (JSON.stringify(await page.evaluate(() => caches.keys())) !== '["kolvari-0000000000000000"]') {
    assert.ok(Date.now() < deadline, "the old cache is still there");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const cache = await page.evaluate(async () => (await (await caches.match("index.html")).text()).includes("another build"));
  assert.equal(cache, true, "the new cache holds the new page");
  await p.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test("a page whose wasm or worker cannot be loaded says so", async (browser, url) => {
  const failures = [(r) => r.abort(), (r) => r.fulfill({ status: 404, body: "" }),
                    (r) => r.fulfill({ status: 200, contentType: "application/wasm", body: "not wasm" })];
  const missing = (r) => r.fulfill({ status: 404, body: "" });
  for (const [file, fail] of [...failures.map((f) => ["kolvari.wasm", f]), ["suite_worker.js", missing]]) {
    const p = await open_page(browser, url, { before: (page) => page.route(`**/${file}`, fail) });
    await p.page.waitForFunction(() => /could not be started/.test(document.getElementById("message").textContent),
                                 null, { timeout: 20000 });
    await p.close();
  }
});

// --- Teachers' lessons on the page.
const stagecraft_file = path.join(__dirname, "stagecraft.toml");
const stagecraft = fs.readFileSync(stagecraft_file, "utf8");
// The suite's own run of the lesson file is the reference, every pixel of it.
const stagecraft_shots = (k) => headless(kolvari, ["--lesson", stagecraft_file, "--mode", "3", "--keys", String(k)]).shots;
// The holds of sign `k` of STAGECRAFT, from the page's next hold on, as the reference shows them.
async function expect_stagecraft_sign(page, k, what) {
  const shots = stagecraft_shots(k);
  assert.ok(shots.length >= 2, "the sign holds more than once");
  const before = await page.evaluate(() => kolvari_page.holds);
  await page.keyboard.press(String(k));
  for (let n = 1; n <= shots.length; ++n)
    assert.equal(difference(await canvas_at_hold(page, before + n), shots[n - 1]), "", `${what}: sign ${k}, hold ${n}`);
}
const kept_lessons = (page) => page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem("kolvari-lessons") || "{}")));

test("a lesson file opened: kept, its sign as the suite draws it, under Your lessons after a reload", async (browser, url) => {
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  await page.setInputFiles("#lesson-file", stagecraft_file);
  await settled(page, "STAGECRAFT");
  assert.deepEqual(await kept_lessons(page), ["STAGECRAFT"]);
  assert.equal(await page.textContent("#message"), "");
  assert.equal(await page.isVisible("#faults"), false);
  await page.waitForSelector("#share", { state: "visible" });
  assert.match(await page.inputValue("#share-link"), /#lesson=[A-Za-z0-9_-]+$/);
  await expect_stagecraft_sign(page, 1, "opened");
  // Kept: after a reload it is in ANNEX's Your lessons, the choice before Main Menu, then
  // its own choice 1.
  await page.reload();
  await settled(page, "FOYER");
  for (const key of ["6", "Enter", "7", "Enter"]) await page.keyboard.press(key);
  await settled(page, "YOUR-LESSONS");
  for (const key of ["1", "Enter", "P", "Enter"]) await page.keyboard.press(key);
  await settled(page, "STAGECRAFT");
  await expect_stagecraft_sign(page, 2, "after a reload");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("a lesson file with faults, opened or dropped: each fault as file:line:column, nothing kept", async (browser, url) => {
  const broken = stagecraft.replace("'pause 1',", "'pause 1', 'jump 3',");
  const line = broken.split("\n").findIndex((l) => l.includes("jump")) + 1;
  const column = broken.split("\n")[line - 1].indexOf("jump") + 1;
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  const faults_for = async (name) => {
    await page.waitForSelector("#faults", { state: "visible", timeout: 10000 });
    const faults = await page.textContent("#faults");
    assert.match(faults, new RegExp(`^${name}:${line}:${column}: `), faults);
    assert.match(await page.textContent("#message"), new RegExp(`${name} cannot be used`));
  };
  await page.setInputFiles("#lesson-file", { name: "broken.toml", mimeType: "text/plain", buffer: Buffer.from(broken) });
  await faults_for("broken.toml");
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "dropped.toml"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, broken);
  await page.waitForFunction(() => document.getElementById("faults").textContent.startsWith("dropped.toml"));
  await faults_for("dropped.toml");
  assert.deepEqual(await kept_lessons(page), [], "nothing kept");
  assert.equal(await page.title(), title_of("FOYER"), "the suite goes on where it was");
  // Dropped whole, the lesson starts.
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "stagecraft.toml"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, stagecraft);
  await settled(page, "STAGECRAFT");
  assert.equal(await page.isVisible("#faults"), false, "the faults go with a good file");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("Your lessons full: a new lesson is not taken, one of a kept name replaces it", async (browser, url) => {
  const names = Array.from({ length: 15 }, (_, i) => `KEPT${String(i + 1).padStart(2, "0")}`);
  const named = (name) => stagecraft.replace('name = "STAGECRAFT"', `name = "${name}"`);
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  await page.evaluate(([key, kept]) => localStorage.setItem(key, JSON.stringify(kept)),
                      ["kolvari-lessons", Object.fromEntries(names.map((n) => [n, [`${n}.toml`, named(n)]]))]);
  await page.reload();
  await settled(page, "FOYER");
  await page.setInputFiles("#lesson-file", stagecraft_file);
  await page.waitForSelector("#faults", { state: "visible", timeout: 10000 });
  assert.match(await page.textContent("#faults"), /^stagecraft\.toml: Your lessons has room for 15 lessons/);
  assert.deepEqual(await kept_lessons(page), names, "nothing more kept");
  assert.equal(await page.title(), title_of("FOYER"));
  const last = named("KEPT15").replace("1=THEATER:2=STAGE", "1=THEATER:2=STAGE:again");
  await page.setInputFiles("#lesson-file", { name: "kept15.toml", mimeType: "text/plain", buffer: Buffer.from(last) });
  await settled(page, "KEPT15");
  assert.deepEqual(await kept_lessons(page), names);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("kolvari-lessons")).KEPT15[1]), last);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("a share link: the lesson shown and kept with nothing asked; CURTAIN1's file fits a chat message", async (browser, url) => {
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  const link = await p.page.evaluate((text) => kolvari_page.share_link(text), stagecraft);
  const curtain1 = child_process.spawnSync(kolvari, ["lesson", "dump", "CURTAIN1"], { encoding: "utf8" }).stdout;
  assert.match(curtain1, /name = "CURTAIN1"/);
  const curtain1_link = await p.page.evaluate((text) => kolvari_page.share_link(text), curtain1);
  console.log(`     share link of CURTAIN1's file (${curtain1.length} bytes): ${curtain1_link.length} characters`);
  assert.ok(curtain1_link.length < 2000, `CURTAIN1's link is ${curtain1_link.length} characters`);
  await p.close();

  const q = await open_page(browser, link);
  const { page } = q;
  await settled(page, "STAGECRAFT");
  assert.deepEqual(await kept_lessons(page), ["STAGECRAFT"]);
  assert.equal(await page.evaluate(() => location.hash), "", "the link is taken out of the address");
  await expect_stagecraft_sign(page, 2, "from the link");
  assert.deepEqual(q.errors, []);
  await q.close();
});

test("a damaged share link says so on the page and starts FOYER", async (browser, url) => {
  const foyer = headless(kolvari, []).screen;
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  const packed = (text) => p.page.evaluate((t) => kolvari_page.share_link(t).then((l) => "#" + l.split("#")[1]), text);
  const cases = [
    { what: "not base64url", hash: "#lesson=no+such/link!", message: /share link is damaged/ },
    { what: "not deflated", hash: "#lesson=AAAAAAAA", message: /share link is damaged/ },
    { what: "cut short", hash: (await packed(stagecraft)).slice(0, 60), message: /share link is damaged/ },
    { what: "too long", hash: "#lesson=" + "A".repeat(300 * 1024), message: /share link is damaged.*longer/ },
    { what: "unpacks past 1 MB", hash: await packed(" ".repeat(3 << 20)), message: /share link is damaged.*1 MB/ },
    { what: "a lesson with faults", hash: await packed(stagecraft.replace("format = 1", "format = 7")),
      message: /share link has faults/, faults: /^share link:\d+:\d+: / },
  ];
  await p.close();
  for (const c of cases) {
    const q = await open_page(browser, url + c.hash);
    await settled(q.page, "FOYER");
    await expect_screen(q.page, foyer, c.what);
    assert.match(await q.page.textContent("#message"), c.message, c.what);
    if (c.faults) assert.match(await q.page.textContent("#faults"), c.faults, c.what);
    assert.deepEqual(await kept_lessons(q.page), [], c.what);
    assert.deepEqual(q.errors, [], c.what);
    await q.close();
  }
});

// --- Progress on the page: answers kept in IndexedDB, counted as the SQLite store counts them.

const progress_day = "2026-12-20", next_day = "2026-12-21";

// The answers the page's database holds, in the order they were kept.
const page_records = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open("kolvari-progress");
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const all = db.transaction("answers").objectStore("answers").getAll();
    all.onsuccess = () => { db.close(); resolve(all.result); };
    all.onerror = () => reject(all.error);
  };
}));

// Adds records to the page's database as they are, with nothing checked.
const put_records = (page, records) => page.evaluate((rs) => new Promise((resolve, reject) => {
  const open = indexedDB.open("kolvari-progress");
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const tx = db.transaction("answers", "readwrite");
    for (const r of rs) tx.objectStore("answers").add(r);
    tx.oncomplete = () => { db.close(); resolve(); };
    tx.onerror = () => reject(tx.error);
  };
}), records);

const sign_record = (word, outcome, typed, second) => ({
  version: 1, kind: "sign", lesson: "CURTAIN1", item: word, typed, outcome, speed: 0, day: progress_day, second,
});

// A SQLite store, as the program makes it, holding just these answers of the page.
function sqlite_store_of(records) {
  const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "kolvari-web-store-"));
  const file = path.join(dir, "progress.sqlite");
  headless(kolvari, ["CURTAIN1", "--mode", "2", "--keys", "{WAIT 3}3", "--progress", file, "--date", progress_day]);
  const quoted = (v) => (typeof v === "number" ? String(v) : `'${String(v).replace(/'/g, "''")}'`);
  const rows = records.map((r) => `(${[r.kind, r.lesson, r.item, r.typed, r.outcome].map(quoted).join(", ")}, ` +
                                    `${r.speed > 0 ? r.speed : "NULL"}, ${quoted(r.day)}, ${r.second})`);
  // Left as the first schema kept a store, answers alone: the suite makes each item's state
  // from them when it opens the store.
  const sql = "DELETE FROM confusions; DELETE FROM answers;" +
    (rows.length ? `INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second) VALUES ${rows.join(", ")};` : "") +
    "DROP TABLE items; DROP TABLE speeds; DROP TABLE confusion_counts; DROP INDEX answers_by_item;" +
    " DROP TABLE IF EXISTS outbox; DROP TABLE IF EXISTS refusals; PRAGMA user_version = 1;";
  const run = child_process.spawnSync("sqlite3", [file, sql], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
  return { file, dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// The first `questions` of a lesson's test on the page, with the trace in the console: each
// answered right, but those in `misses` (counted from 1) answered wrong twice.
async function play_test(page, lines, signs, misses, questions) {
  const question_starts = () => lines.filter((l) => / print "PRESS THE NUMBER/.test(l)).length;
  const decided = () => lines.filter((l) => / print "(CORRECT!|NO, IT'S )"/.test(l)).length;
  for (let q = 1; q <= questions; ++q) {
    for (let t = 0; question_starts() < q; ++t) {
      assert.ok(t < 400, `question ${q} did not come`);
      await page.waitForTimeout(50);
    }
    const at = lines.findIndex((l, i) => / print "PRESS THE NUMBER/.test(l) &&
      lines.slice(0, i + 1).filter((m) => / print "PRESS THE NUMBER/.test(m)).length === q);
    const first = lines.slice(0, at).filter((l) => / (pause|hold) /.test(l)).length + 1;
    if (misses.includes(q)) {
      await page.keyboard.press("0");
      await page.keyboard.press("0");
    } else {
      await page.keyboard.press(String(await which_sign(page, signs, first)));
    }
    for (let t = 0; decided() < q; ++t) {
      assert.ok(t < 600, `question ${q} was not decided`);
      await page.waitForTimeout(50);
    }
  }
}

async function open_traced(browser_or_context, url) {
  const page = await browser_or_context.newPage();
  const lines = [];
  page.on("console", (m) => { if (m.type() === "log") lines.push(m.text()); });
  await page.goto(url + (url.includes("?") ? "&" : "?") + "trace");
  return { page, lines };
}

long_test("progress: a test answered on the page is kept; PROGRESS and REVIEW count it as headless", async (browser, url) => {
  const signs = practice_signs("CURTAIN1", 7);
  const p = await open_page(browser, url + "?program=FOYER");
  await settled(p.page, "FOYER");
  const { page, lines } = await open_traced(p.context, url + `?program=CURTAIN1&mode=2&date=${progress_day}`);
  // Four questions are enough to be kept as they are answered: a whole game would only
  // keep the page test running for a minute.
  await play_test(page, lines, signs, [2, 4], 4);
  let records = [];
  for (let t = 0; records.length < 4 && t < 100; ++t) {
    records = await page_records(page);
    if (records.length < 4) await page.waitForTimeout(50);
  }
  assert.equal(records.length, 4, "an answer a question");
  const missed = records.filter((r) => r.outcome === "missed");
  assert.deepEqual(records.map((r) => r.outcome !== "missed"), [true, false, true, false]);
  assert.deepEqual(missed.map((r) => r.typed), ["0", "0"], "the second wrong key decided");
  for (const r of records)
    assert.deepEqual(Object.keys(r).sort(), ["day", "item", "kind", "lesson", "outcome", "second", "speed", "typed", "version"]);
  assert.ok(records.every((r) => r.version === 1 && r.kind === "sign" && r.lesson === "CURTAIN1" && r.day === progress_day));

  const store = sqlite_store_of(records);
  try {
    const report = headless(kolvari, ["PROGRESS", "--progress", store.file, "--date", progress_day]).screen;
    await page.goto(url + `?program=PROGRESS&date=${progress_day}`);
    await settled(page, "PROGRESS");
    await expect_screen(page, report, "PROGRESS after a reload, as headless over the same answers");
    assert.equal(await page.textContent("#message"), "");

    // The next day REVIEW asks a missed sign first, on the page as headless.
    const review = headless(kolvari, ["REVIEW", "--progress", store.file, "--date", next_day,
                                      "--keys", "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}"]);
    const csv = child_process.spawnSync(kolvari, ["progress", "--csv", "--progress", store.file], { encoding: "utf8" });
    const asked = csv.stdout.trim().split("\r\n").pop();
    assert.ok(missed.some((r) => asked.includes(`,${r.item},`)), `REVIEW asked first: ${asked}`);
    await page.goto(url + `?program=REVIEW&date=${next_day}`);
    assert.equal(difference(await canvas_at_hold(page, 1), review.shots[0]), "",
                 "REVIEW's first sign on the page as headless");
  } finally {
    store.remove();
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

long_test("progress: a lesson kept on the page keeps its answers; ANNEX counts them due and REVIEW asks them as headless", async (browser, url) => {
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  await p.page.setInputFiles("#lesson-file", stagecraft_file);
  await settled(p.page, "STAGECRAFT");
  // From FOYER to its test without sound, through ANNEX and Your lessons; its first question
  // missed.
  const { page, lines } = await open_traced(p.context, url + `?date=${progress_day}`);
  await settled(page, "FOYER");
  for (const key of ["6", "Enter", "7", "Enter", "1", "Enter", "T", "Enter", "N", "Enter"]) await page.keyboard.press(key);
  await play_test(page, lines, [], [1], 1);
  let records = [];
  for (let t = 0; records.length < 1 && t < 100; ++t) {
    records = await page_records(page);
    if (records.length < 1) await page.waitForTimeout(50);
  }
  assert.equal(records.length, 1, "the question's answer");
  assert.equal(records[0].lesson, "STAGECRAFT");
  assert.equal(records[0].outcome, "missed");

  const store = sqlite_store_of(records);
  const folder = path.join(store.dir, "lessons");
  fs.mkdirSync(folder);
  fs.copyFileSync(stagecraft_file, path.join(folder, "stagecraft.toml"));
  try {
    // The next day ANNEX says one is due, on the page as headless over the same answers.
    const annex = headless(kolvari, ["ANNEX", "--progress", store.file, "--lessons", folder, "--date", next_day]);
    assert.ok(annex.trace.some((l) => l.includes("-1 due today: signs, letters, words")), "headless ANNEX's count");
    await page.goto(url + `?program=ANNEX&date=${next_day}`);
    await settled(page, "ANNEX");
    await expect_screen(page, annex.screen, "ANNEX's Review row, as headless");
    // REVIEW asks the missed sign first.
    const review = headless(kolvari, ["REVIEW", "--progress", store.file, "--lessons", folder, "--date", next_day,
                                      "--keys", "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}"]);
    const csv = child_process.spawnSync(kolvari, ["progress", "--csv", "--progress", store.file], { encoding: "utf8" });
    const asked = csv.stdout.trim().split("\r\n").pop();
    assert.ok(asked.includes(`,sign,STAGECRAFT,${records[0].item},`), `REVIEW asked first: ${asked}`);
    await page.goto(url + `?program=REVIEW&date=${next_day}`);
    assert.equal(difference(await canvas_at_hold(page, 1), review.shots[0]), "",
                 "REVIEW's first sign on the page as headless");
  } finally {
    store.remove();
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("progress: damaged records are left out with one notice, the rest counted and nothing lost", async (browser, url) => {
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  const good = [sign_record("STAGE", "missed", "0", 100), sign_record("THEATER", "first", "3", 200),
                sign_record("PRODUCE", "second", "1", 300)];
  const damaged = [
    "not a record", null, [1, 2, 3],
    { ...sign_record("DIRECT", "first", "2", 10), speed: "fast" },
    { ...sign_record("DIRECT", "first", "2", 10), item: "D".repeat(100000) },
    { ...sign_record("DIRECT", "first", "2", 10), version: 2 },
    { ...sign_record("DIRECT", "first", "2", 10), outcome: "won" },
    { ...sign_record("DIRECT", "first", "2", 10), day: "2026-13-01" },
    { ...sign_record("DIRECT", "first", "2", 10), second: 86400 },
    { ...sign_record("DIRECT", "first", "2", 10), extra: 1 },
    (({ typed, ...rest }) => rest)(sign_record("DIRECT", "first", "2", 10)),
  ];
  await put_records(page, [good[0], ...damaged.slice(0, 6), good[1], ...damaged.slice(6), good[2]]);
  const store = sqlite_store_of(good);
  try {
    const report = headless(kolvari, ["PROGRESS", "--progress", store.file, "--date", progress_day]).screen;
    await page.goto(url + `?program=PROGRESS&date=${progress_day}`);
    await settled(page, "PROGRESS");
    await expect_screen(page, report, "PROGRESS counts the sound records");
  } finally {
    store.remove();
  }
  assert.equal(await page.textContent("#message"),
               `${damaged.length} answers kept on this page cannot be read and are left out; the rest count.`);
  assert.equal((await page_records(page)).length, good.length + damaged.length, "nothing is deleted");
  assert.deepEqual(p.errors, []);
  await p.close();
});

test("progress: Download my answers gives the page's answers as progress --csv writes them, for the class report", async (browser, url) => {
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  // Texts a spreadsheet must read as texts, a spelled word's speed, a letter, and a damaged
  // record that is left out of the file as it is of the store.
  const good = [
    sign_record("THEATER", "first", "3", 3723),
    { ...sign_record("STAGE", "missed", "=1+1", 100), lesson: "MY, \"LESSON\"" },
    { version: 1, kind: "word", lesson: "", item: "CUE", typed: "C,U \"E\"", outcome: "second", speed: 2.5, day: progress_day, second: 86399 },
    { version: 1, kind: "letter", lesson: "", item: "A", typed: "-", outcome: "missed", speed: 0, day: next_day, second: 0 },
  ];
  await put_records(page, [good[0], good[1], { ...good[2], outcome: "won" }, good[2], good[3]]);
  await page.goto(url + `?program=FOYER&date=${progress_day}`);
  await settled(page, "FOYER");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-answers")]);
  assert.equal(download.suggestedFilename(), "kolvari-answers.csv");
  const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "kolvari-web-download-"));
  const store = sqlite_store_of(good);
  try {
    const file = path.join(dir, "amy.csv");
    await download.saveAs(file);
    const downloaded = fs.readFileSync(file, "utf8");
    const native = child_process.spawnSync(kolvari, ["progress", "--csv", "--progress", store.file, "--class", path.join(dir, "none")],
                                           { encoding: "utf8" });
    assert.equal(native.status, 0, native.stderr);
    assert.equal(JSON.stringify(downloaded), JSON.stringify(native.stdout), "the page's file is the window's");
    assert.equal(downloaded.split("\r\n").length, good.length + 2, "a header, a line an answer and the last line end");
    // The teacher's report reads it as the window's, its learner named by the file.
    const report = child_process.spawnSync(kolvari, ["class", "report", "--from", file, "--csv"], { encoding: "utf8" });
    assert.equal(report.status, 0, report.stderr);
    assert.ok(report.stdout.includes("\r\namy,word,,CUE,second," + progress_day + ",0,1,0\r\n"), report.stdout);
    assert.ok(report.stdout.includes("\r\namy,sign,\"MY, \"\"LESSON\"\"\",STAGE,missed,"), report.stdout);

    // Launched into a class, the file names the learner as the class does.
    const actor = { objectType: "Agent", account: { homePage: "https://school.example/drama", name: "=learner 3" } };
    await page.goto(url + `?program=FOYER&date=${progress_day}&endpoint=${encodeURIComponent("http://127.0.0.1:9/xAPI/")}` +
                    `&auth=${encodeURIComponent("Basic dDpz")}&actor=${encodeURIComponent(JSON.stringify(actor))}`);
    await settled(page, "FOYER");
    const [named] = await Promise.all([page.waitForEvent("download"), page.click("#download-answers")]);
    const named_file = path.join(dir, "kolvari-answers.csv");
    await named.saveAs(named_file);
    const lines = fs.readFileSync(named_file, "utf8").split("\r\n");
    assert.equal(lines.length, good.length + 2);
    assert.ok(lines.slice(1, -1).every((l) => l.endsWith(",'=learner 3")), lines.join("\n"));
    const named_report = child_process.spawnSync(kolvari, ["class", "report", "--from", named_file, "--matrix"], { encoding: "utf8" });
    assert.equal(named_report.status, 0, named_report.stderr);
    assert.equal(named_report.stdout.split("\r\n")[1], "'=learner 3,2,0,0,1", named_report.stdout);

    // Once the suite has ended, the button starts it again and the file still comes.
    await page.keyboard.press("7");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => kolvari_page.ended, null, { timeout: 10000 });
    const [after_end] = await Promise.all([page.waitForEvent("download", { timeout: 20000 }),
                                           page.click("#download-answers")]);
    const after_end_file = path.join(dir, "after-end.csv");
    await after_end.saveAs(after_end_file);
    assert.equal(fs.readFileSync(after_end_file, "utf8"), fs.readFileSync(named_file, "utf8"));
    await settled(page, "FOYER");
  } finally {
    store.remove();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

long_test("progress: two pages answering at once both keep every answer", async (browser, url) => {
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  const pages = [];
  for (let i = 0; i < 2; ++i) pages.push(await open_traced(p.context, url + `?program=CURTAIN1&mode=2&date=${progress_day}`));
  const decided = (lines) => lines.filter((l) => / print "NO, IT'S "/.test(l)).length;
  for (let round = 1; round <= 3; ++round)
    for (const { page, lines } of pages) {
      await page.keyboard.press("0");
      await page.keyboard.press("0");
      for (let t = 0; decided(lines) < round; ++t) {
        assert.ok(t < 600, `round ${round} was not decided`);
        await page.waitForTimeout(50);
      }
    }
  let records = [];
  for (let t = 0; records.length < 6 && t < 100; ++t) {
    records = await page_records(p.page);
    if (records.length < 6) await p.page.waitForTimeout(50);
  }
  assert.equal(records.length, 6, "three answers of each page");
  assert.ok(records.every((r) => r.outcome === "missed" && r.typed === "0"));
  // Each page put the states it knew: the next visit finds them as a full replay of both
  // pages' answers leaves them, whichever signs the two asked.
  const replay = replayed(records);
  replay.store.remove();
  const expected = in_order({ items: replay.items, days: replay.days, speeds: replay.speeds, confusions: replay.confusions });
  await p.page.reload();
  await settled(p.page, "FOYER");
  let kept = {};
  for (let t = 0; t < 100; ++t) {
    kept = in_order(await page_tables(p.page, summary_stores));
    if (JSON.stringify(kept) === JSON.stringify(expected)) break;
    await p.page.waitForTimeout(50);
  }
  assert.deepEqual(kept, expected, "the tables after both pages' answers");
  assert.deepEqual(p.errors, []);
  await p.close();
});

// Every record of each of the page's progress tables.
const page_tables = (page, stores) => page.evaluate((names) => new Promise((resolve, reject) => {
  const open = indexedDB.open("kolvari-progress");
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const tx = db.transaction(names);
    const out = {};
    for (const n of names) {
      const all = tx.objectStore(n).getAll();
      all.onsuccess = () => { out[n] = all.result; };
    }
    tx.oncomplete = () => { db.close(); resolve(out); };
    tx.onerror = () => reject(tx.error);
  };
}), stores);

// What a full replay of these answers leaves, as the program's SQLite store makes it when it
// brings a store of answers alone up to date: its items, speeds, letters confused and the
// answers of each day, in the fields the page keeps them in.
function replayed(records) {
  const store = sqlite_store_of(records);
  try {
    // The letters of a missed word, as the program keeps them beside its answer: the fixture's
    // words are read as words of as many letters, which the program lines up letter by letter.
    const letters = (text) => text.toUpperCase().replace(/[^A-Z]/g, "");
    const confused = [];
    records.forEach((r, i) => {
      const [shown, typed] = [letters(r.item), letters(r.typed)];
      if (r.kind !== "word" || r.outcome !== "missed") return;
      assert.equal(shown.length, typed.length, `${r.item} is read as a word of as many letters`);
      for (let k = 0; k < shown.length; ++k)
        if (shown[k] !== typed[k]) confused.push(`(${i + 1}, ${k + 1}, '${shown[k]}', '${typed[k]}')`);
    });
    if (confused.length) {
      const run = child_process.spawnSync("sqlite3", [store.file,
        `INSERT INTO confusions(answer, position, shown, typed) VALUES ${confused.join(", ")}`], { encoding: "utf8" });
      if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
    }
    headless(kolvari, ["PROGRESS", "--progress", store.file, "--date", progress_day]);
    const query = (sql) => {
      const run = child_process.spawnSync("sqlite3", ["-json", store.file, sql], { encoding: "utf8" });
      if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
      return run.stdout.trim() ? JSON.parse(run.stdout) : [];
    };
    const date = (d) => new Date(d * 86400000).toISOString().slice(0, 10);
    // Each double as its mantissa and exponent, to the last bit.
    const exact = (m, e) => m * 2 ** e;
    const items = query("SELECT kind, lesson, item, ieee754_mantissa(stability) AS sm, ieee754_exponent(stability) AS se," +
                        " ieee754_mantissa(difficulty) AS dm, ieee754_exponent(difficulty) AS de," +
                        " last_day, due_day, last_outcome, asked, missed FROM items")
      .map((r) => ({ version: 1, kind: r.kind, lesson: r.lesson, item: r.item, stability: exact(r.sm, r.se),
                     difficulty: exact(r.dm, r.de), last_day: date(r.last_day), due_day: date(r.due_day),
                     last_outcome: r.last_outcome, asked: r.asked, missed: r.missed }));
    return {
      items,
      days: query("SELECT day, count(*) AS answers FROM answers GROUP BY day"),
      speeds: query("SELECT half, right, asked FROM speeds"),
      confusions: query("SELECT shown, typed, n AS count FROM confusion_counts"),
      store,
    };
  } catch (e) {
    store.remove();
    throw e;
  }
}

// Each table's records in one order, whatever order each side gives them in.
const in_order = (tables) => Object.fromEntries(Object.entries(tables).map(([name, records]) =>
  [name, records.map((r) => JSON.stringify(r, Object.keys(r).sort())).sort()]));
const summary_stores = ["items", "days", "speeds", "confusions"];

long_test("progress: each item's state and the counts are kept beside the answers as a full replay of them leaves them, made once from answers kept without them", async (browser, url) => {
  // Answers an older page kept, in its database of answers alone: signs of two lessons over
  // several days, every sign of CURTAIN1 answered the day after the day the page then runs
  // on, letters, and spelled words read at several speeds with letters confused.
  const word_record = (word, typed, outcome, speed, day, second) =>
    ({ version: 1, kind: "word", lesson: "", item: word, typed, outcome, speed, day, second });
  const curtain1 = ["PRODUCE", "DIRECT", "THEATER", "STAGE", "MANAGE", "PERFORMANCE", "PERFORMER"];
  const older = [
    ...curtain1.map((w, i) => ({ ...sign_record(w, i % 3 ? "first" : "missed", String(i + 1), 100 + i), day: next_day })),
    ...["EMBARRASSED", "RELIEVED", "JEALOUS"].map((w, i) =>
      ({ ...sign_record(w, i === 1 ? "second" : "first", "2", 2000 + i), lesson: "MOODS", day: "2026-12-1" + i })),
    { ...sign_record("RELIEVED", "missed", "3", 3000), lesson: "MOODS", day: "2026-12-18" },
    ...["Q", "Q", "W", "E"].map((l, i) =>
      ({ version: 1, kind: "letter", lesson: "", item: l, typed: l === "Q" ? "O" : l, outcome: l === "Q" ? "missed" : "first",
         speed: 0, day: "2026-12-15", second: 500 + i })),
    word_record("MOOD", "NOOD", "missed", 2, "2026-12-16", 700),
    word_record("MIME", "NINE", "second", 1.5, "2026-12-16", 701),
    word_record("MASK", "MASK", "first", 1.5, "2026-12-17", 702),
    word_record("MOOD", "MOOD", "first", 2.5, "2026-12-17", 703),
    word_record("MAKE UP", "nake yp", "missed", 2, "2026-12-14", 704),
  ];
  // Written from a page of the origin that is not the suite's, which would make the tables.
  const p = await open_page(browser, "about:blank");
  const seeding = await p.context.newPage();
  await seeding.goto(new URL("icon-192.png", url).href);
  await seeding.evaluate((records) => new Promise((resolve, reject) => {
    const open = indexedDB.open("kolvari-progress", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("answers", { autoIncrement: true });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("answers", "readwrite");
      for (const r of records) tx.objectStore("answers").add(r);
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), older);
  await seeding.close();

  // The page brings them up to date, then keeps three answers of CURTAIN1's test, each dated
  // before its sign's answer of the next day, and the second missed.
  const signs = practice_signs("CURTAIN1", 7);
  const { page, lines } = await open_traced(p.context, url + `?program=CURTAIN1&mode=2&date=${progress_day}`);
  page.on("console", (m) => { if (m.type() === "error") p.errors.push(`console: ${m.text()}`); });
  page.on("pageerror", (e) => p.errors.push(`page: ${e.message}`));
  await play_test(page, lines, signs, [2], 3);
  let records = [];
  for (let t = 0; records.length < older.length + 3 && t < 100; ++t) {
    records = await page_records(page);
    if (records.length < older.length + 3) await page.waitForTimeout(50);
  }
  assert.equal(records.length, older.length + 3, "the older answers and one a question");
  assert.deepEqual(records.slice(0, older.length), older, "the older answers as they were");

  const replay = replayed(records);
  try {
    const expected = in_order({ items: replay.items, days: replay.days, speeds: replay.speeds, confusions: replay.confusions });
    // What the fixture holds makes every table count.
    for (const name of summary_stores) assert.ok(expected[name].length > 0, name);
    let kept = {};
    for (let t = 0; t < 100; ++t) {
      kept = in_order(await page_tables(page, summary_stores));
      if (JSON.stringify(kept) === JSON.stringify(expected)) break;
      await page.waitForTimeout(50);
    }
    assert.deepEqual(kept, expected, "the page's tables as a full replay of its answers leaves them");
    const kept_asked = (await page_tables(page, ["items"])).items.filter((r) => r.lesson === "CURTAIN1")
      .reduce((n, r) => n + r.asked, 0);
    assert.equal(kept_asked, curtain1.length + 3, "the answers of the test counted in the signs' states");

    // PROGRESS reads those tables, not the answers, and shows what headless shows over them.
    const report = headless(kolvari, ["PROGRESS", "--progress", replay.store.file, "--date", progress_day]).screen;
    await page.goto(url + `?program=PROGRESS&date=${progress_day}`);
    await settled(page, "PROGRESS");
    await expect_screen(page, report, "PROGRESS over the page's tables, as headless over the answers");
    assert.equal(await page.textContent("#message"), "");

    // A damaged record of the tables (as another program may leave one) is made again from
    // the answers at the next visit; the answers stay as they are.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open("kolvari-progress");
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction(["items", "days"], "readwrite");
        const items = tx.objectStore("items");
        const first = items.openCursor();
        first.onsuccess = () => first.result.update({ ...first.result.value, stability: "lost" });
        tx.objectStore("days").put({ day: "2026-12-01", answers: 5, extra: true });
        tx.oncomplete = () => { db.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
    }));
    await page.reload();
    await settled(page, "PROGRESS");
    await expect_screen(page, report, "PROGRESS after the tables were made again");
    for (let t = 0; t < 100; ++t) {
      kept = in_order(await page_tables(page, summary_stores));
      if (JSON.stringify(kept) === JSON.stringify(expected)) break;
      await page.waitForTimeout(50);
    }
    assert.deepEqual(kept, expected, "the tables made again from the answers");
    assert.deepEqual(await page_records(page), records, "every answer as it was");
  } finally {
    replay.store.remove();
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

long_test("progress: a browser that cannot keep it says so once, and the suite runs", async (browser, url) => {
  const cases = [
    { what: "no IndexedDB", message: "Progress is not kept: the page's store cannot be opened (SecurityError).",
      before: (page) => page.addInitScript(() => {
        IDBFactory.prototype.open = () => { throw new DOMException("blocked", "SecurityError"); };
      }) },
    { what: "a newer version's database",
      message: "Progress is not kept: the page's store was written by a newer version of KOLVARI.",
      newer: true },
    { what: "no room", message: "Progress is not kept: the page's store is full.", answer: true,
      before: (page) => page.addInitScript(() => {
        IDBObjectStore.prototype.add = () => { throw new DOMException("full", "QuotaExceededError"); };
      }) },
  ];
  for (const c of cases) {
    const p = await open_page(browser, url + "?program=CURTAIN1&mode=2", { before: c.before });
    const { page } = p;
    let stores = [];
    if (c.newer) {
      await settled(page, "CURTAIN1");
      stores = await page.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open("kolvari-progress", 9);
        let before = [];
        open.onupgradeneeded = () => {
          before = [...open.result.objectStoreNames];
          open.result.createObjectStore("later");
        };
        open.onsuccess = () => { open.result.close(); resolve(before); };
      }));
      assert.ok(stores.includes("answers"), `${c.what}: ${stores}`);
      await page.reload();
    }
    await page.waitForFunction(() => kolvari_page.holds >= 1, null, { timeout: 20000 });
    if (c.answer) {
      assert.equal(await page.textContent("#message"), "", `${c.what}: nothing said before an answer`);
      await page.keyboard.press("0");
      await page.keyboard.press("0");
      await page.waitForFunction((m) => document.getElementById("message").textContent === m, c.message,
                                 { timeout: 20000 });
    }
    assert.equal(await page.textContent("#message"), c.message, c.what);
    assert.equal(await page.title(), title_of("CURTAIN1"), `${c.what}: the suite runs`);
    if (c.newer) {
      const names = await page.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open("kolvari-progress");
        open.onsuccess = () => { resolve([open.result.version, [...open.result.objectStoreNames]]); open.result.close(); };
      }));
      assert.deepEqual(names, [9, [...stores, "later"].sort()], `${c.what}: left as it was`);
    }
    assert.deepEqual(p.errors, [], c.what);
    await p.close();
  }
});

// --- The screen as text, for a screen reader or a braille display.
const { picture_rows, png_picture, mirror_difference } = require("./screen_text");
const mirror_now = (page) => page.evaluate(() => ({ rows: kolvari_page.rows(), description: kolvari_page.description(),
                                                  told: kolvari_page.told.slice() }));
const lesson_names = ["CURTAIN1", "CURTAIN2", "CURTAIN3", "TRAITS", "MOODS", "HEARTS"];
// Where a headless run keeps answers in a store that has none yet (made at its first answer).
function empty_store() {
  const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "kolvari-empty-store-"));
  process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
  return path.join(dir, "progress.sqlite");
}
// Each program's first screen that waits for the learner; `args` the same screen's headless run.
const text_states = [
  { query: "", program: "FOYER", args: [] },
  { query: "?program=HANDSHOW", program: "HANDSHOW", args: ["HANDSHOW"] },
  { query: "?program=WORDHAND", program: "WORDHAND", args: ["WORDHAND"] },
  ...lesson_names.map((n) => ({ query: `?program=${n}&mode=3`, program: n, args: [n, "--mode", "3"] })),
  // A test: which letter it shows is chance, so only the page's canvas counts.
  { query: "?program=QUIZABC", program: "QUIZABC" },
  // The page always keeps answers: ANNEX's Review row says what is due, as over an empty store.
  { query: "?program=ANNEX", program: "ANNEX", args: ["ANNEX", "--progress", empty_store()] },
  { query: "?program=QUIZWORD", program: "QUIZWORD", args: ["QUIZWORD"] },
  { query: "?program=REVIEW", program: "REVIEW" },
  { query: "?program=PROGRESS", program: "PROGRESS" },
  // Listed once a lesson is kept: ANNEX's choice before Main Menu.
  { query: "", program: "YOUR-LESSONS", prepare: async (page) => {
    await settled(page, "FOYER");
    await page.setInputFiles("#lesson-file", stagecraft_file);
    await settled(page, "STAGECRAFT");
    await page.reload();
    await settled(page, "FOYER");
    for (const key of ["6", "Enter", "7"]) await page.keyboard.press(key);
    // What was said before the last key: whatever the list's screen says comes after it.
    const before = await page.evaluate(() => kolvari_page.told.length);
    await page.keyboard.press("Enter");
    return before;
  } },
];

// The mirror against the canvas of the same moment and, where given, the headless screen.
async function expect_mirror(page, reference, what) {
  // Read in one task of the page: a present and its rows come together.
  const got = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let bytes = "";
    for (let i = 0; i < d.length; i += 4) bytes += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { width: c.width, height: c.height, rgb: btoa(bytes), rows: kolvari_page.rows() };
  });
  const { rows } = got;
  const canvas = { width: got.width, height: got.height, rgb: Buffer.from(got.rgb, "base64") };
  assert.equal(mirror_difference(rows, canvas), "", `${what}: the mirror against the page's canvas`);
  if (reference) assert.equal(mirror_difference(rows, png_picture(reference)), "", `${what}: against the headless screen`);
  return rows;
}

long_test("TEXT mirror: every program's screen as text, as the font reads its picture, axe-core content on desktop and phone; the canvases named", async (browser, url) => {
  for (const [s, v] of text_states.flatMap((state) => viewports.map((v) => [state, v]))) {
    const reference = s.args ? headless(kolvari, s.args).screen : null;
    const p = await open_page(browser, url + s.query, { viewport: v.context.viewport, context: v.context });
    const told_before = s.prepare ? await s.prepare(p.page) : 0;
    await settled(p.page, s.program);
    const rows = await expect_mirror(p.page, reference, s.program);
    assert.ok(rows.some((r) => r.trim()), `${s.program}: the mirror holds text`);
    const { description, told } = await mirror_now(p.page);
    assert.ok(description.length > 0, `${s.program}: a description`);
    // The lines shown are said once, when the program waits for a key.
    await p.page.waitForFunction((n) => kolvari_page.told.length > n, told_before, { timeout: 10000 });
    const said = (await mirror_now(p.page)).told.slice(told_before).join("\n");
    // A screen that waits with nothing moving was said whole.
    if (!s.prepare && await p.page.evaluate(() => kolvari_page.waits_for_key))
      for (const r of rows.filter((l) => l.trim())) assert.ok(said.includes(r.trim()), `${s.program}: "${r.trim()}" said`);
    assert.ok(told.length - told_before <= 2, `${s.program}: said ${told.length - told_before} times before a key`);
    assert.deepEqual(await axe_violations(p.page), [], `${s.program} on a ${v.what}`);
    assert.deepEqual(p.errors, [], s.program);
    await p.close();
  }
  // FOYER's first row as the learner sees it, and the canvases' roles and names.
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  const named = await p.page.evaluate(() => ["view", "screen"].map((id) => {
    const c = document.getElementById(id);
    return [c.getAttribute("role"), c.getAttribute("aria-label")];
  }));
  for (const [role, name] of named) {
    assert.equal(role, "img");
    assert.ok(name && name.length > 3, "a canvas has a name");
  }
  assert.equal(await p.page.getAttribute("#told", "aria-live"), "polite");
  await p.close();
});

long_test("TEXT test questions: the description never says the item, the question said once; a spelled word not letter by letter", async (browser, url) => {
  const words = {
    CURTAIN1: "produce direct theater stage manage performance performer",
    CURTAIN2: "improvise scene role script costume make-up rehearse",
    CURTAIN3: "act drama comedy tragedy program audience ballet",
    // TRAITS is practice only: it asks nothing.
    MOODS: "embarrassed relieved jealous surprised enthusiastic curious discouraged frustrated",
    HEARTS: "love angry sad happy hurt proud afraid sorry",
    QUIZABC: "",
  };
  for (const [lesson, list] of Object.entries(words)) {
    const p = await open_page(browser, url + `?program=${lesson}&mode=2`);
    // QUIZABC may ask about sound first.
    if (lesson === "QUIZABC") {
      await settled(p.page, "QUIZABC");
      if (/SOUND/.test((await mirror_now(p.page)).rows.join("\n"))) {
        await p.page.keyboard.press("N");
        await p.page.keyboard.press("Enter");
      }
    }
    const { page } = p;
    await page.waitForFunction(() => / question waits/.test(kolvari_page.description()), null, { timeout: 20000 });
    const { description, rows } = await mirror_now(page);
    for (const w of list.split(" ").filter((x) => x))
      assert.doesNotMatch(description, new RegExp(`\\b${w}\\b`, "i"), `${lesson}: the description names ${w}`);
    assert.doesNotMatch(description.replace(/(^|\. )A /g, "$1"), /\b[A-Z]\b/, `${lesson}: the description names a letter`);
    await expect_mirror(page, null, `${lesson} question`);
    // The question's own text was said while the sign repeats, once.
    const asked = rows.filter((r) => r.trim()).map((r) => r.trim());
    // Said at the first poll for the answer, after the sign's first showing; not at the next.
    await page.waitForFunction(() => kolvari_page.told.length > 0, null, { timeout: 20000 });
    await page.waitForTimeout(4000);
    const told = (await mirror_now(page)).told;
    assert.equal(told.filter((t) => t.includes(asked[0])).length, 1, `${lesson}: "${asked[0]}" said once: ${JSON.stringify(told)}`);
    assert.deepEqual(p.errors, [], lesson);
    await p.close();
  }
  // REVIEW's and QUIZWORD's questions wait as the lessons' do, and say nothing of their item:
  // REVIEW asks CURTAIN1's first signs of a learner with no answers yet.
  for (const [query, names, keys] of [["?program=REVIEW", words.CURTAIN1, []],
                                      ["?program=QUIZWORD&mode=3", "", ["4", "Enter"]]]) {
    const p = await open_page(browser, url + query);
    const { page } = p;
    await settled(page, query.includes("REVIEW") ? "REVIEW" : "QUIZWORD");
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForFunction(() => / question waits/.test(kolvari_page.description()), null, { timeout: 30000 });
    const { description } = await mirror_now(page);
    for (const w of names.split(" ").filter((x) => x))
      assert.doesNotMatch(description, new RegExp(`\\b${w}\\b`, "i"), `${query}: the description names ${w}`);
    assert.doesNotMatch(description.replace(/(^|\. )A /g, "$1"), /\b[A-Z]\b/, `${query}: the description names a letter`);
    assert.deepEqual(p.errors, [], query);
    await p.close();
  }
  // WORDHAND: the letters of a word, each printed and held in turn, are not said one by one;
  // back at the same prompt, nothing changed since the last wait is said again.
  const p = await open_page(browser, url + "?program=WORDHAND");
  const { page } = p;
  await settled(page, "WORDHAND");
  for (const key of ["3", "Enter"]) await page.keyboard.press(key);
  await settled(page, "WORDHAND");
  const before = (await mirror_now(page)).told.length;
  const letters = await page.evaluate(() => {
    // Every row the mirror held while the word was spelled.
    window.rows_seen = new Set();
    const text = kolvari_page.text;
    kolvari_page.text = (rows, d) => { rows.split("\n").forEach((r) => window.rows_seen.add(r.trim())); text(rows, d); };
    return kolvari_page.presents;
  });
  await page.keyboard.type("STAGE");
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => kolvari_page.presents > n + 5 && kolvari_page.waits_for_key, letters, { timeout: 30000 });
  const seen = await page.evaluate(() => [...window.rows_seen]);
  for (const l of "STAGE") assert.ok(seen.includes(l), `WORDHAND: the letter ${l} in the mirror as it was spelled`);
  assert.deepEqual((await mirror_now(page)).told.slice(before), [], "WORDHAND: nothing said while a word is spelled");
  await expect_mirror(page, null, "WORDHAND after a word");
  await p.close();
});

// --- Controls a finger and a keyboard can use, checked by axe-core with the mirror present.
const axe_source = require.resolve("axe-core/axe.min.js");
async function axe_violations(page) {
  await page.addScriptTag({ path: axe_source });
  const result = await page.evaluate(() => axe.run(document, {
    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"] },
  }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}
// Every control to be seen on the page, with its box.
const control_boxes = (page) => page.evaluate(() =>
  [...document.querySelectorAll("button, input, select, textarea, a[href]")]
    .filter((e) => e.id !== "typing" && e.getClientRects().length && getComputedStyle(e).visibility !== "hidden")
    .map((e) => {
      const r = e.getBoundingClientRect();
      // A check box's target is its label, which a tap on the text also ticks.
      const t = e.type === "checkbox" && e.closest("label") ? e.closest("label").getBoundingClientRect() : r;
      return { id: e.id || e.dataset.key || e.textContent, w: r.width, h: r.height, tw: t.width, th: t.height,
               name: e.labels && e.labels.length ? e.labels[0].textContent.trim() : e.getAttribute("aria-label") || e.textContent.trim() };
    }));
const axe_states = [
  { what: "FOYER", query: "", ready: (page) => settled(page, "FOYER") },
  { what: "HANDSHOW", query: "?program=HANDSHOW", ready: (page) => settled(page, "HANDSHOW") },
  { what: "a lesson's practice", query: "?program=CURTAIN1&mode=3", ready: (page) => settled(page, "CURTAIN1") },
  { what: "a lesson's test question", query: "?program=CURTAIN1&mode=2",
    ready: (page) => page.waitForFunction(() => / question waits/.test(kolvari_page.description()), null, { timeout: 20000 }) },
];
const viewports = [
  { what: "desktop", context: { viewport: { width: 1024, height: 800 } }, least: 24 },
  { what: "phone", context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }, least: 44 },
];

long_test("CONTROLS: axe-core finds no violation, contrast included, in FOYER, HANDSHOW, practice and a question, desktop and phone", async (browser, url) => {
  for (const v of viewports)
    for (const s of axe_states) {
      const what = `${s.what} on a ${v.what}`;
      const p = await open_page(browser, url + s.query, { viewport: v.context.viewport, context: v.context });
      await s.ready(p.page);
      assert.ok((await mirror_now(p.page)).rows.some((r) => r.trim()), `${what}: the mirror holds the screen's text`);
      assert.deepEqual(await axe_violations(p.page), [], what);
      assert.deepEqual(p.errors, [], what);
      await p.close();
    }
});

test("CONTROLS: every control's box at least 24 x 24 (44 on touch), labelled, in Tab order, with a focus to be seen", async (browser, url) => {
  for (const v of viewports) {
    const p = await open_page(browser, url, { viewport: v.context.viewport, context: v.context });
    const { page } = p;
    await settled(page, "FOYER");
    // The share link's controls, offered once a lesson is opened.
    await page.setInputFiles("#lesson-file", stagecraft_file);
    await settled(page, "STAGECRAFT");
    await page.waitForSelector("#share", { state: "visible" });
    const boxes = await control_boxes(page);
    assert.ok(boxes.length >= 6, `${v.what}: ${boxes.length} controls measured`);
    for (const b of boxes) {
      assert.ok(b.w >= 24 && b.h >= 24, `${v.what}: ${b.id} is ${b.w} x ${b.h}`);
      // On touch the bar's controls are a finger high; the page's keys more.
      if (v.least > 24) assert.ok(b.th >= v.least, `${v.what}: ${b.id}'s target is ${b.th} high`);
      assert.ok(b.name.length > 0, `${v.what}: ${b.id} has a name`);
    }
    await p.close();
  }
  // Tab from the top: the bar's controls in reading order, each outlined where it has the focus.
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  const order = [];
  for (let i = 0; i < 8; ++i) {
    await page.keyboard.press("Tab");
    order.push(await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return { id: e.id, outline: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
    }));
  }
  assert.deepEqual(order.map((o) => o.id), ["mute", "left-handed", "slow", "high-contrast", "show-sounds",
                                            "show-again", "large-text", "open-lesson"]);
  for (const o of order) assert.ok(o.outline, `${o.id}: the focus is outlined`);
  // Space on a box reached by Tab ticks it and leaves the focus there; the suite sees no key.
  for (let i = 0; i < 5; ++i) await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.title.endsWith(" - slow"), null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => document.activeElement.id), "slow");
  assert.equal(await page.isChecked("#slow"), true);
  await p.close();
});

test("help: the ? button and F1 show the keys, and F1 or Esc gives back the screen as it was", async (browser, url) => {
  const p = await open_page(browser, url + "?program=HANDSHOW");
  const { page } = p;
  await settled(page, "HANDSHOW");
  const before = await page.evaluate(() => document.getElementById("screen").toDataURL());
  for (const [open, leave] of [[() => page.click("#help"), "Escape"], [() => page.keyboard.press("F1"), "F1"]]) {
    await open();
    await page.waitForFunction(() => /HELP: HANDSHOW/.test(document.getElementById("reading").textContent),
                               null, { timeout: 10000 });
    await page.keyboard.press(leave);
    await page.waitForFunction((shot) => document.getElementById("screen").toDataURL() === shot, before, { timeout: 10000 });
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

// --- The comforts the browser asks for, and those for eyes and ears.
const luminance = ([r, g, b]) => {
  const lin = (v) => { const c = v / 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const contrast = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};
// The colours of a canvas by how many pixels show them, most first.
function colours_of(canvas) {
  const count = new Map();
  for (let i = 0; i < canvas.rgb.length; i += 3) {
    const k = (canvas.rgb[i] << 16) | (canvas.rgb[i + 1] << 8) | canvas.rgb[i + 2];
    count.set(k, (count.get(k) || 0) + 1);
  }
  return [...count.entries()].sort((a, b) => b[1] - a[1]).map(([k]) => [k >> 16, (k >> 8) & 255, k & 255]);
}
const rgb_of_css = (text) => text.match(/\d+/g).slice(0, 3).map(Number);

test("COMFORTS reduced motion: reducedMotion 'reduce' starts Slow, not kept; a choice made on the page wins", async (browser, url) => {
  const context = await browser.newContext({ reducedMotion: "reduce", viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  await page.goto(url);
  await settled(page, "FOYER - slow");
  assert.equal(await page.isChecked("#slow"), true);
  // Asked for by the browser, not chosen: nothing is kept for it.
  assert.doesNotMatch(await page.evaluate(() => localStorage.getItem("kolvari-settings") || ""), /slow=on/);
  // The learner turns it off: that choice outlasts the page and the browser's wish.
  await page.keyboard.press("F3");
  await settled(page, "FOYER");
  await page.reload();
  await settled(page, "FOYER");
  assert.equal(await page.isChecked("#slow"), false);
  await context.close();
  // Without the wish, Slow starts off as ever.
  const p = await open_page(browser, url);
  await settled(p.page, "FOYER");
  assert.equal(await p.page.isChecked("#slow"), false);
  await p.close();
});

test("COMFORTS high contrast: forcedColors 'active' or prefers-contrast: more gives the palette, text and hands 7:1, the frame 3:1; F6 and the box", async (browser, url) => {
  for (const s of [{ query: "", program: "FOYER - high contrast" },
                   { query: "?program=CURTAIN1&mode=3", program: "CURTAIN1 - high contrast", sign: "3" }]) {
    const p = await open_page(browser, url + s.query, { context: { forcedColors: "active" } });
    const { page } = p;
    await settled(page, s.program);
    if (s.sign) {
      await page.keyboard.press(s.sign);
      await canvas_at_hold(page, 2);
    }
    assert.equal(await page.isChecked("#high-contrast"), true, s.program);
    const canvas = await read_canvas(page);
    const [background, ...others] = colours_of(canvas);
    assert.deepEqual(background, [0, 0, 0], `${s.program}: the background is black`);
    assert.ok(others.length > 0, `${s.program}: something shown`);
    for (const c of others) assert.ok(contrast(c, background) >= 7, `${s.program}: ${c} stands at ${contrast(c, background).toFixed(2)}:1`);
    const frame = rgb_of_css(await page.evaluate(() => getComputedStyle(document.getElementById("stage")).backgroundColor));
    assert.ok(contrast(frame, background) >= 3, `${s.program}: the frame ${frame} stands at ${contrast(frame, background).toFixed(2)}:1`);
    // The page's own controls in the system's colours.
    const system = await page.evaluate(() => {
      const probe = document.createElement("button");
      probe.style.cssText = "background: ButtonFace; color: ButtonText";
      document.body.append(probe);
      const want = getComputedStyle(probe);
      const got = getComputedStyle(document.getElementById("open-lesson"));
      const out = [got.backgroundColor === want.backgroundColor, got.color === want.color];
      probe.remove();
      return out;
    });
    assert.deepEqual(system, [true, true], `${s.program}: the controls take ButtonFace and ButtonText`);
    assert.deepEqual(p.errors, []);
    await p.close();
  }
  // prefers-contrast: more, as the browser's own setting gives it, does the same.
  const more = await open_page(browser, url, { before: async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-contrast", value: "more" }] });
  } });
  await settled(more.page, "FOYER - high contrast");
  assert.equal(await more.page.evaluate(() => matchMedia("(prefers-contrast: more)").matches), true);
  await more.close();
  // Without the wish it is off, and F6 or the box turns it on and off.
  const p = await open_page(browser, url);
  const { page } = p;
  await settled(page, "FOYER");
  const plain = colours_of(await read_canvas(page));
  assert.ok(plain.some((c) => contrast(c, plain[0]) < 7), "FOYER's own colours include some below 7:1");
  await page.keyboard.press("F6");
  await settled(page, "FOYER - high contrast");
  const high = colours_of(await read_canvas(page));
  for (const c of high.slice(1)) assert.ok(contrast(c, high[0]) >= 7, `after F6: ${c}`);
  await page.click("#high-contrast");
  await settled(page, "FOYER");
  assert.deepEqual(colours_of(await read_canvas(page)), plain, "off again, FOYER as it was");
  await p.close();
});

long_test("COMFORTS show sounds: the sweep flashes the frame and the tune marks the edge, from the frame each sound starts", async (browser, url) => {
  const signs = practice_signs("CURTAIN1", 7);
  const p = await open_page(browser, url + "?program=FOYER");
  await settled(p.page, "FOYER");
  const { page, lines } = await open_traced(p.context, url + "?program=CURTAIN1&mode=1&show-sounds");
  await page.waitForFunction(() => / question waits/.test(kolvari_page.description()), null, { timeout: 20000 });
  assert.equal(await page.isChecked("#show-sounds"), true);
  // What the page shows at each sound seen, read in the same task.
  await page.evaluate(() => {
    window.looks = [];
    const show = kolvari_page.show_sound;
    kolvari_page.show_sound = (flash, seconds) => {
      show(flash, seconds);
      const m = document.getElementById("sound-mark");
      window.looks.push({ flash, frame: getComputedStyle(document.getElementById("stage")).backgroundColor,
                          mark: getComputedStyle(m).display, height: m.getBoundingClientRect().height });
    };
  });
  // The first question missed (the sweep), the second answered right (the tune), each sign
  // told from the trace, so that nothing is left to chance.
  await play_test(page, lines, signs, [1], 2);
  await page.waitForFunction(() => new Set(kolvari_page.seen.map((s) => s.kind)).size === 2, null, { timeout: 20000 });
  const { seen, sounds, looks } = await page.evaluate(() => ({ seen: kolvari_page.seen, sounds: kolvari_page.sounds, looks: window.looks }));
  assert.ok(seen.some((s) => s.kind === "frame-flash"), "the sweep seen");
  assert.ok(seen.some((s) => s.kind === "edge-mark"), "the tune seen");
  for (const l of looks)
    if (l.flash) assert.equal(l.frame, "rgb(255, 255, 255)", "the frame flashes");
    else assert.ok(l.mark === "block" && l.height >= 4, "the mark stands at the edge");
  // Each sound that played came in the batch that showed it seen: one task, one frame.
  assert.ok(sounds.length > 0, "sounds played");
  for (const sound of sounds)
    assert.ok(seen.some((s) => s.batch === sound.batch), `the sound of batch ${sound.batch} not seen with it`);
  // The screen's own pixels: as the suite drew them, the flash and the mark outside them.
  await expect_view(page);
  assert.deepEqual(p.errors, []);
  await page.close();
  await p.close();
});

// --- Large text on small screens: layout only.
long_test("LARGE TEXT: a phone held upright shows every 80-column screen's text at 10 CSS px a character or more, under the picture", async (browser, url) => {
  const upright = { viewport: { width: 390, height: 844 }, context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } };
  const screens = [
    { query: "", program: "FOYER", args: [] },
    // The page always keeps answers: ANNEX's Review row says what is due, as over an empty store.
    { query: "?program=ANNEX", program: "ANNEX", args: ["ANNEX", "--progress", empty_store()] },
    { query: "?program=WORDHAND", program: "WORDHAND", args: ["WORDHAND"] },
    { query: "?program=QUIZWORD", program: "QUIZWORD", args: ["QUIZWORD"] },
  ];
  for (const s of screens) {
    const p = await open_page(browser, url + s.query, upright);
    const { page } = p;
    await settled(page, s.program);
    assert.equal(await page.evaluate(() => kolvari_page.large_text()), true, `${s.program}: on by default`);
    const m = await page.evaluate(() => {
      const mirror = document.getElementById("mirror");
      const probe = document.createElement("span");
      probe.textContent = "M".repeat(10);  // on one line
      mirror.append(probe);
      const width = probe.getBoundingClientRect().width / 10;
      probe.remove();
      const box = document.getElementById("box").getBoundingClientRect();
      const reading = document.getElementById("reading").getBoundingClientRect();
      return { width, screen_columns: box.width / 80, box_bottom: box.bottom, reading_top: reading.top,
               shown: getComputedStyle(document.getElementById("reading")).clipPath };
    });
    assert.ok(m.screen_columns < 10, `${s.program}: the screen's own characters are ${m.screen_columns} px`);
    assert.ok(m.width >= 10, `${s.program}: the large text is ${m.width} CSS px a character`);
    assert.ok(m.reading_top >= m.box_bottom, `${s.program}: the picture above the text`);
    assert.equal(m.shown, "none", `${s.program}: the text is to be seen`);
    // Layout only: the screen is the suite's, every pixel.
    await expect_screen(page, headless(kolvari, s.args).screen, s.program);
    await expect_mirror(page, null, s.program);
    assert.deepEqual(await axe_violations(page), [], s.program);
    assert.deepEqual(p.errors, [], s.program);
    await p.close();
  }
  // Keys and taps as before: FOYER's 5 tapped starts WORDHAND, and its text follows.
  const p = await open_page(browser, url, upright);
  const { page } = p;
  await settled(page, "FOYER");
  for (const key of ["5", "{ENTER}"]) await page.tap(`#keys button[data-key="${key}"]`);
  await settled(page, "WORDHAND");
  assert.match(await page.textContent("#mirror"), /SPEED DESIRED/);
  await p.close();
  // On a phone held sideways it is off until asked for; asked for, it is kept.
  const q = await open_page(browser, url, { viewport: { width: 844, height: 390 }, context: { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true } });
  await settled(q.page, "FOYER");
  assert.equal(await q.page.evaluate(() => kolvari_page.large_text()), false);
  await q.page.tap("#large-text");
  assert.equal(await q.page.evaluate(() => kolvari_page.large_text()), true);
  await q.page.reload();
  await settled(q.page, "FOYER");
  assert.equal(await q.page.evaluate(() => kolvari_page.large_text()), true, "kept");
  await q.close();
});

// --- A class's record store: a real one on loopback (tests/lrs), on a port of its own, so
// that its answers to the page are cross-origin as at a school.
function start_lrs() {
  const child = child_process.spawn("node", [path.join(root, "tests/lrs/lrs.js")], { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      if (!out.includes("\n")) return;
      const urls = JSON.parse(out.split("\n")[0]);
      resolve({ ...urls, stop: () => child.stdin.end() });
    });
    child.on("exit", (code) => reject(new Error(`the record store ended (${code}): ${out}`)));
  });
}
const lrs_get = async (lrs, what) => (await fetch(lrs.control + what)).json();

long_test("class: a teacher's link is kept and leaves the address bar; answers given offline are delivered once each online", async (browser, url) => {
  const lrs = await start_lrs();
  try {
    const signs = practice_signs("CURTAIN1", 7);
    const actor = { objectType: "Agent", account: { homePage: "https://school.example/drama", name: "learner 3" } };
    const launch = `?program=CURTAIN1&mode=2&date=${progress_day}&endpoint=${encodeURIComponent(lrs.endpoint)}` +
                   `&auth=${encodeURIComponent("Basic " + Buffer.from("teacher:secret").toString("base64"))}` +
                   `&actor=${encodeURIComponent(JSON.stringify(actor))}`;
    const p = await open_page(browser, url + "?program=FOYER");
    await settled(p.page, "FOYER");
    const { page, lines } = await open_traced(p.context, url + launch);
    await settled(page, "CURTAIN1");
    const search = await page.evaluate(() => location.search);
    assert.doesNotMatch(search, /endpoint|auth|actor|secret/, "out of the address bar");
    assert.match(search, /program=CURTAIN1/, "the rest stays");
    const kept = JSON.parse(await page.evaluate(() => localStorage.getItem("kolvari-class")));
    assert.equal(kept.lrs, lrs.endpoint);
    assert.deepEqual([kept.homepage, kept.name], ["https://school.example/drama", "learner 3"]);

    // Offline: three answers kept, each with its statement, none sent.
    await p.context.setOffline(true);
    await play_test(page, lines, signs, [2], 3);
    let outbox = [];
    for (let t = 0; outbox.length < 3 && t < 100; ++t) {
      outbox = await page.evaluate(() => kolvari_page.lrs.outbox());
      if (outbox.length < 3) await page.waitForTimeout(50);
    }
    assert.equal(outbox.length, 3, "a statement an answer");
    assert.ok(outbox.every((r) => r.state === "queued"), "kept while offline");
    assert.equal((await page_records(page)).length, 3);
    assert.equal((await lrs_get(lrs, "statements")).length, 0, "nothing arrived while offline");

    // Online again: each delivered once, as the validator wants it.
    await p.context.setOffline(false);
    for (let t = 0; outbox.some((r) => r.state !== "sent") && t < 400; ++t) {
      await page.waitForTimeout(50);
      outbox = await page.evaluate(() => kolvari_page.lrs.outbox());
    }
    assert.ok(outbox.every((r) => r.state === "sent"), JSON.stringify(outbox.map((r) => r.state)));
    const at_lrs = await lrs_get(lrs, "statements");
    assert.deepEqual(at_lrs.map((s) => s.id).sort(), outbox.map((r) => r.id).sort(), "each once");
    assert.ok(at_lrs.every((s) => s.actor.account.name === "learner 3" && s.object.id.startsWith("urn:kolvari:sign:CURTAIN1:")));
    const verdict = await lrs_get(lrs, "validate");
    assert.deepEqual(verdict, { count: 3, problems: [] });
    assert.deepEqual(p.errors.filter((e) => !/ERR_INTERNET_DISCONNECTED|Failed to fetch/.test(e)), []);
    await p.close();
  } finally {
    lrs.stop();
  }
});

long_test("class: credentials the record store refuses keep every answer, are said once, and wait for the link again", async (browser, url) => {
  const lrs = await start_lrs();
  try {
    const signs = practice_signs("CURTAIN1", 7);
    const actor = { objectType: "Agent", account: { homePage: "https://school.example", name: "learner 4" } };
    const launch = `?program=CURTAIN1&mode=2&date=${progress_day}&endpoint=${encodeURIComponent(lrs.endpoint)}` +
                   `&auth=${encodeURIComponent("Basic " + Buffer.from("teacher:wrong").toString("base64"))}` +
                   `&actor=${encodeURIComponent(JSON.stringify(actor))}`;
    await fetch(lrs.control + "fault/401", { method: "POST" });
    const p = await open_page(browser, url + "?program=FOYER");
    await settled(p.page, "FOYER");
    const first = await open_traced(p.context, url + launch);
    await settled(first.page, "CURTAIN1");
    await play_test(first.page, first.lines, signs, [], 1);
    await first.page.waitForFunction(() => /refused the page's credentials \(401\)/.test(
      document.getElementById("message").textContent), null, { timeout: 20000 });
    // Refused stays refused, in a later visit too: its answer is kept and not sent, whatever
    // the record store would say now, and nothing more is said.
    await fetch(lrs.control + "fault/none", { method: "POST" });
    const posts = await lrs_get(lrs, "counts");
    const later = await open_traced(p.context, url + `?program=CURTAIN1&mode=2&date=${progress_day}`);
    await settled(later.page, "CURTAIN1");
    await play_test(later.page, later.lines, signs, [], 1);
    let outbox = [];
    for (let t = 0; outbox.length < 2 && t < 100; ++t) {
      outbox = await later.page.evaluate(() => kolvari_page.lrs.outbox());
      if (outbox.length < 2) await later.page.waitForTimeout(50);
    }
    await later.page.waitForTimeout(1500);
    assert.deepEqual(await lrs_get(lrs, "counts"), posts, "nothing tried again");
    assert.equal(await later.page.textContent("#message"), "", "said once");
    outbox = await later.page.evaluate(() => kolvari_page.lrs.outbox());
    assert.deepEqual(outbox.map((r) => r.state), ["queued", "queued"]);
    // The class's link again: everything goes.
    const again = await open_traced(p.context, url + launch.replace(/wrong/, "right").replace(
      encodeURIComponent("Basic " + Buffer.from("teacher:wrong").toString("base64")),
      encodeURIComponent("Basic " + Buffer.from("teacher:right").toString("base64"))));
    await settled(again.page, "CURTAIN1");
    for (let t = 0; outbox.some((r) => r.state !== "sent") && t < 400; ++t) {
      await again.page.waitForTimeout(50);
      outbox = await again.page.evaluate(() => kolvari_page.lrs.outbox());
    }
    assert.deepEqual(outbox.map((r) => r.state), ["sent", "sent"]);
    assert.deepEqual((await lrs_get(lrs, "statements")).map((s) => s.id).sort(), outbox.map((r) => r.id).sort());
    assert.deepEqual(p.errors.filter((e) => !/401|Failed to load resource/.test(e)), []);
    await p.close();
  } finally {
    lrs.stop();
  }
});

// The tests run in worker processes, each with its own server and browser, a test at a time:
// the reference runs of the suite block a process while they last, and a test that reads a
// hold while it lasts must not wait for another's. What a test prints is kept with it and
// printed in the list's order.
const os = require("os");
const util = require("util");
const chosen = tests.filter((t) => t.name.includes(only));
// --jobs N: that many workers; by default a few, which the machine's other work leaves room for.
const jobs_wanted = args.includes("--jobs") ? Number(args[args.indexOf("--jobs") + 1])
                                            : Math.max(1, Math.min(4, os.availableParallelism() - 1));
if (!Number.isInteger(jobs_wanted) || jobs_wanted < 1) {
  console.error("page_test.js: --jobs wants a whole number of workers, 1 or more");
  process.exit(2);
}

async function browser_works(browser) {
  try {
    await (await browser.newContext()).close();
    return true;
  } catch (err) {
    return false;
  }
}

async function worker() {
  const server = await serve(page_dir);
  const browser = await launch();
  const print = console.log;
  process.on("message", async (index) => {
    if (index === null) {
      // What a failed test left open (a server of its own, a page) is not waited for.
      await browser.close();
      process.exit(0);
    }
    const t = chosen[index];
    const lines = [];
    console.log = console.error = (...what) => lines.push(util.format(...what));
    const started = Date.now();
    let failure = null;
    try {
      await t.fn(browser, server.url);
    } catch (err) {
      failure = String(err.stack || err).split("\n").slice(0, 6).join("\n     ");
    }
    console.log = console.error = print;
    const seconds = (Date.now() - started) / 1000;
    // A browser that went away takes its worker with it: another worker, with a browser of its
    // own, runs the tests that are left.
    const last = failure !== null && !(await browser_works(browser));
    process.send({ index, lines, failure, seconds, last }, () => last && process.exit(3));
  });
  process.send({ ready: true });
}

function run_all() {
  const jobs = Math.min(jobs_wanted, chosen.length) || 1;
  const results = new Array(chosen.length);
  let next = 0, printed = 0, failed = 0, running = 0;
  const order = [...chosen.keys()].sort((a, b) => Number(!!chosen[b].long) - Number(!!chosen[a].long) || a - b);
  const report = (index, result) => {
    results[index] = result;
    for (; printed < chosen.length && results[printed]; ++printed) {
      const r = results[printed], name = chosen[printed].name;
      for (const line of r.lines) console.log(line);
      if (r.failure === null) {
        console.log(`ok   ${name} (${r.seconds.toFixed(1)} s)`);
      } else {
        ++failed;
        console.log(`FAIL ${name}\n     ${r.failure}`);
      }
    }
  };
  const ended = () => {
    if (--running > 0) return;
    // No worker left, as when none could start its browser: what was not run failed.
    for (let i = 0; i < chosen.length; ++i)
      if (!results[i]) report(i, { lines: [], failure: "not run: no worker was left", seconds: 0 });
    console.log(failed ? `${failed} of ${chosen.length} page tests failed` : `all ${chosen.length} page tests passed`);
    process.exit(failed ? 1 : 0);
  };
  const start = () => {
    ++running;
    const child = child_process.fork(__filename, [...args, "--worker"], { stdio: ["ignore", "inherit", "inherit", "ipc"] });
    let current = null;
    const give = () => {
      current = next < chosen.length ? order[next++] : null;
      child.send(current);
    };
    let given = 0;
    child.on("message", (m) => {
      if (!m.ready) {
        current = null;
        report(m.index, m);
        if (m.last) return;
      }
      ++given;
      give();
    });
    // A message to a worker that has ended is lost: its end is told by "exit".
    child.on("error", () => {});
    child.on("exit", (code, signal) => {
      if (current !== null)
        report(current, { lines: [], failure: `its worker ended (${signal || `status ${code}`})`, seconds: 0 });
      // Another worker takes the tests this one would have run; one whose browser did not even
      // start is not tried again.
      if (given > 0 && next < chosen.length) start();
      ended();
    });
  };
  for (let i = 0; i < jobs; ++i) start();
}

if (args.includes("--worker")) {
  worker().catch((err) => {
    console.error(`page test worker: ${err.stack || err}`);
    process.exit(1);
  });
} else {
  run_all();
}
