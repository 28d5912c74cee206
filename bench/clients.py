#!/usr/bin/env python3
"""Small loopback clients for bench/run.sh.

  clients.py fetch PORT PATH COUNT SIZE
      COUNT GETs of PATH one after the other, each on a new connection;
      every answer must be 200 with a SIZE-byte body. Prints the MiB/s of
      the whole run.
  clients.py hold PORT COUNT
      Opens COUNT connections that send nothing, prints "held COUNT" and
      keeps them until its standard input closes or it is terminated.
  clients.py startup RUNS -- COMMAND...
      Starts COMMAND RUNS times and prints the mean milliseconds from the
      start to the first accepted connection on the port named by the
      environment variable BENCH_PORT; each run is terminated afterwards.
"""
import os
import signal
import socket
import subprocess
import sys
import time

HOST = "127.0.0.1"


def fetch_once(port, path, buf):
    with socket.create_connection((HOST, port)) as sock:
        sock.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                      % (path, HOST)).encode())
        view = memoryview(buf)
        head = b""
        while b"\r\n\r\n" not in head:
            n = sock.recv_into(view)
            if n == 0:
                raise RuntimeError("connection closed in the response head")
            head += bytes(view[:n])
        head, _, rest = head.partition(b"\r\n\r\n")
        status = head.split(b"\r\n", 1)[0]
        if b" 200 " not in status + b" ":
            raise RuntimeError("answer %r" % status.decode(errors="replace"))
        body = len(rest)
        while True:
            n = sock.recv_into(view)
            if n == 0:
                return body
            body += n


def fetch(port, path, count, size):
    buf = bytearray(1 << 20)
    start = time.perf_counter()
    for i in range(count):
        got = fetch_once(port, path, buf)
        if got != size:
            raise RuntimeError("request %d: %d bytes, expected %d" % (i + 1, got, size))
    elapsed = time.perf_counter() - start
    print("%.1f" % (count * size / (1 << 20) / elapsed))


def hold(port, count):
    held = [socket.create_connection((HOST, port)) for _ in range(count)]
    print("held %d" % len(held), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.stdin.read()
    for sock in held:
        sock.close()


def startup(runs, command):
    port = int(os.environ["BENCH_PORT"])
    total = 0.0
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while True:
                try:
                    socket.create_connection((HOST, port)).close()
                    break
                except OSError:
                    if proc.poll() is not None:
                        raise RuntimeError("%s ended with %d" % (command[0], proc.returncode))
                    if time.perf_counter() - start > 10:
                        raise RuntimeError("%s did not listen within 10 s" % command[0])
            total += time.perf_counter() - start
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    print("%.1f" % (total / runs * 1000))


def main(argv):
    if len(argv) == 6 and argv[1] == "fetch":
        fetch(int(argv[2]), argv[3], int(argv[4]), int(argv[5]))
    elif len(argv) == 4 and argv[1] == "hold":
        hold(int(argv[2]), int(argv[3]))
    elif len(argv) > 4 and argv[1] == "startup" and argv[3] == "--":
        startup(int(argv[2]), argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
