#!/usr/bin/env python3
"""Tests of the signed release (tools/release.py), with throwaway
certificates made at test time in the test's own scratch folder.

    release_test.py <WKUNINSTALL.EXE of the build> <scratch folder> make
    release_test.py <WKUNINSTALL.EXE of the build> <scratch folder> [test class ...]
    release_test.py zero <file>     (the PE checksum set to zero, for ChecksumTest)

"make" is the fixture of the others: a certificate and key in
<scratch>/keys, the release made from them in <scratch>/out, and the signed
EXE with the build's link map beside it in <scratch>/static, where
tests/static/check_exe.py reads both. The test classes:

    SignedReleaseTest  what "make" released: the signature verifies against
                       that certificate and no other, a changed byte breaks
                       it, without it the file is the build's EXE, the PE
                       checksum is right, SHA256SUMS holds the file's digest
    ChecksumTest       an osslsigncode that leaves the PE checksum wrong: the
                       release makes it right, and the signature still holds
    PasswordTest       a key with a password, read from WK_SIGN_PASS_FILE:
                       signed, and the password on no command line and in no
                       output
    TimestampTest      an RFC 3161 time stamp from a throwaway time-stamping
                       service on the loopback: in the signature and checked;
                       a service that is not trusted or does not answer
                       stops the release
    RefusalTest        each reason to sign nothing: a clear message, an exit
                       code, and no file in the release folder that looks like
                       a release, not even one of an earlier run
"""

import hashlib
import http.server
import os
import shutil
import stat
import struct
import subprocess
import sys
import threading
import unittest

sys.dont_write_bytecode = True
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RELEASE_PY = os.path.join(SOURCE_DIR, "tools", "release.py")
sys.path.insert(0, os.path.join(SOURCE_DIR, "cmake"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "static"))
import pe  # noqa: E402
import pe_checksum  # noqa: E402

EXE = None
SCRATCH = None
RELEASE_FILES = ["SHA256SUMS", "WKUNINSTALL.EXE"]
# The certificate table's entry among the data directories.
DIR_SECURITY = 4

# A minimal "openssl ca" configuration: the only way in OpenSSL 3.0 to give a
# certificate dates that are not "from now on".
CA_CONFIG = """\
[ca]
default_ca = throwaway
[throwaway]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[code_signing]
keyUsage = digitalSignature
extendedKeyUsage = codeSigning
"""


