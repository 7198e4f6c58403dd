#!/usr/bin/env bash
# Folder trees over a real round-trip time: qftp (one session and --parallel 4) against lftp
# mirror (one session and --parallel=4), in one run, through tests/fixtures/latency_relay.py
# (there is no tc netem here) at 0, 20 and 100 ms RTT; and one file (16 MiB) with qftp, curl
# and lftp at each of them. A tree of 0 files leaves the tree rows out.
#   bench/latency.sh [--files "0:2000 20:2000 100:500"] [--single SIZE] [--no-build] [--out FILE]
# Writes a Markdown table to docs/latency-results.md (or --out) and prints it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT_DIR=$(pwd)
PLAN="0:2000 20:2000 100:500" SINGLE=16M BUILD=1 OUT="$ROOT_DIR/docs/latency-results.md"
while [ $# -gt 0 ]; do
  case "$1" in
    --files) PLAN=$2; shift 2 ;;
    --single) SINGLE=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    --out) OUT=$2; shift 2 ;;
    *) echo "latency: unknown option $1" >&2; exit 2 ;;
  esac
done
. bench/lib.sh
bench_prepare "$BUILD" lftp curl

work=$(mktemp -d /tmp/quorvi-latency.XXXXXX)
served=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then served=$(mktemp -d /dev/shm/quorvi-latency.XXXXXX); fi
chmod 755 "$work" "$served"
server_pid="" relay_pid=""
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && tests/fixtures/stop.sh "$server_pid" >/dev/null 2>&1 || true
  rm -rf "$work" "$served"
}
trap cleanup EXIT

root=$served/root
max_files=0
for step in $PLAN; do n=${step#*:}; [ "$n" -gt "$max_files" ] && max_files=$n; done
for ((i = 0; i < max_files; i++)); do
  d="$root/bench/tree/d$((i / 100))"
  mkdir -p "$d"
  head -c 4096 /dev/urandom >"$d/f$i.dat"
done
mkdir -p "$root/bench"
head -c "$(numfmt --from=iec "$SINGLE")" /dev/urandom >"$root/bench/single.bin"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
# Enough sessions for the parallel clients, and the passive range for them.
server_pid=$(tests/fixtures/start-vsftpd.sh "$root" "$port" -omax_clients=50 -omax_per_ip=50)

rows=()
measure() {  # LABEL RTT FILES COMMAND...
  local label=$1 rtt=$2 files=$3; shift 3
  rm -rf "$work/out" && mkdir -p "$work/out"
  if ! /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>"$work/err"; then
    echo "latency: $label at $rtt ms failed: $(tail -n 3 "$work/err")" >&2
    rows+=("| $rtt | $files | $label | failed | | |")
    return
  fi
  read -r secs rss <"$work/time"
  local got
  got=$(find "$work/out" -type f | wc -l)
  rows+=("| $rtt | $files | $label | $secs | $(python3 -c "print(f'{$files / max($secs, 0.001):.0f}')") | $((rss / 1024)) |")
  [ "$got" -eq "$files" ] || echo "latency: $label at $rtt ms moved $got of $files files" >&2
}

single_rows=()
measure_single() {  # LABEL RTT COMMAND...
  local label=$1 rtt=$2; shift 2
  rm -rf "$work/out" && mkdir -p "$work/out"
  if ! /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>"$work/err"; then
    echo "latency: $label, one file at $rtt ms failed: $(tail -n 3 "$work/err")" >&2
    single_rows+=("| $rtt | $SINGLE | $label | failed | | |")
    return
  fi
  read -r secs rss <"$work/time"
  local size
  size=$(stat -c %s "$work/out/single.bin" 2>/dev/null || echo 0)
  single_rows+=("| $rtt | $SINGLE | $label | $secs | $(python3 -c "print(f'{$size / 1048576 / max($secs, 0.001):.1f}')") | $((rss / 1024)) |")
}

for step in $PLAN; do
  rtt=${step%%:*} files=${step#*:}
  # The first $files files of the tree: whole folders of 100.
  sub=$root/bench/t$files
  if [ ! -d "$sub" ]; then
    mkdir -p "$sub"
    for ((d = 0; d < files / 100; d++)); do cp -r "$root/bench/tree/d$d" "$sub/"; done
  fi
  target=$port
  if [ "$rtt" -gt 0 ]; then
    target=$(free_port)
    python3 tests/fixtures/latency_relay.py "$target" "$port" --delay-ms "$(python3 -c "print($rtt / 2)")" &
    relay_pid=$!
    sleep 0.5
  fi
  Q=("$QFTP" -q -H 127.0.0.1 -P "$target" -u ftptest -p ftptest)
  L=(lftp -u ftptest,ftptest -p "$target" -e)
  LSET="set ftp:ssl-allow no; set net:max-retries 1;"
  if [ "$files" -gt 0 ]; then
    measure "qftp" "$rtt" "$files" "${Q[@]}" download "/bench/t$files/" "$work/out/"
    measure "qftp --parallel 4" "$rtt" "$files" "${Q[@]}" --parallel 4 download "/bench/t$files/" "$work/out/"
    measure "lftp mirror" "$rtt" "$files" "${L[@]}" "$LSET mirror bench/t$files $work/out/t; quit" 127.0.0.1
    measure "lftp mirror --parallel=4" "$rtt" "$files" "${L[@]}" "$LSET mirror --parallel=4 bench/t$files $work/out/t; quit" 127.0.0.1
  fi
  measure_single "qftp" "$rtt" "${Q[@]}" download /bench/single.bin "$work/out/"
  measure_single "curl" "$rtt" curl -s -o "$work/out/single.bin" "ftp://ftptest:ftptest@127.0.0.1:$target/bench/single.bin"
  measure_single "lftp" "$rtt" "${L[@]}" "$LSET get bench/single.bin -o $work/out/single.bin; quit" 127.0.0.1
  if [ -n "$relay_pid" ]; then kill "$relay_pid" 2>/dev/null || true; wait "$relay_pid" 2>/dev/null || true; relay_pid=""; fi
done

{
  echo "# Folder trees over a round-trip time"
  echo
  echo "Made by \`bench/latency.sh\` on $(date +%F): files of 4 KiB in folders of 100 from vsftpd"
  echo "on loopback, through \`tests/fixtures/latency_relay.py\` (each direction delayed by half"
  echo "the round-trip time, passive data connections too); qftp at its defaults (unpaced)."
  echo
  echo "| RTT ms | files | client | seconds | files/s | peak RSS MiB |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "One file of $SINGLE over the same relay:"
  echo
  echo "| RTT ms | size | client | seconds | MiB/s | peak RSS MiB |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${single_rows[@]}"
} >"$OUT"
cat "$OUT"
