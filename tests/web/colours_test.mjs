// The colour settings of the page in headless Chromium: the well on the
// canvas in the setting of ?colours= with its marks, the settings panel
// changing it at once, and scripted runs whose dumps stay the game's while
// their presented pictures are those of the native program.
// Usage: node colours_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {closeChromium, comparePngs, eventually, launchChromium, runCases, serveSite,
  wellDarkness} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2).map((path) => resolve(path));

// The attract display's two colours: the game's, and the deutan palette's.
const NORMAL = {1: "0,0,170", 2: "0,170,0"};
const DEUTAN = {1: "0,0,154", 2: "129,204,0"};

// For each cell of the well on the canvas: the colour of its inside's first
// pixel and of its middle, as "r,g,b".
async function cells(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const width = Math.min(canvas.width, canvas.height * 4 / 3), height = width * 3 / 4;
    const left = (canvas.width - width) / 2, top = (canvas.height - height) / 2;
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const at = (x, y) => {
      const i = 4 * (Math.floor(top + y * height / 200) * canvas.width +
                     Math.floor(left + x * width / 320));
      return `${data[i]},${data[i + 1]},${data[i + 2]}`;
    };
    const found = [];
    for (let row = 0; row < 21; row++) {
      for (let column = 0; column < 11; column++) {
        found.push({inside: at(8 * column + 1.5, 8 * row + 1.5),
                    middle: at(8 * column + 3.5, 8 * row + 3.5)});
      }
    }
    return found;
  });
}
const count = (found, colour) => found.filter((cell) => cell.inside === colour).length;

// The native program's files of a script, run with these options.
function runNative(script, options) {
  const dir = mkdtempSync(join(tmpdir(), "kelmoran-native-"));
  try {
    for (const name of ["klmoran.bin", "hi.dat"]) {
      copyFileSync(join(source, "data", name), join(dir, name));
    }
    writeFileSync(join(dir, "script.txt"), script);
    const run = spawnSync(binary, ["--headless", "--script", "script.txt", ...options],
                          {cwd: dir, stdio: ["ignore", "ignore", "inherit"]});
    assert.equal(run.status, 0, "exit status of the native program");
    return {dump: readFileSync(join(dir, "screen.bin")), shown: readFileSync(join(dir, "shown.png"))};
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// Whether two PNG files show the same pixels.
async function samePictures(first, second) {
  return (await comparePngs(browser, first, second)).differs < 0;
}

const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
await page.setViewport({width: 800, height: 640});

const failed = await runCases([
  ["?colours=deutan+patterns shows the deutan palette with its marks", async () => {
    await page.goto(server.url + "?colours=deutan+patterns");
    assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000),
              "no attract board in the well");
    assert.ok(await eventually(async () => {
      const found = await cells(page);
      return count(found, DEUTAN[1]) + count(found, DEUTAN[2]) > 100;
    }, 5000), "no well in the deutan colours");
    const found = await cells(page);
    assert.equal(count(found, NORMAL[1]) + count(found, NORMAL[2]), 0, "cells in normal colours");
    // Colour 1's mark is a white dot in the middle, colour 2's a black bar across it.
    for (const cell of found) {
      if (cell.inside === DEUTAN[1]) assert.equal(cell.middle, "255,255,255");
      if (cell.inside === DEUTAN[2]) assert.equal(cell.middle, "0,0,0");
    }
    assert.equal(await page.$eval("#colours", (select) => select.value), "deutan");
    assert.equal(await page.$eval("#patterns", (box) => box.checked), true);
  }],
  ["the settings panel changes the colours at once, kept for the next visit", async () => {
    await page.click("#settings-open");
    await page.select("#colours", "normal");
    await page.click("#patterns");
    await page.click("#settings-close");
    assert.ok(await eventually(async () => {
      const found = await cells(page);
      return count(found, NORMAL[1]) + count(found, NORMAL[2]) > 100 &&
             count(found, DEUTAN[1]) + count(found, DEUTAN[2]) === 0 &&
             found.every((cell) => cell.inside !== NORMAL[1] || cell.middle === NORMAL[1]);
    }, 5000), "the well is not in the normal colours without marks");
    await page.click("#settings-open");
    await page.select("#colours", "deutan");
    await page.click("#settings-close");
    await page.goto(server.url);
    assert.ok(await eventually(async () => {
      const found = await cells(page);
      return count(found, DEUTAN[1]) + count(found, DEUTAN[2]) > 100;
    }, 8000), "the choice was not kept");
    assert.equal(await page.$eval("#patterns", (box) => box.checked), false);
  }],
  ["a scripted run keeps the game's dumps and presents as the native program", async () => {
    const script = "clock 36000\nwait 3\ndump screen.bin\npresent 400 300 shown.png\n";
    const plain = runNative(script, []);
    const native = runNative(script, ["--colours", "all+patterns", "--calm-flashes"]);
    assert.deepEqual(native.dump, plain.dump, "the native dump changed with the colours");
    const query = new URLSearchParams({script, colours: "all+patterns", "calm-flashes": ""});
    const run = await browser.newPage();
    try {
      await run.goto(server.url + "?" + query);
      await run.waitForFunction(() => window.kelmoranResult !== undefined, {timeout: 20000});
      const result = await run.evaluate(() => window.kelmoranResult);
      assert.equal(result.status, 0);
      assert.deepEqual(Buffer.from(result.files["screen.bin"], "base64"), plain.dump,
                       "the page's dump changed with the colours");
      const shown = Buffer.from(result.files["shown.png"], "base64");
      assert.ok(await samePictures(shown, native.shown), "another presented picture");
      assert.ok(!(await samePictures(shown, plain.shown)), "the colours were not applied");
    } finally {
      await run.close();
    }
  }],
]);
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
