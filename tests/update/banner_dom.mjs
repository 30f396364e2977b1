// Runs update banner scripts in jsdom pages and prints what each page then
// holds, as JSON, for banner_dom_test.cpp to judge.
// Usage: node banner_dom.mjs <runs.json>, where runs.json is an object of runs
// by name, each {"scripts": [...], "actions": [{"click": label} | {"advance": ms}], "body": bool}.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

// jsdom comes from the launcher tests' locked packages.
const require = createRequire(new URL("../launcher/package.json", import.meta.url));
const { JSDOM, VirtualConsole } = require("jsdom");

function runOne(run) {
  const errors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("jsdomError", (error) => errors.push(String(error && error.message)));
  const dom = new JSDOM("<!doctype html><html><head></head><body><p>page</p></body></html>", {
    url: "https://tavi.example/ruvo/code/",
    runScripts: "outside-only",
    virtualConsole,
  });
  const { window } = dom;
  if (run.body === false) window.document.body.remove();

  // A clock the actions advance by hand.
  let timers = [];
  window.setTimeout = (callback, delay) => {
    timers.push({ callback, delay: Number(delay) });
    return timers.length;
  };

  // The page's location as the scripts see it: assignments are recorded.
  const navigations = [];
  const location = {
    get href() {
      return window.location.href;
    },
    set href(value) {
      navigations.push(String(value));
    },
    assign(value) {
      navigations.push(String(value));
    },
    replace(value) {
      navigations.push(String(value));
    },
  };

  for (const script of run.scripts) window.eval(`(function(location){${script}\n})`)(location);

  for (const action of run.actions || []) {
    if ("click" in action) {
      const buttons = [...window.document.querySelectorAll("#tavi-update-banner button")];
      const button = buttons.find((b) => b.textContent === action.click);
      if (!button) throw new Error(`no button ${JSON.stringify(action.click)}`);
      button.click();
    } else if ("advance" in action) {
      const due = timers.filter((t) => t.delay <= action.advance);
      timers = timers.filter((t) => t.delay > action.advance).map((t) => ({ ...t, delay: t.delay - action.advance }));
      for (const t of due) t.callback();
    }
  }

  const banners = [...window.document.querySelectorAll('[id="tavi-update-banner"]')].map((box) => {
    const [title, text, row] = box.children;
    return {
      parent: box.parentElement.tagName,
      children: box.children.length,
      role: box.getAttribute("role"),
      aria_live: box.getAttribute("aria-live"),
      style: box.getAttribute("style"),
      title_tag: title.tagName,
      title: title.textContent,
      title_style: title.getAttribute("style"),
      text: text.textContent,
      text_elements: text.children.length,
      text_style: text.getAttribute("style"),
      row_style: row.getAttribute("style"),
      buttons: [...row.children].map((b) => ({
        tag: b.tagName,
        label: b.textContent,
        type: b.getAttribute("type"),
        style: b.getAttribute("style"),
        disabled: b.disabled,
      })),
    };
  });
  const result = {
    banners,
    navigations,
    timers: timers.map((t) => t.delay),
    page_kept: run.body === false || window.document.querySelector("body > p") !== null,
    errors,
  };
  window.close();
  return result;
}

const runs = JSON.parse(readFileSync(process.argv[2], "utf8"));
const results = {};
for (const [name, run] of Object.entries(runs)) {
  try {
    results[name] = runOne(run);
  } catch (error) {
    results[name] = { failure: String(error && error.stack) };
  }
}
process.stdout.write(JSON.stringify(results));
