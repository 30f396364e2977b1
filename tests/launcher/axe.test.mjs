// An accessibility audit of each view with axe-core. jsdom does no layout and
// paints nothing, so the rules that need rendered colours or boxes
// (color-contrast and the like) cannot be computed here: color-contrast is
// turned off, and contrast is checked by eye on the screenshots instead.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { test } from "node:test";
import {
  DATA_DOWN, HEALTHY, NOW_S, UNREACHABLE, desktopState, moduleInfo, savedState, server, standardBridge, withLauncher,
} from "./support/launcher.mjs";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const never = () => new Promise(() => {});

async function audit(page) {
  page.window.eval(AXE_SOURCE);
  const options = { rules: { "color-contrast": { enabled: false } } };
  const result = await page.clock.withRealTimers(() => page.window.axe.run(page.document, options));
  // Copied into this realm's arrays so that deepEqual compares the contents only.
  return Array.from(result.violations)
    .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
    .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
}

const twoServers = desktopState({
  active: "https://tavi.example.fr/",
  auto_open: false,
  servers: [
    server("https://tavi.example.fr/", { label: "Siège", last_ok: NOW_S - 90, last_opened: NOW_S - 100 }),
    server("https://recette.example.fr/", { last_ok: NOW_S - 7200, last_latency_ms: 184 }),
  ],
});

const VIEWS = [
  { name: "loading", view: "loading", bridge: { desktop_state: never } },
  { name: "no bridge", view: "first", withBridge: false },
  { name: "first, institution only", view: "first", bridge: { desktop_state: desktopState() } },
  { name: "first, both modes", view: "first", bridge: { desktop_state: desktopState(), module_info: moduleInfo("https://comptes.tavi.example/") } },
  {
    name: "first, institution tab with a checklist",
    view: "first",
    bridge: { desktop_state: desktopState(), module_info: moduleInfo("https://comptes.tavi.example/"), save_server: { diagnostic: DATA_DOWN, state: desktopState() } },
    async act(page) {
      await page.click(page.$("tab-institution"));
      await page.submit(page.$("institution-form"));
    },
  },
  { name: "splash", view: "splash", bridge: { desktop_state: savedState({ auto_open: true }), check_active: never } },
  { name: "home, checking", view: "home", bridge: { check_active: never } },
  { name: "home, available", view: "home", bridge: { check_active: HEALTHY } },
  { name: "home, data service down", view: "home", bridge: { check_active: DATA_DOWN } },
  { name: "home, unreachable and ready offline", view: "home", bridge: { desktop_state: twoServers, check_active: UNREACHABLE } },
  {
    name: "drawer open with a checklist",
    view: "home",
    bridge: { desktop_state: twoServers, probe_server: UNREACHABLE },
    async act(page) {
      page.entryPoints.showServerSettings();
      await page.click(page.$("drawer-test"));
      await page.clock.advance(120);
      const remove = page.$("servers").querySelector(".remove");
      await page.click(remove);
    },
  },
];

for (const { name, view, bridge, withBridge = true, act } of VIEWS) {
  test(`no serious or critical violation: ${name}`, async () => {
    await withLauncher({ bridge: standardBridge(bridge), withBridge }, async (page) => {
      if (act) await act(page);
      assert.equal(page.view(), view);
      assert.deepEqual(await audit(page), []);
    });
  });
}

// The names that axe accepts from other sources (a placeholder, a symbol)
// must still be the intended ones.
test("controls and regions carry their French names", async () => {
  const bridge = standardBridge({ desktop_state: twoServers, module_info: moduleInfo("https://comptes.tavi.example/") });
  await withLauncher({ bridge }, async (page) => {
    page.entryPoints.showServerSettings();
    const { document } = page;
    const textOf = (ids) => ids.split(" ").map((id) => document.getElementById(id).textContent.trim()).join(" ");
    const nameOf = (node) => {
      if (node.hasAttribute("aria-label")) return node.getAttribute("aria-label");
      if (node.hasAttribute("aria-labelledby")) return textOf(node.getAttribute("aria-labelledby"));
      const label = node.id && document.querySelector(`label[for="${node.id}"]`);
      return label ? label.textContent.trim() : null;
    };
    const cases = [
      ["#drawer-close", "Fermer"],
      ["#drawer", "Serveurs TAVI"],
      ["#mode-tabs", "Type de compte"],
      ["#tab-personal", "Compte personnel"],
      ["#tab-institution", "Mon entreprise"],
      ["#mode-personal .steps", "Les trois temps de l’inscription"],
      ["#institution-address", "Adresse du serveur"],
      ["#institution-label", "Nom affiché (facultatif)"],
      ["#drawer-address", "Adresse du serveur"],
      ["#drawer-label", "Nom affiché (facultatif)"],
      ["#servers", "Serveurs enregistrés sur ce PC"],
      ["#servers li:nth-child(2) .remove", "Retirer recette.example.fr"],
      ["#servers li:nth-child(1) .icon-button", "Modifier Siège"],
    ];
    assert.deepEqual(cases.map(([selector]) => [selector, nameOf(document.querySelector(selector))]), cases);
    assert.equal(page.$("auto-open").closest("label").textContent.trim(), "Ouvrir automatiquement Ruvo au démarrage");
    assert.equal(page.$("drawer-toggle").getAttribute("aria-controls"), "drawer");
    assert.equal(page.$("message").getAttribute("aria-live"), "polite");
  });
});