def quiet(command, cwd=None):
    subprocess.run(command, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Certificates:
    """Throwaway keys and self-signed code-signing certificates in one folder."""

    def __init__(self, folder):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(self.path("ca.cnf"), "w") as f:
            f.write(CA_CONFIG)

    def path(self, name):
        return os.path.join(self.folder, name)

    def key(self, name, password_file=None):
        command = ["openssl", "genpkey", "-quiet", "-algorithm", "RSA",
                   "-pkeyopt", "rsa_keygen_bits:2048", "-out", self.path(name)]
        if password_file:
            command += ["-aes-256-cbc", "-pass", "file:" + password_file]
        quiet(command)
        return self.path(name)

    def certificate(self, name, key, start, end, password_file=None):
        """A certificate of <key> valid from <start> to <end> (YYYYMMDDHHMMSSZ)."""
        request = self.path(name + ".csr")
        password = ["-passin", "file:" + password_file] if password_file else []
        quiet(["openssl", "req", "-new", "-key", key, "-subj", "/CN=Throwaway " + name,
               "-out", request] + password)
        with open(self.path("index.txt"), "w"):
            pass
        with open(self.path("serial"), "w") as f:
            f.write("%02X\n" % (len(os.listdir(self.folder)) + 1))
        quiet(["openssl", "ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", key,
               "-in", request, "-startdate", start, "-enddate", end,
               "-extensions", "code_signing", "-out", self.path(name)] + password,
              cwd=self.folder)
        return self.path(name)


# Dates around now, for certificates valid now, expired, or not valid yet.
PAST_START, PAST_END = "20200101000000Z", "20200201000000Z"
NOW_START, NOW_END = "20200101000000Z", "20991231000000Z"
FUTURE_START, FUTURE_END = "20990101000000Z", "20991231000000Z"


def clean_environment(**signing):
    """The caller's environment without any signing setting of its own, plus these."""
    environ = {k: v for k, v in os.environ.items()
               if not k.startswith("WK_SIGN_") and k != "WK_RELEASE_DIR"}
    environ.update(signing)
    return environ


def run_release(release_dir, path=None, **signing):
    environ = clean_environment(WK_RELEASE_DIR=release_dir, **signing)
    if path:
        environ["PATH"] = path + os.pathsep + environ["PATH"]
    return subprocess.run([sys.executable, RELEASE_PY, EXE], env=environ, text=True,
                          stdin=subprocess.DEVNULL, capture_output=True)


def verify(exe, ca):
    done = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", exe],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return done.returncode == 0 and "Signature verification: ok" in done.stdout, done.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_fixture():
    """The release of one throwaway certificate, for the tests that read it."""
    keys = Certificates(os.path.join(SCRATCH, "keys"))
    key = keys.key("vendor.key")
    cert = keys.certificate("vendor.pem", key, NOW_START, NOW_END)
    out = os.path.join(SCRATCH, "out")
    shutil.rmtree(out, ignore_errors=True)
    done = run_release(out, WK_SIGN_CERT=cert, WK_SIGN_KEY=key)
    sys.stdout.write(done.stdout + done.stderr)
    if done.returncode != 0:
        return 1
    static = os.path.join(SCRATCH, "static")
    shutil.rmtree(static, ignore_errors=True)
    os.makedirs(static)
    shutil.copy(os.path.join(out, "WKUNINSTALL.EXE"), static)
    shutil.copy(os.path.splitext(EXE)[0] + ".map", static)
    return 0


class SignedReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cert = os.path.join(SCRATCH, "keys", "vendor.pem")
        cls.out = os.path.join(SCRATCH, "out")
        cls.signed = os.path.join(cls.out, "WKUNINSTALL.EXE")
        cls.work = os.path.join(SCRATCH, "signed-test")
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)

    def changed_copy(self, name, offset, value):
        data = bytearray(read(self.signed))
        data[offset:offset + len(value)] = value
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_release_folder_holds_the_exe_and_its_sums_alone(self):
        self.assertEqual(sorted(os.listdir(self.out)), RELEASE_FILES)

    def test_signature_verifies_against_the_certificate(self):
        ok, report = verify(self.signed, self.cert)
        self.assertTrue(ok, report)
        self.assertIn("Message digest algorithm  : SHA256", report)
        self.assertIn("Text description: Waypoint Keeper", report)
        self.assertIn("URL description: https://www.kestrova.com/", report)

    def test_signature_does_not_verify_against_another_certificate(self):
        others = Certificates(os.path.join(self.work, "other"))
        other = others.certificate("other.pem", others.key("other.key"), NOW_START, NOW_END)
        ok, report = verify(self.signed, other)
        self.assertFalse(ok, report)

    def test_a_changed_byte_fails_verification(self):
        image = pe.read_pe(self.signed)
        sections = {name: raw_offset for name, _, _, raw_offset, _ in image.sections}
        security_rva, security_size = image.directory(DIR_SECURITY)
        self.assertNotEqual(security_size, 0, "no certificate table")
        cases = [
            ("the DOS stub", 0x50),
            ("the code", sections[".text"] + 0x10),
            ("the resources", sections[".rsrc"] + 0x20),
            ("the last byte before the signature", security_rva - 1),
        ]
        for what, offset in cases:
            with self.subTest(what):
                changed = self.changed_copy("changed.exe", offset,
                                            bytes([read(self.signed)[offset] ^ 0x01]))
                ok, report = verify(changed, self.cert)
                self.assertFalse(ok, "a change at 0x%x still verifies:\n%s" % (offset, report))

    def test_checksum_field_lies_outside_the_signature(self):
        # Why the release may write the checksum after signing.
        at = pe_checksum.checksum_offset(read(self.signed))
        changed = self.changed_copy("checksum.exe", at, struct.pack("<I", 0x12345678))
        ok, report = verify(changed, self.cert)
        self.assertTrue(ok, report)

    def test_pe_checksum_is_right(self):
        data = read(self.signed)
        (field,) = struct.unpack_from("<I", data, pe_checksum.checksum_offset(data))
        self.assertEqual(field, pe_checksum.pe_checksum(data))
        self.assertNotEqual(field, pe.read_pe(EXE).checksum, "the checksum of the unsigned EXE")

    def test_without_its_signature_it_is_the_builds_exe(self):
        unsigned = os.path.join(self.work, "unsigned.exe")
        if os.path.exists(unsigned):
            os.remove(unsigned)
        quiet(["osslsigncode", "remove-signature", "-in", self.signed, "-out", unsigned])
        self.assertEqual(read(unsigned), read(EXE))

    def test_sha256sums_holds_the_signed_exes_digest(self):
        with open(os.path.join(self.out, "SHA256SUMS")) as f:
            sums = f.read()
        digest = hashlib.sha256(read(self.signed)).hexdigest()
        self.assertEqual(sums, "%s  WKUNINSTALL.EXE\n" % digest)
        done = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=self.out,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


