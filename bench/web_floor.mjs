// The floor under the page's CPU: minimal pages in the same headless Chromium
// (the browser tests' flags) that do only what the page must, each measured
// as bench/web_cost.mjs measures the page, all the browser's processes from
// /proc, min / median / max of RUNS runs; with --threads, the busiest threads
// of the median run beside. A case is a canvas updated 42 times a second by a
// small putImageData of 8 rows at an animation frame, at device size or at
// the picture's size scaled up by CSS, with or without an AudioWorklet that
// plays samples sent through its port in chunks.
// Usage: node bench/web_floor.mjs [SECONDS] [RUNS] [--threads] [CASE...]
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {loadavg, tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import {closeChromium, launchChromium, pause, serveSite, stopServing}
  from "../tests/web/browser.mjs";
import {chromiumProcesses, cpuSeconds, threadShares, threadTimes} from "./chromium_cpu.mjs";

const args = process.argv.slice(2);
const showThreads = args.includes("--threads");
const [seconds = 10, runs = 3] = args.filter((a) => /^\d+$/.test(a)).map(Number);
const chosen = args.filter((a) => !a.startsWith("--") && !/^\d+$/.test(a));

// Each case: the canvas's backing size (none without), its updates a second
// and how (mode: 2d on the page, "sync" without desynchronized, "offscreen"
// transferred but drawn by the page, "worker" drawn by a worker, "bitmap"
// through bitmaprenderer), sound (an AudioWorklet fed through its port, with
// a latency hint, suspended or closed after 0.5 s), the pads (a listener for
// gamepadconnected, removed after 0.5 s, getGamepads called once, a listener
// on for ON ms in every PERIOD ms) and how long after the start the
// measurement begins (settle, 2 s unless given).
const CANVAS = {width: 960, height: 720, fps: 42};
const SMALL = {width: 320, height: 200, fps: 42};
const CASES = {
  "empty page": {},
  "960x720, 42/s": CANVAS,
  "960x720, 42/s, sound": {...CANVAS, sound: true},
  "960x720, 42/s, not desynchronized": {...CANVAS, mode: "sync"},
  "960x720, 42/s, offscreen on the page": {...CANVAS, mode: "offscreen"},
  "960x720, 42/s, offscreen in a worker": {...CANVAS, mode: "worker"},
  "320x240 pixelated, 42/s": {...SMALL, height: 240},
  "320x240 pixelated, 42/s, sound": {...SMALL, height: 240, sound: true},
  "320x200 pixelated, 42/s": SMALL,
  "320x200 pixelated, 42/s, offscreen in a worker": {...SMALL, mode: "worker"},
  "320x200 pixelated, 42/s, bitmaprenderer": {...SMALL, mode: "bitmap"},
  "960x720, 10/s": {...CANVAS, fps: 10},
  "320x200 pixelated, 10/s": {...SMALL, fps: 10},
  "sound only": {sound: true},
  "sound only, latency playback": {sound: true, latency: "playback"},
  "sound only, latency 0.05 s": {sound: true, latency: "0.05"},
  "sound only, latency 0.1 s": {sound: true, latency: "0.1"},
  "sound only, context suspended": {sound: true, suspend: true},
  "sound only, context closed": {sound: true, close: true},
  "sound only, context suspended 10 s before": {sound: true, suspend: true, settle: 10000},
  "gamepad listener": {pads: true},
  "gamepad listener removed": {pads: true, unlisten: true},
  "getGamepads called once": {getpads: true},
  "getGamepads called once, listener removed": {getpads: true, pads: true, unlisten: true},
  "gamepad listener 0.5 s in every 5 s": {padDuty: "500,5000"},
  "gamepad listener 0.1 s in every 1 s": {padDuty: "100,1000"},
};

const PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; left: 0; top: 0; width: 960px; height: 720px;
         image-rendering: pixelated; }
