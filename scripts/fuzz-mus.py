#!/usr/bin/env python3
"""Fuzzes the MUS playlist script (resources/mus.py) for a bounded time.

Each case is a MUS text (generated, or a mutation of a generated one) in a private folder that may
hold the playlist's sound files in other letter cases, and a path handed to the script on its
standard input (usually the MUS file, sometimes something that is not a readable playlist). The
script must exit 0 with an XML property list of the documented shape, or exit 1 with nothing on
standard output; never a traceback, never an internal exception reported through its catch-all,
never longer than the timeout. Failing cases are written below --artifacts, shrunk where they can
be, and make the run exit 1.

Usage: scripts/fuzz-mus.py --seconds 60 [--script resources/mus.py] [--artifacts DIR] [--jobs N]
"""

import argparse
import concurrent.futures
import json
import os
import plistlib
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUN_TIMEOUT = 10
MAX_FINDINGS = 5

# The script refuses a playlist with a property list of "refusal" and what it is about; its
# catch-all, a fault of its own, says "unexpected" and the exception's class.

WORDS = ["BD", "bd", "Bd", "mx0", "SPC1", "spc", "Spc2", "A", "B", "C", "a", "END", "Zz9",
         "TAG", "@TAG", "@tag", "@Tag", "#", "#x", "0", "1", "07", "x.acm", "..", ".", "/",
         "a/b", "ÄÖ", "名前", "é", "\u00a0", "\u2028", "\u0085", "-", "@", "@TAG@TAG"]
SEPARATORS = [" ", "  ", "\t", "\f", "\v", " \t "]
LINE_ENDS = ["\n", "\r\n", "\r", "\n\n", "\n\r"]


def rand_word(rng):
    roll = rng.random()
    if roll < 0.6:
        return rng.choice(WORDS)
    if roll < 0.9:
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."
        return "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 12)))
    return "".join(chr(rng.randint(0x21, 0x2FFF)) for _ in range(rng.randint(1, 4)))


def gen_count(rng, entries):
    if rng.random() < 0.85:
        return str(entries)
    choices = [str(rng.randint(0, entries + 3)), "0" * rng.randint(1, 30) + str(entries),
               "9" * rng.randint(18, 40), "-1", "x", "", "1e3", "٣", str(entries) + "x",
               "+2"]
    return rng.choice(choices)


def gen_entry(rng, parts):
    words = [rng.choice(parts) if parts and rng.random() < 0.5 else rand_word(rng)]
    if rng.random() < 0.4:
        words += [rng.choice(parts) if parts else rand_word(rng)
                  for _ in range(rng.choice([1, 1, 2, 3]))]
    if rng.random() < 0.4:
        words.append(rng.choice(["@TAG", "@tag", "@Tag", "@TAG"]))
        if rng.random() < 0.85:
            words.append(rng.choice(parts) if parts and rng.random() < 0.5 else rand_word(rng))
    if rng.random() < 0.1:
        words += [rand_word(rng) for _ in range(rng.randint(1, 5))]
    return words


def gen_text(rng):
    """A MUS text, its playlist name and the part names it uses."""
    name = rand_word(rng) if rng.random() < 0.3 else rng.choice(["BD", "mx0", "Theme", "ab"])
    parts = [rand_word(rng) for _ in range(rng.randint(0, 6))]
    n = rng.choice([0, 1, 2, 3, 5, 8, rng.randint(0, 40), rng.randint(0, 400)])
    lines = [[name] + ([rand_word(rng)] if rng.random() < 0.1 else []),
             [gen_count(rng, n)]]
    for _ in range(n + rng.choice([0, 0, 0, 1, 3, -1])):
        lines.append(gen_entry(rng, parts))
    out = []
    for words in lines:
        if rng.random() < 0.08:
            out.append("#" + " ".join(rand_word(rng) for _ in range(2)))
        if rng.random() < 0.05:
            out.append(rng.choice(["", " ", "\t\t"]))
        sep = rng.choice(SEPARATORS)
        lead = rng.choice(["", "", "", " ", "\t"])
        out.append(lead + sep.join(w for w in words if w is not None))
    end = rng.choice(LINE_ENDS)
    text = end.join(out) + (end if rng.random() < 0.7 else "")
    return text, name, parts