# A tool in front of the real one on PATH that writes down its command line.
RECORDER = """#!/bin/sh
printf '%%s\\n' "$*" >>'%s'
real=$(PATH=$(printf '%%s' "$PATH" | sed 's|^[^:]*:||') command -v "$(basename "$0")")
exec "$real" "$@"
"""


# An osslsigncode that signs and then leaves the PE checksum zero, as a
# version that does not update it would.
CHECKSUM_ZEROING = """#!/bin/sh
real=$(PATH=$(printf '%%s' "$PATH" | sed 's|^[^:]*:||') command -v osslsigncode)
"$real" "$@" || exit $?
if [ "$1" = sign ]; then
    for out; do :; done
    %s '%s' zero "$out"
fi
"""


class ChecksumTest(unittest.TestCase):
    def test_a_checksum_that_signing_left_wrong_is_made_right(self):
        keys = Certificates(os.path.join(SCRATCH, "checksum"))
        key = keys.key("vendor.key")
        cert = keys.certificate("vendor.pem", key, NOW_START, NOW_END)
        tools = keys.path("tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "osslsigncode"), "w") as f:
            f.write(CHECKSUM_ZEROING % (sys.executable, os.path.abspath(__file__)))
        os.chmod(os.path.join(tools, "osslsigncode"), stat.S_IRWXU)
        out = keys.path("out")
        done = run_release(out, path=tools, WK_SIGN_CERT=cert, WK_SIGN_KEY=key)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        data = read(os.path.join(out, "WKUNINSTALL.EXE"))
        (field,) = struct.unpack_from("<I", data, pe_checksum.checksum_offset(data))
        self.assertEqual(field, pe_checksum.pe_checksum(data))
        ok, report = verify(os.path.join(out, "WKUNINSTALL.EXE"), cert)
        self.assertTrue(ok, report)


def zero_checksum(path):
    data = bytearray(read(path))
    struct.pack_into("<I", data, pe_checksum.checksum_offset(data), 0)
    with open(path, "wb") as f:
        f.write(data)


class PasswordTest(unittest.TestCase):
    PASSWORD = "Throwaway-pass phrase 7311"

    def setUp(self):
        self.keys = Certificates(os.path.join(SCRATCH, "password"))
        self.pass_file = self.keys.path("pass.txt")
        with open(self.pass_file, "w") as f:
            f.write(self.PASSWORD + "\n")
        self.key = self.keys.key("vendor.key", self.pass_file)
        self.cert = self.keys.certificate("vendor.pem", self.key, NOW_START, NOW_END,
                                          self.pass_file)
        self.out = self.keys.path("out")
        self.tools = self.keys.path("tools")
        self.log = self.keys.path("command-lines.txt")
        os.makedirs(self.tools)
        for tool in ("openssl", "osslsigncode"):
            with open(os.path.join(self.tools, tool), "w") as f:
                f.write(RECORDER % self.log)
            os.chmod(os.path.join(self.tools, tool), stat.S_IRWXU)

    def test_signed_with_the_password_of_the_file_and_never_shows_it(self):
        done = run_release(self.out, path=self.tools, WK_SIGN_CERT=self.cert,
                           WK_SIGN_KEY=self.key, WK_SIGN_PASS_FILE=self.pass_file)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        ok, report = verify(os.path.join(self.out, "WKUNINSTALL.EXE"), self.cert)
        self.assertTrue(ok, report)
        with open(self.log) as f:
            command_lines = f.read()
        self.assertIn("sign -certs", command_lines)
        self.assertIn("-readpass " + self.pass_file, command_lines)
        self.assertNotIn("Throwaway-pass", command_lines)
        self.assertNotIn("Throwaway-pass", done.stdout + done.stderr)


# The throwaway time-stamping service's settings for "openssl ts -reply".
TSA_CONFIG = """\
[req]
distinguished_name = dn
[dn]
[tsa_certificate]
extendedKeyUsage = critical,timeStamping
keyUsage = critical,digitalSignature
[tsa]
default_tsa = throwaway
[throwaway]
serial = tsa-serial
signer_cert = tsa.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ess_cert_id_alg = sha256
"""


class TimeStampService(http.server.BaseHTTPRequestHandler):
    """Answers each RFC 3161 query with "openssl ts -reply" in its folder."""

    folder = None

    def do_POST(self):
        query = os.path.join(self.folder, "query.tsq")
        reply = os.path.join(self.folder, "reply.tsr")
        with open(query, "wb") as f:
            f.write(self.rfile.read(int(self.headers["Content-Length"])))
        quiet(["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", query,
               "-out", reply], cwd=self.folder)
        data = read(reply)
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class TimestampTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        keys = cls.keys = Certificates(os.path.join(SCRATCH, "timestamp"))
        cls.key = keys.key("vendor.key")
        cls.cert = keys.certificate("vendor.pem", cls.key, NOW_START, NOW_END)
        with open(keys.path("tsa.cnf"), "w") as f:
            f.write(TSA_CONFIG)
        with open(keys.path("tsa-serial"), "w") as f:
            f.write("01\n")
        quiet(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key",
               "-out", "tsa.pem", "-days", "2", "-subj", "/CN=Throwaway TSA", "-config",
               "tsa.cnf", "-extensions", "tsa_certificate"], cwd=keys.folder)
        cls.tsa = keys.path("tsa.pem")
        handler = type("Service", (TimeStampService,), {"folder": keys.folder})
        cls.server = http.server.HTTPServer(("127.0.0.1", 0), handler)
        cls.url = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def release(self, **signing):
        out = self.keys.path("out")
        shutil.rmtree(out, ignore_errors=True)
        return out, run_release(out, WK_SIGN_CERT=self.cert, WK_SIGN_KEY=self.key, **signing)

    def test_time_stamped_and_checked(self):
        out, done = self.release(WK_SIGN_TIMESTAMP_URL=self.url, WK_SIGN_TSA_CA=self.tsa)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        report = subprocess.run(["osslsigncode", "verify", "-CAfile", self.cert, "-TSA-CAfile",
                                 self.tsa, "-in", os.path.join(out, "WKUNINSTALL.EXE")],
                                capture_output=True, text=True).stdout
        self.assertIn("Timestamp Server Signature verification: ok", report)
        self.assertIn("Signature verification: ok", report)

    def test_a_time_stamp_that_does_not_verify_or_never_comes_stops_it(self):
        # A port where nothing listens: the service just shut down.
        silent = http.server.HTTPServer(("127.0.0.1", 0), TimeStampService)
        nowhere = "http://127.0.0.1:%d/" % silent.server_address[1]
        silent.server_close()
        cases = [
            ("a service the system's CAs do not trust", dict(WK_SIGN_TIMESTAMP_URL=self.url),
             "the time stamp of %s did not verify" % self.url),
            ("a service checked against another certificate",
             dict(WK_SIGN_TIMESTAMP_URL=self.url, WK_SIGN_TSA_CA=self.cert),
             "did not verify against WK_SIGN_TSA_CA"),
            ("no service", dict(WK_SIGN_TIMESTAMP_URL=nowhere), "signing failed"),
        ]
        for what, signing, message in cases:
            with self.subTest(what):
                out, done = self.release(**signing)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(os.listdir(out), [])


