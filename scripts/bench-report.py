#!/usr/bin/env python3
"""Turns one `make bench` run into docs/benchmarks.md and docs/benchmarks.png.

Usage: bench-report.py RESULTS_DIR

RESULTS_DIR holds what scripts/bench.sh leaves there: context.txt, native.json,
win32.csv, win32-small.csv, frei0r.json and pipe.csv (each optional but the
first three), profile.md. Every method and form name comes from those files:
the benches say what they timed.

Each figure is shown against the machine's limit: the faster of memcpy and
the plain vector copy ("copy") of the same bytes, in the same run.
"""

import csv
import json
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
COPIES = ("memcpy", "copy")


def fields(lines, prefix="# "):
    """The "key: value" lines, after the prefix that marks them."""
    return dict(l[len(prefix):].split(": ", 1) for l in lines if l.startswith(prefix) and ": " in l)


def unique(items):
    return list(dict.fromkeys(items))


def table(header, rows, left=2):
    """A Markdown table; columns after the first `left` are right-aligned."""
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join("---" if i < left else "---:" for i in range(len(header))) + "|"]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def pixels(size):
    w, h = size.split("x")
    return int(w) * int(h)


class Native:
    """Medians of a Google Benchmark run, keyed (group, method, size, source, mask)."""

    def __init__(self, path):
        data = json.loads(path.read_text())
        self.context = data["context"]
        self.repetitions = data["benchmarks"][0].get("repetitions", 1)
        self.gbps = {}
        for b in data["benchmarks"]:
            if b.get("aggregate_name", "median") == "median":
                self.gbps[tuple(b["run_name"].split("/"))] = b["bytes_per_second"] / 1e9

    def keys(self, group):
        return [k[1:] for k in self.gbps if k[0] == group]

    def methods(self, group, context_key):
        """The forms, in the order the bench lists them (the run's order is shuffled)."""
        listed = self.context.get(context_key, "").split()
        timed = unique(k[0] for k in self.keys(group))
        return [m for m in unique(listed + timed) if m in timed and m not in COPIES]

    def sizes(self, group):
        return sorted(unique(k[1] for k in self.keys(group)), key=pixels)


def limit_cells(gbps, where, methods, mask=()):
    """GB/s of the copies, then of each method with its ratio to the limit."""
    copies = [gbps.get((c, *where, *(("none",) if mask else ()))) for c in COPIES]
    limit = max(c for c in copies if c)
    cells = [f"{c:.1f}" if c else "–" for c in copies]
    for m in methods:
        v = gbps.get((m, *where, *mask))
        cells.append(f"{v:.1f} ({v / limit:.2f})" if v else "–")
    return cells


NATIVE_METHODS = {"frame": "methods", "frame4": "methods4"}


def native_table(native, group, mask):
    methods = native.methods(group, NATIVE_METHODS[group])
    gbps = {k[1:]: v for k, v in native.gbps.items() if k[0] == group}
    rows = []
    for size in native.sizes(group):
        for source in ("aligned", "unaligned"):
            rows.append([size, source, *limit_cells(gbps, (size, source), methods, (mask,))])
    return table(["size", "source", "memcpy GB/s", "copy GB/s", *methods], rows)


class Win32:
    """One run of vx_bench_win32: context, best-of rows, pair: and limit: lines."""

    def __init__(self, path):
        lines = path.read_text().splitlines()
        self.context = fields(lines)
        body = [l for l in lines if l and not l.startswith(("#", "pair:", "limit:"))]
        self.rows = list(csv.DictReader(body))
        self.pairs = [l[5:].split(",") for l in lines if l.startswith("pair:")]
        self.limit = [l[6:].split(",") for l in lines if l.startswith("limit:")]
        self.gbps = {(r["method"], r["size"], r["source"]): float(r["gb_per_s"]) for r in self.rows}
        self.ns = {(r["method"], r["size"], r["source"]): float(r["ns_per_frame"]) for r in self.rows}

    def sizes(self):
        return unique(r["size"] for r in self.rows)

    def methods(self, keep):
        return [m for m in unique(r["method"] for r in self.rows) if keep(m) and m not in COPIES]

    def best_table(self, keep, sizes=None):
        methods = self.methods(keep)
        rows = []
        for size in sizes or self.sizes():
            for source in ("aligned", "unaligned"):
                rows.append([size, source, *limit_cells(self.gbps, (size, source), methods)])
        return table(["size", "source", "memcpy GB/s", "copy GB/s", *methods], rows)


