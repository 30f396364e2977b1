"""The launcher's commands through the settings window's real bridge
(window.ruvo.invoke), against the fake platform over real TLS."""

import re
import sys
import unittest

import harness

sys.path.insert(0, str(harness.SOURCE_DIR / "tests" / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402

NO_SERVER = "Aucun serveur n’est encore configuré."
UNKNOWN_TARGET = "Destination inconnue."
UNKNOWN_SERVER = "Serveur inconnu sur ce poste."
BACKEND_DOWN = ("Le Web TAVI répond, mais son service de données (Backend) est indisponible. Réessayez plus tard"
                " ou travaillez hors connexion.")
NOT_PLAIN_HTTPS = "Utilisez une adresse HTTPS sans identifiant, paramètre ni fragment."
CHECKED = re.compile(r"Connexion vérifiée en \d+ ms\.")

MODULE_PAGES = [
    ["home", "Accueil"],
    ["chats", "Discussions"],
    ["activity", "Activité"],
    ["meetings", "Réunions"],
    ["exchanges", "Échanges"],
    ["rooms", "Salles de réunion"],
    ["join_code", "Rejoindre par identifiant…"],
    ["meeting_rules", "Règles des réunions"],
    ["files", "Mes fichiers"],
    ["recent", "Récents"],
    ["shared", "Partagés avec moi"],
    ["recordings", "Enregistrements de réunions"],
    ["trash", "Corbeille"],
]


def argument_message(name):
    return f"Argument « {name} » manquant ou invalide."


def failed_probe(address, message):
    return {"url": address, "address_ok": False, "web_ok": False, "backend_ok": False, "latency_ms": 0,
            "message": message}


class CommandsTestCase(unittest.TestCase):
    """One fake platform for the class; programs on desktops of their own."""

    @classmethod
    def setUpClass(cls):
        require_test_network()
        cls.platform = FakePlatform().start()
        cls.addClassCleanup(cls.platform.stop)
        cls.healthy = cls.platform.scenario_url("healthy")
        cls.healthy_typed = f"healthy.tavi.test:{cls.platform.port}"
        cls.tavi = cls.platform.server_url()
        cls.data_down_typed = f"data-down.tavi.test:{cls.platform.port}"

    @staticmethod
    def start_program(add_cleanup, settings=None):
        """A desktop (without settings: a first start), and a program driven through WebDriver."""
        desktop = harness.PrivateDesktop(settings)
        add_cleanup(desktop.cleanup)
        driver = harness.WebDriver(env=desktop.env)
        add_cleanup(driver.stop)
        harness.wait_until(lambda: len(harness.list_windows()) == 1, message="the settings window")
        return desktop, driver

    def invoke(self, command, args=None):
        return self.driver.invoke(command, {} if args is None else args)

    def state(self):
        return self.invoke("desktop_state")["ok"]

    def discovery_requests(self, host):
        return self.platform.requests(path="/mobile/setup/", host=host)


class FirstStartTest(CommandsTestCase):
    """One program for the class, as on a first start; no test saves anything."""

    EMPTY_STATE = ('{"active":"","auto_open":true,"servers":[],"version":"0.1.0","os":"Linux",'
                   '"platform_open":false,"auto_opened":false}')

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop, cls.driver = cls.start_program(cls.addClassCleanup)
        cls.settings_window = harness.list_windows()[0]

    def assert_nothing_kept(self):
        """Still the first start's record, in memory and on disk, and no other window."""
        self.assertEqual(self.state(), {"active": "", "auto_open": True, "servers": [], "version": "0.1.0",
                                        "os": "Linux", "platform_open": False, "auto_opened": False})
        self.assertIsNone(self.desktop.settings())
        self.assertEqual(harness.list_windows(), [self.settings_window])

    def test_desktop_state_is_the_empty_record(self):
        # The native answer as sent, before the page's invoke() parses it.
        text = self.driver.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.ruvo.postMessage(JSON.stringify({command: 'desktop_state', args: {}}))"
            ".then(done, (e) => done('error: ' + e.message));")
        self.assertEqual(text, self.EMPTY_STATE)
        self.assertIsNone(self.desktop.settings())

    def test_module_info_describes_the_module(self):
        info = self.invoke("module_info")["ok"]
        self.assertEqual((info["name"], info["start"], info["pages"]), ("Ruvo", "/ruvo/", MODULE_PAGES))

    def test_probe_server_reports_each_step(self):
        port = self.platform.port
        invalid = [
            ("", "Indiquez l’adresse Web de votre institution."),
            ("   ", "Indiquez l’adresse Web de votre institution."),
            ("http://tavi.test/", NOT_PLAIN_HTTPS),
            (f"https://tavi.test:{port}/?page=1", NOT_PLAIN_HTTPS),
            ("https://nom@tavi.test/", NOT_PLAIN_HTTPS),
            ("https://ta vi.test/", "Adresse de serveur invalide."),
        ]
        for address, message in invalid:
            with self.subTest(address):
                self.assertEqual(self.invoke("probe_server", {"address": address}),
                                 {"ok": failed_probe(address, message)})
        reachable = [
            (self.healthy_typed, self.healthy, True, None),
            (self.data_down_typed, self.platform.scenario_url("data-down"), False, BACKEND_DOWN),
        ]
        for address, url, backend_ok, message in reachable:
            with self.subTest(address):
                before = len(self.discovery_requests(address.split(":")[0]))
                diagnostic = self.invoke("probe_server", {"address": address})["ok"]
                self.assertEqual({key: diagnostic[key] for key in ("url", "address_ok", "web_ok", "backend_ok")},
                                 {"url": url, "address_ok": True, "web_ok": True, "backend_ok": backend_ok})
                if message:
                    self.assertEqual(diagnostic["message"], message)
                else:
                    self.assertRegex(diagnostic["message"], CHECKED)
                self.assertEqual(len(self.discovery_requests(address.split(":")[0])), before + 1)
        self.assert_nothing_kept()

    def test_save_server_keeps_nothing_that_is_not_ready(self):
        answer = self.invoke("save_server", {"address": self.data_down_typed, "label": "Données en panne"})["ok"]
        self.assertEqual((answer["diagnostic"]["web_ok"], answer["diagnostic"]["backend_ok"],
                          answer["diagnostic"]["message"]), (True, False, BACKEND_DOWN))
        self.assertEqual((answer["state"]["active"], answer["state"]["servers"]), ("", []))
        self.assertEqual(self.invoke("save_server", {"address": "http://tavi.test/"}), {"error": NOT_PLAIN_HTTPS})
        self.assert_nothing_kept()

    def test_commands_needing_a_server_say_there_is_none(self):
        cases = [
            ("check_active", {}, NO_SERVER),
            ("open_platform", {}, NO_SERVER),
            ("open_platform", {"target": None}, NO_SERVER),
            ("open_platform", {"target": "files"}, NO_SERVER),
            ("open_platform", {"target": "bogus"}, UNKNOWN_TARGET),
            ("open_platform", {"target": "Home"}, UNKNOWN_TARGET),
            ("select_server", {"url": self.healthy}, UNKNOWN_SERVER),
        ]
        for command, args, message in cases:
            with self.subTest(command, args=args):
                self.assertEqual(self.invoke(command, args), {"error": message})
        self.assert_nothing_kept()

    def test_missing_or_wrong_arguments_are_refused(self):
        cases = [
            ("select_server", {}, "url"),
            ("remove_server", {"url": 3}, "url"),
            ("set_auto_open", {}, "enabled"),
            ("set_auto_open", {"enabled": "false"}, "enabled"),
            ("probe_server", {}, "address"),
            ("save_server", {"label": "Lycée"}, "address"),
            ("save_server", {"address": self.healthy_typed, "label": 5}, "label"),
            ("open_platform", {"target": 5}, "target"),
        ]
        for command, args, name in cases:
            with self.subTest(command, args=args):
                self.assertEqual(self.invoke(command, args), {"error": argument_message(name)})
        self.assert_nothing_kept()


class ServerListTest(CommandsTestCase):
    """Each test is a start of its own program, which saves servers."""

    def setUp(self):
        self.start()

    def start(self, settings=None):
        """setUp's first start, unless `settings` is given: then a start with them (once per test)."""
        if settings is not None:
            self.driver.stop()
        self.desktop, self.driver = self.start_program(self.addCleanup, settings)

    def save(self, address, label=None):
        args = {"address": address} if label is None else {"address": address, "label": label}
        return self.invoke("save_server", args)["ok"]

    def summary(self, state):
        return state["active"], [server["url"] for server in state["servers"]], state["auto_open"]

    def assert_file_matches(self, state):
        stored = self.desktop.settings()
        self.assertEqual((stored["active"], stored["servers"], stored["auto_open"]),
                         (state["active"], state["servers"], state["auto_open"]))

    def test_save_server_puts_the_server_first_and_active(self):
        answer = self.save(self.healthy_typed)
        diagnostic, state = answer["diagnostic"], answer["state"]
        self.assertEqual((diagnostic["url"], diagnostic["address_ok"], diagnostic["web_ok"], diagnostic["backend_ok"]),
                         (self.healthy, True, True, True))
        self.assertRegex(diagnostic["message"], CHECKED)
        saved = state["servers"][0]
        self.assertEqual(saved, {"url": self.healthy, "label": self.healthy_typed, "last_ok": saved["last_ok"],
                                 "last_latency_ms": diagnostic["latency_ms"], "last_opened": 0})
        self.assertGreater(saved["last_ok"], 0)
        self.assertEqual(self.summary(state), (self.healthy, [self.healthy], True))
        self.assert_file_matches(state)

        cases = [
            # typed address, typed label, expected saved label, expected order
            (f"tavi.test:{self.platform.port}", "  Lycée Victor-Hugo  ", "Lycée Victor-Hugo",
             [self.tavi, self.healthy]),
            (f"HTTPS://Healthy.TAVI.test:{self.platform.port}/chemin", "", self.healthy_typed,
             [self.healthy, self.tavi]),
        ]
        for address, label, saved_label, order in cases:
            with self.subTest(address):
                state = self.save(address, label)["state"]
                self.assertEqual(self.summary(state), (order[0], order, True))
                self.assertEqual(state["servers"][0]["label"], saved_label)
                self.assertEqual(self.state(), state)
                self.assert_file_matches(state)

    def test_check_active_probes_the_active_server_and_records_success(self):
        never_checked = {"url": self.healthy, "label": "Sain", "last_ok": 0, "last_latency_ms": 0, "last_opened": 0}
        self.start({"servers": [never_checked], "active": self.healthy, "auto_open": False})
        # The launcher checks the active server by itself first; its check ends before ours starts.
        harness.wait_until(lambda: self.driver.execute("return document.getElementById('status').dataset.status;")
                           == "ok", message="the launcher's own check")
        before = len(self.discovery_requests("healthy.tavi.test"))
        diagnostic = self.invoke("check_active")["ok"]
        self.assertEqual((diagnostic["url"], diagnostic["address_ok"], diagnostic["web_ok"], diagnostic["backend_ok"]),
                         (self.healthy, True, True, True))
        self.assertRegex(diagnostic["message"], CHECKED)
        self.assertEqual(len(self.discovery_requests("healthy.tavi.test")), before + 1)
        saved = self.state()["servers"][0]
        self.assertEqual({**saved, "last_ok": 0}, {**never_checked, "last_latency_ms": diagnostic["latency_ms"]})
        self.assertGreater(saved["last_ok"], 0)
        self.assertEqual(self.desktop.settings()["servers"], [saved])

    def test_select_remove_and_auto_open_change_the_record(self):
        port = self.platform.port
        self.save(self.healthy_typed)
        self.save(f"tavi.test:{port}")
        steps = [
            ("select_server", {"url": f"HTTPS://HEALTHY.tavi.test:{port}"},
             (self.healthy, [self.tavi, self.healthy], True)),
            ("select_server", {"url": "https://inconnu.tavi.test/"}, UNKNOWN_SERVER),
            ("select_server", {"url": "pas une adresse"}, "Adresse de serveur invalide."),
            ("set_auto_open", {"enabled": False}, (self.healthy, [self.tavi, self.healthy], False)),
            ("remove_server", {"url": self.healthy}, (self.tavi, [self.tavi], False)),
            ("remove_server", {"url": "https://inconnu.tavi.test/"}, (self.tavi, [self.tavi], False)),
            ("set_auto_open", {"enabled": True}, (self.tavi, [self.tavi], True)),
            ("remove_server", {"url": f"tavi.test:{port}"}, ("", [], True)),
        ]
        for command, args, expected in steps:
            with self.subTest(command, args=args):
                answer = self.invoke(command, args)
                if isinstance(expected, str):
                    self.assertEqual(answer, {"error": expected})
                    continue
                self.assertEqual(self.summary(answer["ok"]), expected)
                self.assertEqual(self.state(), answer["ok"])
                self.assert_file_matches(answer["ok"])

    def test_open_platform_opens_the_window_then_leads_it(self):
        self.save(self.healthy_typed)
        settings_window = harness.list_windows()[0]
        settings_handle = self.driver.current_window()

        self.assertEqual(self.invoke("open_platform", {}), {"ok": None})
        platform_handle = self.driver.wait_for_new_window([settings_handle])
        platform_window = harness.wait_until(
            lambda: next((w for w in harness.list_windows() if w.id != settings_window.id), None),
            message="the platform window")
        # The settings window hides once the platform window is there.
        harness.wait_until(lambda: harness.list_windows() == [platform_window], message="the platform window alone")
        self.assertEqual(platform_window.title, "Ruvo")
        self.assertTrue(self.state()["platform_open"])

        cases = [
            ("files", self.healthy + "cloud/"),
            ("rooms", self.healthy + "ruvo/?tab=meetings&view=salles"),
            ("bogus", UNKNOWN_TARGET),
        ]
        for target, expected in cases:
            with self.subTest(target):
                self.driver.switch_to_window(settings_handle)
                answer = self.invoke("open_platform", {"target": target})
                if expected == UNKNOWN_TARGET:
                    self.assertEqual(answer, {"error": UNKNOWN_TARGET})
                else:
                    self.assertEqual(answer, {"ok": None})
                    self.driver.switch_to_window(platform_handle)
                    harness.wait_until(lambda: self.driver.url() == expected, message=f"{expected} in the window")
                self.assertEqual(harness.list_windows(), [platform_window])
                self.assertEqual(sorted(self.driver.window_handles()), sorted([settings_handle, platform_handle]))

        # The platform's pages have no bridge: the commands cannot be called from there.
        self.driver.switch_to_window(platform_handle)
        reached = self.driver.execute_async(
            "const done = arguments[0]; const tries = {};"
            "for (const [name, call] of Object.entries({"
            "  invoke: () => window.ruvo.invoke('desktop_state', {}),"
            "  channel: () => window.webkit.messageHandlers.ruvo.postMessage("
            "    JSON.stringify({command: 'desktop_state', args: {}}))})) {"
            "  try { call(); tries[name] = 'called'; } catch (e) { tries[name] = e.name; } }"
            "done(tries);")
        self.assertEqual(reached, {"invoke": "TypeError", "channel": "TypeError"})


if __name__ == "__main__":
    unittest.main()
