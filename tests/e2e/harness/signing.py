"""Minisign signatures made with the test build's secret key (its public half is built in)."""

import os
import subprocess
from pathlib import Path


def secret_key():
    key = os.environ.get("KOVREM_TEST_SECKEY")
    if not key or not Path(key).is_file():
        raise AssertionError("KOVREM_TEST_SECKEY does not name the test build's secret key file")
    return key


def sign(path, trusted_comment=None, legacy=False, key=None):
    """Signs the file with minisign; returns the signature file's text (also left in <path>.minisig)."""
    path = Path(path)
    sig = path.with_name(path.name + ".minisig")
    argv = ["minisign", "-S", "-s", key or secret_key(), "-m", str(path), "-x", str(sig)]
    if trusted_comment is not None:
        argv += ["-t", trusted_comment]
    if legacy:
        argv.append("-l")
    subprocess.run(argv, check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return sig.read_text()
