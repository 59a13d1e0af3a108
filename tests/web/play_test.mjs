// The page played for real in headless Chromium: real key events, the picture
// read back from the canvas, and the speaker's samples captured from the page.
// Usage: node play_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, pause, runCases, serveSite, wellDarkness}
  from "./browser.mjs";

const site = process.argv[4];
const SAMPLE_RATE_HZ = 48000;
// One note of the tunes: 6 music ticks.
const NOTE_SAMPLES = 6 * 2048 / 1193182 * SAMPLE_RATE_HZ;

// The pitch over samples [from, to) from the spacing of its rising zero crossings.
function pitch(s, from, to) {
  let first = -1, last = -1, crossings = 0;
  for (let i = from + 1; i < Math.min(to, s.length); i++) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const at = i - 1 + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      crossings++;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * SAMPLE_RATE_HZ / (last - first);
}

// The first group's tune: note 61 (2093 Hz), then falling by three semitones.
function holdsChainTune(samples) {
  const falling = [2093, 1760, 1480, 1245, 1047, 880, 740, 622];
  const window = Math.floor(NOTE_SAMPLES / 2);
  for (let start = 0; start + 8 * NOTE_SAMPLES < samples.length; start += 16) {
    if (Math.abs(pitch(samples, start, start + window) - falling[0]) > falling[0] * 0.005) continue;
    if (falling.every((hz, e) => {
      const from = Math.floor(start + e * NOTE_SAMPLES);
      return Math.abs(pitch(samples, from, from + window) - hz) < hz * 0.01;
    })) return true;
  }
  return false;
}

// The captured samples as one array, from chunk `from` on.
function capturedSamples(page, from = 0) {
  return page.evaluate((from) => {
    const chunks = captured.slice(from);
    const all = new Float32Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      all.set(chunk, at);
      at += chunk.length;
    }
    return Array.from(all);
  }, from);
}

// Counts, from the page's start, the audio nodes made and the canvas copies
// per animation frame; `worklets` false: a browser without AudioWorklet.
async function watchPage(page, {worklets = true} = {}) {
  await page.evaluateOnNewDocument((worklets) => {
    window.made = {worklets: 0, processors: 0, puts: 0, frames: 0, mostPuts: 0};
    if (!worklets) {
      delete window.AudioWorkletNode;
    } else {
      const Node = window.AudioWorkletNode;
      window.AudioWorkletNode = class extends Node {
        constructor(...args) {
          super(...args);
          made.worklets++;
        }
      };
    }
    const createScriptProcessor = BaseAudioContext.prototype.createScriptProcessor;
    BaseAudioContext.prototype.createScriptProcessor = function (...args) {
      made.processors++;
      return createScriptProcessor.apply(this, args);
    };
    const putImageData = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      made.puts++;
      made.mostPuts = Math.max(made.mostPuts, made.puts);
      return putImageData.apply(this, args);
    };
    const requestAnimationFrame = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => requestAnimationFrame((time) => {
      made.frames++;
      made.puts = 0;
      callback(time);
    });
  }, worklets);
}

// From here on every yield of the program to the page is counted.
async function countYields() {
  await page.evaluate(() => {
    window.yields = 0;
    if (window.countingYields) return;
    window.countingYields = true;
    const sleep = kelmoranPage.sleep;
    kelmoranPage.sleep = (milliseconds, wakeUp) => {
      window.yields++;
      sleep(milliseconds, wakeUp);
    };
  });
}

const server = await serveSite(site);
const browser = await launchChromium(["--autoplay-policy=user-gesture-required"]);
const page = await browser.newPage();
await page.setViewport({width: 800, height: 640});
await watchPage(page);

