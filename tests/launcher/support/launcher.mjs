// Loads the real launcher page (index.html, main.js, styles.css and the
// generated launcher-names.js) into jsdom with a scripted bridge, a fake clock,
// a fake sessionStorage and a settable network flag, all installed before the
// page's own script runs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import jsdom from "jsdom";

const { JSDOM, VirtualConsole } = jsdom;

const ROOT = new URL("../../../", import.meta.url);
export const RESOURCES = new URL("src/platform/resources/", ROOT);
export const HARNESS = new URL("../harness/", import.meta.url);
const NAMES_TABLE = new URL("src/core/commands/launcher_names.json", ROOT);

// The table native code and the page are both built from.
export const NAMES = JSON.parse(readFileSync(NAMES_TABLE, "utf8"));

// The page script the build serves, made by the build's own generator.
function generateNamesScript() {
  const directory = mkdtempSync(join(tmpdir(), "ruvo-launcher-names-"));
  process.on("exit", () => rmSync(directory, { recursive: true, force: true }));
  const script = join(directory, "launcher-names.js");
  const generator = new URL("cmake/launcher_names.cmake", ROOT);
  execFileSync(process.env.CMAKE || "cmake", [`-DTABLE=${fileURLToPath(NAMES_TABLE)}`, `-DSCRIPT=${script}`, "-P", fileURLToPath(generator)], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  return pathToFileURL(script).href;
}
export const NAMES_SCRIPT = generateNamesScript();

const NAMES_TAG = '<script src="launcher-names.js"></script>';
const MAIN_TAG = '<script src="main.js"></script>';
const PAGE = readFileSync(new URL("index.html", RESOURCES), "utf8");
if (!PAGE.includes(NAMES_TAG)) throw new Error("index.html no longer loads launcher-names.js");
// The generated script lives outside the source tree: the page is pointed at it.
const INDEX = PAGE.replace(NAMES_TAG, `<script src="${NAMES_SCRIPT}"></script>`);

// 2026-03-10 12:00:00 UTC, in milliseconds.
export const NOW = Date.UTC(2026, 2, 10, 12, 0, 0);
export const NOW_S = NOW / 1000;

export class FakeStorage {
  constructor(entries = {}, { failing = false } = {}) {
    this.entries = new Map(Object.entries(entries));
    this.failing = failing;
  }
  getItem(key) {
    if (this.failing) throw new Error("stockage indisponible");
    return this.entries.has(key) ? this.entries.get(key) : null;
  }
  setItem(key, value) {
    if (this.failing) throw new Error("stockage indisponible");
    this.entries.set(key, String(value));
  }
  removeItem(key) {
    this.entries.delete(key);
  }
}

// Lets pending promises and bridge answers run to completion.
export async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

// Timers of the page run only when the test moves the clock.
function installClock(window, start) {
  let now = start;
  let nextId = 1;
  const timers = new Map();
  const add = (fn, ms, every) => {
    const id = nextId++;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, every });
    return id;
  };
  const names = ["setTimeout", "setInterval", "clearTimeout", "clearInterval"];
  const real = Object.fromEntries(names.map((name) => [name, window[name]]));
  const fake = {
    setTimeout: (fn, ms) => add(fn, ms, null),
    setInterval: (fn, ms) => add(fn, ms, Math.max(1, Number(ms) || 0)),
    clearTimeout: (id) => timers.delete(id),
    clearInterval: (id) => timers.delete(id),
  };
  Object.assign(window, fake);
  window.Date.now = () => now;
  return {
    // For a tool that needs real timers (axe-core); the page's stay frozen meanwhile.
    async withRealTimers(run) {
      Object.assign(window, real);
      try {
        return await run();
      } finally {
        Object.assign(window, fake);
      }
    },
    now: () => now,
    pending: () => timers.size,
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (!next || timer.at < next[1].at)) next = [id, timer];
        }
        if (!next) break;
        const [id, timer] = next;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

