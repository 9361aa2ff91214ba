"""The updater end to end: registration at setup, the check, download and signature check against the
test panel, installation over a real bundle folder, and the restart into the new bundle.

The program under test is the update driver (tests/e2e/programs/update_driver.cpp), laid out as a
bundle by scripts/make-bundle. The release is made by scripts/release from a second build of the
driver with a newer version and a different executable name, so the relaunch must follow the new
bundle's Info.plist. The driver's TMPDIR is a folder of the test, so leftover temporary folders show.
"""

import base64
import copy
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import tarfile
import threading
from pathlib import Path

import pytest

from harness import signing
from harness.wait import wait_until

ROOT = Path(__file__).resolve().parents[2]
IDENTIFIER = "com.dunroyazilim.kovrem"
ENDPOINT = "https://panel.kovrem.test/masaustu/latest.json"
DOCUMENT_PATH = "/masaustu/latest.json"
ARCHIVE_PATH = "/masaustu/Kovrem.app.tar.gz"
ARCHIVE_URL = "https://panel.kovrem.test" + ARCHIVE_PATH
INSTALLED_VERSION, RELEASE_VERSION = "0.1.1", "0.2.0"
OLD_NAME, NEW_NAME = "e2e_update_driver", "e2e_update_driver_next"


def driver_paths():
    old = os.environ.get("KOVREM_UPDATE_DRIVER")
    if not old or not os.access(old, os.X_OK):
        pytest.fail("KOVREM_UPDATE_DRIVER must name the e2e_update_driver program")
    new = Path(old).with_name(NEW_NAME)
    if not os.access(new, os.X_OK):
        pytest.fail(f"no {NEW_NAME} next to {old}")
    return Path(old), new


def make_bundle(executable, folder, version):
    out = subprocess.run([ROOT / "scripts/make-bundle", executable, folder, IDENTIFIER, version],
                         check=True, capture_output=True, text=True)
    return Path(out.stdout.strip())


def snapshot(folder):
    """Everything a replacement could change below `folder`: kinds, permission bits, contents and
    file modification times (the folder's own time is renewed by an installation)."""
    tree = {}
    for path in sorted(folder.rglob("*")):
        st = path.lstat()
        rel = str(path.relative_to(folder))
        if stat.S_ISLNK(st.st_mode):
            tree[rel] = ("link", os.readlink(path))
        elif stat.S_ISDIR(st.st_mode):
            tree[rel] = ("dir", stat.S_IMODE(st.st_mode))
        else:
            tree[rel] = ("file", stat.S_IMODE(st.st_mode), int(st.st_mtime),
                         hashlib.sha256(path.read_bytes()).hexdigest())
    return tree


def state_file(home):
    return home / ".config" / IDENTIFIER / ".window-state.json"


def line(version, text):
    """A regular expression for one whole report line of the driver."""
    return rf"^update-driver {re.escape(version)}: {text}$"


def wait_relaunched_log(driver, pattern, timeout=15):
    """Waits for a line of the program that the driver started in its place: it writes to the same
    stderr file, after the driver (which wait_log watches) has ended."""
    return wait_until(lambda: driver.find_log(pattern), timeout,
                      lambda: f"/{pattern}/ on stderr; it ends:\n{driver.log_tail()}")


def make_release(source, out):
    """Archive, signature and release document of the bundle `source`, made by scripts/release."""
    subprocess.run([ROOT / "scripts/release", "--bundle", source, "--version", RELEASE_VERSION,
                    "--url", ARCHIVE_URL, "--secret-key", signing.secret_key(), "--out", out,
                    "--notes", "Yeni sürüm"], check=True, capture_output=True)
    return {
        "source": source,
        "archive": out / "Kovrem.app.tar.gz",
        "document": json.loads((out / "latest.json").read_text()),
    }


def root_owned(info):
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    return info


def make_unchecked_release(source, out):
    """The same as make_release, made by hand for a bundle that scripts/release refuses."""
    out.mkdir()
    archive = out / "Kovrem.app.tar.gz"
    with tarfile.open(archive, "w:gz") as tar:
        tar.add(source, arcname=source.name, filter=root_owned)
    signature = base64.b64encode(signing.sign(archive).encode()).decode()
    document = {"version": RELEASE_VERSION,
                "platforms": {"linux-x86_64-app": {"url": ARCHIVE_URL, "signature": signature}}}
    return {"source": source, "archive": archive, "document": document}


