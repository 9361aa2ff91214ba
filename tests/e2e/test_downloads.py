"""Downloads in the application: files the panel offers land in $HOME/Downloads under the name the
server suggests, a taken name gets the next free number (before the last dot), nothing existing is
overwritten, what the web view cannot show is downloaded too, and the page hears of each end through __kovremBildir (here a spy that the test page
defines after the page script, which reports to the test panel). A download that fails leaves no file
behind, compressed answers are judged by what arrived, and hostile or unusable names still give a
file inside Downloads. Downloads at once never share a name, and nothing is written through what
holds the name of the web view's partial file."""

import gzip
import os
import threading

import pytest

from harness.page_commands import PageCommands, command_page, link_click
from harness.panel import Response

SPY = """<script>
window.__kovremBildir = function (metin, basarili) { __report({bildirim: metin, basarili: basarili}); };
</script>"""

SAVED = " · İndirilenler klasörüne kaydedildi"
FAILED = "İndirme tamamlanamadı. Yeniden deneyin."


def attachment(name, bodies, content_type="application/octet-stream", headers=None, version="HTTP/1.0"):
    """A handler that offers the next of `bodies` as an attachment named `name`."""
    bodies = iter(bodies)

    def handler(_request):
        return Response(200, next(bodies), {"Content-Type": content_type,
                                            "Content-Disposition": f'attachment; filename="{name}"',
                                            **(headers or {})}, version)
    return handler


def notices(panel):
    return [r for r in panel.reports if isinstance(r, dict) and "bildirim" in r]


class Notices:
    """Runs a download script in the page and checks the one notice it brings."""

    def __init__(self, panel, page):
        self.panel, self.page, self.seen = panel, page, 0

    def download(self, script, notice, ok=True):
        self.page.run(script)
        fresh = lambda: [r for r in self.panel.reports if isinstance(r, dict) and "bildirim" in r][self.seen:]
        self.panel.wait_report(lambda r: bool(fresh()))
        found = fresh()
        assert found == [{"bildirim": notice, "basarili": ok}]
        self.seen += len(found)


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
    download = Notices(panel, page).download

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

    # The page stayed where it was.
    assert not app.find_log(r"load finished: (?!kovrem://localhost/index\.html$|https://panel\.kovrem\.test/$)")


def test_cut_downloads_fail_and_leave_nothing_and_encoded_ones_are_judged_by_what_arrived(started, panel):
    app, page, downloads = started
    download = Notices(panel, page).download
    data = os.urandom(5000)  # incompressible: its gzip form is longer than the file
    packed = gzip.compress(data)
    assert len(packed) > len(data)

    # A complete gzip-encoded answer: the file is the decoded bytes, and it is a success.
    panel.route("/tam", handler=attachment("tam.bin", [packed], headers={"Content-Encoding": "gzip"}))
    download(link_click("/tam"), f"İndirildi: tam.bin{SAVED}")
    assert (downloads / "tam.bin").read_bytes() == data

    # The server closes before the announced length came; over HTTP/1.0 WebKit calls this finished.
    # Then an HTTP/1.1 gzip answer cut short, which WebKit fails itself. Each time: the failure
    # notice, nothing left under the name, and the retry gets the plain name.
    cuts = [("/kesik", "kesik.zip", [b"yarim", data], {"Content-Length": str(len(data))}, "HTTP/1.0"),
            ("/kesik-gz", "kesik.bin", [packed[:2000], packed],
             {"Content-Encoding": "gzip", "Content-Length": str(len(packed))}, "HTTP/1.1")]
    for path, name, bodies, headers, version in cuts:
        panel.route(path, handler=attachment(name, bodies, headers=headers, version=version))
        download(link_click(path), FAILED, ok=False)
        assert not (downloads / name).exists(), version
        download(link_click(path), f"İndirildi: {name}{SAVED}")
        assert (downloads / name).read_bytes() == data
    assert sorted(p.name for p in downloads.iterdir()) == ["kesik.bin", "kesik.zip", "tam.bin"]


