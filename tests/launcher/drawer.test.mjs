import assert from "node:assert/strict";
import { test } from "node:test";
import {
  DATA_DOWN, HEALTHY, NOW_S, checklistOf, deferred, desktopState, diagnostic, refusal, savedState, server, shownText, standardBridge, withLauncher,
} from "./support/launcher.mjs";

const FIRST = server("https://tavi.example.fr/", { label: "Siège", last_ok: NOW_S - 90, last_latency_ms: 80 });
const SECOND = server("https://recette.example.fr:8443/", { label: "", last_ok: NOW_S - 7200, last_latency_ms: 184 });
const THIRD = server("https://autre.example.fr/", { label: "Autre", last_ok: 0, last_latency_ms: 0 });
const twoServers = (fields = {}) => desktopState({ active: FIRST.url, auto_open: false, servers: [FIRST, SECOND], ...fields });

function rows(page) {
  return Array.from(page.$("servers").children, (row) => ({
    active: row.dataset.active === "true",
    text: Array.from(row.querySelectorAll("p"), (line) => line.textContent),
    buttons: Array.from(row.querySelectorAll("button"), (button) => button.getAttribute("aria-label") ?? button.textContent),
  }));
}

const rowButton = (page, index, name) =>
  Array.from(page.$("servers").children[index].querySelectorAll("button")).find((button) => (button.getAttribute("aria-label") ?? button.textContent).startsWith(name));

test("the toggle opens the drawer, moves focus into it, and Escape brings it back", async () => {
  await withLauncher({ bridge: standardBridge({ desktop_state: twoServers() }) }, async (page) => {
    const toggle = page.$("drawer-toggle");
    toggle.focus();
    await page.click(toggle);
    assert.ok(page.$("drawer").classList.contains("open"));
    assert.equal(page.$("drawer").hasAttribute("inert"), false);
    assert.equal(toggle.getAttribute("aria-expanded"), "true");
    assert.equal(page.$("backdrop").hidden, false);
    assert.ok(page.$("drawer").contains(page.$("message")), "the message line follows into the drawer");
    await page.clock.advance(120);
    assert.equal(page.document.activeElement, page.$("drawer-address"));

    const escape = page.key("Escape");
    assert.ok(escape.defaultPrevented);
    assert.equal(page.$("drawer").classList.contains("open"), false);
    assert.ok(page.$("drawer").hasAttribute("inert"));
    assert.equal(toggle.getAttribute("aria-expanded"), "false");
    assert.equal(page.document.activeElement, toggle);
    assert.ok(page.$("main").contains(page.$("message")));
    await page.clock.advance(219);
    assert.equal(page.$("backdrop").hidden, false);
    await page.clock.advance(1);
    assert.equal(page.$("backdrop").hidden, true);
  });
});

test("the close button, the backdrop and the toggle each close the drawer", async (t) => {
  for (const control of ["drawer-close", "backdrop", "drawer-toggle"]) {
    await t.test(control, async () => {
      await withLauncher({}, async (page) => {
        await page.click(page.$("drawer-toggle"));
        await page.click(page.$(control));
        assert.equal(page.$("drawer").classList.contains("open"), false);
      });
    });
  }
});

test("Tab stays inside the open drawer", async () => {
  await withLauncher({}, async (page) => {
    await page.click(page.$("drawer-toggle"));
    const close = page.$("drawer-close");
    page.$("drawer-save").focus();
    assert.ok(page.key("Tab").defaultPrevented);
    assert.equal(page.document.activeElement, close);
    assert.ok(page.key("Tab", { shiftKey: true }).defaultPrevented);
    assert.equal(page.document.activeElement, page.$("drawer-save"));
  });
});

test("the list shows each server with its avatar, address and last check", async () => {
  await withLauncher({ bridge: standardBridge({ desktop_state: twoServers() }) }, async (page) => {
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    assert.deepEqual(rows(page), [
      { active: true, text: ["Siège", FIRST.url, "Actif · vérifié il y a 2 min"], buttons: ["Modifier Siège", "Retirer Siège"] },
      { active: false, text: ["recette.example.fr:8443", SECOND.url, "Vérifié il y a 2 h · 184 ms"], buttons: ["Utiliser", "Modifier recette.example.fr:8443", "Retirer recette.example.fr:8443"] },
    ]);
    const avatars = Array.from(page.$("servers").querySelectorAll(".avatar"), (avatar) => avatar.textContent);
    assert.deepEqual(avatars, ["S", "RE"]);
  });
});

test("a server never checked reads « Jamais vérifié »", async () => {
  const state = twoServers();
  state.servers[1] = { ...state.servers[1], last_ok: 0, last_latency_ms: 0 };
  await withLauncher({ bridge: standardBridge({ desktop_state: state }) }, async (page) => {
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    assert.equal(rows(page)[1].text[2], "Jamais vérifié");
  });
});

