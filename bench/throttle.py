#!/usr/bin/env python3
"""Speed-limit accuracy of qftp, curl and lftp against one local vsftpd, in one run.

usage: bench/throttle.py QFTP ROOT PORT OUT [--limits "100 500 5000"] [--seconds 12]

ROOT is the running server's root (files are made and watched there), PORT its port. Each
tool moves a file of limit x seconds both ways with its own speed limit; the receiving file's
size is sampled every 50 ms. Reported: the average rate from the first to the last byte, and
the worst 5-second window (sliding by 0.25 s) as an error against the limit, in percent.
"""
import argparse
import os
import subprocess
import threading
import time

SAMPLE_S = 0.05
WINDOW_S = 5.0
STEP_S = 0.25


def sample(path, stop, samples):
    while not stop.is_set():
        try:
            samples.append((time.monotonic(), os.stat(path).st_size))
        except FileNotFoundError:
            pass
        time.sleep(SAMPLE_S)


def size_at(samples, t):
    """Size at time t (the last sample not after t)."""
    best = 0
    for when, size in samples:
        if when > t:
            break
        best = size
    return best


def measure(cmd, watched, expected, limit):
    if os.path.exists(watched):
        os.remove(watched)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=sample, args=(watched, stop, samples))
    sampler.start()
    result = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    time.sleep(2 * SAMPLE_S)
    stop.set()
    sampler.join()
    if result.returncode != 0 or os.path.getsize(watched) != expected:
        return None, result.stderr.decode(errors='replace')[-300:]
    moving = [(t, s) for t, s in samples if 0 < s < expected]
    if len(moving) < 2:
        return None, 'too fast to sample'
    first = next(t for t, s in samples if s > 0)
    last = next(t for t, s in samples if s >= expected)
    average = expected / (last - first)
    worst = 0.0
    t = first
    while t + WINDOW_S <= last:
        rate = (size_at(samples, t + WINDOW_S) - size_at(samples, t)) / WINDOW_S
        worst = max(worst, abs(rate / limit - 1))
        t += STEP_S
    return (average, worst), ''


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('qftp')
    ap.add_argument('root')
    ap.add_argument('port')
    ap.add_argument('out')
    ap.add_argument('--limits', default='100 500 5000')
    ap.add_argument('--seconds', type=float, default=12)
    a = ap.parse_args()
    work = os.path.join(a.root, 'throttle')
    local = os.path.join(os.path.dirname(a.root), 'throttle-local')
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o777)  # the server writes uploads here as its own user
    os.makedirs(local, exist_ok=True)
    url = 'ftp://ftptest:ftptest@127.0.0.1:%s' % a.port
    rows = []
    for kib in (int(x) for x in a.limits.split()):
        limit = kib * 1024
        size = int(kib * 1024 * a.seconds)
        source = os.path.join(work, 'src-%d.bin' % kib)
        upload = os.path.join(local, 'up-%d.bin' % kib)
        with open(source, 'wb') as f:
            f.write(os.urandom(size))
        subprocess.run(['cp', source, upload], check=True)
        got = os.path.join(local, 'down-%d.bin' % kib)
        put = os.path.join(work, 'put-%d.bin' % kib)
        lset = 'set ftp:ssl-allow no; set xfer:clobber on; set net:limit-rate %d;' % (kib * 1024)
        qftp = [a.qftp, '-H', '127.0.0.1', '-P', a.port, '-u', 'ftptest', '-p', 'ftptest', '-q',
                '--replace', 'overwrite', '--max-speed', str(kib)]
        tools = {
            'qftp': ([*qftp, 'download', '/throttle/src-%d.bin' % kib, got],
                     [*qftp, 'upload', upload, '/throttle/put-%d.bin' % kib]),
            'curl': (['curl', '-s', '--limit-rate', '%dK' % kib, '-o', got,
                      '%s/throttle/src-%d.bin' % (url, kib)],
                     ['curl', '-s', '--limit-rate', '%dK' % kib, '-T', upload,
                      '%s/throttle/put-%d.bin' % (url, kib)]),
            'lftp': (['lftp', '-u', 'ftptest,ftptest', '-p', a.port, '-e',
                      '%s get throttle/src-%d.bin -o %s; quit' % (lset, kib, got), '127.0.0.1'],
                     ['lftp', '-u', 'ftptest,ftptest', '-p', a.port, '-e',
                      '%s put %s -o throttle/put-%d.bin; quit' % (lset, upload, kib),
                      '127.0.0.1']),
        }
        for tool, (down, up) in tools.items():
            for direction, cmd, watched in (('download', down, got), ('upload', up, put)):
                figures, problem = measure(cmd, watched, size, limit)
                if figures is None:
                    rows.append('| %d | %s | %s | failed: %s | | |' % (kib, direction, tool,
                                                                     problem.strip()))
                    continue
                average, worst = figures
                rows.append('| %d | %s | %s | %.1f | %+.1f %% | %.1f %% |' % (
                    kib, direction, tool, average / 1024, (average / limit - 1) * 100,
                    worst * 100))
                print(rows[-1], flush=True)
    with open(a.out, 'w') as f:
        f.write('# Speed limit accuracy\n\n')
        f.write('Made by `bench/throttle.sh` on %s: vsftpd on loopback, a file of %g s at the '
                'limit each way, the receiving file sampled every %d ms.\n\n'
                % (time.strftime('%Y-%m-%d'), a.seconds, SAMPLE_S * 1000))
        f.write('| limit KiB/s | direction | tool | average KiB/s | average vs limit | '
                'worst 5 s window vs limit |\n|---|---|---|---|---|---|\n')
        f.write('\n'.join(rows) + '\n')
        f.write('\n"too fast to sample": the receiving file did not grow through two samples '
                '(it appeared nearly whole), so no rate can be read from it.\n')


if __name__ == '__main__':
    main()
