#!/usr/bin/env python3
"""Turns one `make bench` run into docs/benchmarks.md and docs/benchmarks.png.

Usage: bench-report.py RESULTS_DIR

RESULTS_DIR holds what scripts/bench.sh leaves there: context.txt and
native.csv (the benches' quick turns, bench/common/turns.h), and where they
ran win32.csv, frei0r.csv, pipe.csv, melt-slices.csv and profile.csv. Every method and form name
comes from those files: the benches say what they timed.

A figure is a method's ratio to the machine's limit, the faster of memcpy and
the plain vector copy ("copy") timed in the same turn, with its GB/s.
"""

import csv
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


class Turns:
    """One bench's lines: context, and a row per (group, method, size, source, mask)."""

    def __init__(self, path):
        lines = path.read_text().splitlines()
        self.context = fields(lines)
        self.rows = list(csv.DictReader(l for l in lines if l and not l.startswith("#")))
        self.at = {(r["group"], r["method"], r["size"], r["source"], r["mask"]): r for r in self.rows}

    def get(self, group, method, size, source, mask):
        return self.at.get((group, method, size, source, "none" if method in COPIES else mask))

    def methods(self, group):
        return unique(r["method"] for r in self.rows if r["group"] == group)

    def sizes(self, group):
        return sorted(unique(r["size"] for r in self.rows if r["group"] == group), key=pixels)


def cell(row, calls=False):
    """Ratio to the limit (GB/s); for frames of a few pixels, nanoseconds a call."""
    if row is None:
        return "–"
    if calls:
        return f"{float(row['ns_per_frame']):.0f} ns"
    if row["method"] in COPIES:
        return f"{float(row['gb_per_s']):.1f} GB/s"
    return f"**{float(row['to_limit']):.2f}** ({float(row['gb_per_s']):.1f})"


def is_call(size):
    return size.endswith("x1")


def win32_table(win32):
    """Process of each form, then the selected form called two ways; both sources. The other
    forms called directly stay in win32.csv."""
    sizes = win32.sizes("win32")
    direct = win32.context.get("selected_form", "") + "-direct"
    methods = [m for m in win32.methods("win32") if not m.endswith("-direct") or m == direct]
    rows = []
    for source in ("aligned", "unaligned"):
        for m in methods:
            rows.append([m, source, *(cell(win32.get("win32", m, s, source, "distinct"), is_call(s))
                                      for s in sizes)])
    return table(["method", "source", *sizes], rows)


def native_table(native, frei0r):
    """The native forms (aligned and unaligned three-byte, aligned four-byte) and frei0r."""
    sizes = native.sizes("c3")
    rows = []
    for group, source, what in (("c3", "aligned", "3 bytes"), ("c3", "unaligned", "3 bytes, source +1"),
                                ("c4", "aligned", "4 bytes")):
        for m in native.methods(group):
            rows.append([what, m, *(cell(native.get(group, m, s, source, "distinct")) for s in sizes)])
    if frei0r:
        for m in frei0r.methods("frei0r"):
            rows.append(["frei0r RGBA", m, *(cell(frei0r.get("frei0r", m, s, "aligned", "distinct"))
                                             for s in sizes)])
    return table(["frames", "method", *sizes], rows)


def profile_table(path):
    lines = path.read_text().splitlines()
    info = fields(lines)
    counts = {}
    for r in csv.DictReader(l for l in lines if not l.startswith("#")):
        counts.setdefault(r["method"], {})[r["source"]] = r["instructions_per_byte"]
    rows = [[m, "", by.get("aligned", "–"), by.get("unaligned", "–")] for m, by in counts.items()]
    return info.get("size", ""), table(["method", "", "aligned source", "source +1"], rows)


def melt_table(path):
    """Per frame size, the medians of the melt runs (ms a frame) and the
    filter's own share (a run's median less the unfiltered one) in slices
    against one call, as a speed ratio."""
    lines = path.read_text().splitlines()
    times = {}
    for r in csv.DictReader(l for l in lines if not l.startswith("#")):
        times.setdefault(r["size"], {}).setdefault(r["method"], []).append(float(r["ms_per_frame"]))
    rows = []
    for size, by in times.items():
        none, one, sliced = (statistics.median(by[m]) for m in ("none", "unset", "threads0"))
        share = f"{(one - none) / (sliced - none):.2f}×" if sliced > none and one > none else "–"
        rows.append([size, f"{none:.3f}", f"{one:.3f}", f"{sliced:.3f}", share])
    return table(["frame", "no filter", "`threads` unset", "`threads=0`",
                  "the filter's share, slices against one call"], rows, left=1)