test("an empty list says so", async () => {
  await withLauncher({ bridge: standardBridge({ desktop_state: desktopState() }) }, async (page) => {
    page.entryPoints.showServerSettings();
    assert.equal(page.$("servers").textContent, "Aucun serveur enregistré.");
  });
});

test("« Utiliser » is refused while the platform is open, and switches servers otherwise", async (t) => {
  await t.test("platform open", async () => {
    await withLauncher({ bridge: standardBridge({ desktop_state: twoServers({ platform_open: true }) }) }, async (page) => {
      page.entryPoints.showServerSettings();
      await page.clock.advance(0);
      await page.click(rowButton(page, 1, "Utiliser"));
      assert.equal(page.message(), "Fermez d’abord la fenêtre de la plateforme pour changer de serveur.");
      assert.deepEqual(page.bridge.callsOf("select_server"), []);
      assert.equal(rows(page)[0].active, true);
    });
  });
  await t.test("platform closed", async () => {
    const switched = twoServers({ active: SECOND.url });
    const bridge = standardBridge({ desktop_state: twoServers(), select_server: switched });
    await withLauncher({ bridge }, async (page) => {
      page.entryPoints.showServerSettings();
      await page.clock.advance(0);
      const checks = page.bridge.callsOf("check_active").length;
      bridge.handlers.desktop_state = switched;
      const use = rowButton(page, 1, "Utiliser");
      use.focus();
      await page.click(use);
      assert.deepEqual(page.bridge.callsOf("select_server"), [{ url: SECOND.url }]);
      assert.deepEqual(rows(page).map((row) => row.active), [false, true]);
      assert.equal(page.view(), "home");
      assert.equal(page.$("home-title").textContent, "recette.example.fr:8443");
      assert.equal(page.bridge.callsOf("check_active").length, checks + 1);
      assert.equal(page.document.activeElement, page.$("servers"), "focus stays in the list");
    });
  });
});

test("removal needs a second click within 3 seconds", async () => {
  const bridge = standardBridge({ desktop_state: twoServers(), remove_server: savedState() });
  await withLauncher({ bridge }, async (page) => {
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    const remove = rowButton(page, 1, "Retirer");
    assert.equal(shownText(remove), "[trash]");
    await page.click(remove);
    assert.equal(shownText(remove), "?");
    assert.equal(remove.title, "Cliquer de nouveau pour confirmer");
    await page.clock.advance(2999);
    assert.equal(shownText(remove), "?");
    await page.clock.advance(1);
    assert.equal(shownText(remove), "[trash]");
    assert.equal(remove.title, "Retirer");
    assert.deepEqual(page.bridge.callsOf("remove_server"), []);

    await page.click(remove);
    await page.clock.advance(2000);
    await page.click(remove);
    assert.deepEqual(page.bridge.callsOf("remove_server"), [{ url: SECOND.url }]);
    assert.equal(rows(page).length, 1);
    assert.equal(page.view(), "home");
  });
});

test("removing the last server returns to the first-launch view", async () => {
  const bridge = standardBridge({ remove_server: desktopState() });
  await withLauncher({ bridge }, async (page) => {
    page.entryPoints.showServerSettings();
    const remove = rowButton(page, 0, "Retirer");
    await page.click(remove);
    await page.click(remove);
    assert.equal(page.view(), "first");
    assert.equal(page.$("servers").textContent, "Aucun serveur enregistré.");
    await page.clock.advance(120_000);
    assert.equal(page.bridge.callsOf("check_active").length, 1, "no re-check without a server");
  });
});

test("a refused removal shows its message and keeps the list", async () => {
  const bridge = standardBridge({ remove_server: refusal("Réglages indisponibles.") });
  await withLauncher({ bridge }, async (page) => {
    page.entryPoints.showServerSettings();
    const remove = rowButton(page, 0, "Retirer");
    await page.click(remove);
    await page.click(remove);
    assert.equal(page.message(), "Réglages indisponibles.");
    assert.equal(rows(page).length, 1);
  });
});

test("« Modifier » copies the server into the form", async () => {
  await withLauncher({ bridge: standardBridge({ desktop_state: twoServers() }) }, async (page) => {
    page.entryPoints.showServerSettings();
    await page.clock.advance(0);
    await page.click(rowButton(page, 0, "Modifier"));
    assert.equal(page.$("drawer-address").value, FIRST.url);
    assert.equal(page.$("drawer-label").value, "Siège");
    assert.equal(page.document.activeElement, page.$("drawer-address"));
  });
});

