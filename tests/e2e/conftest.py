"""Fixtures for end-to-end tests. They run inside tests/sandbox/run + tests/sandbox/with-display
(CTest starts them so): a private network, /etc/hosts and trusted test CA, Xvfb with openbox.

  home            a fresh, empty HOME folder for the program under test
  panel           PanelServer on 127.0.0.1:443 (https://panel.kovrem.test/), "/" serves a small page;
                  .route(path, body | json_body= | handler=), .requests, .wait_request(path),
                  .reports / .wait_report(match) for what pages post with __report({...}),
                  .connections, .stop() / .start(cert="untrusted")
  start_app       start_app(binary=KOVREM_BIN, *args, env={}) -> AppProcess: .wait_log(regex),
                  .mark(), .wait_exit(), .window() -> x11.Window, .stop(), .signal(sig)
  app             the application, started after the panel with its default page
  fake_command    fake_command(name, status=0) -> FakeCommand early on the program's PATH
  xdg_open        fake_command("xdg-open"): .calls(), .wait_call(), .set_status(n)
  hosts           Hosts: .set([(name, address), ...]) rewrites /etc/hosts for this test
  screenshot      screenshot(name="screen") -> path of a PNG of the screen, kept in artifacts/
  artifacts       this test's folder under tests/e2e/artifacts/ (screenshot, logs and the panel's
                  records are left there when the test fails)
"""

import os
import re
import shutil
from pathlib import Path

import pytest

from harness import x11
from harness.app import AppProcess
from harness.fakes import FakeCommand
from harness.net import Hosts
from harness.panel import DEFAULT_PAGE, PanelServer

ARTIFACTS = Path(__file__).resolve().parent / "artifacts"


def pytest_configure(config):
    if os.environ.get("KOVREM_SANDBOX") != "1":
        raise pytest.UsageError("run the end-to-end tests inside tests/sandbox/run "
                                "(e.g. tests/sandbox/run tests/sandbox/with-display python3 -m pytest ...)")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.skipped and not hasattr(report, "wasxfail") and _skips_fail():
        # scripts/test has installed everything the tests need: a skip means a broken environment.
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else report.longrepr
        report.outcome = "failed"
        report.longrepr = (f"skipped, but KOVREM_REQUIRE_TEST_TOOLS is set (scripts/test): {reason}\n"
                           "scripts/bootstrap installs everything the tests need; a skip is allowed "
                           "only outside scripts/test")
    setattr(item, f"report_{report.when}", report)


def _skips_fail():
    return os.environ.get("KOVREM_REQUIRE_TEST_TOOLS", "0") not in ("", "0")


def _failed(request):
    return any(getattr(getattr(request.node, f"report_{when}", None), "failed", False)
               for when in ("setup", "call"))


def kovrem_bin():
    path = os.environ.get("KOVREM_BIN")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("KOVREM_BIN must name the test build of the kovrem executable")
    return path


@pytest.fixture
def artifacts(request):
    name = re.sub(r"[^\w.-]+", "-", request.node.nodeid).strip("-")
    # The same file may run at once under another window manager: each keeps its own folder.
    wm = os.environ.get("SANDBOX_WM", "openbox")
    folder = ARTIFACTS / (name if wm == "openbox" else f"{wm}-{name}")
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    yield folder
    if not any(folder.iterdir()):
        folder.rmdir()


@pytest.fixture
def screenshot(artifacts):
    return lambda name="screen": x11.screenshot(artifacts / f"{name}.png")


@pytest.fixture
def home(tmp_path):
    folder = tmp_path / "home"
    folder.mkdir()
    return folder


@pytest.fixture
def fake_bin(tmp_path):
    folder = tmp_path / "bin"
    folder.mkdir()
    return folder


@pytest.fixture
def fake_command(fake_bin):
    return lambda name, status=0: FakeCommand(fake_bin, name, status)


@pytest.fixture
def xdg_open(fake_command):
    return fake_command("xdg-open")


@pytest.fixture
def hosts():
    h = Hosts()
    yield h
    h.restore()


@pytest.fixture
def panel(request, artifacts):
    server = PanelServer()
    server.route("/", DEFAULT_PAGE)
    server.start()
    yield server
    server.stop()
    if _failed(request):
        lines = []
        for r in server.requests:
            lines.append(f"{r.method} {r.path}")
            lines += [f"  {k}: {v}" for k, v in r.headers.items()]
        lines += ["", "reports:"] + [repr(r) for r in server.reports]
        (artifacts / "panel-requests.txt").write_text("\n".join(lines) + "\n")


@pytest.fixture
def start_app(request, home, fake_bin, tmp_path, artifacts):
    started = []

    def start(binary=None, *args, env=None):
        environment = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            environment.pop(name, None)
        environment.update(HOME=str(home), PATH=f"{fake_bin}:{os.environ['PATH']}")
        environment.update(env or {})
        binary = binary or kovrem_bin()
        name = f"{Path(binary).name}-{len(started) + 1}"
        process = AppProcess([binary, *args], environment, tmp_path, name)
        started.append(process)
        return process

    yield start

    failed = _failed(request)
    if failed and any(p.returncode is None for p in started):
        x11.screenshot(artifacts / "failure.png")
    for process in started:
        process.stop()
        if failed:
            shutil.copy(process.stderr_path, artifacts)
            shutil.copy(process.stdout_path, artifacts)
            print(f"--- {process.argv[0]} (status {process.returncode}), stderr ends:\n{process.log_tail()}")
    if failed:
        print(f"artifacts: {artifacts}")


@pytest.fixture
def app(panel, start_app):
    return start_app()
