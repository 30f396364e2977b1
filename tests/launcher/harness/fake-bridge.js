"use strict";

// A scripted stand-in for the native bridge, for looking at the launcher in a
// browser: ?view= picks the state the page is given (see SCENES below). Loaded
// after launcher-names.js, it answers every command native code answers.
(() => {
  const NAMES = window.ruvoNames;
  const COMMAND = NAMES.commands;
  const now = Math.floor(Date.now() / 1000);
  const params = new URLSearchParams(location.search);
  const scene = params.get("view") || "home";

  const servers = [
    { url: "https://tavi.ministere-exemple.gouv.fr/", label: "Ministère — production", last_ok: now - 90, last_latency_ms: 0, last_opened: now - 3600 },
    { url: "https://recette.tavi.region-exemple.fr:8443/", label: "Région — recette", last_ok: now - 3 * 86400, last_latency_ms: 184, last_opened: 0 },
    { url: "https://tavi.hopital-exemple.fr/", label: "", last_ok: 0, last_latency_ms: 0, last_opened: 0 },
  ];
  const withServers = { active: servers[0].url, auto_open: false, servers, version: "0.1.0", os: "Linux", platform_open: false };
  const empty = { active: "", auto_open: true, servers: [], version: "0.1.0", os: "Linux", platform_open: false };
  const healthy = { url: servers[0].url, address_ok: true, web_ok: true, backend_ok: true, latency_ms: 124, message: "Connexion vérifiée en 124 ms." };
  const dataDown = { ...healthy, backend_ok: false, message: "Le Web TAVI répond, mais son service de données (Backend) est indisponible. Réessayez plus tard ou travaillez hors connexion." };
  const unreachable = { ...healthy, web_ok: false, backend_ok: false, latency_ms: 0, message: "Serveur injoignable. Vérifiez l’adresse et votre connexion Internet." };
  const never = () => new Promise(() => {});

  // state, check_active answer, open_server, and what to do once loaded.
  const SCENES = {
    loading: { state: never },
    "first-personal": { state: empty, openServer: "https://comptes.tavi.example/" },
    "first-institution": { state: empty, openServer: null },
    splash: { state: { ...withServers, auto_open: true }, check: never },
    home: { state: withServers, check: healthy },
    "home-checking": { state: withServers, check: never },
    "home-degraded": { state: withServers, check: dataDown },
    "home-down": { state: { ...withServers, servers: [{ ...servers[0], last_opened: 0 }, ...servers.slice(1)] }, check: unreachable },
    drawer: { state: withServers, check: healthy, drawer: true },
    "drawer-checklist": { state: withServers, check: healthy, drawer: true, probe: { ...dataDown, url: "https://tavi.autre-exemple.fr/" } },
  };
  const chosen = SCENES[scene] || SCENES.home;

  const answer = (value) => (typeof value === "function" ? value() : Promise.resolve(JSON.parse(JSON.stringify(value))));
  const current = () => (typeof chosen.state === "function" ? withServers : chosen.state);
  const commands = {
    [COMMAND.DESKTOP_STATE]: () => answer(chosen.state),
    [COMMAND.SELECT_SERVER]: ({ url }) => answer({ ...current(), active: url }),
    [COMMAND.REMOVE_SERVER]: ({ url }) => answer({ ...current(), servers: current().servers.filter((saved) => saved.url !== url) }),
    [COMMAND.SET_AUTO_OPEN]: ({ enabled }) => answer({ ...current(), auto_open: enabled }),
    [COMMAND.OPEN_SIGNUP]: () => answer(null),
    [COMMAND.OPEN_PLATFORM]: () => answer(null),
    [COMMAND.CHECK_ACTIVE]: () => answer(chosen.check || healthy),
    [COMMAND.PROBE_SERVER]: () => answer(chosen.probe || healthy),
    [COMMAND.SAVE_SERVER]: () => answer({ diagnostic: chosen.probe || healthy, state: current() }),
    [COMMAND.MODULE_INFO]: () =>
      answer({
        name: "Ruvo",
        start: "/ruvo/",
        pages: [["home", "Accueil"], ["chats", "Discussions"], ["activity", "Activité"], ["meetings", "Réunions"], ["exchanges", "Échanges"], ["rooms", "Salles de réunion"], ["join_code", "Rejoindre par identifiant…"], ["meeting_rules", "Règles des réunions"], ["files", "Mes fichiers"], ["recent", "Récents"], ["shared", "Partagés avec moi"], ["recordings", "Enregistrements de réunions"], ["trash", "Corbeille"]],
        open_server: chosen.openServer === undefined ? null : chosen.openServer,
      }),
  };
  Object.defineProperty(window, NAMES.bridgeObject, {
    value: Object.freeze({
      invoke: (command, args) =>
        Object.hasOwn(commands, command) ? commands[command](args ?? {}) : Promise.reject(new Error("Commande inconnue.")),
    }),
  });

  if (chosen.drawer) {
    window.addEventListener("load", () =>
      setTimeout(() => {
        window[NAMES.pageObject][NAMES.entryPoints.SHOW_SERVER_SETTINGS]();
        if (chosen.probe) {
          document.getElementById("drawer-address").value = chosen.probe.url;
          document.getElementById("drawer-test").click();
        }
      }, 100),
    );
  }
})();
