"""Update check and signed self-update of a per-user installation, against a
local update service (the fake platform) over real TLS.

Packages are signed by the real minisign tool with the key pair made for this
build (its public half is compiled into the program under test). The platform
page reports every update banner it gets and, for the installation cases,
clicks its "Mettre à jour" button as a user would."""

import base64
import io
import json
import os
import pathlib
import shutil
import ssl
import subprocess
import tarfile
import tempfile
import unittest
import urllib.request

import harness
from harness import deep_link, platform_settings
from test_platform_window import PlatformTestCase

KEY_DIR = os.environ.get("RUVO_TEST_UPDATE_KEY_DIR", "")
OFFER = "Mise à jour de Ruvo\nVersion 0.4.0 disponible (vous utilisez la 0.3.0).\nCorrections.\n" \
        "Vos documents et vos réglages sont conservés.\n[Plus tard|Mettre à jour]"
STARTED = "Mise à jour de Ruvo\nTéléchargement et vérification en cours… L'application redémarrera toute seule.\n[Fermer]"


def failure(error):
    return f"Ruvo\nLa mise à jour n'a pas pu être installée : {error}\nL'application actuelle reste en place.\n[Fermer]"


def tar_bytes(entries):
    """A tar archive of (name, content bytes or ("link", target), mode) entries."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w") as archive:
        for name, content, mode in entries:
            info = tarfile.TarInfo(name)
            info.mode = mode
            if isinstance(content, tuple):
                info.type = tarfile.SYMTYPE
                info.linkname = content[1]
                archive.addfile(info)
            else:
                info.size = len(content)
                archive.addfile(info, io.BytesIO(content))
    return buffer.getvalue()


def tree(root):
    """{relative path: bytes, or "-> target" for a link} of everything under root."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = pathlib.Path(folder, name)
            key = str(path.relative_to(root))
            if path.is_symlink():
                found[key] = "-> " + os.readlink(path)
            elif path.is_file():
                found[key] = path.read_bytes()
    return found


