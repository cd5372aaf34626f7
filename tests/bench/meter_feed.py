#!/usr/bin/env python3
"""A meter on a pseudo-terminal for cpu_per_reading.sh.

    meter_feed.py            opens a pseudo-terminal, prints its device path, then obeys
                             one command per line on stdin and answers "done N" (frames
                             sent) when it has finished it:
        fill N SIGNAL        N frames of SIGNAL (alternate or smooth), as fast as the
                             reader takes them
        alternate SECONDS    -95 and 195 in turn, 24 frames a second
        smooth SECONDS       a slow sine, 24 frames a second
    meter_feed.py count J    prints the number of intact entries of the journal J
"""
import math
import os
import struct
import sys
import time
import tty

RATE = 24.0  # a 2400-baud line carries at most 24 ten-byte frames a second


def frame(value):
    """The ten bytes of one reading in degrees Celsius, mode EMS, emissivity 0.95."""
    tenths = int(round(value * 10))
    raw = min(abs(tenths), 0xFFFF)
    status = 0x04 | (0x01 if tenths < 0 else 0)
    mode, emis = 0, 95
    nibbles = [0, mode, emis >> 4, emis & 0xF, (raw >> 4) & 0xF, raw & 0xF, raw >> 12,
               (raw >> 8) & 0xF, status >> 4, status & 0xF]
    return bytes(((i + 1) << 4) | n for i, n in enumerate(nibbles))


def smooth(n):
    return 25.0 + 60.0 * math.sin(2.0 * math.pi * (n % 600) / 600.0)


def alternate(n):
    return -95.0 if n % 2 == 0 else 195.0


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def paced(fd, signal, seconds, start):
    count = int(seconds * RATE)
    t0 = time.monotonic()
    for i in range(count):
        delay = t0 + i / RATE - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        write_all(fd, frame(signal(start + i)))
    return count


def count_journal(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, n = 8, 0
    while pos + 8 <= len(data):
        (size,) = struct.unpack_from("<I", data, pos)
        if size > 1024 or pos + 8 + size > len(data):
            break
        pos += 8 + size
        n += 1
    return n


def serve():
    master, slave = os.openpty()
    tty.setraw(slave)  # kept open: the master never sees a hang-up between readers
    print(os.ttyname(slave), flush=True)
    sent = 0
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "fill":
            n = int(words[1])
            signal = alternate if words[2:] == ["alternate"] else smooth
            write_all(master, b"".join(frame(signal(sent + i)) for i in range(n)))
            sent += n
        elif words[0] == "alternate":
            sent += paced(master, alternate, float(words[1]), sent)
        elif words[0] == "smooth":
            sent += paced(master, smooth, float(words[1]), sent)
        else:
            print("unknown command " + words[0], file=sys.stderr, flush=True)
            continue
        print("done %d" % sent, flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "count":
        try:
            print(count_journal(sys.argv[2]))
        except OSError:
            print(0)
    else:
        serve()
