#!/usr/bin/env python3
"""A signed release of WKUNINSTALL.EXE, the file the vendor ships.

    release.py <WKUNINSTALL.EXE of the build>

Signs the reproducible EXE of the build with Authenticode (osslsigncode,
SHA-256) and writes WKUNINSTALL.EXE and SHA256SUMS into the release folder.
Everything it needs comes from the environment:

    WK_SIGN_CERT           the vendor's code-signing certificate, PEM (the
                           certificate first, then any intermediates)
    WK_SIGN_KEY            its private key, PEM
    WK_SIGN_PASS_FILE      a file holding the key's password (first line),
                           when the key has one
    WK_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping service (optional)
    WK_SIGN_TSA_CA         the trusted certificates the time stamp is checked
                           against (default: osslsigncode's, the system's CAs)
    WK_SIGN_CA             the trusted certificates the signature is checked
                           against (default: WK_SIGN_CERT)
    WK_SIGN_URL            the vendor's URL in the signature
                           (default https://www.kestrova.com/)
    WK_RELEASE_DIR         the release folder (default build/release)

In this order:
  1. the release folder loses any WKUNINSTALL.EXE and SHA256SUMS of an
     earlier run (and the signing folder of a run that was killed), so that a
     run that stops leaves nothing that looks like a release;
  2. the certificate and key are checked: both given, the certificate valid
     now, the key opened (with its password file) and the certificate's own;
  3. the EXE is signed into a folder of its own inside the release folder,
     its PE checksum made right, and the result checked: the signature
     verifies (and its time stamp, when one was asked for), the checksum is
     right, and without its signature it is the build's EXE byte for byte;
  4. only then the EXE and SHA256SUMS are moved into place.

No password is ever put on a command line or printed: osslsigncode and
openssl read it from the file themselves.
"""

import datetime
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "cmake"))
import pe_checksum  # noqa: E402

EXE_NAME = "WKUNINSTALL.EXE"
SUMS_NAME = "SHA256SUMS"
# The folder inside the release folder where the EXE is signed and checked.
SIGNING_PREFIX = ".signing-"
# The program's name and the vendor's URL, as the elevation prompt and the
# file's Digital Signatures tab show them.
PRODUCT_NAME = "Waypoint Keeper"
DEFAULT_URL = "https://www.kestrova.com/"
# The certificate's dates as "openssl x509 -dates" prints them.
OPENSSL_DATE = "%b %d %H:%M:%S %Y GMT"


class ReleaseError(Exception):
    pass


def run(command, what):
    """Runs a tool with no input; its output, or ReleaseError naming what failed."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError as error:
        raise ReleaseError("%s: cannot run %s (%s)" % (what, command[0], error.strerror))
    if done.returncode != 0:
        raise ReleaseError("%s failed:\n%s" % (what, (done.stdout + done.stderr).strip()))
    return done.stdout


def remove_stale_outputs(release_dir):
    """The release of an earlier run, and the signing folder of one that was
    killed half-way."""
    for name in os.listdir(release_dir):
        path = os.path.join(release_dir, name)
        if name.startswith(SIGNING_PREFIX) and os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif name in (EXE_NAME, SUMS_NAME):
            os.remove(path)


def signing_inputs(environ):
    """The signing files from the environment, each one checked to exist."""
    wanted = {
        "WK_SIGN_CERT": "the vendor's code-signing certificate (PEM)",
        "WK_SIGN_KEY": "the certificate's private key (PEM)",
    }
    missing = ["%s (%s)" % (name, what) for name, what in wanted.items() if not environ.get(name)]
    if missing:
        raise ReleaseError("nothing is signed without a certificate and its key; not set: "
                           + ", ".join(missing))
    inputs = {
        "cert": environ["WK_SIGN_CERT"],
        "key": environ["WK_SIGN_KEY"],
        "pass_file": environ.get("WK_SIGN_PASS_FILE") or None,
        "ca": environ.get("WK_SIGN_CA") or environ["WK_SIGN_CERT"],
        "timestamp_url": environ.get("WK_SIGN_TIMESTAMP_URL") or None,
        "tsa_ca": environ.get("WK_SIGN_TSA_CA") or None,
        "url": environ.get("WK_SIGN_URL") or DEFAULT_URL,
    }
    for variable, key in (("WK_SIGN_CERT", "cert"), ("WK_SIGN_KEY", "key"),
                          ("WK_SIGN_PASS_FILE", "pass_file"), ("WK_SIGN_CA", "ca"),
                          ("WK_SIGN_TSA_CA", "tsa_ca")):
        path = inputs[key]
        if path is not None and not os.path.isfile(path):
            raise ReleaseError("%s names %s, which is no file" % (variable, path))
    return inputs


def certificate_dates(cert):
    out = run(["openssl", "x509", "-in", cert, "-noout", "-startdate", "-enddate"],
              "reading the certificate " + cert)
    dates = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    try:
        return tuple(datetime.datetime.strptime(dates[field].strip(), OPENSSL_DATE)
                     for field in ("notBefore", "notAfter"))
    except (KeyError, ValueError):
        raise ReleaseError("the certificate %s gives no validity dates: %s" % (cert, out.strip()))


def check_certificate_valid_now(cert, now):
    not_before, not_after = certificate_dates(cert)
    if now < not_before:
        raise ReleaseError("the certificate %s is not valid yet: from %s GMT" % (cert, not_before))
    if now > not_after:
        raise ReleaseError("the certificate %s has expired: until %s GMT" % (cert, not_after))


def check_key_is_the_certificates(inputs):
    """The key opens (with the password file, if any) and belongs to the certificate."""
    # Without a password file an empty password ("pass:", which holds no
    # secret), so that a key with a password fails here instead of openssl
    # asking on the terminal.
    password = "file:" + inputs["pass_file"] if inputs["pass_file"] else "pass:"
    try:
        key_public = run(["openssl", "pkey", "-in", inputs["key"], "-passin", password,
                          "-pubout"], "opening the key")
    except ReleaseError:
        if inputs["pass_file"]:
            raise ReleaseError("the key %s does not open with the password of WK_SIGN_PASS_FILE "
                               "(a wrong password, or no PEM key)" % inputs["key"])
        raise ReleaseError("the key %s does not open: when it has a password, name the file "
                           "that holds it in WK_SIGN_PASS_FILE" % inputs["key"])
    cert_public = run(["openssl", "x509", "-in", inputs["cert"], "-noout", "-pubkey"],
                      "reading the certificate " + inputs["cert"])
    if key_public.strip() != cert_public.strip():
        raise ReleaseError("the key %s is not the key of the certificate %s"
                           % (inputs["key"], inputs["cert"]))


def sign(inputs, exe, signed):
    command = ["osslsigncode", "sign", "-certs", inputs["cert"], "-key", inputs["key"],
               "-h", "sha256", "-n", PRODUCT_NAME, "-i", inputs["url"]]
    if inputs["pass_file"]:
        command += ["-readpass", inputs["pass_file"]]
    if inputs["timestamp_url"]:
        command += ["-ts", inputs["timestamp_url"]]
    run(command + ["-in", exe, "-out", signed], "signing")


def checksum_is_right(data):
    at = pe_checksum.checksum_offset(data)
    return int.from_bytes(data[at:at + 4], "little") == pe_checksum.pe_checksum(data)


def fix_checksum(path):
    """The PE checksum made right: osslsigncode writes it, but the release
    must not depend on that. The field lies outside the signed hash, so
    writing it leaves the signature intact."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if not checksum_is_right(bytes(data)):
        at = pe_checksum.checksum_offset(data)
        data[at:at + 4] = pe_checksum.pe_checksum(bytes(data)).to_bytes(4, "little")
        with open(path, "wb") as f:
            f.write(data)


