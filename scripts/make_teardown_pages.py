#!/usr/bin/env python3
"""Writes the page layout fuzz target's teardown inputs: pages of many
one-line items (one element each), whose controls the viewer must destroy
in linear time. Run from the repository's top folder."""

from pathlib import Path

CORPUS = Path("fuzz/corpus/fuzz_page_layout")

# (file name, number of one-line items): 200 KB and 20 KB pages.
PAGES = [("teardown-100000-items.html", 100_000), ("teardown-10000-items.html", 10_000)]


def main() -> None:
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, items in PAGES:
        (CORPUS / name).write_bytes(b"a\n" * items)


if __name__ == "__main__":
    main()