def pipe_sentence(path):
    lines = path.read_text().splitlines()
    info = fields(lines)
    fps = {}
    for r in csv.DictReader(l for l in lines if not l.startswith("#")):
        fps.setdefault(r["method"], {})[r["round"]] = float(r["frames_per_second"])
    base = fps.get("passthrough", {})

    def said(m):
        q = [v / base[r] for r, v in fps[m].items() if r in base]
        return (f"`{m}` {statistics.median(fps[m].values()):.0f} frames/s"
                + (f" ({statistics.median(q):.2f}× the pass-through)" if q and m != "passthrough" else ""))

    return (f"Between two pipes at {info['size']} (scripts/bench-pipe.sh, {info['rounds']} rounds, "
            f"medians): " + ", ".join(said(m) for m in fps) + ". The pipes set the pace, not the filter.")


def chart(win32, png, res):
    """The DLL's forms through Process against the limit per frame size (aligned source)."""
    methods = [m for m in win32.methods("win32") if m.startswith("process")]
    sizes = [s for s in win32.sizes("win32") if not is_call(s)]
    dat = res / "chart.dat"
    dat.write_text("size " + " ".join(m.replace("process-", "") for m in methods) + "\n" + "".join(
        s + " " + " ".join(f"{float(r['to_limit']) if r else 0:.3f}"
                           for r in (win32.get("win32", m, s, "aligned", "distinct") for m in methods))
        + "\n" for s in sizes))
    palette = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
               "#bcbd22", "#17becf", "#aec7e8"]
    plots = [f"'{dat}' using {c + 2}{':xtic(1)' if c == 0 else ''} title columnheader({c + 2}) "
             f"lc rgb '{palette[c % len(palette)]}'" for c in range(len(methods))]
    script = ["set terminal pngcairo size 1400,600 font 'DejaVu Sans,11'", f"set output '{png}'",
              "set title 'Process in Vexelchroma.dll under Wine: ratio to the limit, the faster of memcpy "
              "and a vector copy in the same turn (aligned source; higher is better)' noenhanced",
              "set style data histograms", "set style histogram clustered gap 1",
              "set style fill solid 0.85 border -1", "set boxwidth 0.9", "set yrange [0:1.75]",
              "set ytics 0.25", "set grid ytics", "set ylabel 'ratio to the limit'",
              "set key top left horizontal maxcols 6 font ',9' noenhanced samplen 1.5",
              "plot " + ", ".join(plots) + ", 1.0 with lines lc rgb '#444444' title 'limit'"]
    (res / "chart.gp").write_text("\n".join(script) + "\n")
    subprocess.run(["gnuplot", str(res / "chart.gp")], check=True)


