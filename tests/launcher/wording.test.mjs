// `initials` and `ago`, seen where the page uses them: the avatar and the
// line under the title of the home view.
import assert from "node:assert/strict";
import { test } from "node:test";
import { NOW_S, savedState, standardBridge, withLauncher } from "./support/launcher.mjs";

async function homeFor(page, profile) {
  page.bridge.handlers.desktop_state = savedState({}, profile);
  await page.entryPoints.refreshDesktopState();
  await page.clock.advance(0);
  return { title: page.$("home-title").textContent, avatar: page.$("home-avatar").textContent, line: page.$("home-url").textContent };
}

const pendingCheck = () => new Promise(() => {});

test("the avatar shows the initials of the first two words of the title", async () => {
  const cases = [
    ["Siège", "S"],
    ["Ministère de la Santé", "MD"],
    ["élan vital", "ÉV"],
    ["R&D — Paris 2", "RD"],
    ["2e étage", "2É"],
    ["  ordre   public  ", "OP"],
    ["🚀 Fusée", "F"],
    ["—", "U"],
    ["…!?", "U"],
    ["", "TE"], // no label: the title is the host "tavi.example.fr"
  ];
  await withLauncher({ bridge: standardBridge({ check_active: pendingCheck }) }, async (page) => {
    for (const [label, expected] of cases) {
      const home = await homeFor(page, { label });
      assert.equal(home.avatar, expected, `initials of ${JSON.stringify(label)}`);
      assert.equal(home.title, label || "tavi.example.fr");
    }
  });
});

test("the last successful check is told in relative French words, then as a date", async () => {
  const cases = [
    [0, "jamais vérifié"],
    [NOW_S, "à l’instant"],
    [NOW_S - 59, "à l’instant"],
    [NOW_S + 30, "à l’instant"], // a clock set back is never in the future
    [NOW_S - 60, "il y a 1 min"],
    [NOW_S - 90, "il y a 2 min"],
    [NOW_S - 3599, "il y a 60 min"],
    [NOW_S - 3600, "il y a 1 h"],
    [NOW_S - 5400, "il y a 2 h"],
    [NOW_S - 86399, "il y a 24 h"],
    [NOW_S - 3 * 86400, "7 mars 2026"],
    [Date.UTC(2025, 11, 25, 12) / 1000, "25 déc. 2025"],
  ];
  await withLauncher({ bridge: standardBridge({ check_active: pendingCheck }) }, async (page) => {
    for (const [lastOk, expected] of cases) {
      const home = await homeFor(page, { last_ok: lastOk });
      assert.equal(home.line, `https://tavi.example.fr/ · dernière connexion réussie : ${expected}`, `last_ok ${lastOk}`);
    }
  });
});