@unittest.skipUnless(KEY_DIR, "needs a build made with RUVO_TEST_UPDATE_KEY")
class UpdateTest(PlatformTestCase):

    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="ruvo-updates."))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.record = self.work / "restarted.txt"
        self.new_program = f"#!/bin/sh\nprintf 'Ruvo 0.4.0\\n%s\\n' \"$*\" > '{self.record}'\n".encode()

    # -- The service and its packages --

    def post_service(self, status=200, body="", packages=None):
        data = json.dumps({"status": status, "body": body, "packages": packages or {}}).encode()
        request = urllib.request.Request(self.platform.url("tavi.test", "/__test__/update-service"), data=data,
                                         method="POST")
        with urllib.request.urlopen(request, context=ssl.create_default_context()) as answer:
            self.assertEqual(answer.status, 204)

    def sign(self, package, legacy=False, key_dir=KEY_DIR):
        path = self.work / "package.tar"
        path.write_bytes(package)
        signature = self.work / "package.tar.minisig"
        subprocess.run(["minisign", "-S", *(["-l"] if legacy else []), "-s", f"{key_dir}/minisign.key",
                        "-m", str(path), "-x", str(signature), "-t", "Ruvo 0.4.0"],
                       check=True, capture_output=True)
        return base64.b64encode(signature.read_bytes()).decode()

    def offer(self, package_name, signature):
        return json.dumps({"version": "0.4.0", "notes": "  Corrections.\n", "platforms": {
            f"linux-{os.uname().machine}-tar": {"url": self.platform.url("tavi.test", f"/packages/{package_name}"),
                                                "signature": signature}}})

    def package(self, extra=()):
        return tar_bytes([("ruvo", self.new_program, 0o755), ("libruvo-gui.so", b"module", 0o644), *extra])

    # -- A per-user installation of the program under test --

    def install_user_layout(self):
        root = self.work / "lib" / "ruvo"
        (root / "0.3.0").mkdir(parents=True)
        built = pathlib.Path(harness.BINARY).parent
        for name in ("ruvo", "libruvo-gui.so"):
            shutil.copy2(built / name, root / "0.3.0" / name)
        (root / "current").symlink_to("0.3.0")
        return root

    def banners(self):
        return [text for kind, text in self.reports_since() if kind == "banner"]

    def run_update(self, program, accept=True):
        """Starts `program` on the update page; the banners it showed, once `until` holds."""
        desktop = harness.PrivateDesktop(platform_settings(self.server))
        self.addCleanup(desktop.cleanup)
        self.mark_records()
        link = deep_link("/ruvo/updates/?accept=1" if accept else "/ruvo/updates/")
        app = harness.App(link, env=desktop.env, binary=program)
        self.addCleanup(app.stop)
        return app, link

    def test_signed_packages_are_installed_and_the_new_program_restarts(self):
        for name, legacy in [("prehashed signature", False), ("legacy signature", True)]:
            with self.subTest(name):
                self.record.unlink(missing_ok=True)
                root = self.install_user_layout() if not (self.work / "lib").exists() else self.reset_layout()
                package = self.package()
                self.post_service(body=self.offer("good.tar", self.sign(package, legacy)),
                                  packages={"good.tar": base64.b64encode(package).decode()})
                app, link = self.run_update(root / "current" / "ruvo")
                harness.wait_until(self.record.exists, 40, message="the restarted program")
                self.assertEqual(self.record.read_text(), f"Ruvo 0.4.0\n{link}\n")
                self.assertEqual(os.readlink(root / "current"), "0.4.0")
                self.assertEqual((root / "0.4.0" / "ruvo").read_bytes(), self.new_program)
                self.assertEqual(self.banners()[:2], [OFFER, STARTED])
                self.assertEqual(app.wait_exit(15), 0)

    def reset_layout(self):
        shutil.rmtree(self.work / "lib")
        return self.install_user_layout()

    def test_refused_packages_leave_the_installation_untouched(self):
        other_key = self.work / "other-key"
        other_key.mkdir()
        subprocess.run(["minisign", "-G", "-W", "-p", f"{other_key}/minisign.pub", "-s", f"{other_key}/minisign.key"],
                       check=True, capture_output=True)
        good = self.package()
        escaping = self.package([("../escape", b"x", 0o644)])
        linking = self.package([("out", ("link", "../../.."), 0o777)])
        cases = {
            "another key": (good, lambda: self.sign(good, key_dir=other_key), "good.tar",
                            "clé de signature inconnue"),
            "tampered package": (good + b"\0" * 512, lambda: self.sign(good), "good.tar", "signature invalide"),
            "missing package": (good, lambda: self.sign(good), "absent.tar",
                                "Download request failed with status: 404"),
            "path leaving the folder": (escaping, lambda: self.sign(escaping), "good.tar",
                                        "paquet refusé : chemin hors du dossier « ../escape »"),
            "link leaving the folder": (linking, lambda: self.sign(linking), "good.tar",
                                        "paquet refusé : lien hors du dossier « out »"),
            "endless download": (good, lambda: self.sign(good), "endless", "paquet trop volumineux"),
        }
        for name, (served, signature, package_name, error) in cases.items():
            with self.subTest(name):
                root = self.reset_layout() if (self.work / "lib").exists() else self.install_user_layout()
                before = tree(self.work / "lib")
                self.post_service(body=self.offer(package_name, signature()),
                                  packages={"good.tar": base64.b64encode(served).decode()})
                app, _link = self.run_update(root / "current" / "ruvo")
                harness.wait_until(lambda: len(self.banners()) >= 3, 60, message="the failure banner")
                self.assertEqual(self.banners(), [OFFER, STARTED, failure(error)])
                self.assertEqual(tree(self.work / "lib"), before)
                self.assertTrue(app.running())
                app.stop()

    def test_system_installation_is_not_touched_nor_downloaded(self):
        package = self.package()
        self.post_service(body=self.offer("good.tar", self.sign(package)),
                          packages={"good.tar": base64.b64encode(package).decode()})
        self.run_update(harness.BINARY)
        message = "Ruvo est installé pour tout le système : mettez-le à jour avec le gestionnaire de paquets de " \
                  "votre système."
        harness.wait_until(lambda: len(self.banners()) >= 3, 40, message="the failure banner")
        self.assertEqual(self.banners(), [OFFER, STARTED, failure(message)])
        self.assertEqual(self.requests_since("/packages/good.tar"), [])

    def test_interactive_checks_through_the_menu_say_what_they_found(self):
        cases = {
            "up to date": (204, "", "Ruvo\nRuvo est à jour.\n[Fermer]"),
            "older version": (200, json.dumps({"version": "0.2.9", "url": "https://x.test/p", "signature": "x"}),
                              "Ruvo\nRuvo est à jour.\n[Fermer]"),
            "server error": (500, "", None),
        }
        for name, (status, body, expected) in cases.items():
            with self.subTest(name):
                self.post_service(status=status, body=body)
                app, _link = self.run_update(harness.BINARY, accept=False)
                harness.wait_until(lambda: self.requests_since("/ruvo/updates/"), 30, message="the update page")
                # The silent check at start-up shows nothing for these answers.
                harness.wait_until(lambda: len([r for r in self.requests_since() if "/apps/updates/" in r["path"]]) >= 1,
                                   30, message="the silent check")
                self.assertTrue(harness.holds_throughout(lambda: self.banners() == [], 1.0), self.banners())
                subprocess.run(["gdbus", "call", "--session", "--dest", harness.APPLICATION_ID, "--object-path",
                                "/" + harness.APPLICATION_ID.replace(".", "/"), "--method",
                                "org.gtk.Actions.Activate", "update", "[]", "{}"], check=True, capture_output=True)
                harness.wait_until(self.banners, 30, message="the interactive banner")
                if expected is None:
                    self.assertRegex(self.banners()[0], r"^Ruvo\nLe serveur des mises à jour ne répond pas : .+\n\[Fermer\]$")
                else:
                    self.assertEqual(self.banners(), [expected])
                app.stop()


if __name__ == "__main__":
    unittest.main()
