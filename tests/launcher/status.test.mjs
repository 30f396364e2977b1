import assert from "node:assert/strict";
import { test } from "node:test";
import { DATA_DOWN, HEALTHY, NOW_S, UNREACHABLE, deferred, refusal, savedState, standardBridge, withLauncher } from "./support/launcher.mjs";

// What the status box and the offline box show for one answer of check_active.
function statusOf(page) {
  return {
    status: page.$("status").dataset.status,
    title: page.$("status-title").textContent,
    detail: page.$("status-detail").textContent,
    retry: !page.$("status-retry").hidden,
    offline: !page.$("offline").hidden,
  };
}

test("the status box reflects each kind of answer", async (t) => {
  const cases = [
    { name: "healthy", answer: HEALTHY, online: true, expected: { status: "ok", title: "Serveur disponible", detail: HEALTHY.message, retry: false, offline: false } },
    { name: "data service down", answer: DATA_DOWN, online: true, expected: { status: "degraded", title: "Service de données indisponible", detail: DATA_DOWN.message, retry: true, offline: true } },
    { name: "unreachable, online", answer: UNREACHABLE, online: true, expected: { status: "down", title: "Serveur injoignable", detail: UNREACHABLE.message, retry: true, offline: true } },
    { name: "unreachable, offline", answer: UNREACHABLE, online: false, expected: { status: "down", title: "Ce PC est hors connexion", detail: UNREACHABLE.message, retry: true, offline: true } },
    { name: "refused", answer: refusal("Aucun serveur n’est encore configuré."), online: true, expected: { status: "down", title: "Vérification impossible", detail: "Aucun serveur n’est encore configuré.", retry: true, offline: true } },
  ];
  for (const { name, answer, online, expected } of cases) {
    await t.test(name, async () => {
      await withLauncher({ bridge: standardBridge({ check_active: answer }), online }, async (page) => {
        assert.equal(page.view(), "home");
        assert.deepEqual(statusOf(page), expected);
      });
    });
  }
});

test("while the check runs the status shows the host, and the offline box keeps its room", async () => {
  let answer = UNREACHABLE;
  const pending = deferred();
  const bridge = standardBridge({ check_active: () => answer });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.$("status").dataset.status, "down");
    answer = pending.promise;
    await page.click(page.$("status-retry"));
    assert.deepEqual(statusOf(page), { status: "checking", title: "Vérification de la connexion…", detail: "tavi.example.fr", retry: true, offline: false });
    assert.ok(page.$("offline").classList.contains("keep-room"));
    pending.resolve(HEALTHY);
    await page.clock.advance(0);
    assert.equal(page.$("offline").classList.contains("keep-room"), false);
  });
});

test("the offline box offers the offline consultation only on a computer that opened the platform before", async (t) => {
  for (const [lastOpened, ready] of [[0, false], [NOW_S - 60, true]]) {
    await t.test(`last_opened ${lastOpened}`, async () => {
      const bridge = standardBridge({ desktop_state: savedState({}, { last_opened: lastOpened }), check_active: UNREACHABLE });
      await withLauncher({ bridge }, async (page) => {
        assert.equal(page.$("offline-open").hidden, !ready);
        assert.equal(page.$("offline-note").hidden, ready);
        if (ready) {
          await page.click(page.$("offline-open"));
          assert.deepEqual(page.bridge.callsOf("open_platform"), [{ target: "home" }]);
          assert.equal(page.message(), "");
        }
      });
    });
  }
});

test("failed checks are retried after 15, 30, 60 and then every 60 seconds, with a countdown", async () => {
  const bridge = standardBridge({ check_active: UNREACHABLE });
  await withLauncher({ bridge }, async (page) => {
    const start = page.clock.now();
    const checkTimes = [];
    const record = () => {
      const count = page.bridge.callsOf("check_active").length;
      while (checkTimes.length < count) checkTimes.push((page.clock.now() - start) / 1000);
    };
    record();
    assert.equal(page.$("countdown").textContent, "dans 15 s");
    assert.equal(page.$("retry-sentence").hidden, false);
    await page.clock.advance(1000);
    assert.equal(page.$("countdown").textContent, "dans 14 s");
    await page.clock.advance(13_000);
    assert.equal(page.$("countdown").textContent, "dans 1 s");
    for (let second = 14; second < 300; second++) {
      await page.clock.advance(1000);
      record();
    }
    assert.deepEqual(checkTimes, [0, 15, 45, 105, 165, 225, 285]);
    assert.equal(page.clock.pending(), 2, "one re-check timer and one countdown at a time");
  });
});

test("a success resets the back-off, and so do « Réessayer » and the network coming back", async (t) => {
  const cases = [
    { name: "success", act: async (page) => { page.bridge.handlers.check_active = HEALTHY; await page.clock.advance(60_000); page.bridge.handlers.check_active = UNREACHABLE; await page.click(page.$("status-retry")); } },
    { name: "Réessayer", act: (page) => page.click(page.$("status-retry")) },
    { name: "back online", act: async (page) => { page.setOnline(true); await page.clock.advance(0); } },
  ];
  for (const { name, act } of cases) {
    await t.test(name, async () => {
      await withLauncher({ bridge: standardBridge({ check_active: UNREACHABLE }) }, async (page) => {
        // Three failures in a row: the next wait would be 60 s.
        await page.clock.advance(15_000 + 30_000);
        assert.equal(page.bridge.callsOf("check_active").length, 3);
        const before = page.bridge.callsOf("check_active").length;
        await act(page);
        assert.ok(page.bridge.callsOf("check_active").length > before, "a check runs at once");
        assert.equal(page.$("countdown").textContent, "dans 15 s");
      });
    });
  }
});

test("a refused check schedules no re-check", async () => {
  await withLauncher({ bridge: standardBridge({ check_active: refusal("Fenêtre locale indisponible.") }) }, async (page) => {
    await page.clock.advance(300_000);
    assert.equal(page.bridge.callsOf("check_active").length, 1);
    assert.equal(page.$("retry-sentence").hidden, true);
  });
});

test("the network pill follows the browser's flag", async () => {
  await withLauncher({ online: false }, async (page) => {
    assert.equal(page.$("network-text").textContent, "Hors connexion");
    assert.equal(page.$("network").dataset.online, "no");
    page.setOnline(true);
    assert.equal(page.$("network-text").textContent, "Réseau disponible");
    assert.equal(page.$("network").dataset.online, "yes");
    page.setOnline(false);
    assert.equal(page.$("network-text").textContent, "Hors connexion");
  });
});

test("going back online re-checks only while home is shown", async () => {
  await withLauncher({ bridge: standardBridge({ desktop_state: savedState({ auto_open: true }), check_active: () => new Promise(() => {}) }) }, async (page) => {
    assert.equal(page.view(), "splash");
    page.setOnline(true);
    await page.clock.advance(0);
    assert.equal(page.bridge.callsOf("check_active").length, 1);
  });
});

test("a successful check reloads the state and renders the home panel", async () => {
  let states = 0;
  const bridge = standardBridge({
    desktop_state: () => (++states === 1 ? savedState() : savedState({ platform_open: true }, { last_ok: NOW_S })),
  });
  await withLauncher({ bridge }, async (page) => {
    assert.equal(page.$("home-url").textContent, "https://tavi.example.fr/ · dernière connexion réussie : à l’instant");
    assert.equal(page.$("open-text").textContent, "Revenir à la plateforme");
  });
});
