#!/usr/bin/env python3
"""Checks that every #include in platform/ and src/ points down the layers.

    scripts/check_includes.py [ROOT]

Layers, lowest first (a file may include its own layer and those below):
  platform                     the stand-in for the phone platform
  res, store                   resources; settings, contacts and codes
  net                          the session engine (codec, transport)
  ui                           the screen toolkit and the open-dialog stack
  accounts, calls, contacts,   the screens, and the session they share
  messaging, pages, session
  app                          the application: main dialog and start-up

A folder name may exist under only one of platform/ and src/, so that an
include such as "net/x.h" names one file. Exits non-zero and lists each
include that breaks a rule.
"""

import os
import re
import sys

LAYER = {
    "res": 1,
    "store": 1,
    "net": 2,
    "ui": 3,
    "accounts": 4,
    "calls": 4,
    "contacts": 4,
    "messaging": 4,
    "pages": 4,
    "session": 4,
    "app": 5,
}
PLATFORM = 0
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folders(root):
    return {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    platform_dirs = folders(os.path.join(root, "platform"))
    src_dirs = folders(os.path.join(root, "src"))
    problems = []

    for both in sorted(platform_dirs & src_dirs):
        problems.append(f'platform/{both} and src/{both}: "{both}/..." would name either')

    def layer_of_include(path):
        head = path.split("/", 1)[0]
        if "/" not in path:
            return None  # a file beside the includer, or a generated one
        if head in platform_dirs:
            return PLATFORM
        return LAYER.get(head)

    for top in ("platform", "src"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                parts = rel.split(os.sep)
                if top == "platform":
                    own = PLATFORM
                else:
                    own = LAYER.get(parts[1]) if len(parts) > 2 else LAYER["app"]
                    if own is None:
                        problems.append(f"{rel}: src/{parts[1]} has no layer in scripts/check_includes.py")
                        continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    layer = layer_of_include(target)
                    if layer is None:
                        continue
                    if layer > own:
                        problems.append(f'{rel}: includes "{target}", a higher layer')

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) point the wrong way")
        return 1
    print("includes point down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
