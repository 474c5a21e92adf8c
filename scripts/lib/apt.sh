# The package manager for scripts/setup.sh (sourced; it sets setup_log, the
# log of apt-get's output, and sudo_cmd). Another apt-get at the same time (a
# second setup in another checkout, a test beside a user, the system's own
# updates) is waited for, up to apt_lock_wait seconds, instead of failing on
# its lock: apt-get install waits for dpkg's lock itself
# (DPkg::Lock::Timeout); the lock of the package lists, which apt-get update
# takes, it does not wait for, so a run that failed on a lock is tried again.
apt_lock_wait=${KESTAL_APT_LOCK_WAIT:-600}
apt_updated=0

# apt-get ARGS, its output appended to the log. The setup's lock (fd 9) is
# not passed on: a daemon that a package starts would hold it for ever.
apt_get() {
  local start=$SECONDS mark said=0
  while :; do
    mark=$(wc -c <"$setup_log")
    if $sudo_cmd apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" "$@" >>"$setup_log" 2>&1 9>&-; then
      return 0
    fi
    tail -c +"$((mark + 1))" "$setup_log" | grep -q "Could not get lock" || return 1
    [ $((SECONDS - start)) -lt "$apt_lock_wait" ] || return 1
    if [ "$said" -eq 0 ]; then
      echo "setup: waiting for another apt-get to finish (its lock is held)"
      said=1
    fi
    sleep 2
  done
}

apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  if [ "$apt_updated" -eq 0 ]; then
    apt_get update -qq || return 1
    apt_updated=1
  fi
  apt_get install -y -qq --no-install-recommends "$@"
}
