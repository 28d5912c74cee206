#!/usr/bin/env bash
# Measures the uploader's HTTP server (the real server and download handler,
# hosted by bench_server) side by side with nginx serving the same bytes, on
# loopback, and prints one Markdown table with the ratios to nginx.
#   bench/run.sh
# Environment (all optional):
#   BENCH_DURATION   each wrk run, default 5s
#   BENCH_SMALL      1 MiB archive downloads per server, default 200
#   BENCH_LARGE      64 MiB archive downloads per server, default 16
#   BENCH_STARTS     starts averaged for the start-up time, default 5
#   BENCH_QUEUE      suites queued for the queue-scale rows, default 1000
#   BENCH_BUILD_DIR  release build folder, default build/bench
# Installs what is missing (the build's packages, wrk, nginx, python3) with
# apt-get, through sudo when not root. Everything it starts is stopped and its
# scratch folder removed when it ends, also on failure or Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

duration=${BENCH_DURATION:-5s}
small_count=${BENCH_SMALL:-200}
large_count=${BENCH_LARGE:-16}
starts=${BENCH_STARTS:-5}
queue_suites=${BENCH_QUEUE:-1000}
build=${BENCH_BUILD_DIR:-build/bench}
idle_connections=500
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# --- what the run needs -------------------------------------------------------
bash scripts/install-deps.sh run
missing=()
for package in wrk nginx python3; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

# Release build of the benchmark programs (no tests).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPLOADER_BUILD_BENCH=ON \
  -DUPLOADER_BUILD_TESTS=OFF -DUPLOADER_BUILD_UI=ON >/dev/null
cmake --build "$build" -j 2 --target bench_server bench_queue bench_window >/dev/null
server_bin=$(cd "$build" && pwd)/bench/bench_server
queue_bin=$(cd "$build" && pwd)/bench/bench_queue
window_bin=$(cd "$build" && pwd)/bench/bench_window
clients="python3 $repo/bench/clients.py"

# --- scratch folder and clean-up ----------------------------------------------
scratch=$(mktemp -d /tmp/uploader-bench.XXXXXX)
chmod 755 "$scratch"
ours_pid=""
nginx_pid=""
holder_pid=""

stop_pid() {  # stop_pid PID: TERM, then KILL after 5 s
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$holder_pid"
  stop_pid "$ours_pid"
  stop_pid "$nginx_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_listening() {  # wait_listening PORT: up to 10 s
  local i
  for i in $(seq 200); do
    if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1)).close()" \
      2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# --- the suites: one descriptor, a 1 MiB and a 64 MiB archive ------------------
# Each archive request takes a suite off the queue, so the queue holds one
# entry per download: hard links to the same two archives (names in queue
# order: the 1 MiB ones first), each with its own copy of the descriptor.
www=$scratch/www
suites=$scratch/suites
mkdir -p "$www/test" "$suites"
small_size=$((1 << 20))
large_size=$((64 << 20))
head -c "$small_size" /dev/urandom >"$scratch/small.jar"
head -c "$large_size" /dev/urandom >"$scratch/large.jar"
make_descriptor() {  # make_descriptor SIZE
  printf 'MIDlet-Name: Bench Suite\r\nMIDlet-Version: 1.0.0\r\nMIDlet-Vendor: Bench\r\n'
  printf 'MIDlet-Jar-URL: http://example.invalid/suite.jar\r\nMIDlet-Jar-Size: %s\r\n' "$1"
  printf 'MIDlet-1: Bench, /icon.png, bench.Main\r\nMicroEdition-Profile: MIDP-2.0\r\n'
  printf 'MicroEdition-Configuration: CLDC-1.1\r\n'
}
for i in $(seq -f %04g "$small_count"); do
  ln "$scratch/small.jar" "$suites/a$i.jar"
  make_descriptor "$small_size" >"$suites/a$i.jad"
done
for i in $(seq -f %04g "$large_count"); do
  ln "$scratch/large.jar" "$suites/b$i.jar"
  make_descriptor "$large_size" >"$suites/b$i.jad"
done
ln "$scratch/small.jar" "$www/small.jar"
ln "$scratch/large.jar" "$www/large.jar"

