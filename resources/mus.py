#!/usr/bin/env python3
"""Turn a MUS playlist into the sound files Skaldwick plays.

Reads the MUS file's path (its bytes, UTF-8 for a name that is text, no line end) from standard
input and prints an XML property list: "files" (sound paths in playing order), "epilogues" (one
ending per file, or empty when the playlist has no endings) and "loop" (index of the entry where
play resumes). A path is a string, or data holding its bytes when the name is not UTF-8.

A MUS file holds the playlist's name, the number of entries, then one line per entry:
    PART [LOOP] [@TAG END]
LOOP is a part of this playlist, or a playlist and a part. Parts lie in the folder named after
the playlist beside the MUS file, as <name><PART>.acm; parts beginning with "SPC" lie beside the
MUS file itself. The games ship names in any case, so files are looked up without regard to it.

A MUS file that cannot be read is refused with exit status 1: standard output holds a property
list with "refusal", what is wrong, and what it is about ("line", "text", "errno", "limit"), which
the player words in the user's language under the playlist's name; standard error says the same in
English in one line ("line 2 should give the number of entries, but reads “three”").
"""

import os
import plistlib
import re
import stat
import sys

# MUS files are a few hundred bytes; anything far larger is not one.
MAX_MUS_BYTES = 1 << 20

WORD_SEPARATORS = re.compile(r"[ \t\f\v]+")
LINE_ENDS = re.compile(r"\r\n|\r|\n")
COUNT = re.compile(r"[0-9]+")
# Characters an XML property list cannot hold.
NOT_IN_XML = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]")


class MusError(Exception):
    """A refusal: its key, the English for standard error, and what it is about."""

    def __init__(self, refusal, english, **about):
        super().__init__(english)
        self.refusal = refusal
        self.about = about


def read_text(path):
    try:
        info = os.stat(path)
    except (OSError, ValueError) as error:
        raise unreadable(error)
    # Opening a FIFO would block and a device might never end.
    if not stat.S_ISREG(info.st_mode):
        raise MusError("not-regular-file", "not a regular file")
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_MUS_BYTES + 1)
    except (OSError, ValueError) as error:
        raise unreadable(error)
    if len(data) > MAX_MUS_BYTES:
        limit = MAX_MUS_BYTES >> 20
        raise MusError("too-large", f"the file is larger than a playlist can be ({limit} MiB)",
                       limit=limit)
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def unreadable(error):
    if isinstance(error, OSError) and error.errno:
        return MusError("unreadable", error.strerror or str(error), errno=error.errno)
    return MusError("unreadable", str(error))


def word_lines(text):
    """Yields the line number (from 1) and the words of each line that is neither blank nor a
    comment."""
    for number, line in enumerate(LINE_ENDS.split(text), 1):
        words = [w for w in WORD_SEPARATORS.split(line) if w]
        if words and not words[0].startswith("#"):
            yield number, words


class Entry:
    def __init__(self, number, words):
        self.line = number
        self.part = words[0]
        tag = next((i for i in range(1, len(words)) if words[i].upper() == "@TAG"), len(words))
        # One loop word names a part of this playlist, two name a playlist and its part.
        loop = words[1:tag]
        self.loop = loop[:2] if loop else None
        self.end = words[tag + 1] if tag + 1 < len(words) else None


def parse(text):
    lines = word_lines(text)
    header = next(lines, None)
    if header is None:
        if text.strip():
            raise MusError("only-comments", "the file holds only comments; its first line should "
                           "give the playlist's name")
        raise MusError("empty", "the file is empty; its first line should give the playlist's name")
    name_line, (name, *_) = header
    if NOT_IN_XML.search(name):
        raise MusError("name-control-characters",
                       f"line {name_line} names the playlist with control characters",
                       line=name_line)
    count_line = next(lines, None)
    if count_line is None:
        raise MusError("no-count", f"the file ends after the playlist's name on line {name_line}; "
                       "the next line should give the number of entries", line=name_line)
    number, (count_text, *_) = count_line
    if not COUNT.fullmatch(count_text):
        raise MusError("bad-count",
                       f"line {number} should give the number of entries, but reads “{count_text}”",
                       line=number, text=count_text)
    # Every entry needs a line, so a count beyond the lines left only means "all of them".
    digits = count_text.lstrip("0") or "0"
    count = int(digits) if len(digits) <= 18 else sys.maxsize
    entries = []
    for number, words in lines:
        if len(entries) >= count:
            break
        entries.append(Entry(number, words))
    return name, entries


