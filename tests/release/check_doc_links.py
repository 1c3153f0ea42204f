#!/usr/bin/env python3
"""Every link of the README and of the pages under docs/ leads somewhere: a
relative link names a file or folder of the tree, and a #fragment, in the
page itself or in another Markdown page, names one of that page's headings
as GitHub anchors them. Links to other sites are not followed.

  check_doc_links.py ROOT
"""

import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"`[^`]*`")


def prose_lines(text):
    """(number, line) outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    """GitHub's anchor of a heading: lower case, punctuation but - and _ gone,
    spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link's words
    text = text.replace("`", "").strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    seen = {}
    found = set()
    for _, line in prose_lines(text):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def problems(page, root):
    found = []
    text = page.read_text()
    for number, line in prose_lines(text):
        for match in LINK.finditer(CODE_SPAN.sub("", line)):
            target = match.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # https:, mailto:
            path, _, fragment = target.partition("#")
            where = (page.parent / path).resolve() if path else page.resolve()
            if root.resolve() not in [where, *where.parents]:
                found.append(f"line {number}: {target} leads out of the tree")
                continue
            if not where.exists():
                found.append(f"line {number}: {target}: expected the file {where.relative_to(root.resolve())}, "
                             "got none")
                continue
            if fragment and where.suffix == ".md" and fragment not in anchors(where.read_text()):
                found.append(f"line {number}: {target}: expected a heading #{fragment} in "
                             f"{where.relative_to(root.resolve())}, got none")
    return found


def main(root):
    root = Path(root)
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    status = 0
    for page in pages:
        for p in problems(page, root):
            print(f"{page.relative_to(root)}: {p}")
            status = 1
    return status


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
