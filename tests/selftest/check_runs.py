#!/usr/bin/env python3
"""Runs the self-test zip's runner under Wine, unpacked in a folder whose
name no ANSI code page holds, and checks its lines, its exit status and its
report.

  check_runs.py full ZIP WORK BUILD        every program, in a 64-bit Windows
  check_runs.py windows32 ZIP WORK BUILD   in a 32-bit one: the 64-bit ones skip
  check_runs.py failures ZIP WORK BUILD STAND_IN
                                           a broken DLL, programs that crash,
                                           hang, fail or are missing; bad calls

BUILD is the win32 tree, whose runner's table names the runs.
WINEPREFIX, when set, names the prefix, whose Windows is the case's (else
the tree's own, 32-bit); the display is the caller's."""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

FOLDER = "Prüfung テスト Ω"
RUNNER = "vexelchroma-selftest.exe"
REPORT = "vexelchroma-selftest-report.txt"
# Wine with the build tree's prefix, unless WINEPREFIX names another.
WINE_RUN = str(Path(__file__).resolve().parents[2] / "cmake" / "wine-run.sh")
SUMMARY = re.compile(r"(\d+) passed, (\d+) failed(?:, (\d+) skipped)?")
# A program's line: "win32\x.exe ARGS: 3 passed, 0 failed (exit status 0, 0.1 s)".
PROGRAM_LINE = re.compile(r"(win32|win64)\\(\S+\.exe)(?: [^:]*)?: (.*)")

problems = []


def fail(message):
    problems.append(message)
    print(f"FAIL: {message}", file=sys.stderr)


def windows_path(path):
    """Wine's Z: drive is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


def unpack(package, work, members=None):
    """The zip (or only `members` of it) in WORK/FOLDER; its path."""
    folder = work / FOLDER
    shutil.rmtree(work, ignore_errors=True)
    folder.mkdir(parents=True)
    with zipfile.ZipFile(package) as z:
        for name in members or z.namelist():
            target = folder / name
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(z.read(name))
    return folder


class Run:
    """One run of the runner: its lines, status, report and wall time."""

    def __init__(self, folder, args, env=None, timeout=600):
        start = time.monotonic()
        done = subprocess.run([WINE_RUN, str(folder / RUNNER), *args], cwd=folder,
                              env={**os.environ, "WINEDEBUG": "-all", **(env or {})},
                              capture_output=True, timeout=timeout)
        self.seconds = time.monotonic() - start
        self.status = done.returncode
        self.stdout = done.stdout.decode("utf-8", "replace")
        self.lines = [line.rstrip("\r") for line in self.stdout.splitlines()]
        self.what = f"vexelchroma-selftest {' '.join(args)}".strip()
        report = folder / REPORT
        self.report = report.read_text("utf-8-sig") if report.exists() else None

    def summary(self):
        """(passed, failed, skipped) of the last line, or None."""
        match = SUMMARY.fullmatch(self.lines[-1]) if self.lines else None
        return tuple(int(g or 0) for g in match.groups()) if match else None

    def sections(self):
        """{run name: (verdict, output lines)} from the report."""
        found = {}
        name = None
        for line in (self.report or "").splitlines():
            if line.startswith("== "):
                name, _, verdict = line[3:].partition(": ")
                found[name] = (verdict, [])
            elif name is not None and line.startswith(("Ended: ")):
                name = None
            elif name is not None:
                found[name][1].append(line)
        return found

    def expect(self, status, summary):
        """The exit status and the summary line, exactly."""
        if self.status != status:
            fail(f"{self.what}: expected exit status {status}, got {self.status}\n{self.stdout}")
        got = self.lines[-1] if self.lines else "(nothing)"
        want = f"{summary[0]} passed, {summary[1]} failed" + (
            f", {summary[2]} skipped" if summary[2] else "")
        if got != want:
            fail(f"{self.what}: expected the last line {want!r}, got {got!r}\n{self.stdout}")


def counted_in(output):
    """What the output shows passing, counted apart from the runner: each
    test GoogleTest calls OK, else each run each_form made, else the program."""
    ok = sum(1 for line in output if line.startswith("[       OK ] "))
    forced = sum(1 for line in output if re.fullmatch(r"VEXELCHROMA_FORM=\S+", line))
    return ok or forced or 1


def table_runs(build):
    """The runs of the runner's table, as (folder, program) pairs."""
    text = (build / "tests" / "selftest" / "selftest_runs.inc").read_text()
    return re.findall(r'\{L"(win\d\d)", L"([^"]+)"', text)