</style></head><body><canvas id="c"></canvas><script>
const q = new URLSearchParams(location.search);
const width = Number(q.get("w")), height = Number(q.get("h")), fps = Number(q.get("fps"));
if (width > 0) {
  const canvas = document.getElementById("c");
  canvas.width = width;
  canvas.height = height;
  const mode = q.get("mode") ?? "2d";
  if (mode === "worker") {
    const offscreen = canvas.transferControlToOffscreen();
    const worker = new Worker("worker.js");
    worker.postMessage({canvas: offscreen, width, height, fps}, [offscreen]);
  } else {
    const target = mode === "offscreen" ? canvas.transferControlToOffscreen() : canvas;
    const context = mode === "bitmap" ? canvas.getContext("bitmaprenderer")
                    : target.getContext("2d", {alpha: false, desynchronized: mode !== "sync"});
    const image = new ImageData(width, 8);
    const full = mode === "bitmap" ? new ImageData(width, height) : null;
    let n = 0, asked = false;
    setInterval(() => {
      if (asked) return;
      asked = true;
      requestAnimationFrame(async () => {
        asked = false;
        image.data.fill(n++ & 255);
        if (mode === "bitmap") {
          full.data.set(image.data, ((n * 8) % (height - 8)) * width * 4);
          context.transferFromImageBitmap(await createImageBitmap(full));
        } else {
          context.putImageData(image, 0, (n * 8) % (height - 8));
        }
      });
    }, 1000 / fps);
  }
}
if (q.has("pads")) {
  const listener = () => {};
  window.addEventListener("gamepadconnected", listener);
  if (q.has("unlisten")) {
    setTimeout(() => window.removeEventListener("gamepadconnected", listener), 500);
  }
}
if (q.has("getpads")) navigator.getGamepads();
if (q.has("padduty")) {
  const [on, period] = q.get("padduty").split(",").map(Number);
  const listener = () => {};
  setInterval(() => {
    window.addEventListener("gamepadconnected", listener);
    setTimeout(() => window.removeEventListener("gamepadconnected", listener), on);
  }, period);
}
window.startSound = async () => {
  const latency = q.get("latency");
  const audio = new AudioContext({sampleRate: 48000,
    ...(latency ? {latencyHint: isNaN(latency) ? latency : Number(latency)} : {})});
  await audio.audioWorklet.addModule("worklet.js");
  const node = new AudioWorkletNode(audio, "kelmoran-speaker",
                                    {numberOfInputs: 0, outputChannelCount: [1]});
  let phase = 0;
  node.port.onmessage = (event) => {
    const chunk = event.data;
    for (let i = 0; i < chunk.length; i++) chunk[i] = (phase++ & 64) ? 0.1 : -0.1;
    node.port.postMessage(chunk, [chunk.buffer]);
  };
  node.connect(audio.destination);
  for (let i = 0; i < 2; i++) node.port.postMessage(new Float32Array(2048));
  await audio.resume();
  if (q.has("suspend")) setTimeout(() => audio.suspend(), 500);
  if (q.has("close")) setTimeout(() => audio.close(), 500);
};
</script></body></html>`;

const WORKER = `onmessage = ({data: {canvas, width, height, fps}}) => {
  const context = canvas.getContext("2d", {alpha: false, desynchronized: true});
  const image = new ImageData(width, 8);
  let n = 0, asked = false;
  setInterval(() => {
    if (asked) return;
    asked = true;
    requestAnimationFrame(() => {
      asked = false;
      image.data.fill(n++ & 255);
      context.putImageData(image, 0, (n * 8) % (height - 8));
    });
  }, 1000 / fps);
};`;

// The page's own worklet.
const WORKLET = readFileSync(join(dirname(fileURLToPath(import.meta.url)),
                                  "../platform/web/speaker-worklet.js"), "utf8");

async function measure(server, floorCase) {
  const browser = await launchChromium();
  const page = await browser.newPage();
  await page.setViewport({width: 960, height: 780});
  const query = new URLSearchParams(
      {w: floorCase.width ?? 0, h: floorCase.height ?? 0, fps: floorCase.fps ?? 0});
  for (const flag of ["pads", "unlisten", "suspend", "close", "getpads"]) {
    if (floorCase[flag]) query.set(flag, "");
  }
  for (const [name, value] of [["padduty", floorCase.padDuty], ["latency", floorCase.latency],
                               ["mode", floorCase.mode]]) {
    if (value) query.set(name, value);
  }
  await page.goto(`${server.url}floor.html?${query}`);
  await page.keyboard.press("Enter");
  if (floorCase.sound) await page.evaluate(() => window.startSound());
  await pause(floorCase.settle ?? 2000);
  const processes = chromiumProcesses(browser.process().pid);
  const pids = Object.values(processes).flat();
  const before = pids.map((pid) => cpuSeconds(`/proc/${pid}/stat`));
  const threadsBefore = threadTimes(processes);
  await pause(seconds * 1000);
  const used = pids.reduce((sum, pid, i) => {
    const after = cpuSeconds(`/proc/${pid}/stat`);
    return after === null || before[i] === null ? sum : sum + after - before[i];
  }, 0);
  const threads = threadShares(threadsBefore, threadTimes(processes), seconds);
  await closeChromium(browser);
  return {all: used / seconds, threads};
}

const site = mkdtempSync(join(tmpdir(), "kelmoran-floor-"));
writeFileSync(join(site, "floor.html"), PAGE);
writeFileSync(join(site, "worklet.js"), WORKLET);
writeFileSync(join(site, "worker.js"), WORKER);
const server = await serveSite(site);
console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
console.log(`CPU s per s of all browser processes over ${seconds} s, ` +
            `min / median / max of ${runs} runs:`);
for (const [name, floorCase] of Object.entries(CASES)) {
  if (chosen.length > 0 && !chosen.some((c) => name.includes(c))) continue;
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await measure(server, floorCase));
  results.sort((a, b) => a.all - b.all);
  const median = results[Math.floor(results.length / 2)];
  console.log(`| ${name} | ${results[0].all.toFixed(3)} / ${median.all.toFixed(3)} / ` +
              `${results.at(-1).all.toFixed(3)} |`);
  if (showThreads) console.log(`    ${median.threads.join(", ")}`);
}
console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
await stopServing(server);
rmSync(site, {recursive: true, force: true});
