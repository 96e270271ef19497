#!/usr/bin/env python3
"""The whole `brindle-cli screenshot` process, builds side by side, against zlib level 9 alone.

Makes a 255 x 255 map of 32 varied tiles and its tileset (the map of bench/cli_bench.cpp) in
a folder of its own, then runs each given brindle-cli in turn, round after round, so that the
builds share the machine's moods alike. In every round zlib level 9 compresses the rows of the
PNG's data stream (each RGB row after its filter byte 0) once in this process, for comparison;
Python's zlib is the system's libz. Prints, for each build, the median wall time of a process,
its ratio to the median of zlib alone, and the peak resident memory of the whole process
(ru_maxrss), with the machine's cores and load; and, as the floor below which no screenshot
goes, the same for `brindle-cli --version` and for a screenshot of a 1 x 1 map. Fails when two
builds write different pixels.

Usage: screenshot_processes.py [--rounds N] BRINDLE_CLI [BRINDLE_CLI...]
e.g.   bench/screenshot_processes.py --rounds 21 old/build/brindle-cli build/brindle-cli
"""
import argparse
import os
import pathlib
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SIZE = 255


def write_project(folder: pathlib.Path) -> None:
    cells = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            cells += struct.pack("<i", (x * 7 + y * 13 + x * y) % 32)
    (folder / "bench.map").write_bytes(b"bench\r\n" + struct.pack("<ii", SIZE, SIZE) + cells)
    # 8 x 256 pixels, 24 bits, bottom-up: pixel (x, y) is red y * 7, green x * 30, blue 100.
    width, height, stride = 8, 256, 24
    pixels = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            pixels += bytes((100, x * 30, (y * 7) & 255))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835,
                       0, 0)
    assert len(pixels) == stride * height
    (folder / "tiles.bmp").write_bytes(header + info + pixels)
    (folder / "one.map").write_bytes(b"one\r\n" + struct.pack("<iii", 1, 1, 3))


def data_stream(png: bytes) -> bytes:
    """The PNG's decompressed image data: the rows, each after its filter byte."""
    at, idat = 8, b""
    while at < len(png):
        length = struct.unpack(">I", png[at:at + 4])[0]
        if png[at + 4:at + 8] == b"IDAT":
            idat += png[at + 8:at + 8 + length]
        at += 12 + length
    return zlib.decompress(idat)


def screenshot_args(cli: str, folder: pathlib.Path, out: pathlib.Path,
                    map_name: str = "bench.map") -> list[str]:
    return [cli, "screenshot", str(folder / map_name), str(out), "--tileset",
            str(folder / "tiles.bmp")]


def run_once(args: list[str]) -> float:
    """Wall seconds of one process."""
    start = time.perf_counter()
    code = subprocess.call(args, stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if code != 0:
        sys.exit(f"{' '.join(args)} failed with {code}")
    return seconds


def peak_of(args: list[str], folder: pathlib.Path) -> int:
    """Peak resident KiB of one process, as GNU time reports it: the rusage of a child forked
    from this interpreter would count the interpreter's pages before the exec."""
    report = folder / "peak.txt"
    code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", str(report)] + args,
                           stdout=subprocess.DEVNULL)
    if code != 0:
        sys.exit(f"{' '.join(args)} failed with {code}")
    return int(report.read_text().split()[-1])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("clis", nargs="+")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        write_project(folder)
        kinds = ("255 x 255", "1 x 1", "--version")
        times = {(cli, kind): [] for cli in options.clis for kind in kinds}
        peaks = {(cli, kind): [] for cli in options.clis for kind in kinds}
        zlib_times = []
        rows = None
        load_before = os.getloadavg()[0]
        for round_number in range(options.rounds):
            # Turn about, so that no build always follows the same one.
            order = options.clis if round_number % 2 == 0 else list(reversed(options.clis))
            for index, cli in enumerate(order):
                out = folder / f"out{options.clis.index(cli)}.png"
                runs = {"255 x 255": screenshot_args(cli, folder, out),
                        "1 x 1": screenshot_args(cli, folder, folder / "one.png", "one.map"),
                        "--version": [cli, "--version"]}
                for kind, args in runs.items():
                    times[(cli, kind)].append(run_once(args))
                    peaks[(cli, kind)].append(peak_of(args, folder))
                if round_number == 0:
                    stream = data_stream(out.read_bytes())
                    if rows is not None and stream != rows:
                        sys.exit(f"{cli} writes other pixels than {options.clis[0]}")
                    rows = stream
            start = time.perf_counter()
            zlib.compress(rows, 9)
            zlib_times.append(time.perf_counter() - start)
        load_after = os.getloadavg()[0]
    zlib_median = statistics.median(zlib_times)
    print(f"{os.cpu_count()} cores, load average {load_before:.1f} before and "
          f"{load_after:.1f} after; {options.rounds} rounds, medians")
    print(f"zlib level 9 alone on the rows: {zlib_median * 1000:.1f} ms")
    for cli in options.clis:
        for kind in kinds:
            median = statistics.median(times[(cli, kind)])
            print(f"{cli} {kind}: {median * 1000:.1f} ms ({median / zlib_median:.2f} x zlib "
                  f"alone), peak memory {statistics.median(peaks[(cli, kind)]) / 1024:.1f} MiB "
                  f"(at most {max(peaks[(cli, kind)]) / 1024:.1f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