def limit_table(limits, source, memcpy=False):
    """Quick turns, a row a method: median ratio to the limit (quartiles), or to memcpy."""
    sizes = sorted(unique(l[1] for l in limits), key=pixels)
    cell = {(l[0], l[1]): l for l in limits if l[2] == source}
    rows = []
    for m in unique(l[0] for l in limits if l[0] != "memcpy" or memcpy):
        ls = [cell.get((m, size)) for size in sizes]
        rows.append([m, source, *(("–" if not l else f"{float(l[6]):.2f}" if memcpy else
                                   f"**{float(l[3]):.2f}** ({float(l[4]):.2f}–{float(l[5]):.2f})")
                                  for l in ls)])
    return table(["method", "source", *sizes], rows)


def pair_table(win32):
    rows = [[p[1], p[2], p[0], f"{p[3]} ({p[4]}–{p[5]})", f"{p[7]}–{p[8]}"] for p in win32.pairs]
    return table(["size", "source", "method / selected form called directly",
                  "ratio: median (quartiles)", "one placement: lowest–highest median"], rows, left=3)


def call_table(win32):
    sizes = [s for s in win32.sizes() if s.endswith("x1")]
    methods = ["memcpy", "copy", *win32.methods(lambda m: not m.startswith("process-"))]
    rows = [[s, src, *(f"{win32.ns[(m, s, src)]:.0f}" for m in methods if (m, s, src) in win32.ns)]
            for s in sizes for src in ("aligned", "unaligned")]
    return table(["frame", "source", *(m + " ns" for m in methods)], rows)


def frei0r_section(path, ctx):
    data = Native(path)
    methods = data.methods("frei0r", "methods")
    gbps = {k[1:]: v for k, v in data.gbps.items()}
    rows = []
    for size in data.sizes("frei0r"):
        cells = limit_cells(gbps, (size,), methods)
        turns = [[f"{float(x):.2f}" for x in data.context.get(f"{k}_vexelchroma_{size}", "0 0 0").split()]
                 for k in ("limit", "memcpy")]
        rows.append([size, "", *cells, *(f"{t[0]} ({t[1]}–{t[2]})" for t in turns)])
    c = data.context
    return f"""## frei0r: vexelchroma.so and frei0r-plugins' G through f0r_update

`vx_bench_frei0r` loads `vexelchroma.so` (built as shipped) and frei0r-plugins' `G`
(`{ctx.get('frei0r_peer')}`, version {ctx.get('frei0r_plugins')}) with `dlopen`, as a frei0r host does, and calls
`f0r_update` on packed RGBA frames (64-byte aligned) beside the two copies; `G` writes its green byte into the
three colour bytes, the same memory traffic. Google Benchmark, {data.repetitions} repetitions in random
interleaved order, medians. Before them vexelchroma and the copies take {c.get('pairs')} quick turns a size:
the last two columns. vexelchroma runs {c.get('form', 'the form its f0r_init picks')}.

{table(["size", "", "memcpy GB/s", "copy GB/s", *methods,
        "vexelchroma ÷ limit, quick turns", "÷ memcpy, quick turns"], rows)}
"""


