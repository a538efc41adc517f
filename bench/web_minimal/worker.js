"use strict";
// As the suite's worker: the page hands over the module's bytes.
self.onmessage = (e) => {
  self.Module = { wasmBinary: e.data };
  importScripts("minimal.js");
};
