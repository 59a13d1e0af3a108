// The page's settings panel, by keyboard, mouse, touch and pad, and its
// settings kept over a reload: the volume (heard in the speaker's samples),
// the sound turned off by the panel or by Alt+M, and an extra key for a
// game's key.
// Usage: node settings_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, pause, runCases, serveSite, waitForStart,
  wellDarkness} from "./browser.mjs";

const site = process.argv[4];
const server = await serveSite(site);
const browser = await launchChromium(["--autoplay-policy=user-gesture-required"]);
const page = await browser.newPage();
await page.setViewport({width: 800, height: 640, hasTouch: true});

// A fresh load capturing the speaker's samples; Enter starts the sound.
async function loadWithSound() {
  await page.goto(server.url + "?capture");
  await waitForStart(page);
  await page.keyboard.press("Enter");
}

// The loudest sample of the attract display's tunes over three seconds.
async function loudest() {
  await page.evaluate(() => captured.splice(0));
  await pause(3000);
  return page.evaluate(() => captured.reduce((m, chunk) => chunk.reduce(
    (n, v) => Math.max(n, Math.abs(v)), m), 0));
}

const sound = () => page.evaluate(() => Module._kelmoran_sound());

async function openPanel() {
  await page.click("#settings-open");
  await page.waitForSelector("#settings[open]");
}

const failed = await runCases([
  ["the volume set with the keyboard is kept and heard: twice the volume, four times the swing",
   async () => {
     await page.goto(server.url);
     await page.evaluate(() => localStorage.clear());
     await loadWithSound();
     const atDefault = await loudest();
     assert.ok(atDefault > 0.02, `no sound at the default volume (${atDefault})`);
     assert.equal(await sound(), 40);
     await openPanel();
     await page.focus("#volume");
     for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
     assert.equal(await sound(), 80);
     await page.keyboard.press("Escape");
     assert.ok(await page.$eval("#settings", (dialog) => !dialog.open), "the panel stays open");
     await loadWithSound();
     assert.equal(await sound(), 80);
     const atDouble = await loudest();
     // The swing goes with the square of the volume's share.
     assert.ok(Math.abs(atDouble / atDefault - 4) < 0.4, `${atDouble} / ${atDefault}`);
   }],
  ["sound off by touch in the panel, and on again by Alt+M, are kept", async () => {
    await openPanel();
    await page.tap("#mute");
    assert.equal(await sound(), 80 + 256);
    await page.tap("#settings-close");
    await loadWithSound();
    assert.equal(await sound(), 80 + 256);
    // Silent but for what was left of the swing when the sound went off.
    const muted = await loudest();
    assert.ok(muted < 0.001, `sound off, yet a sample of ${muted}`);
    await page.keyboard.down("AltLeft");
    await page.keyboard.press("KeyM");
    await page.keyboard.up("AltLeft");
    assert.equal(await sound(), 80);
    await page.reload();
    await waitForStart(page);
    assert.equal(await sound(), 80);
  }],
  ["a pad opens the panel, turns the volume down, the sound off, and closes it", async () => {
    // A stand-in for a pad of the standard mapping: headless Chromium has none.
    await page.evaluate(() => {
      window.testPad = {id: "test pad", index: 0, connected: true, mapping: "standard", axes: [],
                        buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
      navigator.getGamepads = () => [window.testPad];
      window.dispatchEvent(new Event("gamepadconnected"));
    });
    const press = async (button) => {
      await page.evaluate((b) => { testPad.buttons[b] = {pressed: true, value: 1}; }, button);
      await pause(150);
      await page.evaluate((b) => { testPad.buttons[b] = {pressed: false, value: 0}; }, button);
      await pause(150);
    };
    const [A, B, Y, DOWN, LEFT] = [0, 1, 3, 13, 14];
    await press(Y);
    assert.ok(await page.$eval("#settings", (dialog) => dialog.open), "Y did not open it");
    await press(LEFT);
    assert.equal(await sound(), 70);
    await press(DOWN);
    await press(A);
    assert.equal(await sound(), 70 + 256);
    await press(B);
    assert.ok(await page.$eval("#settings", (dialog) => !dialog.open), "B did not close it");
    await page.reload();
    await waitForStart(page);
    assert.equal(await sound(), 70 + 256);
  }],
  ["an extra key chosen with the mouse starts a game after a reload, and the game waits meanwhile",
   async () => {
     await page.reload();
     await waitForStart(page);
     await openPanel();
     assert.ok(await eventually(() => page.evaluate(
       () => /settings are open/.test(document.getElementById("notice").textContent)), 5000),
               "the game goes on under the panel");
     const [add] = await page.$$("#bindings tr:nth-child(4) button");
     assert.equal(await page.$eval("#bindings tr:nth-child(4) td", (cell) => cell.textContent),
                  "space");
     await add.click();
     await page.keyboard.press("KeyX");
     assert.match(await page.$eval("#bindings tr:nth-child(4)", (row) => row.textContent),
                  /KeyX/);
     await page.click("#settings-close");
     await page.reload();
     await waitForStart(page);
     assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
     await page.keyboard.press("KeyX");
     assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000),
               "the extra key did not start a game");
   }],
]);
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
