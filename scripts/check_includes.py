#!/usr/bin/env python3
"""Checks that every #include in platform/ and src/ follows the layers.

    scripts/check_includes.py [ROOT]

Each folder names the folders it may include besides itself (USES below);
anything else is an error, unless EXCEPTIONS lists that very include with
its reason.

platform/, lowest first:
  core                           handles, windows, queues, timers, clock, threads
  gdi                            drawing, on core
  afx                            the class layer, on core and gdi
  shell                          soft-key bars and menus, on core, gdi and afx
  registry, inet, crypt, rtc     stand alone, on core only (its clock, threads, device root)
  display                        the backends, on core and gdi
Nothing in platform/ includes src/.

src/, lowest first (each may include all of platform/):
  res                            resources
  store                          settings, contacts and codes (and res)
  net                            the session engine: codec, transport, a screen's
                                 pending request (res, store)
  voip, emoticons                the session's services: the VoIP engine and the
                                 emoticon store (net, store, res); no screen
  session                        the session's state and its services (voip,
                                 emoticons and below); no screen
  ui                             the screen toolkit and the form-screen base (session and below)
  accounts, calls, contacts,     the screens, on ui and below; a screen folder reaches
  messaging, pages               another only through its launch headers
  app                            start-up, the main dialog, the dispatcher: anything

Launch code: a screen folder's launch headers (*_launch.h, *_screens.h,
*_seams.h) declare one function per screen it offers to others; any screen
file may include another screen folder's launch headers. A launch file
(*_launch.cpp, *_screens.cpp, *_seams.cpp) binds such a function to a
screen's class, so it may include any screen folder's headers.

A folder name may exist under only one of platform/ and src/, so that an
include such as "net/x.h" names one file. Exits non-zero and lists each
include that breaks a rule.
"""

import os
import re
import sys

PLATFORM_USES = {
    "core": set(),
    "gdi": {"core"},
    "afx": {"core", "gdi"},
    "shell": {"core", "gdi", "afx"},
    "registry": {"core"},
    "inet": {"core"},
    "crypt": {"core"},
    "rtc": {"core"},
    "display": {"core", "gdi"},
}
SCREENS = {"accounts", "calls", "contacts", "messaging", "pages"}
SRC_USES = {
    "res": set(),
    "store": {"res"},
    "net": {"res", "store"},
    "voip": {"res", "store", "net"},
    "emoticons": {"res", "store", "net"},
    "session": {"res", "store", "net", "voip", "emoticons"},
    "ui": {"res", "store", "net", "voip", "emoticons", "session"},
    **{screen: {"res", "store", "net", "voip", "emoticons", "session", "ui"} for screen in SCREENS},
    "app": {"res", "store", "net", "voip", "emoticons", "session", "ui"} | SCREENS,
}
LAUNCH_HEADER = re.compile(r"_(launch|screens|seams)\.h$")
LAUNCH_FILE = re.compile(r"_(launch|screens|seams)\.cpp$")

# (includer, included): why this include may cross the layers.
EXCEPTIONS = {
    ("src/accounts/sign_im_dlg.cpp", "contacts/contact_checks.h"):
        "the IM gateway screen accepts a gateway user name by the contact screens' own check",
    ("src/contacts/chat_windows.h", "messaging/chat_message.h"):
        "the chat message record the contact list hands to its chats: a plain struct, no screen",
    ("src/contacts/chat_manager_windows.h", "messaging/chat_window_manager.h"):
        "binds the contact list's ChatWindows seam to the chats' window manager",
    ("src/contacts/contacts_dlg.cpp", "messaging/emotes_dlg.h"):
        "the contact list opens the emoticon picker over its chat tab",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folders(root):
    return {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}


def check(root):
    """Returns the list of problems of the tree at root."""
    platform_dirs = folders(os.path.join(root, "platform"))
    src_dirs = folders(os.path.join(root, "src"))
    problems = []

    for both in sorted(platform_dirs & src_dirs):
        problems.append(f'platform/{both} and src/{both}: "{both}/..." would name either')
    for d in sorted(platform_dirs - set(PLATFORM_USES)):
        problems.append(f"platform/{d} has no entry in scripts/check_includes.py")
    for d in sorted(src_dirs - set(SRC_USES)):
        problems.append(f"src/{d} has no entry in scripts/check_includes.py")

    used_exceptions = set()
    for top in ("platform", "src"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                parts = rel.split("/")
                own = parts[1] if len(parts) > 2 else None
                if top == "platform":
                    if own not in PLATFORM_USES:
                        continue
                    allowed = PLATFORM_USES[own]
                else:
                    if own is None:
                        own = "app"  # files at the top of src/ (the build's own settings)
                    if own not in SRC_USES:
                        continue
                    allowed = SRC_USES[own] | set(PLATFORM_USES)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        continue  # a file beside the includer, or a generated one
                    head = target.split("/", 1)[0]
                    if head not in platform_dirs and head not in src_dirs:
                        continue  # not one of ours
                    if head == own or head in allowed:
                        continue
                    if own in SCREENS and head in SCREENS:
                        if LAUNCH_HEADER.search(target) or LAUNCH_FILE.search(name):
                            continue
                    if (rel, target) in EXCEPTIONS:
                        used_exceptions.add((rel, target))
                        continue
                    where = "platform/" if top == "platform" else "src/"
                    problems.append(f'{rel}: includes "{target}", which {where}{own} may not include')

    for stale in sorted(set(EXCEPTIONS) - used_exceptions):
        problems.append(f"exception {stale[0]} -> {stale[1]} no longer happens: remove it from the list")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layers")
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