def check_header(run, folder, bits):
    report = run.report or ""
    for pattern in [r"Vexelchroma [\d.]+ self-test", rf"Windows: .+, {bits}",
                    r"Processor: .+ logical processors", r"Form of the primitives chosen here: \S+",
                    re.escape(f"Folder: {windows_path(folder)}")]:
        if not re.search(rf"^{pattern}$", report, re.M):
            fail(f"{run.what}: the report has no line {pattern!r}")
    if f"report: {windows_path(folder / REPORT)}" not in run.lines:
        fail(f"{run.what}: expected the line 'report: {windows_path(folder / REPORT)}', "
             f"got {run.lines[-3:]}")


def case_full(package, work, build):
    folder = unpack(package, work)
    run = Run(folder, [])
    if run.report is None:
        fail(f"{run.what}: no {REPORT} beside the runner")
        return
    check_header(run, folder, "64-bit")
    sections = run.sections()
    expected = table_runs(build)
    if len(sections) != len(expected):
        fail(f"{run.what}: expected {len(expected)} runs in the report, got {len(sections)}: "
             f"{sorted(sections)}")
    for folder_name, program in expected:
        if not any(name.startswith(f"{folder_name}\\{program}") for name in sections):
            fail(f"{run.what}: no run of {folder_name}\\{program} in the report")
    total = 0
    for name, (verdict, output) in sections.items():
        want = counted_in(output)
        total += want
        if not verdict.startswith(f"{want} passed, 0 failed ("):
            fail(f"{run.what}: {name}: expected {want} passed, 0 failed, got {verdict!r}")
    run.expect(0, (total, 0, 0))
    print(f"full: {run.lines[-1]} in {run.seconds:.0f} s, {len(sections)} runs")


def case_windows32(package, work, build):
    folder = unpack(package, work)
    names = ["frame_layout_test", "each_form", "win64\\frei0r_dlopen_test"]
    run = Run(folder, names)
    check_header(run, folder, "32-bit")
    sections = run.sections()
    skipped = {n: v for n, (v, _) in sections.items() if n.startswith("win64\\")}
    if len(skipped) != 2 or any(v != "skipped: a 64-bit program, and this Windows is 32-bit"
                                for v in skipped.values()):
        fail(f"{run.what}: expected both 64-bit runs skipped for a 32-bit Windows, got {skipped}")
    passed = sum(counted_in(out) for n, (_, out) in sections.items() if n.startswith("win32\\"))
    if "skipped: the 64-bit programs need 64-bit Windows" not in run.lines:
        fail(f"{run.what}: no line saying why the 64-bit programs skipped\n{run.stdout}")
    run.expect(0, (passed, 0, 2))
    print(f"windows32: {run.lines[-1] if run.lines else ''}")


def working_folder(pid):
    try:
        return Path(os.readlink(f"/proc/{pid}/cwd"))
    except OSError:  # gone meanwhile
        return None


def failed_names(run):
    return [line[len("failed: "):] for line in run.lines if line.startswith("failed: ")]


