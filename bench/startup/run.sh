#!/bin/bash
# Start-up benchmark: time from exec to the start page's "load finished" record, and the UI
# process's peak resident memory (VmHWM) at that moment, for the application and for a minimal
# WebKitGTK program that shows the same page, N runs each, interleaved. Prints medians and the
# application/minimal ratios (goal: at most 1.10). Reports only; never fails on the numbers.
#
# Usage: bench/startup/run.sh [-n N] [BUILD_DIR]
#   BUILD_DIR  a build configured with -DKOVREM_BUILD_BENCH=ON -DKOVREM_TEST_LOG=ON (the record
#              comes from the test log sink); default: build-bench. Both programs must be built:
#              ninja -C BUILD_DIR kovrem minimal_webkit
# Runs inside tests/sandbox/run + tests/sandbox/with-display (it starts them itself; needs root).
set -euo pipefail

root="$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)"
runs=10
if [ "${1:-}" = "-n" ]; then
  runs="$2"
  shift 2
fi
build="$(readlink -f "${1:-$root/build-bench}")"
kovrem="$build/src/kovrem"
minimal="$build/bench/startup/minimal_webkit"
for program in "$kovrem" "$minimal"; do
  if [ ! -x "$program" ]; then
    echo "bench/startup/run.sh: $program is missing (ninja -C $build kovrem minimal_webkit)" >&2
    exit 2
  fi
done

if [ -z "${KOVREM_SANDBOX:-}" ]; then
  exec "$root/tests/sandbox/run" "$root/tests/sandbox/with-display" "$(readlink -f "$0")" -n "$runs" "$build"
fi

exec python3 - "$runs" "$kovrem" "$minimal" <<'PY'
import os, re, select, shutil, signal, statistics, subprocess, sys, tempfile, time

runs, programs = int(sys.argv[1]), {"kovrem": sys.argv[2], "minimal": sys.argv[3]}
finished = re.compile(rb"load finished: kovrem://localhost/index\.html$", re.M)


def once(binary):
    home = tempfile.mkdtemp(prefix="bench-home-")
    env = dict(os.environ, HOME=home)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)
    start = time.monotonic()
    proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    seen, elapsed, peak = b"", None, None
    try:
        while time.monotonic() - start < 60:
            ready, _, _ = select.select([proc.stderr], [], [], 1)
            if not ready:
                continue
            chunk = os.read(proc.stderr.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
            if finished.search(seen):
                elapsed = time.monotonic() - start
                with open(f"/proc/{proc.pid}/status") as status:
                    peak = int(re.search(r"^VmHWM:\s+(\d+) kB", status.read(), re.M).group(1))
                break
    finally:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(proc.pid, sig)
                proc.wait(3)
                break
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)
    if elapsed is None:
        print(f"  {binary}: no load-finished record; stderr ends: {seen[-400:].decode(errors='replace')}")
    return elapsed, peak


results = {name: ([], []) for name in programs}
once(programs["minimal"])  # warm the file cache for both
once(programs["kovrem"])
for i in range(runs):
    for name, binary in programs.items():
        elapsed, peak = once(binary)
        if elapsed is not None:
            results[name][0].append(elapsed * 1000)
            results[name][1].append(peak / 1024)

print(f"start-up to the start page's load-finished, {runs} runs each (UI process peak RSS at that moment)")
print(f"{'program':<10}{'median ms':>11}{'min ms':>9}{'max ms':>9}{'median MiB':>12}{'runs':>6}")
medians = {}
for name, (times, peaks) in results.items():
    if not times:
        print(f"{name:<10}{'-':>11}{'-':>9}{'-':>9}{'-':>12}{0:>6}")
        continue
    medians[name] = (statistics.median(times), statistics.median(peaks))
    print(f"{name:<10}{medians[name][0]:>11.1f}{min(times):>9.1f}{max(times):>9.1f}"
          f"{medians[name][1]:>12.1f}{len(times):>6}")
if len(medians) == 2:
    t = medians["kovrem"][0] / medians["minimal"][0]
    m = medians["kovrem"][1] / medians["minimal"][1]
    verdict = lambda r: "within" if r <= 1.10 else "above"
    print(f"ratio kovrem/minimal: time {t:.3f} ({verdict(t)} the goal 1.10), "
          f"peak RSS {m:.3f} ({verdict(m)} the goal 1.10)")
PY
