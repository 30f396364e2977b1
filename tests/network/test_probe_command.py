"""`ruvo --probe` as administrators run it: one JSON line, and the exit status."""

import json
import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402

PROGRAM = os.environ.get("RUVO_BINARY", "")


def probe(*arguments):
    completed = subprocess.run([PROGRAM, "--probe", *arguments], capture_output=True, text=True, timeout=60)
    return completed.returncode, completed.stdout, completed.stderr


class ProbeCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_test_network()
        cls.platform = FakePlatform()
        cls.platform.start()
        cls.addClassCleanup(cls.platform.stop)

    def test_record_and_exit_status(self):
        healthy = self.platform.server_url("healthy.tavi.test")
        cases = [
            # (arguments, exit status, expected fields of the record)
            ([healthy], 0, {"url": healthy, "address_ok": True, "web_ok": True, "backend_ok": True}),
            ([healthy.upper().replace("HTTPS://", "").rstrip("/"), "--timeout", "3"], 0, {"url": healthy}),
            ([self.platform.server_url("data-down.tavi.test")], 1, {"web_ok": True, "backend_ok": False}),
            (["http://tavi.test/"], 1, {"url": "http://tavi.test/", "address_ok": False, "latency_ms": 0,
                                        "message": "Utilisez une adresse HTTPS sans identifiant, paramètre ni fragment."}),
        ]
        for arguments, status, fields in cases:
            with self.subTest(arguments=arguments):
                code, out, err = probe(*arguments)
                self.assertEqual(code, status, err)
                self.assertTrue(out.endswith("\n") and out.count("\n") == 1, out)
                record = json.loads(out)
                self.assertEqual(list(record), ["url", "address_ok", "web_ok", "backend_ok", "latency_ms", "message"])
                for key, value in fields.items():
                    self.assertEqual(record[key], value)

    def test_bad_arguments(self):
        for arguments in [[], ["--timeout", "3"], ["tavi.test", "--timeout"], ["tavi.test", "--timeout", "0"],
                          ["tavi.test", "--timeout", "abc"], ["tavi.test", "extra"]]:
            with self.subTest(arguments=arguments):
                code, out, err = probe(*arguments)
                self.assertEqual(code, 2)
                self.assertEqual(out, "")
                self.assertIn("Usage", err)


if __name__ == "__main__":
    unittest.main()