def pipe_section(path):
    lines = path.read_text().splitlines()
    info = fields(lines)
    fps = {}
    for r in csv.DictReader(l for l in lines if not l.startswith("#")):
        fps.setdefault(r["method"], {})[r["round"]] = float(r["frames_per_second"])
    base = fps.get("passthrough", {})
    rows = []
    for m, by_round in fps.items():
        q = [v / base[r] for r, v in by_round.items() if r in base]
        rows.append([m, "", f"{statistics.median(by_round.values()):.1f}", f"{max(by_round.values()):.1f}",
                     f"{statistics.median(q):.2f} ({min(q):.2f}–{max(q):.2f})" if q else "–"])
    frames = int(info["frames_per_run"].split()[0])
    w, h = info["size"].split("x")
    return f"""## vexelhost between two pipes ({info['size']})

`vx_pipe_source | FILTER | vx_pipe_sink`, the producer and the consumer native: the producer holds 8 frames of
ffmpeg's `testsrc2` in memory and writes them over and over in 64 KiB writes, the consumer drains 64 KiB a
read and times from its first byte to the end. Each run passes {frames} frames
({frames * int(w) * int(h) * 3 / 1e9:.1f} GB); {info['rounds']} rounds, every filter once a round, each
round starting with another. The filters (scripts/bench-pipe.sh): `vexelhost` (`--channel green`, the DLL's
`Process`), `passthrough` (a one-thread stdin-to-stdout copy built with vexelhost's toolchain, 64 KiB blocks;
`passthrough-frame`: one-frame blocks), `lutrgb` (ffmpeg keeping green); any other name is another
vexelhost build given in `PIPE_OTHER_VEXELHOSTS`. The ratio is taken within each
round, against `passthrough`: median (range over the rounds).

{table(["filter", "", "frames/s, median", "fastest round", "÷ passthrough"], rows)}
"""


def chart(res, native, win32, frei0r_path, png):
    """Ratios to the limit per size, one panel a view; gnuplot draws them."""
    panels = []
    for group, source, title in (("frame", "aligned", "AndConstC3, native x86-64, aligned source"),
                                 ("frame", "unaligned", "AndConstC3, native x86-64, source 1 byte off"),
                                 ("frame4", "aligned", "AndConstC4 (four-byte pixels), native x86-64")):
        gbps = {k[1:]: v for k, v in native.gbps.items() if k[0] == group}
        methods = native.methods(group, NATIVE_METHODS[group])
        series = {}
        for size in native.sizes(group):
            limit = max(gbps.get((c, size, source, "none"), 0) for c in COPIES)
            series[size] = [gbps[(m, size, source, "distinct")] / limit for m in methods]
        panels.append((title, methods, series))
    for source in ("aligned", "unaligned"):
        limits = [l for l in win32 if l[2] == source and l[0].startswith("process")]
        methods = unique(l[0] for l in limits)
        sizes = sorted((s for s in unique(l[1] for l in limits) if not s.endswith("x1")), key=pixels)
        value = {(l[0], l[1]): float(l[3]) for l in limits}
        panels.append((f"Process in the 32-bit DLL under Wine, quick turns, {source} source",
                       [m.replace("process-", "") for m in methods],
                       {s: [value.get((m, s), 0) for m in methods] for s in sizes}))
    if frei0r_path.exists():
        data = Native(frei0r_path)
        methods = data.methods("frei0r", "methods")
        panels.append(("frei0r f0r_update on RGBA frames, x86-64", methods, {
            s: [data.gbps[("frei0r", m, s)] / max(data.gbps.get(("frei0r", c, s), 0) for c in COPIES)
                for m in methods] for s in data.sizes("frei0r")}))
    palette = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
               "#bcbd22", "#17becf", "#aec7e8", "#ffbb78", "#98df8a", "#ff9896", "#c5b0d5", "#c49c94"]
    colour = {n: palette[i % len(palette)] for i, n in enumerate(unique(n for p in panels for n in p[1]))}
    script = [f"set terminal pngcairo size 1400,1500 font 'DejaVu Sans,11'", f"set output '{png}'",
              "set multiplot layout 3,2 title 'Frame throughput as a ratio to the limit, the faster of "
              "memcpy and a vector copy (one run, mask keeping one channel; higher is better)'",
              "set style data histograms", "set style histogram clustered gap 1",
              "set style fill solid 0.85 border -1", "set boxwidth 0.9", "set yrange [0:2.25]",
              "set ytics 0.25", "set grid ytics", "set xtics font ',8'",
              "set key top left horizontal maxcols 5 font ',8' noenhanced samplen 1.5",
              "set ylabel 'ratio to the limit'"]
    for i, (title, methods, series) in enumerate(panels):
        dat = res / f"chart-{i}.dat"
        dat.write_text("size " + " ".join(methods) + "\n" + "".join(
            f"{s} " + " ".join(f"{v:.3f}" for v in vals) + "\n" for s, vals in series.items()))
        plots = [f"'{dat}' using {c + 2}{':xtic(1)' if c == 0 else ''} title columnheader({c + 2}) "
                 f"lc rgb '{colour[m]}'" for c, m in enumerate(methods)]
        script += [f"set title '{title}' noenhanced",
                   "plot " + ", ".join(plots) + ", 1.0 with lines lc rgb '#444444' title 'limit'"]
    script.append("unset multiplot")
    (res / "chart.gp").write_text("\n".join(script) + "\n")
    subprocess.run(["gnuplot", str(res / "chart.gp")], check=True)


