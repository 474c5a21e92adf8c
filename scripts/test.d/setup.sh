# scripts/setup.sh beside another apt-get: while a third process holds the
# locks of the package lists (3 s) and of dpkg (7 s), two installs at
# once (of a package that is installed: apt-get takes its locks all the same)
# both wait for them and succeed. Skips without root (or sudo) and where
# apt-get update cannot reach its sources.
set -uo pipefail
cd "$(dirname "$0")/../.."
skip() {
  echo "skipped: setup beside another apt-get ($1)"
  exit 0
}
command -v apt-get >/dev/null 2>&1 || skip "no apt-get"
command -v python3 >/dev/null 2>&1 || skip "no python3 to hold the locks"
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "neither root nor sudo without a password"
  sudo_cmd="sudo"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup_log=$work/alone.log
: >"$setup_log"
# shellcheck source=scripts/lib/apt.sh
. scripts/lib/apt.sh
apt_install cmake >/dev/null || skip "apt-get update or install fails by itself here: $(tail -n 1 "$setup_log")"

$sudo_cmd python3 - "$work/held" <<'PY' &
import fcntl, sys, time
lists, dpkg = (open(p, "w") for p in ("/var/lib/apt/lists/lock", "/var/lib/dpkg/lock-frontend"))
for f in (lists, dpkg):
    fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[1], "w").close()
time.sleep(3)  # the update waits for the lists, then the install for dpkg
lists.close()
time.sleep(4)
PY
holder=$!
for _ in $(seq 100); do [ -e "$work/held" ] && break; sleep 0.1; done
[ -e "$work/held" ] || { echo "setup test: the locks could not be taken" >&2; exit 1; }
status=0
pids=()
for k in 1 2; do
  (setup_log=$work/setup-$k.log && : >"$setup_log" && apt_updated=0 && apt_install cmake) >"$work/out-$k" 2>&1 &
  pids+=($!)
done
for k in 1 2; do
  if ! wait "${pids[$((k - 1))]}"; then
    echo "setup test: install $k failed while another apt-get held the locks:" >&2
    tail -n 5 "$work/setup-$k.log" >&2
    status=1
  fi
done
wait "$holder"
[ $status -eq 0 ] && echo "setup beside another apt-get: both installs waited for the locks and succeeded"
exit $status
