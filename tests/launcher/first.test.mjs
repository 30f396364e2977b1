import assert from "node:assert/strict";
import { test } from "node:test";
import { DATA_DOWN, HEALTHY, checklistOf, deferred, desktopState, moduleInfo, refusal, savedState, standardBridge, withLauncher } from "./support/launcher.mjs";

const OPEN_SERVER = "https://comptes.tavi.example/";
const PERSONAL_DOWN = "Le serveur des comptes personnels ne répond pas. Vérifiez votre connexion Internet et réessayez.";

// A first start with a public server; saving it succeeds unless told otherwise.
function firstStart(overrides = {}) {
  const saved = savedState({ active: OPEN_SERVER }, { url: OPEN_SERVER, label: "Ruvo — compte personnel" });
  const bridge = standardBridge({
    desktop_state: desktopState(),
    module_info: moduleInfo(OPEN_SERVER),
    save_server: { diagnostic: HEALTHY, state: saved },
    open_signup: null,
    ...overrides,
  });
  // Once saved, the native side answers with the saved server.
  const save = bridge.handlers.save_server;
  bridge.handlers.save_server = (args) => {
    const answer = typeof save === "function" ? save(args) : save;
    return Promise.resolve(answer).then((reply) => {
      if (reply.diagnostic.backend_ok) bridge.handlers.desktop_state = reply.state;
      return reply;
    });
  };
  return bridge;
}

test("the institution form tests, saves, opens Ruvo automatically and shows home", async () => {
  const bridge = firstStart({ module_info: moduleInfo(null) });
  await withLauncher({ bridge }, async (page) => {
    page.$("institution-address").value = "tavi.ministere.fr";
    page.$("institution-label").value = "Ministère";
    const messages = [];
    new page.window.MutationObserver(() => messages.push(page.message())).observe(page.$("message"), { childList: true, characterData: true, subtree: true });
    await page.submit(page.$("institution-form"));
    assert.deepEqual(page.bridge.callsOf("save_server"), [{ address: "tavi.ministere.fr", label: "Ministère" }]);
    assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
    assert.equal(page.view(), "home");
    assert.deepEqual(messages.slice(0, 2), [
      "Serveur vérifié et enregistré. Ouverture de Ruvo…",
      "Ruvo ouvert automatiquement. Cette fenêtre reste disponible pour changer de serveur.",
    ]);
  });
});

test("a server that does not fully work stays on the first-launch view with its checklist", async () => {
  const bridge = firstStart({ module_info: moduleInfo(null), save_server: { diagnostic: DATA_DOWN, state: desktopState() } });
  await withLauncher({ bridge }, async (page) => {
    page.$("institution-address").value = "tavi.ministere.fr";
    await page.submit(page.$("institution-form"));
    assert.equal(page.view(), "first");
    assert.deepEqual(checklistOf(page.$("institution-check")), { steps: ["ok", "ok", "bad"], summary: DATA_DOWN.message });
    assert.equal(page.$("institution-address").value, "tavi.ministere.fr");
    assert.deepEqual(page.bridge.callsOf("open_platform"), []);
  });
});

test("the personal account choices save the public server first, with only the pressed button busy", async (t) => {
  const cases = [
    { button: "personal-signup", command: "open_signup", message: "Inscription ouverte : adresse, code reçu par e-mail, puis mot de passe." },
    { button: "personal-login", command: "open_platform", message: "Connectez-vous avec votre adresse e-mail et votre mot de passe." },
  ];
  for (const { button, command, message } of cases) {
    await t.test(button, async () => {
      const save = deferred();
      const bridge = firstStart({ save_server: () => save.promise });
      await withLauncher({ bridge }, async (page) => {
        await page.click(page.$(button));
        assert.deepEqual(page.bridge.callsOf("save_server"), [{ address: OPEN_SERVER, label: "Ruvo — compte personnel" }]);
        const busy = ["personal-signup", "personal-login"].filter((id) => page.$(id).getAttribute("aria-disabled") === "true");
        assert.deepEqual(busy, [button]);
        assert.deepEqual(checklistOf(page.$("personal-check")).steps, ["pending", "pending", "pending"]);
        assert.equal(page.bridge.callsOf(command).length, 0, "nothing opens before the save");
        save.resolve({ diagnostic: HEALTHY, state: savedState({ active: OPEN_SERVER }, { url: OPEN_SERVER }) });
        await page.clock.advance(0);
        assert.equal(page.bridge.callsOf(command).length, 1);
        assert.equal(page.view(), "home");
        assert.equal(page.message(), message);
      });
    });
  }
});

test("a public server that does not answer stops the personal account choice", async (t) => {
  const cases = [
    { name: "partial probe", answer: { diagnostic: DATA_DOWN, state: desktopState() }, summary: DATA_DOWN.message },
    { name: "rejected", answer: refusal("Réglages indisponibles."), summary: "Réglages indisponibles." },
  ];
  for (const { name, answer, summary } of cases) {
    await t.test(name, async () => {
      await withLauncher({ bridge: firstStart({ save_server: answer }) }, async (page) => {
        await page.click(page.$("personal-signup"));
        assert.equal(page.message(), PERSONAL_DOWN);
        assert.equal(checklistOf(page.$("personal-check")).summary, summary);
        assert.equal(page.view(), "first");
        assert.deepEqual(page.bridge.callsOf("open_signup"), []);
      });
    });
  }
});

test("a refused sign-up shows its error and stays on the first-launch view", async () => {
  await withLauncher({ bridge: firstStart({ open_signup: refusal("Inscription non proposée par cette application.") }) }, async (page) => {
    await page.click(page.$("personal-signup"));
    assert.equal(page.message(), "Inscription non proposée par cette application.");
    assert.equal(page.view(), "first");
  });
});

test("the mode tabs switch panels by click and by arrow keys", async () => {
  await withLauncher({ bridge: firstStart() }, async (page) => {
    const shown = () => ({
      personal: !page.$("mode-personal").hidden,
      institution: !page.$("mode-institution").hidden,
      selected: page.$("tab-personal").getAttribute("aria-selected") === "true" ? "personal" : "institution",
    });
    await page.click(page.$("tab-institution"));
    assert.deepEqual(shown(), { personal: false, institution: true, selected: "institution" });
    page.$("tab-institution").focus();
    page.key("ArrowRight");
    assert.deepEqual(shown(), { personal: true, institution: false, selected: "personal" });
    assert.equal(page.document.activeElement, page.$("tab-personal"));
    assert.equal(page.$("tab-institution").tabIndex, -1);
    page.key("End");
    assert.deepEqual(shown(), { personal: false, institution: true, selected: "institution" });
  });
});
