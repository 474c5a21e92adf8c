#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for the tests of the job-array
# scripts: munged, slurmctld and slurmd on localhost, every file (keys,
# sockets, state, spool, logs) in one temporary directory, ports other than
# the defaults, no cgroups (ProctrackType=proctrack/linuxproc,
# TaskPlugin=task/none). Needs root and Debian's slurm-wlm and munge.
#
#   scripts/slurm/local-cluster.sh start [STATE_DIR]   prints the state directory
#   scripts/slurm/local-cluster.sh stop STATE_DIR      stops the daemons, removes STATE_DIR
#   scripts/slurm/local-cluster.sh env STATE_DIR       prints export SLURM_CONF=...
#
# Clients (sbatch, squeue, scontrol) find the cluster through
# SLURM_CONF=STATE_DIR/slurm.conf. KESTAL_SLURM_CPUS (default 4) sets the
# node's processors.
set -euo pipefail

usage() {
  echo "usage: $0 start [STATE_DIR] | stop STATE_DIR | env STATE_DIR" >&2
  exit 2
}

# A TCP port on localhost that nothing listens on, from 20000 on.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  echo "local-cluster: no free port found" >&2
  return 1
}

# Stops the daemon whose pid file is $1 (if it runs) and waits for it.
stop_daemon() {
  local pidfile=$1 pid
  [ -s "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

start() {
  local dir=${1:-}
  for prog in munged slurmctld slurmd sbatch; do
    command -v "$prog" >/dev/null 2>&1 || { echo "local-cluster: $prog is not installed" >&2; exit 3; }
  done
  [ "$(id -u)" -eq 0 ] || { echo "local-cluster: needs root (slurmd runs the jobs as their users)" >&2; exit 3; }
  if [ -z "$dir" ]; then
    dir=$(mktemp -d /tmp/kestal-slurm-XXXXXX)
  else
    mkdir -p "$dir"
    chmod 700 "$dir"
  fi
  dir=$(cd "$dir" && pwd)
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 700 "$dir/munge"
  local cpus=${KESTAL_SLURM_CPUS:-4} ctld_port slurmd_port
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done

  # A key of its own: the system's munged, if one runs, is left alone.
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munged.seed"

  cat >"$dir/slurm.conf" <<CONF
ClusterName=kestaltest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=600
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -i -f "$dir/slurm.conf"
  slurmd -N localhost -f "$dir/slurm.conf"
  # Ready when the node takes jobs.
  local state=""
  for _ in $(seq 1 150); do
    state=$(sinfo -h -N -n localhost -o '%t' 2>/dev/null || true)
    case "$state" in idle*|mix*|alloc*) echo "$dir"; return 0 ;; esac
    sleep 0.2
  done
  echo "local-cluster: the node did not come up (state '$state'); logs in $dir" >&2
  stop "$dir" keep
  exit 1
}

stop() {
  local dir=${1:-} keep=${2:-}
  [ -n "$dir" ] || usage
  [ -d "$dir" ] || return 0
  stop_daemon "$dir/slurmd.pid"
  stop_daemon "$dir/slurmctld.pid"
  stop_daemon "$dir/munge/munged.pid"
  [ -n "$keep" ] || rm -rf "$dir"
}

case "${1:-}" in
  start) start "${2:-}" ;;
  stop) stop "${2:-}" ;;
  env) [ -n "${2:-}" ] || usage; echo "export SLURM_CONF=$(cd "$2" && pwd)/slurm.conf" ;;
  *) usage ;;
esac