def main():
    res = Path(sys.argv[1]).resolve()
    md, png = ROOT / "docs" / "benchmarks.md", ROOT / "docs" / "benchmarks.png"
    ctx = fields((res / "context.txt").read_text().splitlines(), "")
    native = Native(res / "native.json")
    win32 = Win32(res / "win32.csv")
    small = Win32(res / "win32-small.csv") if (res / "win32-small.csv").exists() else None
    limits = (small.limit if small else []) + win32.limit  # the main run's where both have a size
    nc, wc = native.context, win32.context
    chart(res, native, limits, res / "frei0r.json", png)

    out = [f"""# Benchmarks

How fast a frame goes through the image primitives (`AndConstC3` for BGR frames, `AndConstC4` for four-byte
pixels), through `Process` in the DLL and through the frei0r plug-in, against the machine's limit for a pass
that reads and writes every byte once: the faster of `memcpy` and a plain vector copy ({nc.get('copy')}) of
the same bytes, timed in the same run. A ratio of 1 is the limit's speed; above 1 is possible only where a
form writes with non-temporal stores, which skip the read for ownership that every ordinary store pays.
Made by `make bench` (scripts/bench.sh, this page by scripts/bench-report.py); every ratio compares figures
of one run. Why the forms are as they are: [bench/notes.md](../bench/notes.md).

![Ratios to the limit](benchmarks.png)

## Machine and build

{table(["", ""], [
        ["run", ctx.get("date")], ["processor", ctx.get("cpu")], ["caches", ctx.get("caches")],
        ["load (1, 5, 15 min) before / after", f"{ctx.get('load_before')} / {ctx.get('load_after')}"],
        ["native compiler", f"{ctx.get('native_compiler')}, `-O3` (preset `bench`), x86-64 baseline"],
        ["Windows compiler", f"{ctx.get('win32_compiler')}, `-O3 -march=i686` (preset `win32`)"],
        ["Wine", ctx.get("wine")], ["Google Benchmark", ctx.get("libbenchmark")],
        ["OpenCV", f"{nc.get('opencv')}, {nc.get('opencv_threads')} threads"]])}

The machine is shared with other builds and tests (the load above says how busy it was). Absolute GB/s
move with that load; ratios between methods timed in turns in the same run move much less.

## Method

- Frames of the sizes in the tables, random bytes, rows padded to a multiple of 4 bytes. GB/s counts a
  frame's bytes once (10^9 bytes a second). The same buffers are used again and again, so a frame stays in
  the cache level its two buffers fit (the caches are listed above); 3840×2160 (2 × 23.7 MiB) goes to memory.
- Destination aligned (64 bytes natively, a page in the Windows tree); the source aligned too or 1 byte off
  ("unaligned").
- Masks: *distinct* 00 00 FF (keep red, what `Process` passes by default; four-byte FF 00 00 FF), *equal*
  FF FF FF (the one-channel path).
- **memcpy**: glibc's natively, Wine's msvcrt in the Windows tree. **copy**: the vector copy
  (bench/common/vector_copy.h), built into each bench. **per-byte**: a plain three-AND loop, same flags.
  **opencv**: `cv::bitwise_and` with a `cv::Scalar`. The other names are the forms as `VEXELCHROMA_FORM`
  spells them. The attach code selects `{nc.get('selected_form')}` on this processor; frames above
  {nc.get('streaming_threshold_bytes')} bytes (half the last-level cache) stream.
- Native: Google Benchmark, {native.repetitions} repetitions in random interleaved order, medians.
- Windows tree: `vx_bench_win32` loads Vexelchroma.dll as a host does and calls `Process` per frame;
  *process* is the library's own choice (`{wc.get('selected_form')}`), *process-FORM* a copy of the DLL
  loaded with `VEXELCHROMA_FORM=FORM`, *FORM-direct* the form linked into the bench, *dispatch* the bench's
  own `AndConstC3` entry. {wc.get('placements')} placements of the frames taken in turn.
  The best-of tables take the fastest of {wc.get('rounds')} rounds (methods in a new order each round, each
  sample at least {wc.get('min_frames_per_sample')} frames after an untimed one). The quick turns time every
  `Process` method, `memcpy` and the copy a few milliseconds apart, about 8 MiB of frames a turn, each first
  and last in turn, {wc.get('pairs')} turns a case; the ratio per turn is the faster copy's time over the
  method's.

## Process against the limit (DLL under Wine, quick turns)

The median over the turns of the limit's time over the method's (quartiles); `copy` below 1: `memcpy` was
the faster copy there. *process* is the form the DLL selects, *process-FORM* each form forced.

{limit_table(limits, "aligned")}

{limit_table(limits, "unaligned")}

The same turns against `memcpy` alone (medians):

{limit_table(limits, "aligned", True)}

{limit_table(limits, "unaligned", True)}
"""]
    out.append(f"""## Through Process, best of the rounds: GB/s (÷ limit)

{win32.best_table(lambda m: m.startswith("process"))}

## The forms called directly in the 32-bit process: GB/s (÷ limit)

{win32.best_table(lambda m: not m.startswith("process"))}

## Process against its form called directly (quick turns)

Time of the selected form called directly over the method's (above 1, the method is faster).

{pair_table(win32)}
""")
    if small:
        out.append(f"""## What a call costs apart from its bytes

Frames of a few pixels, fastest of the rounds, nanoseconds a call.

{call_table(small)}

## Small frames (L1 and L2), best of the rounds: GB/s (÷ limit)

{small.best_table(lambda m: m.startswith("process") or m.endswith("-direct"),
                  [s for s in small.sizes() if not s.endswith("x1")])}
""")
    for group, what, masks in (("frame", "three-byte pixels", ("distinct", "equal")),
                               ("frame4", "four-byte pixels (AndConstC4)", ("distinct", "equal"))):
        for mask in masks:
            out.append(f"## Native, {what}, {mask} mask: GB/s (÷ limit)\n\n{native_table(native, group, mask)}\n")
    if (res / "frei0r.json").exists():
        out.append(frei0r_section(res / "frei0r.json", ctx))
    if (res / "pipe.csv").exists():
        out.append(pipe_section(res / "pipe.csv"))
    if (res / "profile.md").exists():
        out.append((res / "profile.md").read_text())
    md.write_text("\n".join(out).rstrip("\n") + "\n")
    print(f"bench-report: wrote {md} and {png}")


if __name__ == "__main__":
    main()
