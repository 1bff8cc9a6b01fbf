#!/usr/bin/env python3
"""The include check on small trees: each case writes one file with one
include into an otherwise empty tree and says whether the check takes it."""

import atexit
import importlib.util
import os
import shutil
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
spec = importlib.util.spec_from_file_location("check_includes", os.path.join(ROOT, "scripts", "check_includes.py"))
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)

PLATFORM = ["core", "gdi", "afx", "shell", "registry", "inet", "crypt", "rtc", "display"]
SRC = ["res", "store", "net", "voip", "emoticons", "session", "ui", "accounts", "calls", "contacts", "messaging", "pages", "app"]

# (file, include, allowed)
CASES = [
    # platform
    ("platform/gdi/dc.cpp", "core/clock.h", True),
    ("platform/afx/cwnd.cpp", "gdi/dc.h", True),
    ("platform/shell/menu_bar.cpp", "afx/cwnd.h", True),
    ("platform/core/clock.cpp", "gdi/dc.h", False),
    ("platform/gdi/dc.cpp", "afx/cwnd.h", False),
    ("platform/inet/http.cpp", "core/clock.h", True),
    ("platform/inet/http.cpp", "registry/registry.h", False),
    ("platform/crypt/protect.cpp", "afx/cwnd.h", False),
    ("platform/registry/registry.cpp", "inet/socket.h", False),
    ("platform/core/clock.cpp", "net/packet.h", False),
    # src, low layers
    ("src/store/contact.cpp", "afx/cstring.h", True),
    ("src/net/transport.cpp", "store/contact.h", True),
    ("src/net/transport.cpp", "session/session.h", False),
    ("src/net/transport.cpp", "ui/form_screen.h", False),
    ("src/session/session.cpp", "net/transport.h", True),
    ("src/session/session.cpp", "ui/dialog_stack.h", False),
    ("src/session/session.cpp", "contacts/contacts_launch.h", False),
    ("src/voip/voip_engine.cpp", "net/transport.h", True),
    ("src/voip/voip_engine.h", "ui/app_messages.h", False),
    ("src/voip/voip_engine.cpp", "session/session.h", False),
    ("src/voip/voip_engine.cpp", "calls/voip_screens.h", False),
    ("src/voip/voip_engine.cpp", "emoticons/emoticon_store.h", False),
    ("src/emoticons/emoticon_replies.cpp", "net/packet.h", True),
    ("src/emoticons/emoticon_store.cpp", "messaging/chat.h", False),
    ("src/emoticons/emoticon_store.cpp", "ui/form_screen.h", False),
    ("src/session/session.h", "voip/voip_engine.h", True),
    ("src/session/session.h", "emoticons/emoticon_store.h", True),
    ("src/session/session.h", "calls/voip_call_dlg.h", False),
    ("src/session/session.h", "messaging/chat.h", False),
    ("src/ui/list_menu.cpp", "session/session.h", True),
    ("src/ui/list_menu.cpp", "messaging/chat.h", False),
    # screens
    ("src/contacts/main_menu_dlg.cpp", "ui/list_menu_dlg.h", True),
    ("src/contacts/main_menu_dlg.cpp", "pages/page_screens.h", True),
    ("src/contacts/main_menu_dlg.cpp", "accounts/account_screens.h", True),
    ("src/messaging/chat.cpp", "contacts/contacts_launch.h", True),
    ("src/contacts/main_menu_dlg.cpp", "calls/make_call_dlg.h", False),
    ("src/contacts/main_menu_dlg.cpp", "messaging/sms_dlg.h", False),
    ("src/contacts/contact_menu_seams.cpp", "calls/make_call_dlg.h", True),
    ("src/messaging/add_contact_launch.cpp", "contacts/contact_dialogs.h", True),
    ("src/pages/page_item.cpp", "app/main_dlg.h", False),
    ("src/app/main_dlg.cpp", "contacts/contacts_dlg.h", True),
    ("src/calls/voip_call_dlg.cpp", "voip/voip_engine.h", True),
    ("src/messaging/chat.cpp", "emoticons/emoticon_store.h", True),
]


def tree_with(path, include):
    root = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, root, True)
    for d in PLATFORM:
        os.makedirs(os.path.join(root, "platform", d))
    for d in SRC:
        os.makedirs(os.path.join(root, "src", d))
    with open(os.path.join(root, path), "w") as f:
        f.write(f'#include "{include}"\n')
    return root


class CheckIncludes(unittest.TestCase):
    def problems(self, path, include):
        # The listed exceptions name files of the real tree; only the
        # crossings the case makes count here.
        return [p for p in check_includes.check(tree_with(path, include)) if not p.startswith("exception ")]

    def test_cases(self):
        for path, include, allowed in CASES:
            with self.subTest(file=path, include=include):
                problems = self.problems(path, include)
                if allowed:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(include, problems[0])

    def test_a_listed_exception_passes(self):
        self.assertEqual(self.problems("src/contacts/contacts_dlg.cpp", "messaging/emotes_dlg.h"), [])

    def test_a_folder_without_rules_is_named(self):
        root = tree_with("src/ui/x.cpp", "core/clock.h")
        os.makedirs(os.path.join(root, "src", "widgets"))
        self.assertIn("src/widgets has no entry in scripts/check_includes.py", check_includes.check(root))

    def test_an_exception_that_no_longer_happens_is_named(self):
        stale = [p for p in check_includes.check(tree_with("src/ui/x.cpp", "core/clock.h")) if p.startswith("exception ")]
        self.assertEqual(len(stale), len(check_includes.EXCEPTIONS))


if __name__ == "__main__":
    unittest.main()