# --- our server ---------------------------------------------------------------
ours_port=$(free_port)
"$server_bin" "$ours_port" "$suites" >"$scratch/ours.out" 2>"$scratch/ours.err" &
ours_pid=$!
for i in $(seq 600); do
  grep -q '^ready' "$scratch/ours.out" 2>/dev/null && break
  kill -0 "$ours_pid" 2>/dev/null || { cat "$scratch/ours.err" >&2; exit 1; }
  sleep 0.05
done
grep -q "^ready $((small_count + large_count))\$" "$scratch/ours.out" || {
  echo "bench_server did not queue the suites: $(cat "$scratch/ours.out")" >&2
  exit 1
}
# nginx serves the descriptor exactly as our server sends it.
curl -sf -o "$www/test/getNextApp.jad" "http://127.0.0.1:$ours_port/test/getNextApp.jad"

# --- nginx: its own prefix and configuration, one worker, no keep-alive --------
nginx_port=$(free_port)
nginx_dir=$scratch/nginx
mkdir -p "$nginx_dir/tmp" "$nginx_dir/logs"
user_line=""
if [ "$(id -u)" -eq 0 ]; then
  user_line="user root;"  # workers run as the current user, not as nobody
fi
cat >"$nginx_dir/nginx.conf" <<EOF
$user_line
worker_processes 1;
daemon off;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  sendfile on;
  types {
    text/vnd.sun.j2me.app-descriptor jad;
    application/java-archive jar;
  }
  client_body_temp_path $nginx_dir/tmp/body;
  proxy_temp_path $nginx_dir/tmp/proxy;
  fastcgi_temp_path $nginx_dir/tmp/fastcgi;
  uwsgi_temp_path $nginx_dir/tmp/uwsgi;
  scgi_temp_path $nginx_dir/tmp/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $www;
  }
}
EOF
nginx_cmd=("$nginx_bin" -p "$nginx_dir" -e "$nginx_dir/logs/error.log" -c "$nginx_dir/nginx.conf")
"${nginx_cmd[@]}" &
nginx_pid=$!
wait_listening "$nginx_port"
wait_listening "$ours_port"

