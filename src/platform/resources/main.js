"use strict";

// The launcher screen. It talks to the native side only through window.ruvo.invoke.
(() => {
  const message = document.getElementById("message");
  let loaded = false;

  function refreshDesktopState() {
    if (!loaded) return;
    message.textContent = "Ruvo est prêt.";
  }

  function showServerSettings() {
    if (!loaded) return;
    message.textContent = "Réglages des serveurs";
  }

  window.refreshDesktopState = refreshDesktopState;
  window.showServerSettings = showServerSettings;

  if (!window.ruvo) {
    message.textContent = "Ouvrez cet écran dans Ruvo.";
    return;
  }
  loaded = true;
  document.body.dataset.view = "first";
  message.textContent = "Ruvo est prêt.";
})();
