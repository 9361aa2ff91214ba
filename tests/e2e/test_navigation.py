"""The navigation policy in the application: panel pages stay in the window; other web, mail and
telephone addresses are cancelled there and handed to the system's default handler (a fake
xdg-open); other schemes go nowhere; new windows are never made.

The panel page runs what the test sends it (harness.page_commands). Requests for new windows need a user's click, which xdotool gives."""

import pytest

from harness.page_commands import PageCommands, command_page, link_click, window_answers
from harness.panel import REPORT_SCRIPT

HOST = "panel.kovrem.test"
PANEL = f"https://{HOST}/"

def cover_page(on_click):
    """Script that covers the page with a button whose click handler is on_click."""
    return ("(function () { const b = document.createElement('button');"
            "b.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh';"
            f"b.onclick = function () {{ {on_click} }}; document.body.replaceChildren(b);"
            "__report({kapli: true}); })();")


@pytest.fixture
def started(panel, start_app, xdg_open):
    panel.route("/", command_page())
    panel.route("/ikinci", command_page())
    driver = PageCommands(panel)
    app = start_app()
    panel.wait_report({"hazir": PANEL})
    return app, driver, xdg_open


def test_outside_addresses_go_to_the_system_and_panel_pages_stay(started, panel):
    app, page, xdg_open = started
    calls = 0

    def opened(address, script):
        nonlocal calls
        page.run(script)
        calls += 1
        assert xdg_open.wait_call(calls) == [address]

    # Other hosts (a sub-domain of the panel's too), plain http to the panel, mail and telephone.
    opened("https://baska.example/sayfa?a=1#b", "location.href = 'https://baska.example/sayfa?a=1#b';")
    opened(f"https://alt.{HOST}/", link_click(f"https://alt.{HOST}/"))
    opened(f"http://{HOST}/x", link_click(f"http://{HOST}/x"))
    opened("mailto:destek@example.com?subject=Merhaba", link_click("mailto:destek@example.com?subject=Merhaba"))
    opened("tel:+905551112233", link_click("tel:+905551112233"))
    app.wait_log(r"\[info\] dunro_kovrem_lib: sistem tarayıcısında açıldı: tel:\+905551112233$")

    # A sub-frame that loads another web host stays empty; the address goes outside.
    opened("https://baska.example/cerceve",
           "const f = document.createElement('iframe'); f.src = 'https://baska.example/cerceve';"
           "document.body.appendChild(f);")

    # Other schemes: nothing is opened. A panel frame loaded after them shows they have been decided.
    panel.route("/cerceve", f"<!doctype html>{REPORT_SCRIPT}<script>__report({{cerceve: true}})</script>")
    for href in ("file:///etc/hostname", "ftp://example.com/a", "sms:+905551112233", "javascript:void(0)"):
        page.run(link_click(href))
    page.run("const g = document.createElement('iframe'); g.src = '/cerceve'; document.body.appendChild(g);"
             "const h = document.createElement('iframe'); h.srcdoc = '<p>x</p>'; document.body.appendChild(h);")
    panel.wait_report({"cerceve": True})
    # The failed open is only logged; the navigation stays cancelled.
    xdg_open.set_status(4)
    opened("https://kapali.example/", link_click("https://kapali.example/"))
    app.wait_log(r"\[warn(ing)?\] dunro_kovrem_lib: bağlantı açılamadı https://kapali\.example/: ")
    assert len(xdg_open.calls()) == calls

    # A panel address with a port, capitals and a user name is still the panel: it loads here.
    page.run(f"location.href = 'HTTPS://user@{HOST.upper()}:443/ikinci';")
    app.wait_log(rf"load finished: https://user@{HOST}/ikinci$")
    panel.wait_request("/ikinci")
    assert len(xdg_open.calls()) == calls
    assert not app.find_log(r"load finished: https?://(?!(user@)?panel\.kovrem\.test/)")


def test_new_windows_are_never_made(started, panel):
    app, page, xdg_open = started
    window = app.window()
    size = window.geometry()

    def click_through(on_click):
        page.run(cover_page(on_click))
        panel.wait_report({"kapli": True})
        panel.reports.clear()
        window.click(size.width // 2, size.height // 2)

    # window.open with an outside address: handed to the system.
    click_through("window.open('https://baska.example/acilir');")
    assert xdg_open.wait_call(1) == ["https://baska.example/acilir"]
    # A link with a new-window target to a panel page: the system's browser, not the application.
    click_through("const a = document.createElement('a'); a.href = '/yeni'; a.target = '_blank'; a.click();")
    assert xdg_open.wait_call(2) == [f"{PANEL}yeni"]
    # window.open without an address or with the blank page opens nothing anywhere.
    click_through("window.open(); window.open('about:blank'); window.open('https://son.example/');")
    assert xdg_open.wait_call(3) == ["https://son.example/"]
    assert len(xdg_open.calls()) == 3
    assert not panel.requests_to("/yeni")
    assert app.window().wid == window.wid


def test_a_handler_that_stays_in_the_foreground_never_freezes_the_window(started, panel):
    # On many desktops xdg-open lives as long as the browser or mail program it started.
    app, page, xdg_open = started
    xdg_open.set_sleep(10)

    page.run(link_click("https://baska.example/uzun"))
    assert xdg_open.wait_call(1) == ["https://baska.example/uzun"]
    window_answers(page, panel, app, "bir")
    # A second outside address while the first handler still runs.
    page.run(link_click("mailto:destek@example.com"))
    assert xdg_open.wait_call(2) == ["mailto:destek@example.com"]
    window_answers(page, panel, app, "iki")
    assert not app.find_log(r"sistem tarayıcısında açıldı")

    # When the handler ends, the outcome is logged as before; the handler got only the standard
    # descriptors.
    app.wait_log(r"\[info\] dunro_kovrem_lib: sistem tarayıcısında açıldı: https://baska\.example/uzun$", timeout=20)
    app.wait_log(r"\[info\] dunro_kovrem_lib: sistem tarayıcısında açıldı: mailto:destek@example\.com$", timeout=20)
    assert xdg_open.descriptors() == [[], []]
