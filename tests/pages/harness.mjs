// The page and API tests' fixture, under the names the tests have long imported from here: the
// program on its real port (startHost), Debian's Chromium (launchBrowser), screenshots (shotDir) and
// the sample kit (sampleKitRequest). Everything lives in tests/fixture/; new tests import that.
export {
  ROOT, PORT, BASE, EXE, sleep, until, startHost, withHost,
} from '../fixture/program.mjs';
export { launchBrowser, shotDir, sampleKitRequest } from '../fixture/pages.mjs';
export { execFileSync } from 'node:child_process';
