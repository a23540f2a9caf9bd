"""Runs resources/mus.py the way the application does: the MUS path on standard input, a property
list on standard output."""

import errno
import os
import plistlib
import random
import subprocess
import tempfile
import unittest

SCRIPT = os.environ.get(
    "SKALD_MUS_SCRIPT",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "mus.py"),
)


def run(stdin):
    if isinstance(stdin, str):
        stdin = stdin.encode("utf-8")
    # The script is started as a program of its own, with no arguments.
    return subprocess.run([SCRIPT], input=stdin, capture_output=True, timeout=30)


def build(root, mus, sounds=(), mus_name="BC1.mus"):
    """Creates the sound files (paths relative to root) and the MUS file; yields its path."""
    os.makedirs(root, exist_ok=True)
    for sound in sounds:
        path = os.path.join(root, sound)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x97\x28\x03\x01")
    path = os.path.join(root, mus_name)
    with open(path, "wb") as f:
        f.write(mus.encode("utf-8") if isinstance(mus, str) else mus)
    return path


BC1 = ("BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm", "BC1/BC1D.acm")

# (name, MUS text, sounds on disk, expected files, expected epilogues, expected loop); paths are
# relative to the folder holding the MUS file.
CASES = [
    ("plain list", "BC1\n3\nA\nB\nC\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"], [], 0),
    ("folder and files in other case", "BC1\n3\nA\nb\nC\n",
     ("bc1/Bc1a.ACM", "bc1/bc1B.acm", "bc1/BC1C.Acm"),
     ["bc1/Bc1a.ACM", "bc1/bc1B.acm", "bc1/BC1C.Acm"], [], 0),
    ("exact spelling preferred among case twins", "BC1\n1\nA\n", ("BC1/bc1a.acm", "BC1/BC1A.acm"),
     ["BC1/BC1A.acm"], [], 0),
    ("shared SPC parts beside the MUS file", "BC1\n3\nSPC1\nA\nspc2\n",
     ("Spc1.ACM", "SPC2.acm", "BC1/BC1A.acm", "BC1/BC1SPC1.acm"),
     ["Spc1.ACM", "BC1/BC1A.acm", "SPC2.acm"], [], 0),
    ("one-word loop", "BC1\n3\nA\nB\nC B\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"], [], 1),
    ("loop target matched without regard to case", "BC1\n3\nA\nB\nC\tc\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"], [], 2),
    ("two-word loop in this playlist", "BC1\n3\nA\nB\nC bc1 B\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"], [], 1),
    ("two-word loop into another playlist", "BC1\n3\nA\nB\nC TAV1 B\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"], [], 0),
    ("loop target not in the list", "BC1\n2\nA\nB Z\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm"], [], 0),
    ("last loop wins", "BC1\n4\nA D\nB\nC B\nD\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm", "BC1/BC1D.acm"], [], 1),
    ("loop goes to the first entry with the part", "BC1\n4\nB\nA\nA\nC A\n", BC1,
     ["BC1/BC1B.acm", "BC1/BC1A.acm", "BC1/BC1A.acm", "BC1/BC1C.acm"], [], 1),
    ("endings, shared endings and a loop before @TAG",
     "BC1\n3\nA @TAG END\nB\nC B @tag SPCEND\n", BC1 + ("BC1/bc1end.acm", "spcend.acm"),
     ["BC1/BC1A.acm", "BC1/BC1B.acm", "BC1/BC1C.acm"],
     ["BC1/bc1end.acm", "", "spcend.acm"], 1),
    ("@TAG without an ending", "BC1\n2\nA @TAG\nB\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm"], [], 0),
    ("CRLF, BOM, tabs and trailing blanks", "\ufeffBC1  \r\n2\t\r\nA\t\t@TAG\tEND \r\nB\tA  \r\n",
     BC1 + ("BC1/BC1END.acm",),
     ["BC1/BC1A.acm", "BC1/BC1B.acm"], ["BC1/BC1END.acm", ""], 0),
    ("comments and blank lines", "# music\n\nBC1\n# count\n2\n\n  # not an entry\nA\n\t\nB A\n",
     BC1, ["BC1/BC1A.acm", "BC1/BC1B.acm"], [], 0),
    ("more entry lines than the count", "BC1\n2\nA\nB\nC A\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm"], [], 0),
    ("fewer entry lines than the count", "BC1\n9\nA\nB\n", BC1,
     ["BC1/BC1A.acm", "BC1/BC1B.acm"], [], 0),
    ("count of zero", "BC1\n0\nA\n", BC1, [], [], 0),
    ("missing sounds keep their expected paths", "BC1\n2\nA @TAG END\nZ\n", ("bc1/BC1A.acm",),
     ["bc1/BC1A.acm", "bc1/BC1Z.acm"], ["bc1/BC1END.acm", ""], 0),
    ("missing folder keeps its expected path", "BC1\n1\nA\n", (), ["BC1/BC1A.acm"], [], 0),
    ("Latin-1 text", "Ré\n1\nA\n".encode("latin-1"), ("RÉ/RÉA.acm",), ["RÉ/RÉA.acm"], [], 0),
]


class MusScriptTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        # A folder name with a blank and a non-ASCII letter, as users' game folders have.
        self.root = os.path.join(self._tmp.name, "Baldur's Gate é")
        self.addCleanup(self._tmp.cleanup)

    def assertPlaylist(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(b"<?xml"), result.stdout[:40])
        plist = plistlib.loads(result.stdout)
        self.assertIsInstance(plist["files"], list)
        self.assertIsInstance(plist["epilogues"], list)
        self.assertIsInstance(plist["loop"], int)
        return plist

    def assertRefused(self, result, reason=None, refusal=None):
        """Refused: for the player, what is wrong and what it is about in a property list; for
        people, one line of English that says it as the player does under the playlist's name,
        the script's inner workings left out."""
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertNotIn(b"Traceback", result.stderr)
        self.assertNotIn(b"mus.py", result.stderr)
        said = plistlib.loads(result.stdout)
        self.assertNotIn("files", said)
        if reason is not None:
            self.assertEqual(result.stderr.decode("utf-8"), reason + "\n")
        if refusal is not None:
            self.assertEqual(said, refusal)

    def test_cases(self):
        for i, (name, mus, sounds, files, epilogues, loop) in enumerate(CASES):
            with self.subTest(name):
                folder = os.path.join(self.root, str(i))
                plist = self.assertPlaylist(run(build(folder, mus, sounds)))
                self.assertEqual(plist["files"], [os.path.join(folder, f) for f in files])
                self.assertEqual(
                    plist["epilogues"], [os.path.join(folder, e) if e else "" for e in epilogues]
                )
                self.assertEqual(plist["loop"], loop)

    def test_refused_files(self):
        name_first = "its first line should give the playlist's name"
        cases = [
            ("empty file", b"", "the file is empty; " + name_first, {"refusal": "empty"}),
            ("only comments", b"# BC1\n\n", "the file holds only comments; " + name_first,
             {"refusal": "only-comments"}),
            ("no count", b"BC1\n", "the file ends after the playlist's name on line 1; the next "
             "line should give the number of entries", {"refusal": "no-count", "line": 1}),
            ("non-numeric count", b"# music\nBC1\n\nthree\nA\n",
             "line 4 should give the number of entries, but reads “three”",
             {"refusal": "bad-count", "line": 4, "text": "three"}),
            ("negative count", b"BC1\n-2\nA\n",
             "line 2 should give the number of entries, but reads “-2”",
             {"refusal": "bad-count", "line": 2, "text": "-2"}),
            ("non-ASCII digits", "BC1\n\uff13\nA\n".encode("utf-8"),
             "line 2 should give the number of entries, but reads “\uff13”",
             {"refusal": "bad-count", "line": 2, "text": "\uff13"}),
            ("control character in a part", b"BC1\n1\nA\x01B\n",
             "line 3 names a sound with control characters",
             {"refusal": "sound-control-characters", "line": 3}),
            ("NUL in a part", b"BC1\n1\nA\x00\n", "line 3 names a sound with control characters",
             {"refusal": "sound-control-characters", "line": 3}),
            ("non-character in an ending", "BC1\n2\nA\nB @TAG \ufffe\n".encode("utf-8"),
             "line 4 names a sound with control characters",
             {"refusal": "sound-control-characters", "line": 4}),
            ("control character in the name", b"B\x02C\n1\nA\n",
             "line 1 names the playlist with control characters",
             {"refusal": "name-control-characters", "line": 1}),
            ("a count that a property list cannot hold", b"BC1\n\x01\nA\n",
             "line 2 should give the number of entries, but reads “\x01”",
             {"refusal": "bad-count", "line": 2}),
        ]
        for i, (name, mus, reason, refusal) in enumerate(cases):
            with self.subTest(name):
                self.assertRefused(run(build(os.path.join(self.root, str(i)), mus)), reason,
                                   refusal)

    def test_refused_paths(self):
        os.makedirs(self.root)
        fifo = os.path.join(self.root, "pipe.mus")
        os.mkfifo(fifo)
        missing = {"refusal": "unreadable", "errno": errno.ENOENT}
        not_regular = {"refusal": "not-regular-file"}
        cases = [
            ("no path", b"", "no playlist path on standard input", {"refusal": "no-path"}),
            ("missing file", os.path.join(self.root, "none.mus").encode(),
             "No such file or directory", missing),
            ("directory", self.root.encode(), "not a regular file", not_regular),
            ("FIFO, which must not block", fifo.encode(), "not a regular file", not_regular),
            ("device without end", b"/dev/zero", "not a regular file", not_regular),
            ("path not UTF-8", self.root.encode() + b"/\xff.mus", "No such file or directory",
             missing),
            ("NUL in the path", self.root.encode() + b"/\x00.mus",
             "the playlist path holds control characters", {"refusal": "path-control-characters"}),
        ]
        for name, stdin, reason, refusal in cases:
            with self.subTest(name):
                self.assertRefused(run(stdin), reason, refusal)

    def test_a_name_that_is_not_utf8_comes_back_as_its_bytes(self):
        # A game folder copied from a Latin-1 disc: the file system holds bytes, not text.
        folder = os.fsencode(self.root) + b"/Caf\xe9"
        sounds = (b"BC1/BC1A.acm", b"BC1/bc1end.ACM")
        for sound in sounds:
            os.makedirs(os.path.dirname(folder + b"/" + sound), exist_ok=True)
            with open(folder + b"/" + sound, "wb") as f:
                f.write(b"\x97\x28\x03\x01")
        mus = folder + b"/BC1.mus"
        with open(mus, "wb") as f:
            f.write(b"BC1\n2\nA @TAG END\nB\n")
        plist = self.assertPlaylist(run(mus))
        # Found below that folder as in any other, each path as the bytes the file system holds.
        self.assertEqual(plist["files"], [folder + b"/BC1/BC1A.acm", folder + b"/BC1/BC1B.acm"])
        self.assertEqual(plist["epilogues"], [folder + b"/BC1/bc1end.ACM", ""])

        self.assertRefused(run(folder + b"/none.mus"), "No such file or directory")

    def test_huge_count_takes_every_line(self):
        path = build(self.root, "BC1\n" + "9" * 5000 + "\nA\nB\n", BC1)
        plist = self.assertPlaylist(run(path))
        self.assertEqual(len(plist["files"]), 2)

    def test_garbage_never_crashes(self):
        words = ["BC1", "2", "0", "A", "B", "SPC1", "@TAG", "@tag", "END", "#", "..", "/", "~",
                 "TAV1", "-1", "\ufeff", "é", "\x00", "\x7f", "\x85", "\ud7ff", "\ufffe"]
        separators = [" ", "\t", "\n", "\r\n", "\r", "\x0b", "\x0c", ""]
        rng = random.Random(20240611)
        for i in range(80):
            if i % 3 == 0:
                mus = bytes(rng.randrange(256) for _ in range(rng.randrange(200)))
            else:
                parts = [rng.choice(words) + rng.choice(separators) for _ in range(rng.randrange(30))]
                mus = "".join(parts).encode("utf-8")
            with self.subTest(i=i, mus=mus):
                path = build(os.path.join(self.root, str(i)), mus, BC1)
                result = run(path)
                self.assertNotIn(b"Traceback", result.stderr)
                if result.returncode != 0:
                    self.assertRefused(result)
                    continue
                plist = self.assertPlaylist(result)
                count = len(plist["files"])
                self.assertIn(len(plist["epilogues"]), (0, count))
                self.assertTrue(0 <= plist["loop"] < max(count, 1))


if __name__ == "__main__":
    unittest.main()
