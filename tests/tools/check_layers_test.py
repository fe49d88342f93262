#!/usr/bin/env python3
"""tools/check_layers on small trees of its own: what it lets pass and what it
reports, each tree a temporary folder with a CMakeLists.txt and sources."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "tools", "check_layers")

# Three layers: low, then mid (two folders, one of them nested) over low,
# then top over mid only. A comment holds a call that must not count (it
# would let low reach top).
CMAKE = """\
vorn_library(lib_low low USES Threads::Threads)
# vorn_library(lib_low low USES lib_top)
vorn_library(lib_mid mid mid/sub USES
  lib_low PkgConfig::LUA)
vorn_library(lib_top top USES lib_mid Qt6::Widgets)
"""

HEADERS = ["low/Low.h", "mid/Mid.h", "mid/sub/Sub.h", "top/Top.h"]


def run_on(files):
    """Writes the tree (path -> text) and returns check_layers' exit code
    and output."""
    with tempfile.TemporaryDirectory() as root:
        tree = {"CMakeLists.txt": CMAKE}
        tree.update({h: "#pragma once\n" for h in HEADERS})
        tree.update(files)
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_allowed_includes_pass(self):
        cases = {
            "own folder": {"low/a.cpp": '#include "low/Low.h"\n'},
            "direct use": {"mid/a.cpp": '#include "low/Low.h"\n'},
            "used only through another library": {"top/a.cpp": '#include "low/Low.h"\n'},
            "another folder of the same library": {"mid/sub/a.cpp": '#include "mid/Mid.h"\n'},
            "beside the including file": {"mid/sub/a.cpp": '#include "Sub.h"\n'},
            "not a library's header": {"low/a.cpp": '#include "vorn_build.h"\n#include <QWidget>\n'},
        }
        for name, files in cases.items():
            with self.subTest(name):
                code, out = run_on(files)
                self.assertEqual(code, 0, out)
                self.assertEqual(out, "")

    def test_crossings_fail_with_file_and_line(self):
        cases = {
            "upwards": ("low/a.cpp", '#include "low/Low.h"\n#include "mid/Mid.h"\n', "low/a.cpp:2:"),
            "into a nested folder": ("low/a.h", '#pragma once\n#include "mid/sub/Sub.h"\n',
                                     "low/a.h:2:"),
            "a spaced directive in C": ("low/a.c", '\n\n  #  include "top/Top.h"\n', "low/a.c:3:"),
            "by a relative path": ("low/a.cpp", '#include "../top/Top.h"\n', "low/a.cpp:1:"),
            "from a library's second folder": ("mid/sub/a.cpp", '#include "top/Top.h"\n',
                                               "mid/sub/a.cpp:1:"),
        }
        for name, (path, text, where) in cases.items():
            with self.subTest(name):
                code, out = run_on({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(where, out)
                self.assertEqual(out.count("\n"), 2, out)  # the crossing and the total

    def test_every_crossing_is_listed(self):
        code, out = run_on({"low/a.cpp": '#include "mid/Mid.h"\n#include "top/Top.h"\n',
                            "mid/b.cpp": '#include "top/Top.h"\n'})
        self.assertEqual(code, 1)
        for where in ("low/a.cpp:1:", "low/a.cpp:2:", "mid/b.cpp:1:"):
            self.assertIn(where, out)
        self.assertIn("3 include(s)", out)


if __name__ == "__main__":
    unittest.main()
