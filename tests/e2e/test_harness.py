"""The harness's own check, on a stand-in WebKitGTK program instead of the application."""

import os
import socket

import pytest

from harness.net import unresponsive
from harness.panel import REPORT_SCRIPT


def test_standin_loads_panel_shows_window_and_closes_through_the_window_manager(panel, start_app,
                                                                                screenshot):
    panel.route("/", f"""<!doctype html><title>Panel</title>{REPORT_SCRIPT}<h1>Panel</h1>
        <script>requestAnimationFrame(() => __report({{shown: location.href}}));</script>""")
    standin = start_app(os.environ["KOVREM_STANDIN"])

    standin.wait_log(r"^load-finished https://panel\.kovrem\.test/$")
    assert panel.wait_request("/").header("Host") == "panel.kovrem.test"
    panel.wait_report({"shown": "https://panel.kovrem.test/"})

    window = standin.window("Kovrem")
    geometry = window.geometry()
    assert (geometry.width, geometry.height) == (1400, 900)
    assert window.frame_extents()[2] > 0  # openbox framed it
    assert screenshot("standin").stat().st_size > 0

    window.close()
    assert standin.wait_exit(10) == 0


def test_unresponsive_address_lets_connects_time_out():
    with unresponsive("127.0.0.9", 443):
        with pytest.raises(TimeoutError):
            socket.create_connection(("127.0.0.9", 443), timeout=1)