class Folder:
    """A directory whose entries are looked up without regard to case."""

    def __init__(self, path):
        self.path = path
        self._names = {}
        try:
            listing = sorted(os.listdir(path or os.curdir))
        except (OSError, ValueError):
            listing = []
        for entry in listing:
            self._names.setdefault(entry.lower(), []).append(entry)

    def find(self, name, want_dir=False):
        """The on-disk spelling of name, preferring its exact spelling, or None."""
        candidates = self._names.get(name.lower(), [])
        if want_dir:
            candidates = [c for c in candidates if os.path.isdir(os.path.join(self.path, c))]
        if name in candidates:
            return name
        return candidates[0] if candidates else None


class Resolver:
    def __init__(self, mus_path, name):
        self.name = name
        self.beside = Folder(os.path.dirname(mus_path))
        folder = self.beside.find(name, want_dir=True) or name
        self.own = Folder(os.path.join(self.beside.path, folder))

    def sound(self, part):
        if part[:3].lower() == "spc":
            folder, file_name = self.beside, part + ".acm"
        else:
            folder, file_name = self.own, self.name + part + ".acm"
        return os.path.join(folder.path, folder.find(file_name) or file_name)


def loop_index(name, entries):
    target = None
    for entry in entries:
        if entry.loop:
            target = entry.loop
    if target is None:
        return 0
    if len(target) == 2:
        playlist, part = target
        if playlist.lower() != name.lower():
            return 0
    else:
        part = target[0]
    return next((i for i, e in enumerate(entries) if e.part.lower() == part.lower()), 0)


def playlist(mus_path):
    name, entries = parse(read_text(mus_path))
    resolver = Resolver(mus_path, name)
    for entry in entries:
        for part in (entry.part, entry.end):
            if part and NOT_IN_XML.search(part):
                raise MusError("sound-control-characters",
                               f"line {entry.line} names a sound with control characters",
                               line=entry.line)
    files = [resolver.sound(e.part) for e in entries]
    epilogues = []
    if any(e.end for e in entries):
        epilogues = [resolver.sound(e.end) if e.end else "" for e in entries]
    return {"files": [as_plist(f) for f in files], "epilogues": [as_plist(e) for e in epilogues],
            "loop": loop_index(name, entries)}


def as_plist(path):
    """A path as a string, or as data holding its bytes when they are not UTF-8."""
    raw = os.fsencode(path)
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw


def main():
    # A name is bytes; os.fsdecode keeps those that are no text as escapes that open the same file.
    mus_path = os.fsdecode(sys.stdin.buffer.read())
    if not mus_path:
        raise MusError("no-path", "no playlist path on standard input")
    if NOT_IN_XML.search(mus_path):
        raise MusError("path-control-characters", "the playlist path holds control characters")
    output = plistlib.dumps(playlist(mus_path), fmt=plistlib.FMT_XML)
    sys.stdout.buffer.write(output)
    sys.stdout.buffer.flush()


if __name__ == "__main__":
    try:
        main()
    except MusError as error:
        refusal = {"refusal": error.refusal}
        # Text of the file that an XML property list cannot hold stays on standard error alone.
        refusal.update({k: v for k, v in error.about.items()
                        if not (isinstance(v, str) and NOT_IN_XML.search(v))})
        sys.stdout.buffer.write(plistlib.dumps(refusal, fmt=plistlib.FMT_XML))
        # Names as their bytes, so the reader sees the file the user gave.
        sys.stderr.buffer.write(os.fsencode(f"{error}\n"))
        sys.exit(1)
    except BrokenPipeError:
        # The reader went away; keep the interpreter's final flush from failing as well.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(1)
    except Exception as error:
        # A fault of the script's own: the fuzzer looks for "unexpected".
        sys.stdout.buffer.write(plistlib.dumps(
            {"refusal": "unexpected", "exception": type(error).__name__}, fmt=plistlib.FMT_XML))
        print(f"the playlist cannot be read: {error}", file=sys.stderr)
        sys.exit(1)
