// The editor's page tests' helpers, under the names they have long imported from here. They live in
// tests/fixture/pages.mjs (one until() for pages and programs alike); new tests import that.
export { until } from '../fixture/program.mjs';
export { T0, parse, caughtUp, openEditor, resetProgram, toastAfter, toastNow } from '../fixture/pages.mjs';
