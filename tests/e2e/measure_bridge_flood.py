"""Measurements, not tests (CTest does not run this file): the UI process's resident memory while
a panel page floods the IPC scheme with requests that carry a wrong key, and the start page's
time to its failure text after reloads while the panel's address swallows connections. Run by
hand inside the sandbox, from tests/e2e, with KOVREM_BIN and KOVREM_STANDIN set as CTest sets them:
  ../sandbox/run ../sandbox/with-display python3 -m pytest -q -s measure_bridge_flood.py"""

import itertools
import json
import re
import time

import pytest

from test_bridge_attacks import PAGE, PANEL, rss_mib
from harness.inspector import Inspector
from harness.net import unresponsive
from test_start_page import HOST, START_PAGE, wait_failed

_ports = itertools.count(9701)

FLOOD = """(() => {
  const headers = HEADERS;
  if (FILL) headers["X-Fill"] = "a".repeat(FILL);
  const body = SIZE ? new Uint8Array(SIZE).fill(32) : "{}";
  window.__flood = {settled: 0};
  for (let i = 0; i < COUNT; i++)
    fetch("ipc://localhost/panel_adresi", {method: "POST", headers, body})
      .then(() => {}, () => {}).finally(() => window.__flood.settled++);
  return true;
})()"""

WRONG_KEY = {"Content-Type": "application/json", "Shell-Invoke-Key": "0" * 32}
CASES = {
    "60 x 8 MiB header": (60, 8 << 20, 0),
    "150 x 8 MiB header": (150, 8 << 20, 0),
    "400 x 1 MB body": (400, 0, 1_000_000),
    "20000 tiny": (20000, 0, 0),
}


@pytest.mark.parametrize("case", list(CASES))
def test_measure(case, panel, start_app):
    count, fill, size = CASES[case]
    panel.route("/", PAGE)
    port = next(_ports)
    app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
    inspector = Inspector(port)
    inspector.poll(f"location.href === {PANEL!r} && document.readyState === 'complete'", 20)
    time.sleep(2)
    before = rss_mib(app.pid)
    script = FLOOD.replace("HEADERS", json.dumps(WRONG_KEY)).replace("FILL", str(fill)).replace("SIZE", str(size)).replace("COUNT", str(count))
    inspector.evaluate(script, timeout=60)
    peak, samples = before, []
    for _ in range(40):
        time.sleep(0.5)
        now = rss_mib(app.pid)
        peak = max(peak, now)
        samples.append(now)
    settled = inspector.evaluate("window.__flood.settled", timeout=30)
    print(f"\n{case}: before {before:.0f} MiB, peak {peak:.0f} MiB, after 20 s {samples[-1]:.0f} MiB, "
          f"settled {settled}/{count}")
    inspector.close()


@pytest.mark.parametrize("reloads", [0, 10, 30])
def test_measure_probe_after_reloads(reloads, start_app, hosts):
    """Seconds from the last reload (or the start page's load) to the failure text while the
    panel's only address swallows connections."""
    hosts.set([(HOST, "127.0.0.1")])
    with unresponsive("127.0.0.1", 443):
        port = next(_ports)
        app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
        inspector = Inspector(port)
        app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
        last = time.monotonic()
        window = app.window()
        for _ in range(reloads):
            window.key("ctrl+r")
            last = time.monotonic()
            time.sleep(0.3)
        wait_failed(inspector, timeout=90)
        print(f"\n{reloads} reloads: the failure {time.monotonic() - last:.1f} s after the last one")
        inspector.close()