def encode(rng, text):
    roll = rng.random()
    if roll < 0.9:
        data = text.encode("utf-8", "surrogatepass")
    elif roll < 0.97:
        data = text.encode("latin-1", "replace")
    else:
        data = text.encode("utf-16")
    if rng.random() < 0.1:
        data = b"\xef\xbb\xbf" + data
    return data


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        op = rng.randrange(7)
        pos = rng.randint(0, len(data))
        if op == 0 and data:
            data[min(pos, len(data) - 1)] ^= 1 << rng.randrange(8)
        elif op == 1:
            data[pos:pos] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
        elif op == 2:
            del data[pos:pos + rng.randint(1, 16)]
        elif op == 3 and data:
            start = rng.randrange(len(data))
            data[pos:pos] = data[start:start + rng.randint(1, 64)]
        elif op == 4:
            data[pos:pos] = rng.choice([b"\n", b"\r", b"\x00", b"@TAG", b" ", b"#", b"\xff",
                                        b"\xc3", b"\x1f", b"\x85", b"\xe2\x80\xa8"])
        elif op == 5:
            data[pos:pos] = b"9" * rng.randint(1, 40)
        else:
            lines = bytes(data).split(b"\n")
            rng.shuffle(lines)
            data = bytearray(b"\n".join(lines))
    return bytes(data)


def case_variant(rng, name):
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in name)


def safe_name(name):
    """A name the file system accepts, or None."""
    if not name or "/" in name or "\x00" in name or name in (".", ".."):
        return None
    try:
        if len(os.fsencode(name)) > 200:
            return None
    except UnicodeError:
        return None
    return name


def build_case(rng):
    """Everything a run needs: the MUS bytes, the tree around it and the path to hand over."""
    text, name, parts = gen_text(rng)
    data = encode(rng, text)
    if rng.random() < 0.35:
        data = mutate(rng, data)
    if rng.random() < 0.01:
        data = b"BD\n1\nA\n" + b"#" * (1 << 20)
    files = []  # relative paths of empty sound files, and directories ending in "/"
    folder = safe_name(case_variant(rng, name) if rng.random() < 0.3 else name)
    if folder and rng.random() < 0.7:
        if rng.random() < 0.1:
            files.append(folder)  # a file where the folder should be
        else:
            files.append(folder + "/")
            for part in parts + ["A", "SPC1"]:
                leaf = safe_name(name + part + ".acm")
                if leaf and rng.random() < 0.7:
                    files.append(folder + "/" + (case_variant(rng, leaf) if rng.random() < 0.3
                                                 else leaf))
                    if rng.random() < 0.1:
                        files.append(folder + "/" + case_variant(rng, leaf))
    for part in parts:
        leaf = safe_name(part + ".acm")
        if leaf and part[:3].lower() == "spc" and rng.random() < 0.7:
            files.append(case_variant(rng, leaf) if rng.random() < 0.3 else leaf)
    mus_name = rng.choice(["BD.mus", "x.MUS", "play list.mus", "名.mus"])
    roll = rng.random()
    if roll < 0.85:
        stdin = ("%MUS%/" + mus_name).encode()
    else:
        stdin = rng.choice([b"", b"%MUS%/missing.mus", b"%MUS%/", b"%MUS%/" + b"\xff\xfe",
                            b"/dev/null", b"%MUS%/" + mus_name.encode() + b"\n",
                            b"%MUS%/\x01.mus", b"%MUS%/" + b"a" * 5000, b"%FIFO%",
                            mus_name.encode(), b"%MUS%/dir.mus"])
    return {"mus": data, "mus_name": mus_name, "files": files, "stdin": stdin}


