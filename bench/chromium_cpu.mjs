// CPU of Chromium's processes and threads from /proc, shared by the page's
// benchmarks: a process's or a thread's CPU seconds so far, the browser's
// process tree, and each thread's share over a stretch.
import {readFileSync, readdirSync} from "node:fs";
import {spawnSync} from "node:child_process";

const TICKS_PER_SECOND = Number(spawnSync("getconf", ["CLK_TCK"]).stdout.toString());

// CPU seconds (user and system) of a stat file; null once it has gone.
export function cpuSeconds(statPath) {
  try {
    const fields = readFileSync(statPath, "utf8").replace(/^.*\) /, "").split(" ");
    return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
  } catch {
    return null;
  }
}

// The browser's process and its descendants, by their --type (renderer,
// gpu-process, utility, ...; the browser process itself has none).
export function chromiumProcesses(browserPid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8").replace(/^.*\) /, "").split(" ");
      parents.set(Number(entry), Number(stat[1]));
    } catch {
      continue;
    }
  }
  const descends = (pid) => pid === browserPid || (pid > 1 && descends(parents.get(pid) ?? 0));
  const all = {};
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    let command = "";
    try {
      command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      continue;
    }
    const type = /--type=(\S+)/.exec(command)?.[1] ?? "browser";
    (all[type] ??= []).push(pid);
  }
  return all;
}

// Every thread of the processes, named "process type: thread name", with its
// CPU seconds so far; call again after a stretch and pass both to
// threadShares.
export function threadTimes(processes) {
  const times = new Map();
  for (const [type, pids] of Object.entries(processes)) {
    for (const pid of pids) {
      let tids = [];
      try {
        tids = readdirSync(`/proc/${pid}/task`);
      } catch {
        continue;
      }
      for (const tid of tids) {
        const seconds = cpuSeconds(`/proc/${pid}/task/${tid}/stat`);
        if (seconds === null) continue;
        let name = "?";
        try {
          name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
        } catch {
          continue;
        }
        times.set(`${pid}/${tid}`, {name: `${type}: ${name}`, seconds});
      }
    }
  }
  return times;
}

// The busiest threads over the stretch between two threadTimes, summed by
// name, as "name share" in CPU seconds per wall second, busiest first.
export function threadShares(before, after, wallSeconds, count = 8) {
  const byName = new Map();
  for (const [key, {name, seconds}] of after) {
    const used = seconds - (before.get(key)?.seconds ?? seconds);
    byName.set(name, (byName.get(name) ?? 0) + used);
  }
  return [...byName].filter(([, used]) => used > 0).sort((a, b) => b[1] - a[1]).slice(0, count)
    .map(([name, used]) => `${name} ${(used / wallSeconds).toFixed(3)}`);
}
