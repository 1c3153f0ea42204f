#!/usr/bin/env python3
"""Every HostLog format in the plug-in's sources uses only what HostLog's
formatter does (effect/host_text.h): a conversion it lacks, a "%.1f" say,
would compile and then never be sent."""

import re
import sys
from pathlib import Path

# The formatter's set: d i u x X with flags '-' '0', width, precision and
# 'l'; s with '-', width and precision; c with '-' and width; "%%".
CONVERSION = re.compile(r"%(?:%|[-0]*\d*(?:\.\d*)?l?[diuxX]|-*\d*(?:\.\d*)?s|-*\d*c)")
CALL = re.compile(r"\bHostLog\s*\(\s*")
LITERALS = re.compile(r'(?:"(?:[^"\\]|\\.)*"\s*)+')


def unsupported(text):
    """The conversions of `text` the formatter refuses."""
    bad = []
    i = text.find("%")
    while i != -1:
        match = CONVERSION.match(text, i)
        end = match.end() if match else i + 1
        if not match:
            bad.append(re.match(r"%[-+ #0-9.*]*(?:hh|ll|[hljztL])?[a-zA-Z%]?", text[i:]).group(0))
        i = text.find("%", end)
    return bad


def main(root):
    problems = []
    checked = 0
    for folder in ["plugin", "effect", "imaging"]:
        for path in sorted((root / folder).glob("*.[ch]*")):
            source = path.read_text()
            for call in CALL.finditer(source):
                line = source.count("\n", 0, call.start()) + 1
                where = f"{path.relative_to(root)}:{line}"
                rest = source[call.end():]
                if rest.startswith("const char"):
                    continue  # the declaration or the definition
                literal = LITERALS.match(rest)
                if not literal:
                    problems.append(f"{where}: HostLog's format is not a string literal")
                    continue
                text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literal.group(0)))
                checked += 1
                for conversion in unsupported(text):
                    problems.append(f"{where}: HostLog cannot format {conversion!r} in \"{text}\"")
    for p in problems:
        print(p)
    print(f"{checked} HostLog formats checked; {'FAILED' if problems else 'all supported'}")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
