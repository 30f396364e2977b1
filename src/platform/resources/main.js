"use strict";

// The launcher screen of Ruvo: start-up with the automatic opening, the status
// of the active server with its re-checks, the server drawer and the
// first-launch view. It reaches the native side only through the bridge's
// invoke, and every text that comes from data is set as text. Every name that
// crosses to native code comes from launcher-names.js, generated from the
// table native code is built from.
(() => {
  const MARKER_KEY = "tavi-ruvo-desktop-auto";
  const FIRST_RETRY_SECONDS = 15;
  const LONGEST_RETRY_SECONDS = 60;
  const DISARM_MS = 3000;
  const FIRST_FOCUS_MS = 50;
  const DRAWER_FOCUS_MS = 120;
  const BACKDROP_HIDE_MS = 220;
  const PERSONAL_LABEL = "Ruvo — compte personnel";

  const TEXT = Object.freeze({
    noBridge: "Ouvrez cet écran dans Ruvo.",
    offlineOpened: "Serveur injoignable : Ruvo affiche la dernière copie de vos discussions. Vos messages partiront à son retour.",
    autoOpened: "Ruvo ouvert automatiquement. Cette fenêtre reste disponible pour changer de serveur.",
    autoOn: "Ruvo s’ouvrira automatiquement au prochain démarrage.",
    autoOff: "Cet écran s’affichera au prochain démarrage.",
    switchRefused: "Fermez d’abord la fenêtre de la plateforme pour changer de serveur.",
    drawerSaved: "Serveur vérifié et enregistré sur ce PC.",
    institutionSaved: "Serveur vérifié et enregistré. Ouverture de Ruvo…",
    personalDown: "Le serveur des comptes personnels ne répond pas. Vérifiez votre connexion Internet et réessayez.",
    signupOpened: "Inscription ouverte : adresse, code reçu par e-mail, puis mot de passe.",
    loginOpened: "Connectez-vous avec votre adresse e-mail et votre mot de passe.",
    noServer: "Aucun serveur enregistré.",
  });

  const STEPS = ["Adresse valide et sécurisée (HTTPS)", "Serveur Web TAVI joignable", "Service de données (Backend) disponible"];
  // Icon drawn for each step state, and the word a screen reader hears instead.
  const MARKS = Object.freeze({
    pending: ["dots", "en cours"],
    ok: ["check", "réussi"],
    bad: ["cross", "échoué"],
    skip: ["dash", "non vérifié"],
  });

  const NAMES = window.ruvoNames;
  const COMMAND = NAMES.commands;
  const ENTRY = NAMES.entryPoints;

  const $ = (id) => document.getElementById(id);
  // Taken from the page's own symbols, so that the script names no address.
  const SVG_NS = $("icons").namespaceURI;
  const native = window[NAMES.bridgeObject];
  const bridge = native && typeof native.invoke === "function" ? native : null;

  let state = null;
  let autoPending = false;
  let retryDelay = FIRST_RETRY_SECONDS;
  let retryTimer = null;
  let countdown = null;
  let openServer = "";
  let drawerReturnFocus = null;
  let backdropTimer = null;
  let drawerFocusTimer = null;

  // --- Page functions ------------------------------------------------------

  function hostOf(url) {
    const text = String(url ?? "");
    try {
      return new URL(text).host;
    } catch {
      return text;
    }
  }

  function initials(label) {
    const words = String(label || "U")
      .replace(/[^\p{L}\p{N}\s]/gu, " ")
      .trim()
      .split(/\s+/)
      .filter(Boolean)
      .slice(0, 2);
    const letters = words.map((word) => Array.from(word)[0]).join("").toUpperCase();
    return letters || "U";
  }

  function ago(seconds) {
    if (!seconds) return "jamais vérifié";
    const elapsed = Math.max(0, Date.now() / 1000 - seconds);
    if (elapsed < 60) return "à l’instant";
    if (elapsed < 3600) return `il y a ${Math.round(elapsed / 60)} min`;
    if (elapsed < 86400) return `il y a ${Math.round(elapsed / 3600)} h`;
    return new Date(seconds * 1000).toLocaleDateString("fr-FR", { day: "numeric", month: "short", year: "numeric" });
  }

  function activeProfile() {
    if (!state || !Array.isArray(state.servers)) return null;
    return state.servers.find((server) => server.url === state.active) || null;
  }

  function offlineReady() {
    const profile = activeProfile();
    return Boolean(profile && profile.last_opened);
  }

  // --- Bridge, message line, views -------------------------------------------

  function call(command, args = {}) {
    // A bridge that throws instead of rejecting is handled the same way.
    return new Promise((resolve, reject) => {
      Promise.resolve(bridge.invoke(command, args)).then(resolve, reject);
    });
  }

  function errorText(error) {
    if (error && typeof error.message === "string" && error.message) return error.message;
    return String(error);
  }

  // One of the symbols drawn in index.html (#icons). None comes from a font:
  // they are empty boxes on a system without an emoji font, and elsewhere
  // they pull a large colour font into the page.
  function icon(name) {
    const svg = document.createElementNS(SVG_NS, "svg");
    svg.setAttribute("class", "icon");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    const use = document.createElementNS(SVG_NS, "use");
    use.setAttribute("href", `#icon-${name}`);
    svg.append(use);
    return svg;
  }

  function say(text) {
    $("message").textContent = text;
  }

  function panelOf(node) {
    return node && node.closest ? node.closest("[data-panel]") : null;
  }

  function setView(view) {
    const focused = document.activeElement;
    document.body.dataset.view = view;
    // Focus left on a panel that is now hidden goes to the heading of the new one.
    const panel = panelOf(focused);
    if (panel && panel.dataset.panel !== view) {
      const heading = document.querySelector(`[data-panel="${view}"] h1`);
      if (heading) heading.focus({ preventScroll: true });
    }
  }

  function renderVersion() {
    $("version").textContent = `v${state.version} · ${state.os}`;
    $("open-shortcut").replaceChildren(...(state.os === "macOS" ? [icon("command"), "O"] : ["Ctrl+O"]));
  }

  function renderNetwork() {
    const online = navigator.onLine !== false;
    $("network").dataset.online = online ? "yes" : "no";
    $("network-text").textContent = online ? "Réseau disponible" : "Hors connexion";
  }

  function disableEverything() {
    for (const control of document.querySelectorAll("button, input")) control.disabled = true;
  }

  // --- Home view and the check of the active server --------------------------

  function renderHome() {
    const profile = activeProfile();
    if (!profile) return;
    const title = profile.label || hostOf(profile.url);
    $("home-title").textContent = title;
    $("home-url").textContent = `${profile.url} · dernière connexion réussie : ${ago(profile.last_ok)}`;
    $("home-avatar").textContent = initials(title);
    $("auto-open").checked = Boolean(state.auto_open);
    $("open-text").textContent = state.platform_open ? "Revenir à la plateforme" : "Ouvrir la plateforme";
  }

  function setStatus(status, title, detail) {
    $("status").dataset.status = status;
    $("status-title").textContent = title;
    $("status-detail").textContent = detail;
    $("status-retry").hidden = status === "ok";
    const offline = $("offline");
    const failing = status === "degraded" || status === "down";
    offline.hidden = !failing;
    // Once shown, the box keeps its room during the next check so that the page
    // does not jump at every re-check; a success gives the room back.
    if (failing) offline.classList.add("keep-room");
    if (status === "ok") offline.classList.remove("keep-room");
    const ready = offlineReady();
    $("offline-open").hidden = !ready;
    $("offline-note").hidden = ready;
  }

  function showCountdown(seconds) {
    $("retry-sentence").hidden = seconds === null;
    $("countdown").textContent = seconds === null ? "" : `dans ${seconds} s`;
  }

  function cancelRecheck() {
    clearTimeout(retryTimer);
    clearInterval(countdown);
    retryTimer = null;
    countdown = null;
    showCountdown(null);
  }

  function scheduleRecheck() {
    cancelRecheck();
    let left = retryDelay;
    showCountdown(left);
    countdown = setInterval(() => {
      left = Math.max(0, left - 1);
      showCountdown(left);
    }, 1000);
    retryTimer = setTimeout(() => {
      cancelRecheck();
      runCheck();
    }, retryDelay * 1000);
    retryDelay = Math.min(LONGEST_RETRY_SECONDS, retryDelay * 2);
  }

  // Resolves to true when the active server fully answers.
  async function runCheck() {
    cancelRecheck();
    setStatus("checking", "Vérification de la connexion…", hostOf(state.active));
    let diagnostic;
    try {
      diagnostic = await call(COMMAND.CHECK_ACTIVE);
    } catch (error) {
      setStatus("down", "Vérification impossible", errorText(error));
      return false;
    }
    if (diagnostic.web_ok && diagnostic.backend_ok) {
      retryDelay = FIRST_RETRY_SECONDS;
      setStatus("ok", "Serveur disponible", diagnostic.message);
      try {
        state = await call(COMMAND.DESKTOP_STATE);
        renderHome();
      } catch (error) {
        say(errorText(error));
      }
      if (autoPending) {
        autoPending = false;
        await openPlatform("home", true);
      }
      return true;
    }
    const status = diagnostic.web_ok ? "degraded" : "down";
    let title = "Service de données indisponible";
    if (status === "down") title = navigator.onLine !== false ? "Serveur injoignable" : "Ce PC est hors connexion";
    setStatus(status, title, diagnostic.message);
    scheduleRecheck();
    return false;
  }

  function showHome() {
    setView("home");
    renderHome();
    return runCheck();
  }

  function showFirst() {
    cancelRecheck();
    setView("first");
  }

  // Keeps `platform_open` true to life after the platform window has opened.
  async function reloadStateQuietly() {
    try {
      state = await call(COMMAND.DESKTOP_STATE);
    } catch {
      return;
    }
    renderHome();
    if (drawerIsOpen()) renderServers();
  }

  async function openPlatform(target, automatic) {
    try {
      await call(COMMAND.OPEN_PLATFORM, { target });
    } catch (error) {
      say(errorText(error));
      setView("home");
      renderHome();
      return false;
    }
    say(automatic ? TEXT.autoOpened : "");
    reloadStateQuietly();
    return true;
  }

  // --- Checklists and the shared test-and-save --------------------------------

  function buildChecklist(box) {
    const list = document.createElement("ol");
    for (const text of STEPS) {
      const item = document.createElement("li");
      const mark = document.createElement("span");
      mark.className = "mark";
      mark.setAttribute("aria-hidden", "true");
      const label = document.createElement("span");
      label.className = "step-text";
      label.textContent = text;
      const spoken = document.createElement("span");
      spoken.className = "visually-hidden";
      item.append(mark, label, spoken);
      list.append(item);
    }
    const summary = document.createElement("p");
    summary.className = "summary";
    summary.setAttribute("role", "status");
    box.append(list, summary);
  }

  // Without a record the three steps show as pending.
  function renderChecklist(box, diagnostic) {
    box.hidden = false;
    const d = diagnostic;
    const states = d
      ? [d.address_ok ? "ok" : "bad", !d.address_ok ? "skip" : d.web_ok ? "ok" : "bad", !d.web_ok ? "skip" : d.backend_ok ? "ok" : "bad"]
      : [null, null, null];
    box.querySelectorAll("li").forEach((item, index) => {
      const stepState = states[index];
      if (stepState) item.dataset.state = stepState;
      else delete item.dataset.state;
      const [mark, spoken] = MARKS[stepState || "pending"];
      item.querySelector(".mark").replaceChildren(icon(mark));
      item.querySelector(".visually-hidden").textContent = ` : ${spoken}`;
    });
    box.querySelector(".summary").textContent = d ? String(d.message ?? "") : "";
  }

  function failedRecord(error) {
    return { address_ok: false, web_ok: false, backend_ok: false, message: errorText(error) };
  }

  // Buttons stay focusable while busy, so the keyboard user keeps their place.
  function setBusy(buttons, busy) {
    for (const button of buttons) {
      if (busy) button.setAttribute("aria-disabled", "true");
      else button.removeAttribute("aria-disabled");
    }
  }

  function isBusy(button) {
    return button.disabled || button.getAttribute("aria-disabled") === "true";
  }

  async function testAndSave(address, label, box, buttons) {
    setBusy(buttons, true);
    renderChecklist(box, null);
    try {
      const reply = await call(COMMAND.SAVE_SERVER, { address, label });
      const d = reply.diagnostic;
      renderChecklist(box, d);
      if (!(d.address_ok && d.web_ok && d.backend_ok)) return false;
      state = reply.state;
      return true;
    } catch (error) {
      renderChecklist(box, failedRecord(error));
      return false;
    } finally {
      setBusy(buttons, false);
    }
  }

  // --- Server drawer ---------------------------------------------------------

  function drawerIsOpen() {
    return $("drawer").classList.contains("open");
  }

  function focusables(root) {
    return Array.from(root.querySelectorAll("button, input, summary, [href], [tabindex]:not([tabindex='-1'])")).filter(
      (node) => !node.disabled && !node.closest("[hidden]"),
    );
  }

  function openDrawer() {
    if (drawerIsOpen()) return;
    renderServers();
    drawerReturnFocus = document.activeElement;
    clearTimeout(backdropTimer);
    const drawer = $("drawer");
    $("backdrop").hidden = false;
    drawer.removeAttribute("inert");
    // The message line follows the user into the drawer and back.
    $("message-drawer").append($("message"));
    // The backdrop fades in from its hidden state on the next frame.
    requestAnimationFrame(() => {
      if (drawerIsOpen()) document.body.classList.add("drawer-open");
    });
    drawer.classList.add("open");
    $("drawer-toggle").setAttribute("aria-expanded", "true");
    clearTimeout(drawerFocusTimer);
    drawerFocusTimer = setTimeout(() => {
      if (drawerIsOpen()) $("drawer-address").focus();
    }, DRAWER_FOCUS_MS);
  }

  function closeDrawer() {
    if (!drawerIsOpen()) return;
    const drawer = $("drawer");
    drawer.classList.remove("open");
    document.body.classList.remove("drawer-open");
    $("drawer-toggle").setAttribute("aria-expanded", "false");
    clearTimeout(drawerFocusTimer);
    $("message-home").append($("message"));
    const back = drawerReturnFocus;
    drawerReturnFocus = null;
    const target = back && back !== document.body && back.isConnected && !back.closest("#drawer") ? back : $("drawer-toggle");
    target.focus({ preventScroll: true });
    if (target !== document.activeElement) $("drawer-toggle").focus({ preventScroll: true });
    drawer.setAttribute("inert", "");
    backdropTimer = setTimeout(() => {
      $("backdrop").hidden = true;
    }, BACKDROP_HIDE_MS);
  }

  function keepFocusInDrawer(event) {
    const inside = focusables($("drawer"));
    if (!inside.length) return;
    const first = inside[0];
    const last = inside[inside.length - 1];
    const current = document.activeElement;
    if (!$("drawer").contains(current)) {
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
    } else if (event.shiftKey && current === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && current === last) {
      event.preventDefault();
      first.focus();
    }
  }

  function iconButton(symbol, tooltip, name) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "icon-button";
    button.append(icon(symbol));
    button.title = tooltip;
    button.setAttribute("aria-label", name);
    return button;
  }

  function serverRow(server, index) {
    const active = server.url === state.active;
    const name = server.label || hostOf(server.url);
    const row = document.createElement("li");
    row.className = "server";
    if (active) {
      row.dataset.active = "true";
      row.setAttribute("aria-current", "true");
    }

    const avatar = document.createElement("span");
    avatar.className = "avatar";
    avatar.setAttribute("aria-hidden", "true");
    avatar.textContent = initials(name);

    const info = document.createElement("div");
    info.className = "server-info";
    const title = document.createElement("p");
    title.className = "server-name";
    title.id = `server-name-${index}`;
    title.textContent = name;
    const url = document.createElement("p");
    url.className = "server-url";
    url.textContent = server.url;
    const meta = document.createElement("p");
    meta.className = "server-meta";
    // A server never checked reads "Jamais vérifié", not "Vérifié jamais vérifié".
    const never = !server.last_ok;
    let checked = active ? `Actif · vérifié ${ago(server.last_ok)}` : never ? "Jamais vérifié" : `Vérifié ${ago(server.last_ok)}`;
    if (!active && server.last_latency_ms) checked += ` · ${server.last_latency_ms} ms`;
    meta.textContent = checked;
    info.append(title, url, meta);

    const actions = document.createElement("div");
    actions.className = "server-actions";
    if (!active) {
      const use = document.createElement("button");
      use.type = "button";
      use.className = "button secondary small";
      use.textContent = "Utiliser";
      use.setAttribute("aria-describedby", title.id);
      use.addEventListener("click", () => useServer(server.url));
      actions.append(use);
    }
    const edit = iconButton("pencil", "Modifier", `Modifier ${name}`);
    edit.addEventListener("click", () => {
      $("drawer-address").value = server.url;
      $("drawer-label").value = server.label || "";
      $("drawer-address").focus();
    });
    const remove = iconButton("trash", "Retirer", `Retirer ${name}`);
    remove.classList.add("remove");
    let disarmTimer = null;
    const disarm = () => {
      clearTimeout(disarmTimer);
      delete remove.dataset.armed;
      remove.replaceChildren(icon("trash"));
      remove.title = "Retirer";
    };
    remove.addEventListener("click", () => {
      if (remove.dataset.armed !== "true") {
        remove.dataset.armed = "true";
        remove.textContent = "?";
        remove.title = "Cliquer de nouveau pour confirmer";
        disarmTimer = setTimeout(disarm, DISARM_MS);
        return;
      }
      disarm();
      removeServer(server.url);
    });
    actions.append(edit, remove);

    row.append(avatar, info, actions);
    return row;
  }

  function renderServers() {
    const list = $("servers");
    const servers = state && Array.isArray(state.servers) ? state.servers : [];
    if (!servers.length) {
      const empty = document.createElement("li");
      empty.className = "empty";
      empty.textContent = TEXT.noServer;
      list.replaceChildren(empty);
      return;
    }
    list.replaceChildren(...servers.map(serverRow));
  }

  // After a row is rebuilt its buttons are gone: focus goes to the list.
  function renderServersKeepingFocus() {
    const hadFocus = $("servers").contains(document.activeElement);
    renderServers();
    if (hadFocus) $("servers").focus({ preventScroll: true });
  }

  async function useServer(url) {
    if (state.platform_open) {
      say(TEXT.switchRefused);
      return;
    }
    try {
      state = await call(COMMAND.SELECT_SERVER, { url });
    } catch (error) {
      say(errorText(error));
      return;
    }
    renderServersKeepingFocus();
    showHome();
  }

  async function removeServer(url) {
    try {
      state = await call(COMMAND.REMOVE_SERVER, { url });
    } catch (error) {
      say(errorText(error));
      return;
    }
    renderServersKeepingFocus();
    if (state.servers.length) showHome();
    else showFirst();
  }

  async function testInDrawer() {
    const button = $("drawer-test");
    if (isBusy(button)) return;
    const box = $("drawer-check");
    setBusy([button], true);
    renderChecklist(box, null);
    try {
      renderChecklist(box, await call(COMMAND.PROBE_SERVER, { address: $("drawer-address").value }));
    } catch (error) {
      renderChecklist(box, failedRecord(error));
    } finally {
      setBusy([button], false);
    }
  }

  async function saveInDrawer(event) {
    event.preventDefault();
    const buttons = [$("drawer-test"), $("drawer-save")];
    if (isBusy($("drawer-save"))) return;
    const saved = await testAndSave($("drawer-address").value, $("drawer-label").value, $("drawer-check"), buttons);
    if (!saved) return;
    $("drawer-address").value = "";
    $("drawer-label").value = "";
    renderServers();
    showHome();
    say(TEXT.drawerSaved);
  }

  // --- First launch ----------------------------------------------------------

  function selectMode(personal) {
    const tabs = [
      [$("tab-personal"), $("mode-personal"), personal],
      [$("tab-institution"), $("mode-institution"), !personal],
    ];
    for (const [tab, panel, selected] of tabs) {
      tab.setAttribute("aria-selected", String(selected));
      tab.tabIndex = selected ? 0 : -1;
      panel.hidden = !selected;
    }
  }

  function offerPersonalMode(server) {
    openServer = server;
    $("open-host").textContent = hostOf(server);
    for (const [tab, panel] of [
      ["tab-personal", "mode-personal"],
      ["tab-institution", "mode-institution"],
    ]) {
      $(panel).setAttribute("role", "tabpanel");
      $(panel).setAttribute("aria-labelledby", tab);
    }
    $("mode-tabs").hidden = false;
    document.body.dataset.personal = "offered";
    selectMode(true);
  }

  function onTabKey(event) {
    const keys = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1, Home: "first", End: "last" };
    if (!(event.key in keys)) return;
    event.preventDefault();
    const tabs = [$("tab-personal"), $("tab-institution")];
    const step = keys[event.key];
    let index = tabs.indexOf(event.currentTarget);
    if (step === "first") index = 0;
    else if (step === "last") index = tabs.length - 1;
    else index = (index + step + tabs.length) % tabs.length;
    selectMode(index === 0);
    tabs[index].focus();
  }

  function focusFirstField() {
    const field = $("institution-address");
    if (!field.closest("[hidden]")) field.focus();
    else if (!$("mode-tabs").hidden) $("tab-personal").focus();
  }

  async function saveInstitution(event) {
    event.preventDefault();
    const button = $("institution-save");
    if (isBusy(button)) return;
    const saved = await testAndSave($("institution-address").value, $("institution-label").value, $("institution-check"), [button]);
    if (!saved) return;
    say(TEXT.institutionSaved);
    await openPlatform("home", true);
    showHome();
  }

  async function personalAccount(button, then) {
    if (isBusy(button) || !openServer) return;
    const saved = await testAndSave(openServer, PERSONAL_LABEL, $("personal-check"), [button]);
    if (!saved) {
      say(TEXT.personalDown);
      return;
    }
    await then();
  }

  async function signUp() {
    try {
      await call(COMMAND.OPEN_SIGNUP);
    } catch (error) {
      say(errorText(error));
      return;
    }
    showHome();
    say(TEXT.signupOpened);
    reloadStateQuietly();
  }

  async function logIn() {
    const opened = await openPlatform("home", true);
    showHome();
    if (opened) say(TEXT.loginOpened);
  }

  // --- Start-up ----------------------------------------------------------------

  // True when an automatic opening was already considered during this run.
  function takeLaunchMarker() {
    let seen = false;
    try {
      seen = window.sessionStorage.getItem(MARKER_KEY) === "1";
    } catch {
      // Storage errors are ignored.
    }
    try {
      window.sessionStorage.setItem(MARKER_KEY, "1");
    } catch {
      // Storage errors are ignored.
    }
    return seen;
  }

  async function buildTiles() {
    let pages;
    try {
      pages = (await call(COMMAND.MODULE_INFO)).pages;
    } catch {
      return;
    }
    if (!Array.isArray(pages)) return;
    const tiles = $("tiles");
    for (const entry of pages) {
      if (!Array.isArray(entry) || entry.length < 2 || entry[0] === "home") continue;
      const id = String(entry[0]);
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.className = "tile";
      const chevron = icon("chevron");
      chevron.classList.add("chevron");
      const label = document.createElement("span");
      label.textContent = String(entry[1]);
      button.append(chevron, label);
      button.addEventListener("click", () => openPlatform(id, false));
      item.append(button);
      tiles.append(item);
    }
    tiles.hidden = !tiles.children.length;
  }

  async function loadPersonalMode() {
    try {
      const server = (await call(COMMAND.MODULE_INFO)).open_server;
      if (typeof server === "string" && server.trim()) offerPersonalMode(server);
    } catch {
      // Without the module description only the institution form is offered.
    }
  }

  function showSplash() {
    const profile = activeProfile();
    $("splash-host").textContent = (profile && profile.label) || hostOf(state.active);
    setView("splash");
  }

  async function start() {
    renderNetwork();
    if (!bridge) {
      setView("first");
      say(TEXT.noBridge);
      disableEverything();
      return;
    }
    buildTiles();
    const personalMode = loadPersonalMode();
    try {
      state = await call(COMMAND.DESKTOP_STATE);
      renderVersion();
      if (!state.servers.length) {
        await personalMode;
        showFirst();
        setTimeout(focusFirstField, FIRST_FOCUS_MS);
        return;
      }
      const alreadyConsidered = takeLaunchMarker();
      if (state.auto_opened && !alreadyConsidered) {
        // The program checked the server and opened the platform while this
        // page loaded; this check takes the program's answer.
        showSplash();
        if (await runCheck()) {
          say(TEXT.autoOpened);
        } else {
          setView("home");
          renderHome();
        }
        return;
      }
      if (state.auto_open && !state.platform_open && !alreadyConsidered) {
        showSplash();
        autoPending = true;
        const reached = await runCheck();
        // "Rester sur cet écran" may have taken over during the check.
        if (!reached && autoPending) {
          setView("home");
          renderHome();
          if (offlineReady()) {
            autoPending = false;
            if (await openPlatform("home", true)) say(TEXT.offlineOpened);
          }
        }
        return;
      }
      showHome();
    } catch (error) {
      showFirst();
      say(errorText(error));
    }
  }

  // --- Functions for the native side, events -----------------------------------

  async function refreshDesktopState() {
    if (!state) return;
    try {
      state = await call(COMMAND.DESKTOP_STATE);
    } catch (error) {
      say(errorText(error));
      return;
    }
    renderVersion();
    if (drawerIsOpen()) renderServers();
    if (!state.servers.length) showFirst();
    else showHome();
  }

  function showServerSettings() {
    if (!state) return;
    // The splash of an opening that already took place must not stay behind the drawer.
    if (document.body.dataset.view === "splash" && !autoPending) showHome();
    openDrawer();
    reloadStateQuietly();
  }

  function onKeyDown(event) {
    if (event.key === "Escape" && drawerIsOpen()) {
      event.preventDefault();
      closeDrawer();
      return;
    }
    if (event.key === "Tab" && drawerIsOpen()) {
      keepFocusInDrawer(event);
      return;
    }
    const openKey = (event.ctrlKey || event.metaKey) && !event.altKey && (event.key === "o" || event.key === "O");
    if (openKey && document.body.dataset.view === "home") {
      event.preventDefault();
      if (!event.repeat) openPlatform("home", false);
    }
  }

  // One frozen object, so that native code finds every entry point or fails loudly.
  Object.defineProperty(window, NAMES.pageObject, {
    value: Object.freeze({
      [ENTRY.REFRESH_DESKTOP_STATE]: refreshDesktopState,
      [ENTRY.SHOW_SERVER_SETTINGS]: showServerSettings,
    }),
  });

  for (const box of document.querySelectorAll(".checklist")) buildChecklist(box);
  window.addEventListener("online", () => {
    renderNetwork();
    if (state && document.body.dataset.view === "home") {
      retryDelay = FIRST_RETRY_SECONDS;
      runCheck();
    }
  });
  window.addEventListener("offline", renderNetwork);
  document.addEventListener("keydown", onKeyDown);

  $("drawer-toggle").addEventListener("click", () => (drawerIsOpen() ? closeDrawer() : openDrawer()));
  $("drawer-close").addEventListener("click", closeDrawer);
  $("backdrop").addEventListener("click", closeDrawer);
  $("drawer-test").addEventListener("click", testInDrawer);
  $("drawer-form").addEventListener("submit", saveInDrawer);
  $("institution-form").addEventListener("submit", saveInstitution);
  $("tab-personal").addEventListener("click", () => selectMode(true));
  $("tab-institution").addEventListener("click", () => selectMode(false));
  $("tab-personal").addEventListener("keydown", onTabKey);
  $("tab-institution").addEventListener("keydown", onTabKey);
  $("personal-signup").addEventListener("click", () => personalAccount($("personal-signup"), signUp));
  $("personal-login").addEventListener("click", () => personalAccount($("personal-login"), logIn));
  $("splash-stay").addEventListener("click", () => {
    autoPending = false;
    showHome();
  });
  $("status-retry").addEventListener("click", () => {
    retryDelay = FIRST_RETRY_SECONDS;
    runCheck();
  });
  $("open-platform").addEventListener("click", () => openPlatform("home", false));
  $("offline-open").addEventListener("click", () => openPlatform("home", false));
  $("auto-open").addEventListener("change", async (event) => {
    const enabled = event.currentTarget.checked;
    try {
      state = await call(COMMAND.SET_AUTO_OPEN, { enabled });
    } catch (error) {
      $("auto-open").checked = !enabled;
      say(errorText(error));
      return;
    }
    renderHome();
    say(enabled ? TEXT.autoOn : TEXT.autoOff);
  });

  start();
})();
