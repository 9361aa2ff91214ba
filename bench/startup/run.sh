#!/bin/bash
# Start-up benchmark: the application as shipped against a minimal WebKitGTK program that shows the
# same start page with a stub bridge (both keep the page: the sandbox has no network, so the panel
# cannot be reached). N runs each, interleaved; medians and application/minimal ratios (goal: at
# most 1.10). Reports only; never judges the numbers, but a run that fails is an error.
#
# Both clocks run from exec to the start page's first request for its font, noted by a preloaded
# library (font_request_probe) at the WebKitGTK call through which both programs serve the page.
# At that moment every process of the program is stopped and its memory read: the UI process's
# peak resident memory (VmHWM), and over the UI, web and network processes together the sum of
# their peaks and of their proportional set sizes (shared pages counted once).
#
# Usage: bench/startup/run.sh [-n N] [--any-build] [BUILD_DIR]
#   --any-build  accept a test build too (to check that the benchmark runs; its figures mean nothing)
#   BUILD_DIR  a production build (no KOVREM_TEST_LOG, the live panel host) configured with
#              -DKOVREM_BUILD_BENCH=ON; default: build-bench. Build the three targets first:
#              ninja -C BUILD_DIR kovrem minimal_webkit font_request_probe
# Runs inside tests/sandbox/run + tests/sandbox/with-display (it starts them itself; needs root).
set -euo pipefail

root="$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)"
runs=10
any_build=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    --any-build) any_build="--any-build"; shift ;;
    *) break ;;
  esac
done
build="$(readlink -f "${1:-$root/build-bench}")"
kovrem="$build/src/kovrem"
minimal="$build/bench/startup/minimal_webkit"
probe="$build/bench/startup/font_request_probe.so"
for file in "$kovrem" "$minimal" "$probe"; do
  if [ ! -f "$file" ]; then
    echo "bench/startup/run.sh: $file is missing (ninja -C $build kovrem minimal_webkit font_request_probe)" >&2
    exit 2
  fi
done
if [ -z "$any_build" ] && { grep -q '^KOVREM_TEST_LOG:BOOL=ON' "$build/CMakeCache.txt" ||
   grep -q '^PANEL_KONAK:STRING=panel.kovrem.test' "$build/CMakeCache.txt"; }; then
  echo "bench/startup/run.sh: $build is a test build; configure a production one (no KOVREM_TEST_LOG, the live panel host)" >&2
  exit 2
fi

if [ -z "${KOVREM_SANDBOX:-}" ]; then
  exec "$root/tests/sandbox/run" "$root/tests/sandbox/with-display" "$(readlink -f "$0")" -n "$runs" \
    $any_build "$build"
fi

exec python3 - "$runs" "$probe" "$kovrem" "$minimal" <<'PY'
import os, re, select, shutil, signal, statistics, subprocess, sys, tempfile, time

runs, probe = int(sys.argv[1]), sys.argv[2]
programs = {"kovrem": sys.argv[3], "minimal": sys.argv[4]}
marker = re.compile(rb"font requested at (\d+)\.(\d{9})$", re.M)


def session_processes(sid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == sid:  # the session id, after state, ppid and pgrp
            found.append(int(entry))
    return found


def memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        hwm = int(re.search(r"^VmHWM:\s+(\d+) kB", status.read(), re.M).group(1))
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        pss = int(re.search(r"^Pss:\s+(\d+) kB", rollup.read(), re.M).group(1))
    return hwm, pss


def once(name, binary):
    home = tempfile.mkdtemp(prefix="bench-home-")
    env = dict(os.environ, HOME=home, LD_PRELOAD=probe)
    for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(var, None)
    start = time.monotonic()
    proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    seen, result = b"", None
    try:
        while time.monotonic() - start < 60 and result is None:
            ready, _, _ = select.select([proc.stderr], [], [], 1)
            if not ready:
                continue
            chunk = os.read(proc.stderr.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
            found = marker.search(seen)
            if not found:
                continue
            elapsed = int(found.group(1)) + int(found.group(2)) / 1e9 - start
            pids = session_processes(proc.pid)
            for pid in pids:
                os.kill(pid, signal.SIGSTOP)
            kinds = {}
            for pid in pids:
                try:
                    with open(f"/proc/{pid}/comm") as comm:
                        kinds[pid] = comm.read().strip()
                except OSError:
                    pass
            usage = {pid: memory_kib(pid) for pid in kinds}
            result = (elapsed * 1000, usage[proc.pid][0] / 1024,
                      sum(h for h, _ in usage.values()) / 1024, sum(p for _, p in usage.values()) / 1024,
                      sorted(kinds.values()))
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)
    if result is None:
        sys.exit(f"{name}: the start page never asked for its font within 60 s; "
                 f"stderr ends: {seen[-400:].decode(errors='replace')}")
    return result


results = {name: [] for name in programs}
for name, binary in programs.items():
    once(name, binary)  # warms the file cache
for i in range(runs):
    for name, binary in programs.items():
        results[name].append(once(name, binary))

print(f"start-up to the start page's font request, {runs} runs each, medians")
print(f"{'program':<10}{'ms':>9}{'min ms':>9}{'max ms':>9}{'UI peak MiB':>13}"
      f"{'all peaks MiB':>15}{'all PSS MiB':>13}  processes")
medians = {}
for name, rows in results.items():
    columns = list(zip(*rows))
    medians[name] = [statistics.median(c) for c in columns[:4]]
    print(f"{name:<10}{medians[name][0]:>9.1f}{min(columns[0]):>9.1f}{max(columns[0]):>9.1f}"
          f"{medians[name][1]:>13.1f}{medians[name][2]:>15.1f}{medians[name][3]:>13.1f}  "
          f"{' '.join(rows[-1][4])}")
ratios = [k / m for k, m in zip(medians["kovrem"], medians["minimal"])]
verdict = lambda r: "within" if r <= 1.10 else "above"
print("ratio kovrem/minimal (goal at most 1.10): " +
      ", ".join(f"{what} {r:.3f} ({verdict(r)})"
                for what, r in zip(("time", "UI peak", "all peaks", "all PSS"), ratios)))
PY
