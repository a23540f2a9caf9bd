"""Runs scripts/check-includes on small trees, each holding one fault, and on a tree without."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.environ.get(
    "SKALD_CHECK_INCLUDES",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes"),
)

# Files every case starts from: one include down each floor, and a test above them all.
SOUND = {
    "base/result.h": "#pragma once\n",
    "acm/acm.h": '#include "base/result.h"\n',
    "sources/sound_source.h": '#include "acm/acm.h"\n#include <vector>\n',
    "playback/renderer.h": '#include "sources/sound_source.h"\n',
    "bundle/resources.h": "#include <QString>\n",
    "mus/playlist.h": '#include "bundle/resources.h"\n',
    "inputs/playlist.h": '#include "playback/renderer.h"\n',
    "inputs/playlist.cpp": '#include "inputs/playlist.h"\n#include "mus/playlist.h"\n',
    "ui/window.h": '#include "inputs/playlist.h"\n',
    "ui/window.cpp": '#include "ui/window.h"\n#include "ui_Window.h"\n',
    "cli/main.cpp": '#include "inputs/playlist.h"\n',
    "tests/support/fixture.h": '#include "acm/acm.h"\n',
    "tests/ui/window_test.cpp": '#include "tests/support/fixture.h"\n#include "ui/window.h"\n',
}

# Each fault: the files it adds or changes, and the lines the checker must print for it.
FAULTS = [
    ("upwards", {"sources/sound_source.h": '#include "playback/renderer.h"\n'},
     ['sources/sound_source.h:1: includes "playback/renderer.h": playback/ is not below sources/',
      "files include each other in a circle: playback/renderer.h -> sources/sound_source.h -> "
      "playback/renderer.h",
      "folders include each other in a circle: playback -> sources -> playback"]),
    ("beside on its floor", {"acm/acm.h": '#include "archives/key.h"\n', "archives/key.h": ""},
     ['acm/acm.h:1: includes "archives/key.h": archives/ is not below acm/']),
    ("ui to the decoder", {"ui/window.cpp": '#include "acm/acm.h"\n'},
     ['ui/window.cpp:1: includes "acm/acm.h": ui/ reaches acm/ only through the input layer']),
    ("cli to a source", {"cli/main.cpp": '#include "../sources/sound_source.h"\n'},
     ['cli/main.cpp:1: includes "../sources/sound_source.h": '
      "cli/ reaches sources/ only through the input layer"]),
    ("the programs to each other", {"cli/main.cpp": '#include "ui/window.h"\n'},
     ['cli/main.cpp:1: includes "ui/window.h": ui/ is not below cli/']),
    ("production to a test", {"playback/renderer.h": '#include "tests/support/fixture.h"\n'},
     ['playback/renderer.h:1: includes "tests/support/fixture.h": production includes tests/']),
    ("Qt in the core", {"playback/renderer.h": "#include <QtCore/QObject>\n"},
     ["playback/renderer.h:1: includes <QtCore/QObject>: playback/ is Qt-free"]),
    ("Qt in the input layer", {"inputs/playlist.cpp": "#include <QString>\n"},
     ["inputs/playlist.cpp:1: includes <QString>: inputs/ is Qt-free"]),
    ("Qt through an input header", {"inputs/playlist.h": '#include "mus/playlist.h"\n'},
     ["inputs/playlist.h: reaches Qt header <QString> through bundle/resources.h <- "
      "mus/playlist.h <- inputs/playlist.h"]),
    ("a circle within a folder",
     {"playback/renderer.h": '#include "playback/voice.h"\n', "playback/voice.h": '#include "renderer.h"\n'},
     ["files include each other in a circle: playback/renderer.h -> playback/voice.h -> "
      "playback/renderer.h"]),
    ("a file including itself", {"tests/support/fixture.h": '#include "fixture.h"\n'},
     ["files include each other in a circle: tests/support/fixture.h -> tests/support/fixture.h"]),
    ("pieces both ways",
     {"bundle/resources.cpp": '#include "mus/playlist.h"\n'},
     ["folders include each other in a circle: bundle -> mus -> bundle"]),
    ("a folder of no layer", {"gadgets/gadget.cpp": '#include "base/result.h"\n'},
     ["gadgets/gadget.cpp: folder gadgets/ has no place in the layers"]),
]


def check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        # A build tree inside the source tree is not read.
        os.makedirs(os.path.join(root, "build", "ui"))
        open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()
        with open(os.path.join(root, "build", "ui", "ui_Window.h"), "w") as out:
            out.write('#include "acm/acm.h"\n')
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True,
                             timeout=60)
    return run.returncode, run.stdout.splitlines()


class CheckIncludes(unittest.TestCase):
    def test_layered_tree_passes(self):
        status, lines = check(SOUND)
        self.assertEqual(status, 0, lines)
        self.assertEqual(lines, ["0 findings in 13 files and 13 includes of the tree's own"])

    def test_each_fault_is_named(self):
        for name, change, expected in FAULTS:
            with self.subTest(name):
                status, lines = check({**SOUND, **change})
                self.assertEqual(status, 1, lines)
                self.assertEqual(lines[:-1], expected)
                self.assertTrue(lines[-1].startswith(f"{len(expected)} findings in "), lines)


if __name__ == "__main__":
    unittest.main()