def main():
    res = Path(sys.argv[1]).resolve()
    md, png = ROOT / "docs" / "benchmarks.md", ROOT / "docs" / "benchmarks.png"
    ctx = fields((res / "context.txt").read_text().splitlines(), "")
    win32 = Turns(res / "win32.csv") if (res / "win32.csv").exists() else None
    native = Turns(res / "native.csv")
    frei0r = Turns(res / "frei0r.csv") if (res / "frei0r.csv").exists() else None
    nc = native.context
    # Where the DLL ran (x86), its bench says what the attach code picks; else the native one.
    wc = win32.context if win32 else nc
    arch = nc.get("architecture", "x86-64")
    if win32:
        chart(win32, png, res)
    placements = (f"{wc.get('placements')} pairs of frames (Windows; {nc.get('placements')} natively)"
                  if win32 else f"{nc.get('placements')} pairs of frames")
    build = [["native compiler", f"{ctx.get('native_compiler')}, `-O3` (preset `bench`), {arch} baseline"]]
    if win32:
        build += [["Windows compiler", f"{ctx.get('win32_compiler')}, `-O3 -march=i686` (preset `win32`)"],
                  ["Wine", ctx.get("wine")]]

    out = [f"""# Benchmarks

How fast a frame goes through {"`Process` in the DLL, through " if win32 else ""}the image primitives (`AndConstC3` for BGR frames,
`AndConstC4` for four-byte pixels) and through the frei0r plug-in, against the machine's limit for a pass that
reads and writes every byte once: the faster of `memcpy` and a plain vector copy ({wc.get('copy')}) of the same
bytes. A ratio of 1 is the limit's speed; above 1 is possible only where a form writes with non-temporal stores,
which skip the read for ownership that every ordinary store pays. Made by `make bench` (scripts/bench.sh; this
page by scripts/bench-report.py); why the forms are as they are: [bench/notes.md](../bench/notes.md).

**Method.** Every bench times in quick turns (bench/common/turns.h): the methods of one frame size take turns
on the same frames, about 8 MiB of frames each (never more than 4096 calls), each sample after one untimed frame
of its own method, each method first and last in turn; {ctx.get('turns')} turns a case, on
{placements} taken in blocks. A figure is
the median over the turns of the limit's time over the method's, taken within each turn, then the method's
GB/s (10^9 frame bytes a second, a frame's bytes counted once). The source is aligned (every frame is on pages
of its own) or one byte past it; the destination is aligned. The mask keeps red (00 00 FF;
four-byte FF 00 00 FF). The attach code selects `{wc.get('selected_form')}` here; frames above
{wc.get('streaming_threshold_bytes')} bytes (half the last-level cache) stream.
""" + ("\n![Process against the limit](benchmarks.png)\n" if win32 else "") + f"""
## Machine and build

{table(["", ""], [
        ["run", ctx.get("date")], ["processor", ctx.get("cpu")], ["caches", ctx.get("caches")],
        ["load (1, 5, 15 min) before / after", f"{ctx.get('load_before')} / {ctx.get('load_after')}"],
        *build, ["OpenCV", nc.get("opencv")],
        ["frei0r-plugins", ctx.get("frei0r_plugins") or "not installed"]])}

The machine may be shared with other work (the load says how busy it was): GB/s move with it, ratios taken
within a turn much less.
"""]
    if win32:
        out.append(f"""## The DLL under Wine: ratio to the limit (GB/s)

`vx_bench_win32` loads Vexelchroma.dll as a host does and calls `Process` per frame. *process* is the library's
own choice, *process-FORM* a copy of the DLL loaded with `VEXELCHROMA_FORM=FORM`, *FORM-direct* the form linked
into the bench, *dispatch* the bench's own `AndConstC3` entry (the last two for the selected form: what
`Process` costs beside them is its own); *memcpy* is Wine's msvcrt. Frames of one row of 16 and 64 pixels time
the call: nanoseconds a call.

{win32_table(win32)}
""")
    out.append(f"""## Native {arch} and frei0r: ratio to the limit (GB/s)

`vx_bench_native` calls the forms' entries directly (*per-byte*: a plain three-AND loop; *opencv*:
`cv::bitwise_and` with a `cv::Scalar`); `vx_bench_frei0r` loads `vexelchroma.so` as shipped and frei0r-plugins'
`G` (same memory traffic) with `dlopen` and calls `f0r_update`. *memcpy* is glibc's.

{native_table(native, frei0r)}
""")
    if (res / "profile.csv").exists():
        size, counts = profile_table(res / "profile.csv")
        out.append(f"""## Instructions per frame byte (callgrind, native, {size})

Counted inside the native bench's loop only (`--profile`, `--toggle-collect`); they do not depend on the
machine's load.

{counts}
""")
    if (res / "melt-slices.csv").exists():
        out.append(f"""## The frei0r plug-in in melt, in one call and in slices (ms a frame)

scripts/bench-melt-slices.sh runs melt on a colour producer's RGBA frames into the null consumer, with no filter,
with the filter in one call a frame (`threads` unset) and with `threads=0` (a band a slice thread, as MLT cuts
frames for a filter that opts in), taking turns; medians of the runs' wall times a frame. The filter's share is a
run's time less the unfiltered run's; below 1× the filter is slower in slices.

{melt_table(res / "melt-slices.csv")}
""")
    if (res / "pipe.csv").exists():
        out.append(f"## vexelhost in a pipe\n\n{pipe_sentence(res / 'pipe.csv')}\n")
    md.write_text("\n".join(out).rstrip("\n") + "\n")
    print(f"bench-report: wrote {md}" + (f" and {png}" if win32 else ""))


if __name__ == "__main__":
    main()
