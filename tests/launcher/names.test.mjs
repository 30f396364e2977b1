// The names native code and the page share come from one table
// (src/core/commands/launcher_names.json): the page must offer every entry
// point native code calls, and the scripted bridge must answer every command.
import assert from "node:assert/strict";
import { test } from "node:test";
import { HARNESS, NAMES, withLauncher } from "./support/launcher.mjs";

const sorted = (names) => [...names].sort();

test("the page offers exactly the table's entry points, as functions of one frozen object", async () => {
  await withLauncher({}, async (page) => {
    const { window } = page;
    const descriptor = Object.getOwnPropertyDescriptor(window, NAMES.page_object);
    assert.ok(descriptor, `window.${NAMES.page_object} is missing`);
    assert.equal(descriptor.writable, false);
    assert.equal(descriptor.configurable, false);
    const entries = descriptor.value;
    assert.ok(Object.isFrozen(entries));
    assert.deepEqual(sorted(Object.keys(entries)), sorted(NAMES.entry_points));
    for (const name of NAMES.entry_points) {
      assert.equal(typeof entries[name], "function", name);
      assert.equal(window[name], undefined, `${name} is also a loose global`);
      // As native code calls it, without a guard.
      window.eval(`window.${NAMES.page_object}.${name}();`);
    }
  });
});

test("the page reads the table's names from the generated script", async () => {
  await withLauncher({}, async (page) => {
    const generated = page.window.ruvoNames;
    assert.ok(Object.isFrozen(generated) && Object.isFrozen(generated.commands) && Object.isFrozen(generated.entryPoints));
    const cases = [
      ["bridge object", generated.bridgeObject, NAMES.bridge_object],
      ["page object", generated.pageObject, NAMES.page_object],
      ["commands", Object.values(generated.commands), NAMES.commands],
      ["entry points", Object.values(generated.entryPoints), NAMES.entry_points],
    ];
    for (const [what, actual, expected] of cases) assert.deepEqual(actual, expected, what);
  });
});

test("the scripted bridge of the screenshots answers exactly the table's commands", async () => {
  const args = { url: "https://tavi.ministere-exemple.gouv.fr/", address: "tavi.example.fr", label: "", enabled: true, target: "home" };
  const strangers = [
    ...NAMES.commands.map((name) => name.toUpperCase()),
    ...NAMES.commands.map((name) => `${name}_`),
    "window.is_focused",
    "",
  ];
  await withLauncher({ withBridge: false, scriptsBeforeMain: [new URL("fake-bridge.js", HARNESS).href] }, async (page) => {
    const bridge = page.window[NAMES.bridge_object];
    for (const name of NAMES.commands) await assert.doesNotReject(bridge.invoke(name, args), name);
    for (const name of strangers) await assert.rejects(bridge.invoke(name, args), /Commande inconnue/, name);
  });
});

test("the scripted bridge opens the drawer through the page's entry point", async () => {
  const options = { withBridge: false, query: "?view=drawer", scriptsBeforeMain: [new URL("fake-bridge.js", HARNESS).href] };
  await withLauncher(options, async (page) => {
    assert.equal(page.$("drawer").classList.contains("open"), false);
    await page.clock.advance(100);
    assert.equal(page.$("drawer").classList.contains("open"), true);
  });
});
