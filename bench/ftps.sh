#!/usr/bin/env bash
# FTPS throughput, CPU and memory of qftp against curl and lftp on one local vsftpd (TLS
# required for logins and data, session reuse required), in one run; and the TLS handshakes of
# a folder tree download (one full handshake, every data connection resumed).
#   bench/ftps.sh [--size 1G] [--runs 3] [--tree-files 200] [--no-build] [--out FILE]
# Writes a Markdown table to docs/ftps-results.md (or --out) and prints it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT_DIR=$(pwd)
SIZE=1G RUNS=3 TREE_FILES=200 BUILD=1 OUT="$ROOT_DIR/docs/ftps-results.md"
while [ $# -gt 0 ]; do
  case "$1" in
    --size) SIZE=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --tree-files) TREE_FILES=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    --out) OUT=$2; shift 2 ;;
    *) echo "ftps: unknown option $1" >&2; exit 2 ;;
  esac
done
. bench/lib.sh
bench_prepare "$BUILD" curl lftp openssl

work=$(mktemp -d /tmp/quorvi-ftps.XXXXXX)
served=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then served=$(mktemp -d /dev/shm/quorvi-ftps.XXXXXX); fi
chmod 755 "$work" "$served"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && tests/fixtures/stop.sh "$server_pid" >/dev/null 2>&1 || true
  rm -rf "$work" "$served"
}
trap cleanup EXIT

# A throw-away CA and server certificate (nothing secret is kept).
certs=$work/certs
mkdir -p "$certs"
(
  cd "$certs"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=BenchCA
  openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=localhost
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > ext.cnf
  openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext.cnf
  chmod 644 ./*
) >/dev/null 2>&1

root=$served/root
mkdir -p "$root/bench/tree" "$work/out"
head -c "$SIZE" /dev/urandom >"$root/bench/file.bin"
cp "$root/bench/file.bin" "$work/up.bin"
for ((i = 0; i < TREE_FILES; i++)); do head -c 4096 /dev/urandom >"$root/bench/tree/f$i.dat"; done
bytes=$(stat -c %s "$work/up.bin")
sync  # the copies above are written back now, not during the first measurement

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
server_pid=$(tests/fixtures/start-vsftpd.sh "$root" "$port" -ossl_enable=YES \
  -orsa_cert_file="$certs/srv.pem" -orsa_private_key_file="$certs/srv.key" \
  -oforce_local_logins_ssl=YES -oforce_local_data_ssl=YES)
URL="ftp://ftptest:ftptest@127.0.0.1:$port"
QARGS=(-H 127.0.0.1 -P "$port" -u ftptest -p ftptest -q --ftps --cacert "$certs/ca.pem"
       --pause-ms 0 --replace overwrite)
CURL=(curl -s --ssl-reqd --cacert "$certs/ca.pem")
LFTP=(lftp -u ftptest,ftptest -p "$port" -e)
LSET="set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file $certs/ca.pem; set xfer:clobber on; set net:max-retries 1;"

rows=()
measure() {  # LABEL OP COMMAND...: the median of RUNS runs (CPU time of one run varies by 20%)
  local label=$1 op=$2; shift 2
  : >"$work/times"
  for ((run = 0; run < RUNS; run++)); do
    rm -rf "$work/out" && mkdir -p "$work/out" && sync
    if ! /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$@" >/dev/null 2>"$work/err"; then
      echo "ftps: $label $op failed: $(tail -n 3 "$work/err")" >&2
      rows+=("| $op | $label | failed | | | |")
      return
    fi
    cat "$work/time" >>"$work/times"
  done
  rows+=("$(python3 - "$work/times" "$bytes" "$op" "$label" <<'PY'
import statistics, sys
runs = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
size = float(sys.argv[2])
secs = statistics.median(r[0] for r in runs)
cpu = statistics.median((r[1] + r[2]) / (size / 2**30) for r in runs)
rss = max(r[3] for r in runs) / 1024
print(f"| {sys.argv[3]} | {sys.argv[4]} | {secs:.2f} | {size / 2**20 / max(secs, 0.001):.0f} | {cpu:.2f} | {rss:.0f} |")
PY
)")
}

# One unmeasured pass to disk first: whoever writes the first gigabyte after the setup pays
# for the kernel's page reclaim (measured: 3.5 s instead of 1.0 s for the same client).
"${CURL[@]}" -o "$work/warm.bin" "$URL/bench/file.bin"
rm -f "$work/warm.bin"
measure qftp "download $SIZE" "$QFTP" "${QARGS[@]}" download /bench/file.bin "$work/out/"
measure curl "download $SIZE" "${CURL[@]}" -o "$work/out/file.bin" "$URL/bench/file.bin"
measure lftp "download $SIZE" "${LFTP[@]}" "$LSET get bench/file.bin -o $work/out/file.bin; quit" 127.0.0.1
measure qftp "upload $SIZE" "$QFTP" "${QARGS[@]}" upload "$work/up.bin" /bench/up-q.bin
measure curl "upload $SIZE" "${CURL[@]}" -T "$work/up.bin" "$URL/bench/up-c.bin"
measure lftp "upload $SIZE" "${LFTP[@]}" "$LSET put $work/up.bin -o bench/up-l.bin; quit" 127.0.0.1

# Handshakes of a tree download, from the component's log.
logs=$work/logs
mkdir -p "$logs/system"
QUORVI_WINDOWS_DIR=$logs "$QFTP" "${QARGS[@]}" --log download /bench/tree/ "$work/out/tree/" >/dev/null
full=$(tr -d '\r' <"$logs/system/talvex.dat" | grep -c '^TLS \[.*\]: TLSv.*' || true)
resumed=$(tr -d '\r' <"$logs/system/talvex.dat" | grep -c '(resumed)' || true)
refused=$(grep -c "No SSL session reuse" "$served/vsftpd-$port/vsftpd.log" || true)

{
  echo "# FTPS benchmark"
  echo
  echo "Made by \`bench/ftps.sh\` on $(date +%F): vsftpd on loopback with TLS required for logins"
  echo "and data and session reuse required; the server's files in memory, the clients' on disk;"
  echo "qftp unpaced (\`--pause-ms 0\`), curl \`--ssl-reqd\`, lftp \`ftp:ssl-force\`; each figure"
  echo "the median of $RUNS runs (peak RSS: the largest)."
  echo
  echo "| transfer | client | seconds | MiB/s | CPU s per GiB | peak RSS MiB |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "A tree of $TREE_FILES files downloaded by qftp: $full TLS handshakes, $resumed of them"
  echo "resumed sessions (one full handshake for the control connection expected); data"
  echo "connections vsftpd refused for not resuming: $refused."
} >"$OUT"
cat "$OUT"