# --- measurements ---------------------------------------------------------------
rss_kib() {  # rss_kib PID: the process's resident set plus its children's
  local total=0 pid kib
  for pid in "$1" $(ps -o pid= --ppid "$1"); do
    kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

declare -A ours nginx
cpu_ticks() {  # cpu_ticks PID: user + system CPU ticks of the process and its children
  local total=0 pid
  for pid in "$1" $(ps -o pid= --ppid "$1"); do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
ticks_per_second=$(getconf CLK_TCK)


run_ns() {  # run_ns PID: nanoseconds on a CPU of every thread of the process and its children
  local pid
  for pid in "$1" $(ps -o pid= --ppid "$1"); do
    cat /proc/"$pid"/task/*/schedstat 2>/dev/null
  done | awk '{ total += $1 } END { printf "%.0f", total }'
}
# CPU used while nobody connects, over 5 s.
ours_ns=$(run_ns "$ours_pid")
nginx_ns=$(run_ns "$nginx_pid")
sleep 5
ours[idle_cpu]=$(awk -v a="$(run_ns "$ours_pid")" -v b="$ours_ns" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')
nginx[idle_cpu]=$(awk -v a="$(run_ns "$nginx_pid")" -v b="$nginx_ns" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')

ours[rss_idle]=$(rss_kib "$ours_pid")
nginx[rss_idle]=$(rss_kib "$nginx_pid")

# hold_memory PORT PID: sets held_kib to the resident set while 500 idle
# connections are held open.
hold_memory() {
  local fifo=$scratch/hold.fifo i
  rm -f "$fifo" "$scratch/hold.out"
  mkfifo "$fifo"
  $clients hold "$1" "$idle_connections" <"$fifo" >"$scratch/hold.out" &
  holder_pid=$!
  exec 9>"$fifo"  # the holder keeps its connections until this closes
  for i in $(seq 200); do
    grep -q '^held' "$scratch/hold.out" 2>/dev/null && break
    kill -0 "$holder_pid" 2>/dev/null || { echo "holding connections failed" >&2; return 1; }
    sleep 0.05
  done
  sleep 1  # let the server take every connection in
  held_kib=$(rss_kib "$2")
  exec 9>&-
  wait "$holder_pid" || true
  holder_pid=""
}
hold_memory "$ours_port" "$ours_pid"
ours[rss_held]=$held_kib
hold_memory "$nginx_port" "$nginx_pid"
nginx[rss_held]=$held_kib

to_ms() {  # wrk's latency text (us, ms or s) in milliseconds
  awk -v t="$1" 'BEGIN {
    v = t + 0
    if (t ~ /us$/) v /= 1000; else if (t ~ /ms$/) v = v; else if (t ~ /s$/) v *= 1000
    printf "%.2f", v }'
}

descriptor_run() {  # descriptor_run NAME PORT CLIENTS PID
  local threads=2 out ticks_before ticks_after
  [ "$3" -lt 2 ] && threads=1
  ticks_before=$(cpu_ticks "$4")
  out=$(wrk -t "$threads" -c "$3" -d "$duration" --latency -H "Connection: close" \
    "http://127.0.0.1:$2/test/getNextApp.jad")
  ticks_after=$(cpu_ticks "$4")
  if grep -q "Non-2xx" <<<"$out"; then
    echo "$1: descriptor requests failed at $3 clients:" >&2
    echo "$out" >&2
    return 1
  fi
  local -n into=$1
  into[rps_$3]=$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out")
  into[p50_$3]=$(to_ms "$(awk '$1 == "50%" { print $2 }' <<<"$out")")
  into[p99_$3]=$(to_ms "$(awk '$1 == "99%" { print $2 }' <<<"$out")")
  into[err_$3]=$(awk '/Socket errors/ { print }' <<<"$out")
  # CPU microseconds per request, from the server's own CPU counters.
  into[cpu_$3]=$(awk -v t=$((ticks_after - ticks_before)) -v hz="$ticks_per_second" \
    -v n="$(awk '/requests in/ { print $1 }' <<<"$out")" \
    'BEGIN { if (n > 0) printf "%.1f", t / hz * 1e6 / n; else print "-" }')
}
for c in 1 16 64; do
  descriptor_run ours "$ours_port" "$c" "$ours_pid"
  descriptor_run nginx "$nginx_port" "$c" "$nginx_pid"
done

ours[mibs_small]=$($clients fetch "$ours_port" /suite.jar "$small_count" "$small_size")
nginx[mibs_small]=$($clients fetch "$nginx_port" /small.jar "$small_count" "$small_size")
ours[mibs_large]=$($clients fetch "$ours_port" /suite.jar "$large_count" "$large_size")
nginx[mibs_large]=$($clients fetch "$nginx_port" /large.jar "$large_count" "$large_size")

stop_pid "$ours_pid"
ours_pid=""
stop_pid "$nginx_pid"
nginx_pid=""
tail -n 1 "$scratch/ours.err" | grep -q "0 suites left" || {
  echo "bench_server: $(tail -n 1 "$scratch/ours.err")" >&2
  exit 1
}

# Start-up: from starting the process to the first accepted connection, on a
# fresh port each time the same command is run.
start_port=$(free_port)
sed -i "s/listen 127.0.0.1:$nginx_port;/listen 127.0.0.1:$start_port;/" "$nginx_dir/nginx.conf"
ours[start_ms]=$(BENCH_PORT=$start_port $clients startup "$starts" -- "$server_bin" "$start_port")
nginx[start_ms]=$(BENCH_PORT=$start_port $clients startup "$starts" -- "${nginx_cmd[@]}")

# Queue scale: a collection of small real suites (a JAR with its manifest),
# queued one by one, downloaded from and removed from, without a window.
queue_dir=$scratch/queue
mkdir -p "$queue_dir"
python3 - "$queue_dir" "$queue_suites" <<'PY'
import io, os, sys, zipfile
folder, count = sys.argv[1], int(sys.argv[2])
manifest = ("Manifest-Version: 1.0\r\nMIDlet-Name: Queue Suite\r\nMIDlet-Version: 1.0.0\r\n"
            "MIDlet-Vendor: Bench\r\nMIDlet-1: Queue, /icon.png, bench.Main\r\n\r\n")
archive = io.BytesIO()
with zipfile.ZipFile(archive, "w") as jar:
    jar.writestr("META-INF/MANIFEST.MF", manifest)
    jar.writestr("bench/Main.class", os.urandom(20000))
archive = archive.getvalue()
for i in range(1, count + 1):
    name = os.path.join(folder, "q%04d" % i)
    if i == 1:
        open(name + ".jar", "wb").write(archive)
    else:
        os.link(os.path.join(folder, "q0001.jar"), name + ".jar")
    open(name + ".jad", "w").write(
        "MIDlet-Name: Queue Suite\r\nMIDlet-Version: 1.0.0\r\nMIDlet-Vendor: Bench\r\n"
        "MIDlet-Jar-URL: q.jar\r\nMIDlet-Jar-Size: %d\r\n"
        "MIDlet-1: Queue, /icon.png, bench.Main\r\n" % len(archive))
PY
declare -A queue
while read -r name value; do
  queue[$name]=$value
done < <("$queue_bin" "$queue_dir"; QT_QPA_PLATFORM=offscreen "$window_bin" "$queue_dir" 2>/dev/null)

# --- the table -------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() {  # row LABEL OURS NGINX
  printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"
}
echo
echo "| Measure | Uploader | nginx | Uploader / nginx |"
echo "| --- | ---: | ---: | ---: |"
for c in 1 16 64; do
  row "Descriptor requests/s, new connection each, $c client(s)" "${ours[rps_$c]}" "${nginx[rps_$c]}"
  row "  p50 latency (ms), $c client(s)" "${ours[p50_$c]}" "${nginx[p50_$c]}"
  row "  p99 latency (ms), $c client(s)" "${ours[p99_$c]}" "${nginx[p99_$c]}"
  row "  server CPU per request (µs), $c client(s)" "${ours[cpu_$c]}" "${nginx[cpu_$c]}"
done
row "Archive download, 1 MiB, MiB/s ($small_count in a row)" "${ours[mibs_small]}" "${nginx[mibs_small]}"
row "Archive download, 64 MiB, MiB/s ($large_count in a row)" "${ours[mibs_large]}" "${nginx[mibs_large]}"
row "Resident memory idle (MiB)" "$(mib "${ours[rss_idle]}")" "$(mib "${nginx[rss_idle]}")"
row "Resident memory, $idle_connections idle connections (MiB)" \
  "$(mib "${ours[rss_held]}")" "$(mib "${nginx[rss_held]}")"
row "Start to accepting connections (ms, mean of $starts)" "${ours[start_ms]}" "${nginx[start_ms]}"
row "CPU while idle for 5 s (ms)" "${ours[idle_cpu]}" "${nginx[idle_cpu]}"
only() {  # only LABEL VALUE: a figure nginx has no counterpart for
  printf '| %s | %s | - | - |\n' "$1" "$2"
}
only "Queueing ${queue[suites]} suites one by one, in total (ms)" "${queue[add_total_ms]}"
only "  longest single add, grid refresh included (ms)" "${queue[add_max_ms]}"
only "Descriptor + archive, 1 suite queued (ms, median)" "${queue[download_1_ms]}"
only "Descriptor + archive, ${queue[suites]} suites queued (ms, median)" \
  "${queue[download_full_ms]}"
only "  extra cost of the long queue (ms)" \
  "$(awk -v a="${queue[download_full_ms]}" -v b="${queue[download_1_ms]}" \
    'BEGIN { printf "%.2f", a - b }')"
only "Removing the middle suite of ${queue[suites]} (ms)" "${queue[remove_middle_ms]}"
only "Window: adding ${queue[suites]} suites one by one, in total (ms)" \
  "${queue[window_add_total_ms]}"
only "  longest the window's main thread was busy with one add (ms)" \
  "${queue[window_add_max_ms]}"
for c in 1 16 64; do
  for side in ours nginx; do
    declare -n side_figures=$side
    if [ -n "${side_figures[err_$c]}" ]; then
      echo "note: $side, $c client(s): ${side_figures[err_$c]}"
    fi
  done
done
echo
echo "nginx: one worker, keep-alive off, access log off, sendfile on. Loopback, wrk $duration" \
  "runs, $(nproc) cores; load average before: $load_before."
