import assert from "node:assert/strict";
import { test } from "node:test";
import {
  FakeStorage, HEALTHY, UNREACHABLE, NOW_S, deferred, desktopState, moduleInfo, refusal, savedState, shownText, standardBridge, withLauncher,
} from "./support/launcher.mjs";

const MARKER = "tavi-ruvo-desktop-auto";
const AUTO_OPENED = "Ruvo ouvert automatiquement. Cette fenêtre reste disponible pour changer de serveur.";

test("with no saved server the page goes to the first-launch view and focuses the address field 50 ms later", async () => {
  const bridge = standardBridge({ desktop_state: desktopState() });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "first");
    assert.equal(page.$("mode-tabs").hidden, true, "no public server: no tabs");
    assert.equal(page.$("mode-institution").hidden, false);
    assert.equal(page.$("mode-personal").hidden, true);
    assert.equal(page.bridge.callsOf("check_active").length, 0);
    await page.clock.advance(49);
    assert.notEqual(page.document.activeElement, page.$("institution-address"));
    await page.clock.advance(1);
    assert.equal(page.document.activeElement, page.$("institution-address"));
  });
});

test("a public server turns the two modes into tabs with the personal account selected", async () => {
  const bridge = standardBridge({ desktop_state: desktopState(), module_info: moduleInfo("https://comptes.tavi.example:8443/") });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "first");
    assert.equal(page.$("mode-tabs").hidden, false);
    assert.equal(page.$("tab-personal").getAttribute("aria-selected"), "true");
    assert.equal(page.$("mode-personal").hidden, false);
    assert.equal(page.$("mode-institution").hidden, true);
    assert.equal(page.$("open-host").textContent, "comptes.tavi.example:8443");
    assert.equal(page.$("mode-personal").getAttribute("role"), "tabpanel");
  });
});

test("without the bridge the page asks to be opened in Ruvo and disables every control", async () => {
  await withLauncher({ withBridge: false }, async (page) => {
    assert.equal(page.view(), "first");
    assert.equal(page.message(), "Ouvrez cet écran dans Ruvo.");
    const controls = Array.from(page.document.querySelectorAll("button, input"));
    assert.ok(controls.length > 8);
    assert.deepEqual(controls.filter((control) => !control.disabled).map((control) => control.id), []);
    assert.equal(page.$("network-text").textContent, "Réseau disponible");
  });
});

test("a failing desktop_state sends the page to the first-launch view with the error", async () => {
  const bridge = standardBridge({ desktop_state: refusal("Commande réservée aux réglages locaux.") });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "first");
    assert.equal(page.message(), "Commande réservée aux réglages locaux.");
  });
});

test("version text and shortcut label follow the system", async (t) => {
  const cases = [
    { os: "Linux", version: "v0.1.0 · Linux", shortcut: "Ctrl+O" },
    { os: "macOS", version: "v0.1.0 · macOS", shortcut: "[command]O" },
  ];
  for (const { os, version, shortcut } of cases) {
    await t.test(os, async () => {
      await withLauncher({ bridge: standardBridge({ desktop_state: savedState({ os }) }) }, async (page) => {
        assert.equal(page.$("version").textContent, version);
        assert.equal(shownText(page.$("open-shortcut")), shortcut);
      });
    });
  }
});

test("automatic opening: splash, check, then the platform opens once and the marker is set", async () => {
  const check = deferred();
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }), check_active: () => check.promise });
  const storage = new FakeStorage();
  await withLauncher({ bridge, storage }, async (page) => {
    assert.equal(page.view(), "splash");
    assert.equal(page.$("splash-host").textContent, "Siège");
    assert.equal(storage.getItem(MARKER), "1");
    assert.equal(page.bridge.callsOf("open_platform").length, 0, "not before the check succeeds");
    check.resolve(HEALTHY);
    await page.clock.advance(0);
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
    assert.equal(page.view(), "splash");
    assert.equal(page.message(), AUTO_OPENED);
    // The platform's server-settings link brings the launcher back: home behind the drawer.
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    assert.equal(page.view(), "home");
  });
  // Reloaded later in the same run: the marker keeps the platform closed.
  const again = standardBridge({ desktop_state: savedState({ auto_open: true }) });
  await withLauncher({ bridge: again, storage }, async (page) => {
    assert.equal(page.view(), "home");
    assert.equal(page.bridge.callsOf("open_platform").length, 0);
  });
});

test("opened by the program at start: splash, the check's answer and the message, no second opening", async (t) => {
  const cases = [
    { name: "check succeeds", check: HEALTHY, view: "splash", message: AUTO_OPENED },
    { name: "check fails", check: UNREACHABLE, view: "home", message: "" },
  ];
  for (const { name, check, view, message } of cases) {
    await t.test(name, async () => {
      const state = savedState({ auto_open: true, platform_open: true, auto_opened: true });
      const storage = new FakeStorage();
      await withLauncher({ bridge: standardBridge({ desktop_state: state, check_active: check }), storage }, async (page) => {
        await page.clock.advance(0);
        assert.equal(page.bridge.callsOf("check_active").length, 1);
        assert.equal(page.bridge.callsOf("open_platform").length, 0);
        assert.equal(storage.getItem(MARKER), "1");
        assert.equal(page.view(), view);
        assert.equal(page.message(), message);
      });
      // Reloaded later in the same run: the launcher's home.
      await withLauncher({ bridge: standardBridge({ desktop_state: state }), storage }, async (page) => {
        assert.equal(page.view(), "home");
        assert.equal(page.message(), "");
      });
    });
  }
});