test("« Tester » shows the pending checklist, then the probe's verdicts, and saves nothing", async (t) => {
  const cases = [
    { name: "refused address", answer: diagnostic({ address_ok: false, web_ok: false, backend_ok: false, latency_ms: 0, message: "Indiquez l’adresse Web de votre institution." }), steps: ["bad", "skip", "skip"] },
    { name: "not a TAVI server", answer: diagnostic({ web_ok: false, backend_ok: false, message: "Ce serveur n’est pas un Web TAVI." }), steps: ["ok", "bad", "skip"] },
    { name: "data service down", answer: DATA_DOWN, steps: ["ok", "ok", "bad"] },
    { name: "healthy", answer: HEALTHY, steps: ["ok", "ok", "ok"] },
    { name: "rejected", answer: refusal("Commande réservée aux réglages locaux."), steps: ["bad", "skip", "skip"], message: "Commande réservée aux réglages locaux." },
  ];
  for (const { name, answer, steps, message } of cases) {
    await t.test(name, async () => {
      const probe = deferred();
      const bridge = standardBridge({ probe_server: () => probe.promise });
      await withLauncher({ bridge }, async (page) => {
        page.entryPoints.showServerSettings();
        const box = page.$("drawer-check");
        assert.equal(box.hidden, true);
        page.$("drawer-address").value = "tavi.autre.fr";
        await page.click(page.$("drawer-test"));
        assert.deepEqual(checklistOf(box), { steps: ["pending", "pending", "pending"], summary: "" });
        assert.equal(page.$("drawer-test").getAttribute("aria-disabled"), "true");
        await page.click(page.$("drawer-test"));
        assert.equal(page.bridge.callsOf("probe_server").length, 1, "no second test while one runs");
        if (typeof answer === "function") answer().catch(probe.reject);
        else probe.resolve(answer);
        await page.clock.advance(0);
        assert.deepEqual(page.bridge.callsOf("probe_server"), [{ address: "tavi.autre.fr" }]);
        assert.deepEqual(checklistOf(box), { steps, summary: message ?? answer.message });
        assert.equal(page.$("drawer-test").hasAttribute("aria-disabled"), false);
        assert.deepEqual(page.bridge.callsOf("save_server"), []);
      });
    });
  }
});

test("« Tester et enregistrer » saves a working server, empties the form and shows home", async () => {
  const saved = desktopState({ active: THIRD.url, auto_open: false, servers: [THIRD, FIRST] });
  const bridge = standardBridge({ desktop_state: savedState(), save_server: { diagnostic: HEALTHY, state: saved } });
  await withLauncher({ bridge }, async (page) => {
    page.entryPoints.showServerSettings();
    page.$("drawer-address").value = "autre.example.fr";
    page.$("drawer-label").value = "Autre";
    bridge.handlers.desktop_state = saved;
    await page.submit(page.$("drawer-form"));
    assert.deepEqual(page.bridge.callsOf("save_server"), [{ address: "autre.example.fr", label: "Autre" }]);
    assert.deepEqual(checklistOf(page.$("drawer-check")).steps, ["ok", "ok", "ok"]);
    assert.equal(page.$("drawer-address").value, "");
    assert.equal(page.$("drawer-label").value, "");
    assert.deepEqual(rows(page).map((row) => row.text[0]), ["Autre", "Siège"]);
    assert.equal(page.view(), "home");
    assert.equal(page.$("home-title").textContent, "Autre");
    assert.equal(page.message(), "Serveur vérifié et enregistré sur ce PC.");
    assert.ok(page.$("drawer").classList.contains("open"), "the drawer stays open");
  });
});

test("« Tester et enregistrer » keeps the form and the state when the server does not fully work", async (t) => {
  const cases = [
    { name: "partial probe", answer: { diagnostic: DATA_DOWN, state: desktopState() }, steps: ["ok", "ok", "bad"], summary: DATA_DOWN.message },
    { name: "rejected", answer: refusal("Adresse invalide."), steps: ["bad", "skip", "skip"], summary: "Adresse invalide." },
  ];
  for (const { name, answer, steps, summary } of cases) {
    await t.test(name, async () => {
      await withLauncher({ bridge: standardBridge({ save_server: answer }) }, async (page) => {
        page.entryPoints.showServerSettings();
        page.$("drawer-address").value = "http://tavi.example.fr";
        await page.submit(page.$("drawer-form"));
        assert.deepEqual(checklistOf(page.$("drawer-check")), { steps, summary });
        assert.equal(page.$("drawer-address").value, "http://tavi.example.fr");
        assert.deepEqual(rows(page).map((row) => row.text[0]), ["Siège"]);
        assert.equal(page.message(), "");
      });
    });
  }
});
