import assert from "node:assert/strict";
import { test } from "node:test";
import { deferred, desktopState, refusal, savedState, shownText, standardBridge, withLauncher } from "./support/launcher.mjs";

test("Control+O and Command+O open the platform from home only", async (t) => {
  const cases = [
    { name: "Control+O on home", state: savedState(), init: { ctrlKey: true }, key: "o", opens: true },
    { name: "Command+O on home", state: savedState(), init: { metaKey: true }, key: "o", opens: true },
    { name: "Control+Shift+O on home", state: savedState(), init: { ctrlKey: true, shiftKey: true }, key: "O", opens: true },
    { name: "O alone on home", state: savedState(), init: {}, key: "o", opens: false },
    { name: "Control+O on first", state: desktopState(), init: { ctrlKey: true }, key: "o", opens: false },
    { name: "Command+O on splash", state: savedState({ auto_open: true }), init: { metaKey: true }, key: "o", opens: false },
  ];
  for (const { name, state, init, key, opens } of cases) {
    await t.test(name, async () => {
      const bridge = standardBridge({ desktop_state: state, check_active: () => deferred().promise });
      await withLauncher({ bridge }, async (page) => {
        const event = page.key(key, init);
        await page.clock.advance(0);
        assert.equal(event.defaultPrevented, opens);
        assert.deepEqual(page.bridge.callsOf("open_platform"), opens ? [{ target: "home" }] : []);
      });
    });
  }
});

test("the open button and the page tiles open their targets", async () => {
  await withLauncher({}, async (page) => {
    assert.equal(page.$("open-text").textContent, "Ouvrir la plateforme");
    assert.equal(page.$("open-platform").getAttribute("aria-keyshortcuts"), "Control+O Meta+O");
    const tiles = Array.from(page.$("tiles").querySelectorAll("button"));
    assert.deepEqual(tiles.map(shownText), ["[chevron]Discussions", "[chevron]Réunions", "[chevron]Mes fichiers"]);
    await page.click(page.$("open-platform"));
    await page.click(tiles[2]);
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }, { target: "files" }]);
    assert.equal(page.message(), "");
  });
});

test("without module_info there are no tiles", async () => {
  await withLauncher({ bridge: standardBridge({ module_info: refusal("Commande réservée aux réglages locaux.") }) }, async (page) => {
    assert.equal(page.$("tiles").children.length, 0);
    assert.equal(page.$("tiles").hidden, true);
  });
});

test("a failed opening shows its error and goes to home", async () => {
  const bridge = standardBridge({ desktop_state: savedState({ auto_open: true }), open_platform: refusal("Aucun serveur n’est encore configuré.") });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.view(), "home");
    assert.equal(page.message(), "Aucun serveur n’est encore configuré.");
  });
});

test("the automatic-opening switch saves its value and says what happens next", async (t) => {
  const cases = [
    { from: false, to: true, message: "Ruvo s’ouvrira automatiquement au prochain démarrage." },
    { from: true, to: false, message: "Cet écran s’affichera au prochain démarrage." },
  ];
  for (const { from, to, message } of cases) {
    await t.test(`${from} → ${to}`, async () => {
      const bridge = standardBridge({ desktop_state: savedState({ auto_open: from }), set_auto_open: ({ enabled }) => savedState({ auto_open: enabled }) });
      await withLauncher({ bridge, marked: true }, async (page) => {
        const toggle = page.$("auto-open");
        assert.equal(toggle.checked, from);
        toggle.click();
        await page.clock.advance(0);
        assert.deepEqual(page.bridge.callsOf("set_auto_open"), [{ enabled: to }]);
        assert.equal(toggle.checked, to);
        assert.equal(page.message(), message);
      });
    });
  }
  await t.test("refused", async () => {
    const bridge = standardBridge({ set_auto_open: refusal("Réglages indisponibles.") });
    await withLauncher({ bridge }, async (page) => {
      page.$("auto-open").click();
      await page.clock.advance(0);
      assert.equal(page.$("auto-open").checked, false);
      assert.equal(page.message(), "Réglages indisponibles.");
    });
  });
});