const failed = await runCases([
  ["the attract display starts at once, silent until a key", async () => {
    await page.goto(server.url + "?capture");
    assert.equal(await page.title(), "Kelmoran");
    assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000),
              "no attract board in the well");
    assert.match(await page.$eval("#notice", (n) => n.hidden ? "" : n.textContent),
                 /press a key or click for sound/i);
    assert.equal(await page.evaluate(() => kelmoranPage.audioLive()), false);
    // Letterboxed at 4:3: black bars beside the picture's purple bottom line.
    const [outside, inside] = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const width = Math.min(canvas.width, canvas.height * 4 / 3);
      const left = Math.floor((canvas.width - width) / 2);
      const y = Math.floor((canvas.height + width * 3 / 4) / 2 - width * 3 / 4 * 5 / 200);
      const context = canvas.getContext("2d");
      const sum = (x) => context.getImageData(x, y, 1, 1).data.slice(0, 3).reduce((a, b) => a + b);
      return [sum(left - 2), sum(left + 3)];
    });
    assert.equal(outside, 0);
    assert.ok(inside > 60, `the picture's edge is dark (${inside})`);
  }],
  ["the first key starts the sound", async () => {
    await page.keyboard.press("Enter");
    assert.ok(await eventually(() => page.evaluate(() => kelmoranPage.audioLive()), 3000),
              "no sound");
    assert.equal(await page.$eval("#notice", (n) => n.hidden), true);
  }],
  ["the attract display plays the chain tune", async () => {
    await pause(3000);
    const samples = await capturedSamples(page);
    assert.ok(samples.length > 2 * SAMPLE_RATE_HZ, `only ${samples.length} samples`);
    const loudest = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    // The default volume: the tunes peak near -18 dBFS.
    assert.ok(loudest > 0.07 && loudest < 0.2, `loudest sample ${loudest}`);
    assert.ok(holdsChainTune(samples), "no chain tune in the samples");
    const made = await page.evaluate(() => made);
    assert.deepEqual([made.worklets, made.processors], [1, 0], "not played through a worklet");
    // The changed parts of a frame go onto the canvas in one copy.
    assert.ok(made.frames > 50, `only ${made.frames} animation frames`);
    assert.equal(made.mostPuts, 1, "more than one copy onto the canvas in a frame");
  }],
  ["Space starts a game with an empty well, and the silence holds the sound", async () => {
    // The key is read once the attract board has resolved, tunes and all.
    await page.keyboard.press("Space");
    assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000),
              "the well is not empty");
    assert.ok(await eventually(() => page.evaluate(() => audio.state === "suspended"), 3000),
              "the audio context runs through the silence");
    assert.equal(await page.evaluate(() => kelmoranPage.audioLive()), true);
  }],
  ["Alt+Enter switches to full screen and back", async () => {
    const toggle = async () => {
      await page.keyboard.down("Alt");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Alt");
    };
    await toggle();
    assert.ok(await eventually(() => page.evaluate(() => document.fullscreenElement !== null), 3000),
              "no full screen");
    await toggle();
    assert.ok(await eventually(() => page.evaluate(() => document.fullscreenElement === null), 3000),
              "still full screen");
  }],
  ["a hidden page pauses the game and its sound", async () => {
    await countYields();
    const other = await browser.newPage();
    await other.bringToFront();
    assert.ok(await eventually(() => page.evaluate(() => document.hidden), 3000), "not hidden");
    await pause(200);  // the sound fades out in 5 ms
    const [yields, samples] = await page.evaluate(() => [window.yields, captured.length]);
    await pause(1500);
    // Paused, the program only looks once a second whether the page is back.
    assert.ok(await page.evaluate(() => window.yields) - yields <= 3, "the game went on");
    const loudest = await page.evaluate((from) => Math.max(
      0, ...captured.slice(from).map((chunk) => Math.max(...chunk.map(Math.abs)))), samples);
    assert.ok(loudest < 1e-4, `the speaker sounds while hidden (${loudest})`);
    await page.bringToFront();
    await other.close();
    assert.ok(await eventually(async () => await page.evaluate(() => window.yields) - yields > 20,
                               3000), "the page did not go on");
  }],
  ["the Pause key holds the game until the next key, which the game does not get", async () => {
    await countYields();
    await page.keyboard.press("Pause");
    assert.ok(await eventually(() => page.evaluate(
      () => /paused/i.test(document.getElementById("notice").textContent) &&
            !document.getElementById("notice").hidden), 3000), "no pause notice");
    const yields = await page.evaluate(() => window.yields);
    await pause(1500);
    assert.ok(await page.evaluate(() => window.yields) - yields <= 3, "the game went on");
    // Escape ends the pause only: the game goes on.
    await page.keyboard.press("Escape");
    assert.ok(await eventually(() => page.evaluate(() => document.getElementById("notice").hidden),
                               3000), "still paused");
    await pause(500);
    assert.ok(await wellDarkness(page) > 0.5, "the game ended");
  }],
  ["Escape ends the game and the program, and the page says so", async () => {
    const held = await page.evaluate(() => captured.length);
    await page.keyboard.press("Escape");
    // The attract display's sound after the game starts the held audio again.
    assert.ok(await eventually(() => page.evaluate(() => audio.state === "running"), 3000),
              "the sound stays held");
    assert.ok(await eventually(async () => Math.max(...(await capturedSamples(page, held))) > 0.05,
                               3000), "no sound after the hold");
    await pause(700);
    // The first key after a game takes the game-over card away, and goes no further.
    await page.keyboard.press("Escape");
    await pause(300);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.getElementById("notice").hidden, {timeout: 10000});
    assert.match(await page.$eval("#notice", (n) => n.textContent), /ended/);
  }],
  ["after the end the page offers to play again, and Space starts the program afresh", async () => {
    const table = () => page.evaluate(() => Array.from(FS.readFile(`${PLAY_DIRECTORY}/hi.dat`)));
    const againShown = () => page.$eval("#again", (button) => !button.hidden);
    assert.ok(await eventually(againShown, 5000), "no offer to play again");
    // No program runs behind the offer.
    assert.equal(await page.evaluate(() => Module._kelmoran_sound()), -1);
    const before = await table();
    await page.keyboard.press("Space");
    assert.ok(await eventually(() => page.evaluate(() => Module._kelmoran_sound() !== -1), 5000),
              "no program started");
    assert.equal(await againShown(), false);
    assert.equal(await page.$eval("#notice", (n) => n.hidden), true);
    // The same table, and a program that plays: the attract display takes
    // Space, a game starts with an empty well, and its end offers again.
    assert.deepEqual(await table(), before);
    await pause(1000);
    await page.keyboard.press("Space");
    assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000),
              "the well is not empty");
    await page.keyboard.press("Escape");
    await pause(700);
    // The game-over card takes the first key.
    await page.keyboard.press("Escape");
    await pause(300);
    await page.keyboard.press("Escape");
    assert.ok(await eventually(againShown, 10000), "no offer after the second end");
  }],
  ["without AudioWorklet the sound plays through a script processor, ticks exact", async () => {
    const other = await browser.newPage();
    await watchPage(other, {worklets: false});
    await other.goto(server.url + "?capture");
    await other.waitForFunction(() => window.kelmoranFirstFrame !== undefined);
    await other.keyboard.press("Enter");
    await pause(3500);
    const made = await other.evaluate(() => made);
    assert.deepEqual([made.worklets, made.processors], [0, 1]);
    assert.ok(holdsChainTune(await capturedSamples(other)), "no chain tune in the samples");
    await other.close();
  }],
]);
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
