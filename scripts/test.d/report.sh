# The browser tests of `kestal report` (tests/webreport/report_browser.test.js):
# headless chromium driven by puppeteer-core from web/node_modules, on the
# kestal of build/. Says that it skipped when chromium, node or the packages
# of web/ are missing, or kestal was built without the chart libraries.
set -euo pipefail
cd "$(dirname "$0")/../.."
skip() {
  echo "skipped: report browser tests ($1)"
  exit 0
}
command -v chromium >/dev/null 2>&1 || skip "chromium is not installed; scripts/setup.sh installs it"
command -v node >/dev/null 2>&1 || skip "node is not installed; scripts/setup.sh installs npm with it"
[ -d web/node_modules/puppeteer-core ] || skip "web/node_modules is not installed; scripts/setup.sh runs npm ci"
[ -x build/kestal ] || { echo "report browser tests: build/kestal is missing" >&2; exit 1; }
if build/kestal report /nonexistent 2>&1 | grep -q "without the chart libraries"; then
  skip "build/kestal was built without the chart libraries; configure build/ again after npm ci"
fi
KESTAL_BIN=build/kestal KESTAL_REPORT_SHOTS=build/report-shots node --test tests/webreport/report_browser.test.js
