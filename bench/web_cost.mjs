// What the browser version costs, in headless Chromium: the bytes the page
// loads, the time from navigation to its first picture, and the CPU of the
// tab's renderer and of all the browser's processes in the attract display
// and in a game, with sound and without (a browser without Web Audio), each
// as min / median / max of RUNS runs; with the window program's CPU in the
// same states under Xvfb beside it.
// Usage: node bench/web_cost.mjs KELMORAN_BINARY SITE_DIR [SECONDS] [RUNS] [--tab-only]
//        [--threads]
// (--tab-only: the tab's state table alone, without the visits and the window;
// --threads: the busiest threads of each measured stretch as it ends)
import {spawn, spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, rmSync} from "node:fs";
import {loadavg, tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {closeChromium, launchChromium, pause, serveSite, stopServing}
  from "../tests/web/browser.mjs";
import {chromiumProcesses, cpuSeconds, threadShares, threadTimes} from "./chromium_cpu.mjs";

const [binary, site] = process.argv.slice(2, 4).map((path) => resolve(path));
const seconds = Number(process.argv[4] ?? 10);
const runs = Number(process.argv[5] ?? 3);
const tabOnly = process.argv.includes("--tab-only");
const showThreads = process.argv.includes("--threads");
const source = join(dirname(fileURLToPath(import.meta.url)), "..");
// CPU seconds per wall second of these processes over the measured time (a
// process that ends meanwhile, such as a browser's helper, counts 0), and
// with --threads the busiest threads of the browser.
async function cpuShare(pids, processes = null) {
  const before = pids.map((pid) => cpuSeconds(`/proc/${pid}/stat`));
  const threadsBefore = showThreads && processes ? threadTimes(processes) : null;
  await pause(seconds * 1000);
  if (threadsBefore) {
    console.log(`    ${threadShares(threadsBefore, threadTimes(processes), seconds).join(", ")}`);
  }
  return pids.map((pid, i) => {
    const after = cpuSeconds(`/proc/${pid}/stat`);
    return after === null || before[i] === null ? 0 : (after - before[i]) / seconds;
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (share) => share.toFixed(3);
const spread = (values) =>
  `${format(Math.min(...values))} / ${format(median(values))} / ${format(Math.max(...values))}`;
const STATES = ["attract display", "a game, piece falling untouched"];

async function measureVisits() {
  const server = await serveSite(site);
  const browser = await launchChromium();
  const firstFrames = [];
  let firstBytes = 0, bytes = 0;
  for (let visit = 0; visit < 5; visit++) {
    const page = await browser.newPage();
    server.bytesSent = 0;
    await page.goto(server.url, {waitUntil: "load"});
    await page.waitForFunction(() => window.kelmoranFirstFrame !== undefined);
    firstFrames.push(await page.evaluate(() => window.kelmoranFirstFrame));
    // The first visit with what the service worker fetches to cache the build.
    if (visit === 0) {
      await page.waitForFunction(async () => navigator.serviceWorker.controller !== null &&
                                              (await caches.keys()).length > 0);
      firstBytes = server.bytesSent;
    }
    bytes = server.bytesSent;
    await page.close();
  }
  console.log(`first visit, the page, all it loads and the offline copy: ${firstBytes} bytes`);
  console.log(`a later visit: ${bytes} bytes`);
  console.log(`navigation to first picture: median ${median(firstFrames).toFixed(0)} ms ` +
              `of ${firstFrames.map((t) => t.toFixed(0)).join(", ")}`);
  await closeChromium(browser);
  await stopServing(server);
}

// One run of the tab in both states, in a browser of its own: the renderer's
// share, that of all the browser's processes, and the program's yields to the
// page a second. Without sound the page finds no Web Audio, as in a browser
// that has none.
async function measureTab(server, withSound) {
  const browser = await launchChromium();
  const page = await browser.newPage();
  if (!withSound) {
    await page.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  await page.setViewport({width: 960, height: 780});
  await page.goto(server.url);
  await page.waitForFunction(() => window.kelmoranFirstFrame !== undefined);
  await page.keyboard.press("Enter");  // the key that starts the sound
  await pause(2000);
  await page.evaluate(() => {
    window.yields = 0;
    window.pictures = 0;
    const sleep = kelmoranPage.sleep, put = kelmoranPage.put;
    kelmoranPage.sleep = (milliseconds, wakeUp) => {
      window.yields++;
      sleep(milliseconds, wakeUp);
    };
    kelmoranPage.put = (...args) => {
      window.pictures++;
      put(...args);
    };
  });
  const shares = {};
  for (const state of STATES) {
    if (state.startsWith("a game")) {
      await page.keyboard.press("Space");
      await pause(4000);
    }
    const processes = chromiumProcesses(browser.process().pid);
    const renderers = processes.renderer ?? [];
    const all = Object.values(processes).flat();
    const counts = () => page.evaluate(() => [window.yields, window.pictures]);
    const [yields, pictures] = await counts();
    if (showThreads) console.log(`  ${withSound ? "sound" : "no sound"}, ${state}:`);
    const measured = await cpuShare(all, processes);
    const sum = (pids) => pids.reduce((total, pid) => total + measured[all.indexOf(pid)], 0);
    const [yieldsAfter, picturesAfter] = await counts();
    shares[state] = {renderer: sum(renderers), all: sum(all),
                     yields: (yieldsAfter - yields) / seconds,
                     pictures: (picturesAfter - pictures) / seconds};
  }
  await closeChromium(browser);
  return shares;
}

async function measureBrowser() {
  const server = await serveSite(site);
  console.log(`\nCPU s per s over ${seconds} s, min / median / max of ${runs} runs:`);
  console.log("| state | sound | renderer | all browser processes | yields/s | pictures/s |");
  console.log("|---|---|---|---|---|---|");
  for (const withSound of [true, false]) {
    const results = [];
    for (let run = 0; run < runs; run++) results.push(await measureTab(server, withSound));
    for (const state of STATES) {
      const of = (key) => results.map((result) => result[state][key]);
      console.log(`| ${state} | ${withSound ? "on" : "none"} | ${spread(of("renderer"))} | ` +
                  `${spread(of("all"))} | ${median(of("yields")).toFixed(0)} | ` +
                  `${median(of("pictures")).toFixed(0)} |`);
    }
  }
  await stopServing(server);
}

// The window program under a private Xvfb, with settings and data folders of
// its own, in the same two states.
async function measureWindow() {
  const scratch = mkdtempSync(join(tmpdir(), "kelmoran-bench-"));
  for (const name of ["klmoran.bin", "hi.dat"]) {
    copyFileSync(join(source, "data", name), join(scratch, name));
  }
  // Without -noreset the server resets when its last client goes.
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                              "tcp", "-noreset"], {stdio: ["ignore", "ignore", "ignore", "pipe"]});
  const display = await new Promise((done) => xvfb.stdio[3].once("data", (d) => done(`:${d}`.trim())));
  const env = {...process.env, DISPLAY: display, SDL_AUDIODRIVER: "dummy", HOME: scratch,
               XDG_CONFIG_HOME: join(scratch, "config"), XDG_DATA_HOME: join(scratch, "data")};
  const results = [];
  for (let run = 0; run < runs; run++) {
    const game = spawn(binary, [], {cwd: scratch, env, stdio: "ignore"});
    await pause(3000);
    const shares = {};
    for (const state of STATES) {
      if (state.startsWith("a game")) {
        spawnSync("xdotool", ["search", "--sync", "--name", "^Kelmoran$", "windowfocus", "--sync",
                              "key", "space"], {env});
        await pause(4000);
      }
      [shares[state]] = await cpuShare([game.pid]);
    }
    results.push(shares);
    game.kill();
    await new Promise((done) => game.once("exit", done));
  }
  for (const state of STATES) {
    console.log(`window, ${state}: ${spread(results.map((result) => result[state]))} CPU s per s`);
  }
  xvfb.kill();
  rmSync(scratch, {recursive: true, force: true});
}

console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
if (!tabOnly) await measureVisits();
await measureBrowser();
if (!tabOnly) await measureWindow();
console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
