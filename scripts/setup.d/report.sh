# Sourced by scripts/setup.sh. The browser report (`kestal report`): the
# chart libraries of web/ at the versions pinned by web/package-lock.json,
# installed with npm ci and built into kestal; chromium and puppeteer-core
# (a dev dependency of web/) for its browser tests.
command -v npm >/dev/null 2>&1 || install_optional npm
install_optional chromium
if command -v npm >/dev/null 2>&1; then
  # npm ci starts from nothing each time: skip it when the installed tree is
  # the one the lock file pins.
  if cmp -s web/package-lock.json web/node_modules/.kestal-installed-lock 2>/dev/null; then
    echo "setup: the report's chart libraries are installed (web/node_modules)"
  else
    echo "setup: installing the report's chart libraries (npm ci in web/)"
    if (cd web && npm ci --no-audit --no-fund) >>"$setup_log" 2>&1; then
      cp web/package-lock.json web/node_modules/.kestal-installed-lock
    else
      echo "setup: npm ci in web/ failed (see $setup_log): kestal report will say that it lacks the libraries"
    fi
  fi
else
  echo "setup: npm is not installed: the report's chart libraries are not installed (kestal report says so)"
fi
