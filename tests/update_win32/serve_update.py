"""Serves signed update packages to the Windows updater suite under Wine.

Makes, at test time, a certificate authority and a certificate for localhost with openssl, a
release key and another key with minisign, and signs with them the real kelpa-setup.exe and a
stand-in that installs nothing. Serves one feed per case over HTTPS on loopback, then runs the
suite with the feed's address, the key and the authority in its environment.

    serve_update.py EMULATOR... -- SUITE.exe kelpa-setup.exe kelpa-stand-in.exe
"""
import base64
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading


# Newer than any build, so every feed's release is offered.
VERSION = "99.0.0"


def run(*command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_material(folder, setup, stand_in):
    def at(name):
        return os.path.join(folder, name)

    with open(at("san.txt"), "w") as san:
        san.write("subjectAltName=DNS:localhost\n")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=Kelpa Test CA", "-keyout", at("ca.key"), "-out", at("ca.pem"))
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj",
        "/CN=localhost", "-keyout", at("server.key"), "-out", at("server.csr"))
    run("openssl", "x509", "-req", "-days", "2", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
        "-CAcreateserial", "-extfile", at("san.txt"), "-out", at("server.pem"))
    for key in ("release", "other"):
        run("minisign", "-G", "-W", "-p", at(key + ".pub"), "-s", at(key + ".key"))
    # The trusted comment names the release the feed offers, as a release's signature does.
    for key, package, signature in (("release", setup, "good"), ("other", setup, "other"),
                                    ("release", stand_in, "stand-in")):
        run("minisign", "-S", "-s", at(key + ".key"), "-m", package, "-t", "version:" + VERSION,
            "-x", at(signature + ".minisig"))


def main():
    split = sys.argv.index("--")
    emulator = sys.argv[1:split]
    suite, setup, stand_in = sys.argv[split + 1:]
    with tempfile.TemporaryDirectory() as folder:
        make_material(folder, setup, stand_in)

        def text(name):
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()

        files = {"/kelpa-setup.exe": text(setup), "/stand-in.exe": text(stand_in)}
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), None)
        # By name: Wine's WinHTTP matches a certificate's DNS names only, never its IP addresses.
        base = "https://localhost:%d" % server.server_address[1]

        def feed(package, signature):
            return json.dumps({
                "version": VERSION,
                "notes": "Test release",
                "pub_date": "2026-12-01T10:00:00Z",
                "platforms": {"windows-x86_64": {"url": base + package,
                                                 "signature": base64.b64encode(signature).decode()}},
            }).encode()

        files["/good.json"] = feed("/kelpa-setup.exe", text("good.minisig"))
        files["/other-key.json"] = feed("/kelpa-setup.exe", text("other.minisig"))
        # The release key's signature of other bytes.
        files["/bad-signature.json"] = feed("/kelpa-setup.exe", text("stand-in.minisig"))
        files["/installs-nothing.json"] = feed("/stand-in.exe", text("stand-in.minisig"))

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"not here"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server.RequestHandlerClass = Handler
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()

        ca = subprocess.run(["winepath", "-w", os.path.join(folder, "ca.pem")], capture_output=True, text=True,
                            check=True).stdout.strip()
        env = dict(os.environ, KELPA_TEST_UPDATE_SERVER=base, KELPA_TEST_UPDATE_CA=ca,
                   KELPA_TEST_UPDATE_PUBKEY=base64.b64encode(text("release.pub")).decode())
        result = subprocess.run(emulator + [suite], env=env)
        server.shutdown()
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