// A bridge answering from a table: a value, a function of the arguments, or
// a promise. Every call is recorded as [command, args]. A table may only
// answer commands native code knows.
export function fakeBridge(table = {}) {
  const unknown = Object.keys(table).filter((command) => !NAMES.commands.includes(command));
  if (unknown.length) throw new Error(`not a command of launcher_names.json: ${unknown.join(", ")}`);
  const calls = [];
  const handlers = { ...table };
  return {
    calls,
    handlers,
    callsOf: (command) => calls.filter(([name]) => name === command).map(([, args]) => args),
    invoke(command, args) {
      calls.push([command, structuredClone(args)]);
      if (!(command in handlers)) return Promise.reject(new Error(`Commande inconnue : ${command}`));
      try {
        const handler = handlers[command];
        const value = typeof handler === "function" ? handler(args) : handler;
        return Promise.resolve(value).then((answer) => structuredClone(answer));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
}

export function refusal(message) {
  return () => Promise.reject(new Error(message));
}

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

// --- Typical answers ------------------------------------------------------------

export const PAGES = [
  ["home", "Accueil"],
  ["chats", "Discussions"],
  ["meetings", "Réunions"],
  ["files", "Mes fichiers"],
];

export function server(url, fields = {}) {
  return { url, label: "", last_ok: 0, last_latency_ms: 0, last_opened: 0, ...fields };
}

export function desktopState(fields = {}) {
  return { active: "", auto_open: true, servers: [], version: "0.1.0", os: "Linux", platform_open: false, auto_opened: false, ...fields };
}

// A state with one saved, active server.
export function savedState(fields = {}, profile = {}) {
  const active = server("https://tavi.example.fr/", { label: "Siège", last_ok: NOW_S - 90, ...profile });
  return desktopState({ active: active.url, auto_open: false, servers: [active], ...fields });
}

export function diagnostic(fields = {}) {
  return {
    url: "https://tavi.example.fr/",
    address_ok: true,
    web_ok: true,
    backend_ok: true,
    latency_ms: 120,
    message: "Connexion vérifiée en 120 ms.",
    ...fields,
  };
}

export const HEALTHY = diagnostic();
export const DATA_DOWN = diagnostic({
  backend_ok: false,
  message: "Le Web TAVI répond, mais son service de données (Backend) est indisponible. Réessayez plus tard ou travaillez hors connexion.",
});
export const UNREACHABLE = diagnostic({
  web_ok: false,
  backend_ok: false,
  latency_ms: 0,
  message: "Serveur injoignable. Vérifiez l’adresse et votre connexion Internet.",
});

export function moduleInfo(openServer = null) {
  return { name: "Ruvo", start: "/ruvo/", pages: PAGES, open_server: openServer };
}

// The usual table: answers for every command, overridable per test.
export function standardBridge(overrides = {}) {
  return fakeBridge({
    desktop_state: savedState(),
    module_info: moduleInfo(),
    check_active: HEALTHY,
    open_platform: null,
    ...overrides,
  });
}

// --- The page -------------------------------------------------------------------

// `scriptsBeforeMain`: script addresses loaded right before main.js.
export async function openLauncher({ bridge = standardBridge(), withBridge = true, online = true, storage = new FakeStorage(), now = NOW, marked = false, beforeScripts, scriptsBeforeMain = [], query = "" } = {}) {
  const problems = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("jsdomError", (error) => problems.push(`jsdom: ${error.message}`));
  for (const level of ["log", "info", "warn", "error", "debug"]) {
    virtualConsole.on(level, (...args) => problems.push(`console.${level}: ${args.join(" ")}`));
  }
  if (marked) storage.setItem("tavi-ruvo-desktop-auto", "1");
  let clock;
  let onLine = online;
  const extra = scriptsBeforeMain.map((source) => `<script src="${source}"></script>`).join("");
  const dom = new JSDOM(INDEX.replace(MAIN_TAG, extra + MAIN_TAG), {
    // The page's own main.js and styles.css load from the source tree.
    url: new URL(`index.html${query}`, RESOURCES).href,
    runScripts: "dangerously",
    resources: "usable",
    pretendToBeVisual: true,
    virtualConsole,
    beforeParse(window) {
      clock = installClock(window, now);
      Object.defineProperty(window, "sessionStorage", { configurable: true, get: () => storage });
      Object.defineProperty(window.navigator, "onLine", { configurable: true, get: () => onLine });
      if (withBridge) {
        Object.defineProperty(window, NAMES.bridge_object, { value: Object.freeze({ invoke: (command, args) => bridge.invoke(command, args) }) });
      }
      if (beforeScripts) beforeScripts(window);
    },
  });
  const { window } = dom;
  await new Promise((resolve) => window.addEventListener("load", resolve));
  await settle();
  const document = window.document;
  const $ = (id) => document.getElementById(id);
  return {
    window,
    document,
    bridge,
    clock,
    storage,
    problems,
    $,
    // The entry points native code calls.
    get entryPoints() {
      return window[NAMES.page_object];
    },
    view: () => document.body.dataset.view,
    message: () => $("message").textContent,
    setOnline(value) {
      onLine = value;
      window.dispatchEvent(new window.Event(value ? "online" : "offline"));
    },
    key(key, init = {}) {
      const event = new window.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
      (document.activeElement || document.body).dispatchEvent(event);
      return event;
    },
    async click(node) {
      node.click();
      await settle();
    },
    async submit(form) {
      form.requestSubmit();
      await settle();
    },
    close() {
      window.close();
      return problems;
    },
  };
}

// Runs `check` on a freshly loaded page, then closes it; the page must have
// reported no script error and logged nothing.
export async function withLauncher(options, check) {
  const page = await openLauncher(options);
  try {
    await check(page);
  } finally {
    await settle();
    const problems = page.close();
    if (problems.length) throw new Error(`the page reported: ${problems.join("; ")}`);
  }
}

// Texts of the three checklist steps and their states, then the summary.
export function checklistOf(box) {
  const steps = Array.from(box.querySelectorAll("li"), (item) => item.dataset.state ?? "pending");
  return { steps, summary: box.querySelector(".summary").textContent };
}

// The name of a symbol drawn by the page (index.html's #icons); fails when the
// element refers to a symbol the page does not draw.
export function iconName(svg) {
  const href = svg.querySelector("use")?.getAttribute("href") ?? "";
  const symbol = href.startsWith("#icon-") && svg.ownerDocument.querySelector(`#icons > symbol[id="${href.slice(1)}"]`);
  if (!symbol) throw new Error(`no drawn symbol for ${JSON.stringify(href)}`);
  return href.slice("#icon-".length);
}

// What an element shows, each drawn symbol written as its name in brackets:
// "[command]O", "[chevron]Discussions".
export function shownText(node) {
  let text = "";
  for (const child of node.childNodes) {
    if (child.nodeType === child.TEXT_NODE) text += child.data;
    else if (child.nodeType === child.ELEMENT_NODE) text += child.matches("svg.icon") ? `[${iconName(child)}]` : shownText(child);
  }
  return text;
}