def run_case(script, case, workdir):
    """Runs the script on the case inside workdir; returns (problem or None, details)."""
    for rel in case["files"]:
        path = os.path.join(workdir, rel)
        try:
            if rel.endswith("/"):
                os.makedirs(path, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if not os.path.isdir(path):
                    open(path, "wb").close()
        except OSError:
            pass
    with open(os.path.join(workdir, case["mus_name"]), "wb") as f:
        f.write(case["mus"])
    os.makedirs(os.path.join(workdir, "dir.mus"), exist_ok=True)
    stdin = case["stdin"]
    if stdin == b"%FIFO%":
        fifo = os.path.join(workdir, "fifo.mus")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        stdin = os.fsencode(fifo)
    stdin = stdin.replace(b"%MUS%", os.fsencode(workdir))
    try:
        proc = subprocess.run([script], input=stdin, capture_output=True, cwd=workdir,
                              timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return "timeout", {}
    details = {"status": proc.returncode, "stdout": proc.stdout, "stderr": proc.stderr}
    stderr = proc.stderr.decode("utf-8", "replace")
    if "Traceback (most recent call last)" in stderr:
        return "traceback", details
    if proc.returncode == 1:
        return check_refusal(proc.stdout), details
    if proc.returncode != 0:
        return "exit status %d" % proc.returncode, details
    return check_plist(proc.stdout, case), details


def check_refusal(out):
    """What is wrong with a refusal's output, or None."""
    try:
        said = plistlib.loads(out)
    except Exception as error:  # any parse failure is a finding
        return "refusal that is no property list (%s)" % error
    if not isinstance(said, dict) or not isinstance(said.get("refusal"), str):
        return "refusal without a key"
    if "files" in said:
        return "refusal with files"
    if said["refusal"] == "unexpected":
        return "internal exception " + str(said.get("exception"))
    return None


def check_plist(out, case):
    try:
        root = plistlib.loads(out, fmt=plistlib.FMT_XML)
    except Exception as error:  # any parse failure is the finding
        return "output is not an XML property list (%s)" % type(error).__name__
    if not isinstance(root, dict) or set(root) != {"files", "epilogues", "loop"}:
        return "output is not a dictionary of files, epilogues and loop"
    files, epilogues, loop = root["files"], root["epilogues"], root["loop"]
    if not isinstance(files, list) or not all(isinstance(f, str) and f for f in files):
        return "files is not a list of paths"
    if not isinstance(epilogues, list) or not all(isinstance(e, str) for e in epilogues):
        return "epilogues is not a list of strings"
    if epilogues and len(epilogues) != len(files):
        return "epilogues and files differ in length"
    if epilogues and not any(epilogues):
        return "an epilogue list without a single epilogue"
    if isinstance(loop, bool) or not isinstance(loop, int) or not (
            loop == 0 or 0 <= loop < len(files)):
        return "loop is not an index into files"
    if len(files) > case["mus"].count(b"\n") + case["mus"].count(b"\r") + 1:
        return "more files than lines"
    if not all(f.lower().endswith(".acm") for f in files + [e for e in epilogues if e]):
        return "a sound path that does not end in .acm"
    return None


def shrink(script, case, problem, deadline):
    """Greedy removal of byte ranges of the MUS text that keeps the same problem."""
    kind = problem.split(" (")[0]
    best = dict(case)
    chunk = max(1, len(best["mus"]) // 2)
    while chunk >= 1 and time.time() < deadline:
        i, changed = 0, False
        while i < len(best["mus"]) and time.time() < deadline:
            trial = dict(best, mus=best["mus"][:i] + best["mus"][i + chunk:])
            with tempfile.TemporaryDirectory(prefix="fuzz-mus-") as workdir:
                got, _ = run_case(script, trial, workdir)
            if got and got.split(" (")[0] == kind:
                best, changed = trial, True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return best


def save(artifacts, index, case, problem, details, small):
    target = os.path.join(artifacts, "case-%d" % index)
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, "input.mus"), "wb") as f:
        f.write(case["mus"])
    with open(os.path.join(target, "minimized.mus"), "wb") as f:
        f.write(small["mus"])
    info = {"problem": problem, "mus_name": case["mus_name"], "files": case["files"],
            "stdin": case["stdin"].decode("utf-8", "backslashreplace"),
            "status": details.get("status")}
    with open(os.path.join(target, "case.json"), "w") as f:
        json.dump(info, f, indent=1, ensure_ascii=False)
    for key in ("stdout", "stderr"):
        with open(os.path.join(target, key), "wb") as f:
            f.write(details.get(key, b""))
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--script", default=os.path.join(REPO, "resources", "mus.py"))
    parser.add_argument("--artifacts", default="fuzz-mus-artifacts")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    script = os.path.abspath(args.script)
    if not os.access(script, os.X_OK):
        print("fuzz-mus: %s is not executable" % script, file=sys.stderr)
        return 1
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    shutil.rmtree(args.artifacts, ignore_errors=True)
    deadline = time.time() + args.seconds
    lock = threading.Lock()
    stats = {"runs": 0, "ok": 0, "refused": 0}
    findings = []

    def worker(job):
        index = job
        while time.time() < deadline:
            with lock:
                if len(findings) >= MAX_FINDINGS:
                    return
            rng = random.Random("%d-%d" % (seed, index))
            case = build_case(rng)
            with tempfile.TemporaryDirectory(prefix="fuzz-mus-") as workdir:
                problem, details = run_case(script, case, workdir)
            with lock:
                stats["runs"] += 1
                if problem is None:
                    stats["ok" if details.get("status") == 0 else "refused"] += 1
                else:
                    findings.append((index, case, problem, details))
            index += args.jobs

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(worker, range(args.jobs)))

    for index, case, problem, details in findings:
        small = shrink(script, case, problem, time.time() + 60)
        where = save(args.artifacts, index, case, problem, details, small)
        print("fuzz-mus: case %d (seed %d): %s; written to %s" % (index, seed, problem, where))
    print("%d runs, %d playlists, %d refused, %d findings (seed %d)"
          % (stats["runs"], stats["ok"], stats["refused"], len(findings), seed))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
