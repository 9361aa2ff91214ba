"""Downloads in the application: files the panel offers land in $HOME/Downloads under the name the
server suggests, a taken name gets the next free number (before the last dot), nothing existing is
overwritten, what the web view cannot show is downloaded too, and the page hears of each end through __kovremBildir (here a spy that the test page
defines after the page script, which reports to the test panel)."""

import pytest

from harness.page_commands import PageCommands, command_page, link_click
from harness.panel import Response

SPY = """<script>
window.__kovremBildir = function (metin, basarili) { __report({bildirim: metin, basarili: basarili}); };
</script>"""

SAVED = " · İndirilenler klasörüne kaydedildi"
FAILED = "İndirme tamamlanamadı. Yeniden deneyin."


def attachment(name, bodies, content_type="application/octet-stream"):
    """A handler that offers the next of `bodies` as an attachment named `name`."""
    bodies = iter(bodies)

    def handler(_request):
        return Response(200, next(bodies), {"Content-Type": content_type,
                                            "Content-Disposition": f'attachment; filename="{name}"'})
    return handler


@pytest.fixture
def started(panel, start_app, home):
    # A fresh home without a Downloads folder: the first download makes it.
    panel.route("/", command_page(SPY))
    page = PageCommands(panel)
    app = start_app()
    panel.wait_report({"hazir": "https://panel.kovrem.test/"})
    return app, page, home / "Downloads"


def test_downloads_land_in_downloads_numbered_and_announced(started, panel):
    app, page, downloads = started
    notices = []

    def download(script, notice, ok=True):
        page.run(script)
        panel.wait_report(lambda r: isinstance(r, dict) and "bildirim" in r and r not in notices)
        found = [r for r in panel.reports if isinstance(r, dict) and "bildirim" in r and r not in notices]
        assert found == [{"bildirim": notice, "basarili": ok}]
        notices.extend(found)

    panel.route("/rapor", handler=attachment("rapor.pdf", [b"birinci", b"ikinci"], "application/pdf"))
    download(link_click("/rapor"), f"İndirildi: rapor.pdf{SAVED}")
    download(link_click("/rapor"), f"İndirildi: rapor (1).pdf{SAVED}")
    assert (downloads / "rapor.pdf").read_bytes() == b"birinci"
    assert (downloads / "rapor (1).pdf").read_bytes() == b"ikinci"

    # Several dots: the number goes before the last one.
    panel.route("/yedek", handler=attachment("yedek.sql.gz", [b"1", b"2", b"3"], "application/gzip"))
    download(link_click("/yedek"), f"İndirildi: yedek.sql.gz{SAVED}")
    download(link_click("/yedek"), f"İndirildi: yedek.sql (1).gz{SAVED}")
    download(link_click("/yedek"), f"İndirildi: yedek.sql (2).gz{SAVED}")
    assert [(downloads / n).read_bytes() for n in ("yedek.sql.gz", "yedek.sql (1).gz", "yedek.sql (2).gz")] == \
        [b"1", b"2", b"3"]

    # The download attribute of a link, on a page the web view could show.
    panel.route("/liste", "a;b\n1;2\n", content_type="text/csv")
    download(link_click("/liste", download="müşteriler.csv"), f"İndirildi: müşteriler.csv{SAVED}")
    assert (downloads / "müşteriler.csv").read_text() == "a;b\n1;2\n"

    # A type the web view cannot show is downloaded instead of shown.
    panel.route("/ozel", b"\x00\x01", content_type="application/x-kovrem-ozel")
    download(link_click("/ozel"), f"İndirildi: ozel{SAVED}")
    assert (downloads / "ozel").read_bytes() == b"\x00\x01"

    # The server drops the connection before the whole file came: the failure notice.
    panel.route("/kesik", b"yarim", headers={"Content-Disposition": 'attachment; filename="kesik.zip"',
                                             "Content-Length": "1000000"}, content_type="application/zip")
    download(link_click("/kesik"), FAILED, ok=False)

    # The page stayed where it was.
    assert not app.find_log(r"load finished: (?!kovrem://localhost/index\.html$|https://panel\.kovrem\.test/$)")