@pytest.fixture(scope="module")
def release(tmp_path_factory):
    """The newer release, made once from stripped copies of both drivers."""
    old, new = driver_paths()
    work = tmp_path_factory.mktemp("release")
    programs = work / "programs"
    programs.mkdir()
    for program in (old, new):
        subprocess.run(["strip", "-o", programs / program.name, program], check=True)
    source = make_bundle(programs / NEW_NAME, work / "source", RELEASE_VERSION)
    return {**make_release(source, work / "out"), "programs": programs}


@pytest.fixture
def installed(release, tmp_path):
    """The installed bundle, in a folder whose name holds a space and non-ASCII letters."""
    return make_bundle(release["programs"] / OLD_NAME, tmp_path / "Uygulamalar klasörü", INSTALLED_VERSION)


@pytest.fixture
def driver_tmp(tmp_path):
    folder = tmp_path / "tmp"
    folder.mkdir()
    return folder


@pytest.fixture
def start_driver(start_app, installed, driver_tmp):
    def start(*args):
        return start_app(installed / "Contents/MacOS" / OLD_NAME, *args, env={"TMPDIR": str(driver_tmp)})
    return start


def serve_release(panel, document, archive):
    panel.route(DOCUMENT_PATH, json_body=document)
    panel.route(ARCHIVE_PATH, archive)


@pytest.mark.parametrize("entry, reader_text", [
    pytest.param({"endpoints": ["http://panel.kovrem.test/masaustu/latest.json"], "pubkey": "unused"},
                 "The configured updater endpoint must use a secure protocol like `https`.",
                 id="http-endpoint"),
    pytest.param({"endpoints": [ENDPOINT]}, "missing field `pubkey`", id="no-pubkey"),
])
def test_registration_failure_fails_setup(panel, start_driver, home, entry, reader_text):
    panel.route(DOCUMENT_PATH, json_body={"version": "9.9.9", "url": ARCHIVE_URL, "signature": "x"})
    driver = start_driver("--updater-settings=" + json.dumps(entry))

    assert driver.wait_exit() == 101
    expected = f"Failed to setup app: failed to initialize component `updater`: {reader_text}"
    assert expected in driver.log().splitlines()
    assert panel.request_lines() == []  # no check ran
    assert not state_file(home).exists()  # the exit hooks did not run


def test_same_version_is_no_update(panel, start_driver, release, installed, driver_tmp):
    document = copy.deepcopy(release["document"])
    document["version"] = INSTALLED_VERSION
    serve_release(panel, document, release["archive"])
    before = snapshot(installed)
    driver = start_driver()

    driver.wait_log(line(INSTALLED_VERSION, "no update"))
    assert driver.returncode is None
    assert panel.requests_to(ARCHIVE_PATH) == []
    assert snapshot(installed) == before
    assert list(driver_tmp.iterdir()) == []


def _archive_missing(release, work):
    document = copy.deepcopy(release["document"])
    document["platforms"]["linux-x86_64-app"]["url"] = "https://panel.kovrem.test/masaustu/missing.tar.gz"
    return document, release["archive"]


def _signed_with_another_key(release, work):
    key, pub = work / "other.key", work / "other.pub"
    subprocess.run(["minisign", "-G", "-W", "-p", pub, "-s", key], check=True, capture_output=True)
    archive = work / "Kovrem.app.tar.gz"
    shutil.copy(release["archive"], archive)
    signature = signing.sign(archive, key=str(key))
    document = copy.deepcopy(release["document"])
    document["platforms"]["linux-x86_64-app"]["signature"] = base64.b64encode(signature.encode()).decode()
    return document, archive