def case_failures(package, work, build, stand_in):
    with zipfile.ZipFile(package) as z:
        everything = z.namelist()
    base = [RUNNER, "win32/Vexelchroma.dll", "win32/frame_layout_test.exe",
            "win32/imaging_dll_test.exe", "win32/hostkit_test.exe"]
    missing = [m for m in base if m not in everything]
    if missing:
        fail(f"the zip lacks {missing}")
        return

    def stand_in_for(folder):
        shutil.copyfile(stand_in, folder / "win32" / "hostkit_test.exe")

    def break_dll(folder):
        dll = folder / "win32" / "Vexelchroma.dll"
        dll.write_bytes(dll.read_bytes()[:1024])

    def remove_program(folder):
        (folder / "win32" / "hostkit_test.exe").unlink()

    crashed = "exception 0xC0000005 (access violation)"
    # name, change to the unpacked copy, VX_STAND_IN, arguments, exit status,
    # summary (None: any with failures), the runs that fail, text in a
    # failed run's verdict.
    cases = [
        ("a broken DLL", break_dll, None, ["imaging_dll_test", "frame_layout_test"], 1, None,
         ["win32\\imaging_dll_test.exe"], "FAILED"),
        ("a crash", stand_in_for, "crash", ["hostkit_test"], 1, (0, 1, 0),
         ["win32\\hostkit_test.exe"], crashed),
        ("a hang", stand_in_for, "hang", ["--timeout", "3", "hostkit_test"], 1, (0, 1, 0),
         ["win32\\hostkit_test.exe"], "still running after"),
        ("failed tests", stand_in_for, "failures", ["hostkit_test"], 1, (2, 3, 0),
         ["win32\\hostkit_test.exe"], "exit status 1"),
        ("a failing status after passed tests", stand_in_for, "exit", ["hostkit_test"], 1,
         (4, 1, 0), ["win32\\hostkit_test.exe"], "exit status 3"),
        ("a missing program", remove_program, None, ["hostkit_test", "frame_layout_test"], 1,
         None, ["win32\\hostkit_test.exe"], "FAILED: no file "),
    ]
    for what, change, how, args, status, summary, failing, verdict in cases:
        folder = unpack(package, work, base)
        change(folder)
        run = Run(folder, args, env={"VX_STAND_IN": how} if how else None, timeout=120)
        got = run.summary()
        if summary is not None:
            run.expect(status, summary)
        elif run.status != status or got is None or got[1] == 0:
            fail(f"{what}: expected exit status {status} and failures in the last line, got "
                 f"{run.status} and {run.lines[-1:]}\n{run.stdout}")
        if failed_names(run) != failing:
            fail(f"{what}: expected the failed runs {failing} named, got {failed_names(run)}")
        verdicts = {n: v for n, (v, _) in run.sections().items()}
        named = [v for n, v in verdicts.items() if n in failing]
        if not named or not all(verdict in v for v in named):
            fail(f"{what}: expected {verdict!r} in the report's line of {failing}, got {verdicts}")
        if how == "hang":
            if run.seconds > 60:
                fail(f"{what}: the runner took {run.seconds:.0f} s with a limit of 3 s")
            # The hanging program and the copy it started are stopped.
            left = [p for p in subprocess.run(["pgrep", "-f", "hostkit_test.exe"],
                                              capture_output=True, text=True).stdout.split()
                    if working_folder(p) == folder]
            if left:
                fail(f"{what}: processes of the stopped program still run: {left}")
        print(f"{what}: {run.lines[-1] if run.lines else '(nothing)'}")

    # Bad calls: an unknown program, a report that cannot be written.
    folder = unpack(package, work, base)
    run = Run(folder, ["no_such_test"])
    if run.status != 2 or run.report is not None:
        fail(f"{run.what}: expected exit status 2 and no report, got {run.status}")
    unwritable = windows_path(work / "no such folder" / REPORT)
    run = Run(folder, ["--report", unwritable, "frame_layout_test"])
    if run.status != 1 or not any(line.startswith("report: not written (") for line in run.lines):
        fail(f"{run.what}: expected exit status 1 and 'report: not written (...)', got "
             f"{run.status}\n{run.stdout}")


def main():
    case, package, work, build = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3]), Path(sys.argv[4])
    if case == "full":
        case_full(package, work, build)
    elif case == "windows32":
        case_windows32(package, work, build)
    elif case == "failures":
        case_failures(package, work, build, Path(sys.argv[5]))
    else:
        fail(f"no case {case!r}")
    if not problems:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{case}: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
