// Static guards on the page's own files.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { test } from "node:test";
import { RESOURCES } from "./support/launcher.mjs";

const read = (name) => readFileSync(new URL(name, RESOURCES), "utf8");

test("main.js, tokens.css and styles.css together stay under 60 KB unminified", () => {
  const bytes = ["main.js", "tokens.css", "styles.css"].reduce((sum, name) => sum + statSync(new URL(name, RESOURCES)).size, 0);
  assert.ok(bytes < 60 * 1024, `${bytes} bytes`);
});

test("the script builds no markup from strings, loads nothing and logs nothing", () => {
  const script = read("main.js");
  const forbidden = ["innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval(", "new Function", "console.", "fetch(", "XMLHttpRequest", "import("];
  assert.deepEqual(forbidden.filter((word) => script.includes(word)), []);
});

test("the page refers to no remote resource", () => {
  for (const sheet of ["tokens.css", "styles.css"]) assert.doesNotMatch(read(sheet), /@import|url\(/);
  assert.doesNotMatch(read("main.js"), /https?:/);
  const sources = Array.from(read("index.html").matchAll(/\b(?:src|href)="([^"]+)"/g), (match) => match[1]);
  assert.deepEqual(sources.filter((source) => /^[a-z]+:|^\/\//i.test(source)), []);
});