def _archive_changed(release, work):
    data = bytearray(release["archive"].read_bytes())
    data[len(data) // 2] ^= 0x01
    return copy.deepcopy(release["document"]), bytes(data)


@pytest.mark.parametrize("make, text", [
    pytest.param(_archive_missing, "`Download request failed with status: 404 Not Found`", id="archive-404"),
    pytest.param(_signed_with_another_key, "The signature was created with a different key than the one provided",
                 id="another-key"),
    pytest.param(_archive_changed, "The signature verification failed", id="changed-archive"),
])
def test_failed_download_or_signature_leaves_everything_as_it_was(panel, start_driver, release, installed,
                                                                  driver_tmp, home, tmp_path, make, text):
    document, archive = make(release, tmp_path)
    serve_release(panel, document, archive)
    before = snapshot(installed)
    driver = start_driver()

    driver.wait_log(line(INSTALLED_VERSION, f"offer {re.escape(RELEASE_VERSION)}"))
    failed = driver.wait_log(line(INSTALLED_VERSION, "install failed: (.*)"), timeout=30)
    assert failed.group(1) == text
    assert driver.returncode is None  # still running, no restart
    assert snapshot(installed) == before
    assert list(driver_tmp.iterdir()) == []  # nothing was unpacked
    assert not state_file(home).exists()


def test_an_installation_that_is_not_a_bundle_is_refused_before_the_download(panel, start_app, release,
                                                                             driver_tmp, tmp_path):
    serve_release(panel, release["document"], release["archive"])
    plain = tmp_path / "programs"
    plain.mkdir()
    program = plain / OLD_NAME
    shutil.copy(release["programs"] / OLD_NAME, program)
    driver = start_app(program, env={"TMPDIR": str(driver_tmp)})

    driver.wait_log(line(INSTALLED_VERSION, f"offer {re.escape(RELEASE_VERSION)}"))
    failed = driver.wait_log(line(INSTALLED_VERSION, "install failed: (.*)"), timeout=30)
    assert failed.group(1) == (f"Refusing to replace {plain}: it is not an application bundle with the "
                               f"identifier {IDENTIFIER}")
    assert panel.requests_to(ARCHIVE_PATH) == []
    assert sorted(p.name for p in plain.iterdir()) == [OLD_NAME]
    assert list(driver_tmp.iterdir()) == []
    assert driver.returncode is None


def test_valid_update_installs_the_bundle_and_restarts_into_it(panel, start_driver, release, installed,
                                                               driver_tmp, home):
    serve_release(panel, release["document"], release["archive"])
    arguments = ["--open", "two words", "", "çalış=ü", "--"]
    driver = start_driver(*arguments)
    driver.wait_log(line(INSTALLED_VERSION, "state file absent"))

    driver.wait_log(line(INSTALLED_VERSION, "installed"), timeout=60)
    assert driver.wait_exit() == 0

    started = wait_relaunched_log(driver, line(RELEASE_VERSION, r"started exe (.+) pid (\d+) args (.*)"))
    assert started.group(1) == str(installed / "Contents/MacOS" / NEW_NAME)
    assert int(started.group(2)) != driver.pid
    assert json.loads(started.group(3)) == arguments
    # The exit hooks wrote the window-state file before the new program started.
    wait_relaunched_log(driver, line(RELEASE_VERSION, "state file present"))
    assert "main" in json.loads(state_file(home).read_text())

    # The relaunched program is a running application: it checks again and finds itself current.
    wait_relaunched_log(driver, line(RELEASE_VERSION, "no update"))
    assert snapshot(installed) == snapshot(release["source"])
    assert list(driver_tmp.iterdir()) == []

    document_requests = panel.requests_to(DOCUMENT_PATH)
    archive_requests = panel.requests_to(ARCHIVE_PATH)
    assert len(document_requests) == 2 and len(archive_requests) == 1
    assert all(r.header("Accept") == "application/json" for r in document_requests)
    assert archive_requests[0].header("Accept") == "application/octet-stream"


def test_new_bundle_that_cannot_start_ends_the_process_with_status_0(panel, start_driver, release, installed,
                                                                     tmp_path):
    # The new bundle names an executable that it does not hold.
    source = make_bundle(release["programs"] / NEW_NAME, tmp_path / "source", RELEASE_VERSION)
    plist = source / "Contents/Info.plist"
    plist.write_text(plist.read_text().replace(f"<string>{NEW_NAME}</string>", "<string>missing</string>"))
    broken = make_unchecked_release(source, tmp_path / "out")
    serve_release(panel, broken["document"], broken["archive"])
    driver = start_driver()

    driver.wait_log(line(INSTALLED_VERSION, "installed"), timeout=60)
    assert driver.wait_exit() == 0
    assert driver.find_log(r"^\[error\] shell: .*\(os error 2\)$")
    assert not driver.find_log(line(RELEASE_VERSION, "started .*"))
    assert snapshot(installed) == snapshot(source)


def test_closing_the_window_during_a_stalled_check_ends_the_process(panel, start_driver):
    answer = threading.Event()

    def stall(_request):
        answer.wait(30)
        raise ConnectionError  # drops the connection

    panel.route(DOCUMENT_PATH, handler=stall)
    driver = start_driver()
    panel.wait_request(DOCUMENT_PATH)
    try:
        driver.window("Kovrem Update Driver").close()
        assert driver.wait_exit(5) == 0
    finally:
        answer.set()
