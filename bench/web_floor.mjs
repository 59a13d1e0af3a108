// The floor under the page's CPU: minimal pages in the same headless Chromium
// (the browser tests' flags) that do only what the page must, each measured
// as bench/web_cost.mjs measures the page, all the browser's processes from
// /proc, min / median / max of RUNS runs; with --threads, the busiest threads
// of the median run beside, and the pictures drawn a second. A case is a
// canvas updated 42 times a second by a small putImageData of 8 rows at an
// animation frame, at device size or at the picture's size scaled up by CSS,
// with or without an AudioWorklet that plays samples sent through its port in
// chunks; or the same drawn in another way (other contexts, a worker, WebGL,
// an <img>), or in the browser with a window on Xvfb or without
// --disable-gpu, as a player's browser runs on a machine without a GPU.
// Usage: node bench/web_floor.mjs [SECONDS] [RUNS] [--threads] [CASE...]
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {spawn} from "node:child_process";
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

// Each case: the canvas's backing size (none without), its pictures a second
// and how they are drawn (mode: "2d" a desynchronized 2D context without
// alpha, "sync" not desynchronized, "alpha" with alpha, "willread" with
// willReadFrequently; "webgl" an RGBA texture's rows replaced and one draw,
// "webgl-indices" the same with a byte a pixel looked up in a palette by the
// shader; "bitmap" through bitmaprenderer; "img" an <img> shown instead, each
// picture a BMP file in a blob), its size on the page (shown, 960x720 unless
// given), where (on the page, "offscreen" transferred
// but drawn by the page, "worker" drawn by a worker), interval (drawn by the
// timer, not at an animation frame), the browser (browser: "window" with a
// window on a private Xvfb instead of headless, "gpu" without --disable-gpu),
// sound (an AudioWorklet fed through its port, with a latency hint, suspended
// or closed after 0.5 s), the pads (a listener for gamepadconnected, removed
// after 0.5 s, getGamepads called once, a listener on for ON ms in every
// PERIOD ms) and how long after the start the measurement begins (settle, 2 s
// unless given).
const CANVAS = {width: 960, height: 720, fps: 42};
const SMALL = {width: 320, height: 200, fps: 42};
const CASES = {
  "empty page": {},
  "960x720, 42/s": CANVAS,
  "960x720, 42/s, sound": {...CANVAS, sound: true},
  "960x720, 42/s, not desynchronized": {...CANVAS, mode: "sync"},
  "960x720, 42/s, offscreen on the page": {...CANVAS, where: "offscreen"},
  "960x720, 42/s, offscreen in a worker": {...CANVAS, where: "worker"},
  "320x240 pixelated, 42/s": {...SMALL, height: 240},
  "320x240 pixelated, 42/s, sound": {...SMALL, height: 240, sound: true},
  "320x200 pixelated, 42/s": SMALL,
  "320x200 pixelated, 42/s, not desynchronized": {...SMALL, mode: "sync"},
  "320x200 unscaled, 42/s": {...SMALL, shown: "320x200"},
  "320x200 unscaled, 42/s, offscreen in a worker": {...SMALL, shown: "320x200", where: "worker"},
  "320x200 pixelated, 42/s, alpha": {...SMALL, mode: "alpha"},
  "320x200 pixelated, 42/s, willReadFrequently": {...SMALL, mode: "willread"},
  "320x200 pixelated, 42/s, by the timer": {...SMALL, interval: true},
  "320x200 pixelated, 42/s, webgl": {...SMALL, mode: "webgl"},
  "320x200 pixelated, 42/s, webgl indices": {...SMALL, mode: "webgl-indices"},
  "320x200 pixelated, 42/s, bitmaprenderer": {...SMALL, mode: "bitmap"},
  "320x200 pixelated, 42/s, img": {...SMALL, mode: "img"},
  "320x200 pixelated, 42/s, offscreen in a worker": {...SMALL, where: "worker"},
  "320x200 pixelated, 42/s, offscreen in a worker, willReadFrequently":
      {...SMALL, where: "worker", mode: "willread"},
  "320x200 pixelated, 42/s, offscreen in a worker, not desynchronized":
      {...SMALL, where: "worker", mode: "sync"},
  "320x200 pixelated, 42/s, offscreen in a worker, webgl":
      {...SMALL, where: "worker", mode: "webgl"},
  "320x200 pixelated, 42/s, offscreen in a worker, by the timer":
      {...SMALL, where: "worker", interval: true},
  "320x200 pixelated, 42/s, offscreen in a worker, bitmaprenderer":
      {...SMALL, where: "worker", mode: "bitmap"},
  "empty page, gpu": {browser: "gpu"},
  "320x200 pixelated, 42/s, gpu": {...SMALL, browser: "gpu"},
  "320x200 pixelated, 42/s, gpu, webgl": {...SMALL, browser: "gpu", mode: "webgl"},
  "320x200 pixelated, 42/s, gpu, offscreen in a worker":
      {...SMALL, browser: "gpu", where: "worker"},
  "empty page, window": {browser: "window"},
  "320x200 pixelated, 42/s, window": {...SMALL, browser: "window"},
  "320x200 pixelated, 42/s, window, offscreen in a worker":
      {...SMALL, browser: "window", where: "worker"},
  "empty page, window, gpu": {browser: "window gpu"},
  "320x200 pixelated, 42/s, window, gpu": {...SMALL, browser: "window gpu"},
  "320x200 pixelated, 42/s, window, gpu, webgl": {...SMALL, browser: "window gpu", mode: "webgl"},
  "320x200 pixelated, 42/s, window, gpu, offscreen in a worker":
      {...SMALL, browser: "window gpu", where: "worker"},
  "960x720, 10/s": {...CANVAS, fps: 10},
  "320x200 pixelated, 21/s": {...SMALL, fps: 21},
  "320x200 pixelated, 21/s, offscreen in a worker": {...SMALL, fps: 21, where: "worker"},
  "320x200 pixelated, 10/s": {...SMALL, fps: 10},
  "320x200 pixelated, 10/s, offscreen in a worker": {...SMALL, fps: 10, where: "worker"},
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
canvas, img { position: absolute; left: 0; top: 0; width: 960px; height: 720px;
              image-rendering: pixelated; }
</style></head><body><canvas id="c"></canvas><script src="draw.js"></script><script>
const q = new URLSearchParams(location.search);
const width = Number(q.get("w")), height = Number(q.get("h")), fps = Number(q.get("fps"));
const how = {mode: q.get("mode") ?? "2d", width, height, fps, interval: q.has("interval")};
window.floor = {error: "", drawn: () => self.drawn ?? 0};
if (width > 0) {
  const canvas = document.getElementById("c");
  canvas.width = width;
  canvas.height = height;
  if (q.has("shown")) {
    [canvas.style.width, canvas.style.height] = q.get("shown").split("x").map((n) => n + "px");
  }
  const where = q.get("where") ?? "page";
  if (where === "worker") {
    const offscreen = canvas.transferControlToOffscreen();
    const worker = new Worker("worker.js");
    let drawn = 0;
    worker.onmessage = ({data}) => {
      if (typeof data === "string") window.floor.error = data;
      else drawn = data;
    };
    window.floor.drawn = () => drawn;
    worker.postMessage({canvas: offscreen, how}, [offscreen]);
  } else if (how.mode === "img") {
    canvas.remove();
    window.floor.error = drawIntoImage(document.body.appendChild(new Image()), how);
  } else {
    window.floor.error = startDrawing(
        where === "offscreen" ? canvas.transferControlToOffscreen() : canvas, how);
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

// The drawing, shared by the page and the worker: ROWS changed rows a picture,
// FPS pictures a second, each at an animation frame asked for by a timer (or
// drawn by the timer itself with interval). startDrawing returns why it
// cannot draw, or "".
const DRAW = String.raw`const ROWS = 8;
function repeat(how, draw) {
  self.drawn = 0;
  let asked = false;
  setInterval(() => {
    if (how.interval) {
      draw(++self.drawn);
      return;
    }
    if (asked) return;
    asked = true;
    requestAnimationFrame(() => {
      asked = false;
      draw(++self.drawn);
    });
  }, 1000 / how.fps);
}
function startDrawing(target, how) {
  const {mode, width, height} = how;
  const at = (n) => (n * ROWS) % (height - ROWS);
  if (mode.startsWith("webgl")) {
    const gl = target.getContext("webgl", {alpha: false, antialias: false, depth: false,
                                           stencil: false, desynchronized: true});
    if (!gl) return "no WebGL context";
    const indexed = mode === "webgl-indices";
    const program = gl.createProgram();
    for (const [type, text] of [
        [gl.VERTEX_SHADER, "attribute vec2 p; varying vec2 t; void main() {" +
         " t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }"],
        [gl.FRAGMENT_SHADER, "precision mediump float; uniform sampler2D picture, palette;" +
         " varying vec2 t; void main() { gl_FragColor = " + (indexed
           ? "texture2D(palette, vec2(texture2D(picture, t).r * 255.0 / 256.0 + 0.5 / 256.0, 0.5));"
           : "texture2D(picture, t);") + " }"]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return gl.getProgramInfoLog(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    const texture = (unit, w, h, format, pixels) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      for (const name of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) {
        gl.texParameteri(gl.TEXTURE_2D, name, gl.NEAREST);
      }
      for (const name of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) {
        gl.texParameteri(gl.TEXTURE_2D, name, gl.CLAMP_TO_EDGE);
      }
      gl.texImage2D(gl.TEXTURE_2D, 0, format, w, h, 0, format, gl.UNSIGNED_BYTE, pixels);
    };
    const format = indexed ? gl.LUMINANCE : gl.RGBA;
    if (indexed) {
      const palette = new Uint8Array(256 * 4).map((_, i) => (i * 37) & 255);
      texture(1, 256, 1, gl.RGBA, palette);
      gl.uniform1i(gl.getUniformLocation(program, "palette"), 1);
    }
    texture(0, width, height, format, null);
    gl.uniform1i(gl.getUniformLocation(program, "picture"), 0);
    gl.viewport(0, 0, width, height);
    const rows = new Uint8Array(width * ROWS * (indexed ? 1 : 4));
    repeat(how, (n) => {
      rows.fill(n & 255);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, at(n), width, ROWS, format, gl.UNSIGNED_BYTE, rows);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    });
  } else if (mode === "bitmap") {
    const context = target.getContext("bitmaprenderer");
    const full = new ImageData(width, height);
    repeat(how, async (n) => {
      full.data.fill(n & 255, at(n) * width * 4, (at(n) + ROWS) * width * 4);
      context.transferFromImageBitmap(await createImageBitmap(full));
    });
  } else {
    const context = target.getContext("2d", {alpha: mode === "alpha",
        desynchronized: mode !== "sync", willReadFrequently: mode === "willread"});
    const image = new ImageData(width, ROWS);
    repeat(how, (n) => {
      image.data.fill(n & 255);
      context.putImageData(image, 0, at(n));
    });
  }
  return "";
}
// An <img> shown instead of a canvas: each picture an 8-bit BMP in a blob.
function drawIntoImage(image, how) {
  const {width, height} = how;
  const offset = 14 + 40 + 1024;
  const file = new Uint8Array(offset + width * height);
  const view = new DataView(file.buffer);
  file.set([66, 77]);
  view.setUint32(2, file.length, true);
  view.setUint32(10, offset, true);
  for (const [at, value] of [[14, 40], [18, width], [22, -height], [30, 0], [46, 256]]) {
    view.setInt32(at, value, true);
  }
  view.setUint16(26, 1, true);
  view.setUint16(28, 8, true);
  for (let i = 0; i < 1024; i++) file[54 + i] = (i * 37) & 255;
  let url = "";
  repeat(how, (n) => {
    const row = (n * ROWS) % (height - ROWS);
    file.fill(n & 255, offset + row * width, offset + (row + ROWS) * width);
    URL.revokeObjectURL(url);
    url = URL.createObjectURL(new Blob([file], {type: "image/bmp"}));
    image.src = url;
  });
  return "";
}`;

const WORKER = `importScripts("draw.js");
onmessage = ({data: {canvas, how}}) => {
  postMessage(startDrawing(canvas, how));
  setInterval(() => postMessage(self.drawn ?? 0), 250);
};`;

// The page's own worklet.
const WORKLET = readFileSync(join(dirname(fileURLToPath(import.meta.url)),
                                  "../platform/web/speaker-worklet.js"), "utf8");

// A private X server for the browser run with a window, started at its
// first use; -noreset keeps it up between the browsers.
let display = null;
async function xDisplay() {
  if (display) return display;
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                              "tcp", "-noreset"], {stdio: ["ignore", "ignore", "ignore", "pipe"]});
  const number = await new Promise((done) => xvfb.stdio[3].once("data", (d) => done(`${d}`)));
  display = {xvfb, name: `:${number.trim()}`};
  return display;
}

async function measure(server, floorCase) {
  const browserKind = floorCase.browser ?? "";
  const windowed = browserKind.includes("window");
  const env = windowed ? {...process.env, DISPLAY: (await xDisplay()).name} : process.env;
  const browser = await launchChromium(windowed ? ["--window-size=960,780"] : [],
                                       {headless: !windowed, env,
                                        disableGpu: !browserKind.includes("gpu")});
  const page = (await browser.pages())[0] ?? await browser.newPage();
  await page.setViewport({width: 960, height: 780});
  const query = new URLSearchParams(
      {w: floorCase.width ?? 0, h: floorCase.height ?? 0, fps: floorCase.fps ?? 0});
  for (const flag of ["pads", "unlisten", "suspend", "close", "getpads", "interval"]) {
    if (floorCase[flag]) query.set(flag, "");
  }
  for (const [name, value] of [["padduty", floorCase.padDuty], ["latency", floorCase.latency],
                               ["mode", floorCase.mode], ["where", floorCase.where],
                               ["shown", floorCase.shown]]) {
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
  const drawnBefore = await page.evaluate(() => window.floor.drawn());
  await pause(seconds * 1000);
  const used = pids.reduce((sum, pid, i) => {
    const after = cpuSeconds(`/proc/${pid}/stat`);
    return after === null || before[i] === null ? sum : sum + after - before[i];
  }, 0);
  const threads = threadShares(threadsBefore, threadTimes(processes), seconds);
  const drawn = await page.evaluate(() => window.floor.drawn());
  const error = await page.evaluate(() => window.floor.error);
  await closeChromium(browser);
  return {all: used / seconds, pictures: (drawn - drawnBefore) / seconds, error, threads};
}

const site = mkdtempSync(join(tmpdir(), "kelmoran-floor-"));
writeFileSync(join(site, "floor.html"), PAGE);
writeFileSync(join(site, "worklet.js"), WORKLET);
writeFileSync(join(site, "worker.js"), WORKER);
writeFileSync(join(site, "draw.js"), DRAW);
const server = await serveSite(site);
console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
console.log(`CPU s per s of all browser processes over ${seconds} s, ` +
            `min / median / max of ${runs} runs, and pictures drawn a second (median run):`);
for (const [name, floorCase] of Object.entries(CASES)) {
  if (chosen.length > 0 && !chosen.some((c) => name.includes(c))) continue;
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await measure(server, floorCase));
  results.sort((a, b) => a.all - b.all);
  const median = results[Math.floor(results.length / 2)];
  if (median.error) {
    console.log(`| ${name} | cannot draw: ${median.error} |`);
    continue;
  }
  console.log(`| ${name} | ${results[0].all.toFixed(3)} / ${median.all.toFixed(3)} / ` +
              `${results.at(-1).all.toFixed(3)} | ${median.pictures.toFixed(0)} |`);
  if (showThreads) console.log(`    ${median.threads.join(", ")}`);
}
console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
await stopServing(server);
display?.xvfb.kill();
rmSync(site, {recursive: true, force: true});