def check_signed(inputs, exe, signed, scratch):
    """The signed file verifies, keeps a right checksum, and is the build's EXE
    once its signature is removed."""
    command = ["osslsigncode", "verify", "-CAfile", inputs["ca"], "-in", signed]
    if inputs["tsa_ca"]:
        command += ["-TSA-CAfile", inputs["tsa_ca"]]
    report = run(command, "verifying the signature against %s (WK_SIGN_CA)" % inputs["ca"])
    if "Signature verification: ok" not in report:
        raise ReleaseError("the signature did not verify:\n" + report.strip())
    # osslsigncode verify succeeds even when the time stamp's own signature
    # does not verify: that line is read here.
    if inputs["timestamp_url"] and "Timestamp Server Signature verification: ok" not in report:
        raise ReleaseError("the time stamp of %s did not verify against WK_SIGN_TSA_CA:\n%s"
                           % (inputs["timestamp_url"], report.strip()))
    with open(signed, "rb") as f:
        if not checksum_is_right(f.read()):
            raise ReleaseError("the signed EXE's PE checksum is wrong")
    unsigned = os.path.join(scratch, "unsigned.exe")
    run(["osslsigncode", "remove-signature", "-in", signed, "-out", unsigned],
        "removing the signature again")
    with open(exe, "rb") as f, open(unsigned, "rb") as g:
        if f.read() != g.read():
            raise ReleaseError("the signed EXE without its signature is not the build's EXE")


def release(exe, release_dir, environ, now):
    os.makedirs(release_dir, exist_ok=True)
    remove_stale_outputs(release_dir)
    if not os.path.isfile(exe):
        raise ReleaseError("no %s: build it first (make build)" % exe)
    inputs = signing_inputs(environ)
    check_certificate_valid_now(inputs["cert"], now)
    check_key_is_the_certificates(inputs)
    scratch = tempfile.mkdtemp(prefix=SIGNING_PREFIX, dir=release_dir)
    try:
        signed = os.path.join(scratch, EXE_NAME)
        sign(inputs, exe, signed)
        fix_checksum(signed)
        check_signed(inputs, exe, signed, scratch)
        with open(signed, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        sums = os.path.join(scratch, SUMS_NAME)
        with open(sums, "w") as f:
            f.write("%s  %s\n" % (digest, EXE_NAME))
        os.replace(signed, os.path.join(release_dir, EXE_NAME))
        os.replace(sums, os.path.join(release_dir, SUMS_NAME))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return digest


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    release_dir = os.environ.get("WK_RELEASE_DIR") or os.path.join(SOURCE_DIR, "build", "release")
    now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    try:
        digest = release(argv[1], release_dir, os.environ, now)
    except ReleaseError as error:
        sys.stderr.write("release: %s\nrelease: nothing was released\n" % error)
        return 1
    print("release: %s signed and verified, in %s\nrelease: sha256 %s"
          % (EXE_NAME, release_dir, digest), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
