#!/usr/bin/env python3
"""Tests of scripts/check-layers on two small trees: one with a fault of each kind, which it must reject
naming each fault's file, line and include, and a clean one with the look-alikes of faults (includes in
comments, Qt names in strings, lower subsystems' test helpers), which it must accept."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-layers")


def run(tree):
    return subprocess.run(
        [sys.executable, SCRIPT, "--root", os.path.join(HERE, "fixtures", tree)],
        capture_output=True,
        text=True,
        timeout=60,
    )


class CheckLayersTests(unittest.TestCase):
    def test_rejects_every_fault_naming_its_place_and_include(self):
        result = run("rejected")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        expected = [
            # An upward include.
            ("src/platform/Types.h:6:", '"toolbox/Thing.h"'),
            # Qt in a subsystem that may not use it, included and named in a header.
            ("src/toolbox/Thing.h:5:", "<QtCore/QString>"),
            ("src/toolbox/Thing.h:7:", "QString"),
            # An upward include that tests reach through a shared helper.
            ("tests/platform/HelperTests.cpp:1:", '"framework/Above.h" through "../Helper.h"'),
            ("tests/toolbox/ThingTests.cpp:1:", '"framework/Above.h" through "../Helper.h"'),
            # A library linked upward, on the second line of its command, and Qt linked below the interface.
            ("src/platform/CMakeLists.txt:3:", "links toolbox"),
            ("src/toolbox/CMakeLists.txt:2:", "links Qt6::Gui"),
            # Windows below the interface: widget headers with and without their module's folder, and the
            # widget module linked.
            ("src/platform/Dialog.cpp:4:", "<QtWidgets/QDialog>"),
            ("src/platform/Dialog.cpp:5:", "<QMessageBox>"),
            ("src/platform/CMakeLists.txt:4:", "links Qt6::Widgets"),
        ]
        lines = result.stdout.splitlines()
        for place, fragment in expected:
            matching = [line for line in lines if line.startswith(place + " ") and fragment in line]
            self.assertEqual(len(matching), 1, f"{place} {fragment} in:\n{result.stdout}")
        self.assertEqual(len(lines), len(expected), result.stdout)
        self.assertIn("10 layering fault(s)", result.stderr)

    def test_accepts_a_clean_tree(self):
        result = run("accepted")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_a_root_without_sources_is_an_error_not_a_pass(self):
        result = run("no-such-tree")
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
