"use strict";
// Injected into the platform's pages; filled in with the platform window.