class RefusalTest(unittest.TestCase):
    """Every case starts with the outputs of an earlier release in the folder,
    and the signing folder of a run that was killed."""

    @classmethod
    def setUpClass(cls):
        keys = cls.keys = Certificates(os.path.join(SCRATCH, "refusals"))
        cls.pass_file = keys.path("pass.txt")
        with open(cls.pass_file, "w") as f:
            f.write("the right one\n")
        cls.wrong_pass_file = keys.path("wrong.txt")
        with open(cls.wrong_pass_file, "w") as f:
            f.write("a wrong one\n")
        key = cls.key = keys.key("vendor.key")
        cls.cert = keys.certificate("vendor.pem", key, NOW_START, NOW_END)
        cls.other_key = keys.key("other.key")
        cls.other_cert = keys.certificate("other.pem", cls.other_key, NOW_START, NOW_END)
        cls.expired = keys.certificate("expired.pem", key, PAST_START, PAST_END)
        cls.future = keys.certificate("future.pem", key, FUTURE_START, FUTURE_END)
        cls.locked_key = keys.key("locked.key", cls.pass_file)
        cls.locked_cert = keys.certificate("locked.pem", cls.locked_key, NOW_START, NOW_END,
                                           cls.pass_file)

    def cases(self):
        c = self
        return [
            ("no certificate", dict(WK_SIGN_KEY=c.key), "not set: WK_SIGN_CERT"),
            ("no key", dict(WK_SIGN_CERT=c.cert), "not set: WK_SIGN_KEY"),
            ("neither", {}, "not set: WK_SIGN_CERT"),
            ("a certificate file that is missing",
             dict(WK_SIGN_CERT=c.keys.path("missing.pem"), WK_SIGN_KEY=c.key), "which is no file"),
            ("a key of another certificate", dict(WK_SIGN_CERT=c.cert, WK_SIGN_KEY=c.other_key),
             "is not the key of the certificate"),
            ("an expired certificate", dict(WK_SIGN_CERT=c.expired, WK_SIGN_KEY=c.key),
             "has expired: until"),
            ("a certificate not valid yet", dict(WK_SIGN_CERT=c.future, WK_SIGN_KEY=c.key),
             "is not valid yet: from"),
            ("a key with a password and no password file",
             dict(WK_SIGN_CERT=c.locked_cert, WK_SIGN_KEY=c.locked_key), "WK_SIGN_PASS_FILE"),
            ("a key with a password and a wrong password file",
             dict(WK_SIGN_CERT=c.locked_cert, WK_SIGN_KEY=c.locked_key,
                  WK_SIGN_PASS_FILE=c.wrong_pass_file), "does not open with the password"),
            ("a signature that does not verify",
             dict(WK_SIGN_CERT=c.cert, WK_SIGN_KEY=c.key, WK_SIGN_CA=c.other_cert),
             "verifying the signature against"),
        ]

    def test_each_refusal_leaves_no_release(self):
        for what, signing, message in self.cases():
            with self.subTest(what):
                out = self.keys.path("out")
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                os.makedirs(os.path.join(out, ".signing-killed"))
                for name in RELEASE_FILES + [os.path.join(".signing-killed", "WKUNINSTALL.EXE")]:
                    with open(os.path.join(out, name), "w") as f:
                        f.write("an earlier release\n")
                done = run_release(out, **signing)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn("nothing was released", done.stderr)
                self.assertEqual(os.listdir(out), [], "left in the release folder")

    def test_the_same_settings_with_the_right_password_release(self):
        # The cases above fail for their reason, not for one they share.
        out = self.keys.path("out-signed")
        shutil.rmtree(out, ignore_errors=True)
        done = run_release(out, WK_SIGN_CERT=self.locked_cert, WK_SIGN_KEY=self.locked_key,
                           WK_SIGN_PASS_FILE=self.pass_file)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(sorted(os.listdir(out)), RELEASE_FILES)


def main(argv):
    global EXE, SCRATCH
    if len(argv) == 3 and argv[1] == "zero":  # the osslsigncode of ChecksumTest
        zero_checksum(argv[2])
        return 0
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    EXE, SCRATCH = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    if not os.path.isfile(EXE):
        sys.stderr.write("no such file: %s\n" % EXE)
        return 2
    os.makedirs(SCRATCH, exist_ok=True)
    if argv[3:] == ["make"]:
        return make_fixture()
    program = unittest.main(argv=[argv[0], "-v"] + argv[3:], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
