// The page draws its symbols itself (index.html's #icons): a character taken
// from a font shows as an empty box on a system without an emoji font, and
// where one is installed the fall-back loads that large colour font.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { test } from "node:test";
import {
  NOW_S, RESOURCES, UNREACHABLE, deferred, desktopState, iconName, moduleInfo, server, standardBridge, withLauncher,
} from "./support/launcher.mjs";

// Text of a French page: ASCII, Latin letters with their accents, and typographic
// punctuation (apostrophe and quotes, guillemets, ellipsis, dashes, middle dot,
// no-break spaces). Anything else is a symbol to draw in #icons.
const TYPOGRAPHY = "‘’“”«»‹›…–—·\u00a0\u202f";
const isText = (char) => /^[\t\n\r\x20-\x7e]$/.test(char) || /^[\p{Script=Latin}\u0300-\u036f]$/u.test(char) || TYPOGRAPHY.includes(char);
const NAMED_ENTITIES = new Set(["amp", "lt", "gt", "quot", "apos", "nbsp"]);

// The characters a file can show, written as themselves or as an HTML, JS or
// CSS escape; escapes only count above ASCII, where they cannot be mistaken.
function symbolsIn(source) {
  const found = [];
  const report = (char, index) => {
    if (!isText(char)) {
      const line = source.slice(0, index).split("\n").length;
      found.push(`line ${line}: ${char} U+${char.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`);
    }
  };
  let index = 0;
  for (const char of source) {
    report(char, index);
    index += char.length;
  }
  const escapes = [
    [/&#x([0-9a-f]+);/gi, 16],
    [/&#([0-9]+);/g, 10],
    [/\\u\{([0-9a-f]+)\}/gi, 16],
    [/\\u([0-9a-f]{4})/gi, 16],
    [/\\([0-9a-f]{1,6})(?![0-9a-f])/gi, 16],
  ];
  for (const [pattern, base] of escapes) {
    for (const match of source.matchAll(pattern)) {
      const code = parseInt(match[1], base);
      if (code >= 0x80 && code <= 0x10ffff) report(String.fromCodePoint(code), match.index);
    }
  }
  for (const match of source.matchAll(/&([a-z][a-z0-9]*);/gi)) {
    if (!NAMED_ENTITIES.has(match[1])) found.push(`line ${source.slice(0, match.index).split("\n").length}: ${match[0]}`);
  }
  if (/fromCharCode|fromCodePoint/.test(source)) found.push("a character built from its code");
  return found;
}

function pageFiles(directory = RESOURCES) {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    if (entry.isDirectory()) return pageFiles(new URL(`${entry.name}/`, directory));
    return /\.(html|js|css|svg)$/.test(entry.name) ? [new URL(entry.name, directory)] : [];
  });
}

test("the guard finds symbols written directly or escaped, and lets French typography through", () => {
  const french = "L’été « à l’écran » — “n’est-ce pas…” ‹ Œuvre › 9\u00a0h–17\u202fh · Ça & co";
  assert.deepEqual(symbolsIn(french), []);
  const symbols = [
    "✓", "🗑", "❤️", "⌘", "×", "→",
    "&#x2601;", "&#9654;", "&check;", "\\u2318", "\\u{1F464}", 'content: "\\25B6"', "String.fromCodePoint(0x1f3e2)",
  ];
  assert.deepEqual(symbols.filter((source) => symbolsIn(`a ${source} b`).length === 0), []);
});

test("the page's files contain no symbol or emoji character", () => {
  const files = pageFiles();
  const names = files.map((file) => file.pathname.slice(RESOURCES.pathname.length));
  for (const name of ["index.html", "main.js", "styles.css", "tokens.css"]) assert.ok(names.includes(name), name);
  const found = files.flatMap((file, i) => symbolsIn(readFileSync(file, "utf8")).map((line) => `${names[i]} ${line}`));
  assert.deepEqual(found, []);
});

test("every symbol the page shows is one it draws, hidden from assistive technology, and every drawing is used", async () => {
  const probe = deferred();
  const state = desktopState({
    active: "https://tavi.example.fr/",
    auto_open: false,
    os: "macOS",
    servers: [server("https://tavi.example.fr/", { label: "Siège", last_ok: NOW_S - 90 }), server("https://recette.example.fr/")],
  });
  const bridge = standardBridge({ desktop_state: state, module_info: moduleInfo("https://comptes.tavi.example/"), probe_server: () => probe.promise });
  await withLauncher({ bridge }, async (page) => {
    const used = new Set();
    const shown = () => {
      const icons = Array.from(page.document.querySelectorAll("svg.icon"));
      assert.deepEqual(icons.filter((svg) => svg.closest("[aria-hidden='true']") === null), []);
      for (const svg of icons) used.add(iconName(svg));
    };
    const marks = () => Array.from(page.$("drawer-check").querySelectorAll(".mark svg"), iconName);

    page.entryPoints.showServerSettings();
    await page.click(page.$("drawer-test"));
    assert.deepEqual(marks(), ["dots", "dots", "dots"]);
    shown();
    probe.resolve(UNREACHABLE);
    await page.clock.advance(0);
    assert.deepEqual(marks(), ["check", "cross", "dash"]);
    shown();

    const drawn = Array.from(page.$("icons").querySelectorAll("symbol"), (symbol) => symbol.id.replace(/^icon-/, ""));
    assert.deepEqual([...used].sort(), drawn.sort());
  });
});