def test_unusable_long_and_linked_names_still_give_a_file_in_downloads(started, panel, home):
    app, page, downloads = started
    download = Notices(panel, page).download

    # WebKit suggests no name at all for "..": the fallback name, numbered like any other.
    panel.route("/bos", handler=attachment("..", [b"1", b"2"]))
    download(link_click("/bos"), f"İndirildi: indirme{SAVED}")
    download(link_click("/bos"), f"İndirildi: indirme (1){SAVED}")

    # A name at the limit (255 bytes less the web view's ".wkdownload"), and one beyond it: the stem
    # gives way, the extension stays.
    at_limit, beyond = "a" * 240 + ".pdf", "b" * 296 + ".pdf"
    panel.route("/uzun", handler=attachment(at_limit, [b"1", b"2"]))
    download(link_click("/uzun"), f"İndirildi: {at_limit}{SAVED}")
    download(link_click("/uzun"), f"İndirildi: {'a' * 236} (1).pdf{SAVED}")
    panel.route("/cok-uzun", handler=attachment(beyond, [b"3"]))
    download(link_click("/cok-uzun"), f"İndirildi: {'b' * 240}.pdf{SAVED}")
    assert (downloads / f"{'a' * 236} (1).pdf").read_bytes() == b"2"
    # An extension too long for any stem gives way itself: the name stays visible.
    panel.route("/uzun-uzanti", handler=attachment("e." + "x" * 260, [b"4", b"5"]))
    download(link_click("/uzun-uzanti"), f"İndirildi: e.{'x' * 242}{SAVED}")
    download(link_click("/uzun-uzanti"), f"İndirildi: e (1).{'x' * 238}{SAVED}")

    # A dangling link of the user's holds its name: neither followed nor removed.
    (downloads / "bag.txt").symlink_to(home / "nowhere")
    panel.route("/bag", handler=attachment("bag.txt", [b"veri"]))
    download(link_click("/bag"), f"İndirildi: bag (1).txt{SAVED}")
    assert (downloads / "bag.txt").is_symlink() and not (home / "nowhere").exists()
    assert (downloads / "bag (1).txt").read_bytes() == b"veri"


def test_downloads_at_once_of_one_name_get_names_of_their_own(started, panel):
    app, page, downloads = started
    # Four invoices printed at once: four frames, each address answering with the same name. The
    # answers begin together and stay in flight together, sent in pieces.
    count, piece = 4, 128 * 1024
    bodies = {f"/fatura-{i}": os.urandom(4 * piece) for i in range(count)}
    answering, in_flight = threading.Barrier(count, timeout=10), threading.Barrier(count, timeout=10)

    def invoice(request):
        body = bodies[request.route]
        answering.wait()

        def pieces():
            yield body[:piece]
            in_flight.wait()
            for at in range(piece, len(body), piece):
                yield body[at:at + piece]
        return Response(200, pieces(), {"Content-Type": "application/pdf", "Content-Length": str(len(body)),
                                        "Content-Disposition": 'attachment; filename="fatura.pdf"'})
    for path in bodies:
        panel.route(path, handler=invoice)
    page.run("for (const p of %r) { const f = document.createElement('iframe'); f.src = p; "
             "document.body.appendChild(f); }" % list(bodies))

    panel.wait_report(lambda r: len(notices(panel)) >= count, timeout=30)
    names = ["fatura.pdf"] + [f"fatura ({i}).pdf" for i in range(1, count)]
    found = sorted(p.name for p in downloads.iterdir())
    assert sorted(n["bildirim"] for n in notices(panel)) == sorted(f"İndirildi: {n}{SAVED}" for n in names), found
    assert all(n["basarili"] for n in notices(panel))
    assert found == sorted(names)
    assert sorted((downloads / n).read_bytes() for n in names) == sorted(bodies.values())


@pytest.mark.parametrize("planted", ["link-outside", "link-dangling", "folder"])
def test_nothing_is_written_through_what_holds_the_partial_files_name(started, panel, home, planted):
    app, page, downloads = started
    download = Notices(panel, page).download
    # The web view writes "<name>.wkdownload" first, then renames it to the name. What already
    # holds that partial name is left alone, and the download takes the next name.
    downloads.mkdir()
    outside, nowhere = home / "outside.txt", home / "nothing-here"
    outside.write_bytes(b"kendi")
    partial = downloads / "rapor.pdf.wkdownload"
    if planted == "folder":
        partial.mkdir()
    else:
        partial.symlink_to(outside if planted == "link-outside" else nowhere)

    panel.route("/rapor", handler=attachment("rapor.pdf", [b"veri" * 1000]))
    download(link_click("/rapor"), f"İndirildi: rapor (1).pdf{SAVED}")
    saved = downloads / "rapor (1).pdf"
    assert saved.is_file() and not saved.is_symlink() and saved.read_bytes() == b"veri" * 1000
    assert outside.read_bytes() == b"kendi" and not os.path.lexists(nowhere)
    assert sorted(p.name for p in downloads.iterdir()) == ["rapor (1).pdf", "rapor.pdf.wkdownload"]
    assert partial.is_dir() if planted == "folder" else os.readlink(partial) == str(
        outside if planted == "link-outside" else nowhere)
