// Loaded first by the page that a test plays on its own clock: the page's clock then stands
// still until the test steps it (velquoClock.step), in every engine alike, as WebKit's driver
// cannot be asked to run a script before the page's own. What goes wrong in the page is kept
// for the test to read.
globalThis.velquoStepClock = true;
globalThis.velquoErrors = [];
addEventListener("error", (e) => globalThis.velquoErrors.push(e.error?.stack ?? e.message));
addEventListener("unhandledrejection", (e) => globalThis.velquoErrors.push(String(e.reason)));
document.addEventListener("securitypolicyviolation", (e) =>
  globalThis.velquoErrors.push(`the policy refused ${e.blockedURI} (${e.violatedDirective})`));