test("the automatic opening applies only with auto_open on, the platform closed and no marker", async (t) => {
  const cases = [
    { name: "applies", state: { auto_open: true }, marked: false, view: "splash" },
    { name: "switch off", state: { auto_open: false }, marked: false, view: "home" },
    { name: "platform already open", state: { auto_open: true, platform_open: true }, marked: false, view: "home" },
    { name: "already considered in this run", state: { auto_open: true }, marked: true, view: "home" },
  ];
  for (const { name, state, marked, view } of cases) {
    await t.test(name, async () => {
      const bridge = standardBridge({ desktop_state: savedState(state), check_active: () => new Promise(() => {}) });
      await withLauncher({ bridge, marked }, async (page) => {
        assert.equal(page.view(), view);
        assert.equal(page.bridge.callsOf("check_active").length, 1);
      });
    });
  }
});

test("a storage that throws is ignored", async () => {
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }) });
  await withLauncher({ bridge, storage: new FakeStorage({}, { failing: true }) }, async (page) => {
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
  });
});

test("the splash shows the host when the active server has no label", async () => {
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }, { label: "" }), check_active: () => new Promise(() => {}) });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.$("splash-host").textContent, "tavi.example.fr");
  });
});

test("a failed automatic check on a computer that opened the platform before opens it offline", async () => {
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }, { last_opened: NOW_S - 600 }), check_active: UNREACHABLE });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "home");
    assert.equal(page.$("status-title").textContent, "Serveur injoignable");
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
    assert.equal(page.message(), "Serveur injoignable : Ruvo affiche la dernière copie de vos discussions. Vos messages partiront à son retour.");
    // The offline opening ends the automatic one: a later success opens nothing more.
    page.bridge.handlers.check_active = HEALTHY;
    await page.clock.advance(15_000);
    assert.equal(page.bridge.callsOf("open_platform").length, 1);
  });
});

test("a failed automatic check on a computer not ready waits and opens the platform when the server comes back", async () => {
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }), check_active: UNREACHABLE });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "home");
    assert.equal(page.bridge.callsOf("open_platform").length, 0);
    assert.equal(page.$("offline-open").hidden, true);
    assert.equal(page.$("offline-note").hidden, false);
    page.bridge.handlers.check_active = HEALTHY;
    await page.clock.advance(15_000);
    assert.equal(page.$("status-title").textContent, "Serveur disponible");
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
    assert.equal(page.message(), AUTO_OPENED);
  });
});

test("« Rester sur cet écran » shows home and cancels the automatic opening, online or not", async (t) => {
  for (const answer of [HEALTHY, UNREACHABLE]) {
    await t.test(answer.message, async () => {
      const first = deferred();
      let checks = 0;
      const bridge = standardBridge({
        // Opened here before, so a failed check would otherwise open the offline copy.
        desktop_state: savedState({ auto_open: true }, { last_opened: NOW_S - 600 }),
        check_active: () => (++checks === 1 ? first.promise : answer),
      });
      await withLauncher({ bridge }, async (page) => {
        assert.equal(page.view(), "splash");
        await page.click(page.$("splash-stay"));
        assert.equal(page.view(), "home");
        first.resolve(answer);
        await page.clock.advance(0);
        assert.equal(checks, 2);
        assert.equal(page.view(), "home");
        assert.equal(page.bridge.callsOf("open_platform").length, 0);
      });
    });
  }
});

test("refreshDesktopState and showServerSettings wait for the first state, then follow it", async () => {
  const state = deferred();
  const bridge = standardBridge({ desktop_state: () => state.promise });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "loading");
    page.entryPoints.refreshDesktopState();
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    assert.equal(page.bridge.callsOf("desktop_state").length, 1);
    assert.equal(page.$("drawer").classList.contains("open"), false);
    state.resolve(savedState());
    await page.clock.advance(0);
    assert.equal(page.view(), "home");

    page.bridge.handlers.desktop_state = desktopState();
    await page.entryPoints.refreshDesktopState();
    await page.clock.advance(0);
    assert.equal(page.view(), "first");

    page.bridge.handlers.desktop_state = savedState({ version: "0.2.0" });
    const checks = page.bridge.callsOf("check_active").length;
    await page.entryPoints.refreshDesktopState();
    await page.clock.advance(0);
    assert.equal(page.view(), "home");
    assert.equal(page.$("version").textContent, "v0.2.0 · Linux");
    assert.equal(page.bridge.callsOf("check_active").length, checks + 1);

    page.entryPoints.showServerSettings();
    assert.equal(page.$("drawer").classList.contains("open"), true);

    page.bridge.handlers.desktop_state = refusal("Réglages indisponibles.");
    await page.entryPoints.refreshDesktopState();
    assert.equal(page.message(), "Réglages indisponibles.");
  });
});
