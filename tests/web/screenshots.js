// The page's screenshots in docs/screenshots/: FOYER, CURTAIN1's sign 3 at its second hold,
// that sign on a phone in landscape and on a tablet, with the page's keys, and FOYER on a
// phone held upright with its text large under the picture; the sign studio with DROP.
// usage: node tests/web/screenshots.js [build/web]
"use strict";
const path = require("path");
const { serve, launch, open_page } = require("./harness");

const page_dir = path.resolve(process.argv[2] || path.join(__dirname, "../../build/web"));
const out = path.join(__dirname, "../../docs/screenshots");

(async () => {
  const server = await serve(page_dir);
  const browser = await launch();
  const viewport = { width: 1024, height: 800 };
  {
    const p = await open_page(browser, server.url, { viewport });
    await p.page.waitForFunction(() => kolvari_page.waits_for_key);
    await p.page.screenshot({ path: path.join(out, "web-foyer.png") });
    await p.close();
  }
  {
    const p = await open_page(browser, server.url + "?program=CURTAIN1&mode=3", { viewport });
    await p.page.waitForFunction(() => kolvari_page.presents > 0);
    await p.page.keyboard.press("3");
    await p.page.waitForFunction(() => kolvari_page.holds >= 2);
    await p.page.screenshot({ path: path.join(out, "web-sign.png") });
    await p.close();
  }
  // A phone in landscape with the page's keys, and a tablet, at CURTAIN1 in practice.
  for (const [name, viewport, scale] of [["web-phone.png", { width: 844, height: 390 }, 2],
                                         ["web-tablet.png", { width: 1180, height: 820 }, 2]]) {
    const p = await open_page(browser, server.url + "?program=CURTAIN1&mode=3",
                              { viewport, context: { hasTouch: true, isMobile: true, deviceScaleFactor: scale } });
    await p.page.waitForFunction(() => kolvari_page.waits_for_key || kolvari_page.presents > 0);
    await p.page.tap('#keys button[data-key="3"]');
    await p.page.waitForFunction(() => kolvari_page.holds >= 2);
    await p.page.screenshot({ path: path.join(out, name) });
    await p.close();
  }
  {
    const viewport = { width: 390, height: 844 };
    const p = await open_page(browser, server.url, { viewport, context: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } });
    await p.page.waitForFunction(() => kolvari_page.waits_for_key);
    await p.page.screenshot({ path: path.join(out, "web-large-text.png"), fullPage: true });
    await p.close();
  }
  // The sign studio: DROP's second pose, made with the keyboard, its steps below.
  {
    const p = await open_page(browser, server.url + "studio.html", { viewport: { width: 1400, height: 1000 } });
    await p.page.waitForFunction(() => window.kolvari_studio_page && window.kolvari_studio_page.ready);
    await p.page.fill("#word", "DROP");
    await p.page.dispatchEvent("#word", "change");
    for (const keys of [["Shift+ArrowUp", "Shift+ArrowUp"], ["Shift+ArrowRight", "Shift+ArrowRight",
      "Shift+ArrowRight", "Shift+ArrowRight", "Shift+ArrowRight", "Shift+ArrowRight", "Shift+ArrowRight",
      "Shift+ArrowUp", "m"]]) {
      await p.page.focus('#palette button[aria-label="LETTER A"]');
      await p.page.keyboard.press("Enter");
      await p.page.focus("#name");
      await p.page.evaluate(() => document.activeElement.blur());
      for (const k of keys) await p.page.keyboard.press(k);
    }
    for (const k of ["a", ".", "Shift+ArrowDown", "Shift+ArrowDown", "Shift+ArrowDown", ".", "Shift+ArrowDown",
                     "Shift+ArrowDown", "Shift+ArrowDown", "r"])
      await p.page.keyboard.press(k);
    await p.page.screenshot({ path: path.join(out, "web-studio.png") });
    await p.close();
  }
  await browser.close();
  server.close();
})();
