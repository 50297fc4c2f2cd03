#!/usr/bin/env python3
"""Build the tracker-module tempo corpus (development set) from Debian 12 game data packages.

usage: make_corpus.py --out DIR [-j JOBS] [--force] [--list]

Candidates: every .mod/.xm/.s3m/.it file of PACKAGES, each piece of music once. For every
candidate: read the module (tracker.py), walk its order list, decide the truth or the reason to
leave it out, render the first MAX_SECONDS with libopenmpt (openmpt123) and write a 16-bit
44.1 kHz stereo DIR/ID.wav. Writes DIR/modules.csv (kept pieces) and DIR/excluded.csv (left
out, with the reason) and DIR/modules.wav.md5. Float renders are kept in DIR/src/ so that a rerun only re-cuts.

Truth = 60 / (rows_per_beat * seconds_per_row), seconds_per_row = speed * 2.5 / tempo, with
speed and tempo constant over the whole excerpt. See README.md for the rules.
"""
import argparse
import collections
import concurrent.futures
import csv
import hashlib
import os
import re
import subprocess
import sys
import time

import tracker

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "modules"
MAX_SECONDS = 90.0
MIN_SECONDS = 30.0
LENGTH_TOLERANCE = 0.01     # our walk and libopenmpt must agree on the song length within 1 %
FILL_MIN = 0.9              # share of beat rows that start at least one note
BEAT_OVER_HALF = 1.25       # beat rows carry this many times the notes of the half-beat rows
ODD_OVER_EVEN = 0.6         # beats 2 and 4 carry at least this share of the notes of beats 1 and 3
BPM_MIN, BPM_MAX = 60.0, 200.0   # levels outside the range a listener taps are not candidates
RATE = 44100

# Debian 12 data packages that ship module music (found with apt-file; no dependencies of their own).
PACKAGES = [
    "biniax2-data", "bomberclone-data", "circuslinux-data", "freedroid-data", "gl-117-data",
    "heroes-sound-tracks", "ironseed-data", "madbomber-data", "njam-data", "open-invaders-data",
    "pachi-data", "pekka-kana-2-data", "pingus-data", "rafkill-data", "tecnoballz-data",
]
MODULE_RE = re.compile(r"\.(mod|xm|s3m|it)$", re.I)
EXCLUDED_COLUMNS = ["id", "package", "file", "format", "reason", "detail"]
COLUMNS = ["id", "bpm", "source", "seconds", "style", "bpm_exact", "package", "file", "format", "speed", "tempo",
           "rows_per_beat", "rpb_from", "beat_fill", "beat_over_half", "odd_over_even", "notes"]


def slug(s):
    return re.sub(r"[^a-z0-9]+", "-", s.lower()).strip("-")


def candidates():
    for pkg in PACKAGES:
        p = subprocess.run(["dpkg", "-L", pkg], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if p.returncode:
            raise SystemExit("package %s is not installed (make_corpus.sh installs it)" % pkg)
        for path in sorted(p.stdout.split("\n")):
            if MODULE_RE.search(path) and os.path.isfile(path):
                short = re.sub(r"-(data|sound-tracks)$", "", pkg)
                yield "%s-%s" % (short, slug(os.path.splitext(os.path.basename(path))[0])), pkg, path


def openmpt_length(path):
    """Song length in seconds as libopenmpt measures it (the length of one pass, up to a loop)."""
    p = subprocess.run(["openmpt123", "--info", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=120)
    m = re.search(r"Duration\.*: (?:(\d+):)?(\d+):([\d.]+)", p.stdout)
    if not m:
        return None
    return int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))


def beat_profile(onsets, r):
    """Accent figures for a beat of r rows, rows counted from the first played row:
    fill = share of beat rows starting a note; beat/half = notes on beat rows over notes on the
    rows half a beat later; odd/even = notes on beats 2, 4 over notes on beats 1, 3."""
    def mean(sel):
        v = [w for n, w in enumerate(onsets) if sel(n)]
        return sum(v) / len(v) if v else 0.0
    beats = [w for n, w in enumerate(onsets) if n % r == 0]
    fill = sum(1 for w in beats if w) / len(beats) if beats else 0.0
    on = mean(lambda n: n % r == 0)
    if r % 2 == 0:
        half = mean(lambda n: n % r == r // 2)
    else:
        half = mean(lambda n: n % r != 0)
    even = mean(lambda n: n % (2 * r) == 0)
    odd = mean(lambda n: n % (2 * r) == r)
    return fill, (on / half if half else float("inf")), (odd / even if even else 0.0)


class Piece:
    def __init__(self, sid, pkg, path):
        self.id, self.pkg, self.file = sid, pkg, path
        self.fmt = os.path.splitext(path)[1].lower().lstrip(".")
        self.reason = None
        self.detail = ""
        self.notes = []


def judge(p):
    """Fill in the truth of piece p, or the reason to leave it out."""
    try:
        m = tracker.parse(p.file)
        rows = tracker.play(m)
    except Exception as e:  # a file we cannot read is left out, not guessed
        p.reason, p.detail = "unreadable", str(e)
        return
    p.fmt = m.fmt
    p.fingerprint = hashlib.md5(repr([(r.onsets, r.speed, r.tempo) for r in rows]).encode()).hexdigest()
    walk = rows[-1].time + rows[-1].seconds if rows else 0.0
    ref = openmpt_length(p.file)
    if not ref or abs(walk - ref) > LENGTH_TOLERANCE * ref:
        p.reason = "timing not reproduced"
        p.detail = "our walk %.1f s, libopenmpt %.1f s" % (walk, ref or 0)
        return
    if ref < MIN_SECONDS:
        p.reason, p.detail = "shorter than 30 s", "%.1f s" % ref
        return
    p.seconds = min(MAX_SECONDS, ref)
    ex = [r for r in rows if r.time < p.seconds - 1e-6]
    changes = [(r.time, e) for r in ex[1:] for e in r.events] + \
              [(0.0, e) for e in ex[0].events if e.startswith(("tempo slide", "pattern delay", "fine pattern"))]
    if changes:
        p.reason = "speed/tempo/row timing changes within the excerpt"
        p.detail = "; ".join("%.1f s %s" % c for c in changes[:3])
        return
    p.speed, p.tempo = ex[0].speed, ex[0].tempo
    row_s = p.speed * 2.5 / p.tempo
    onsets = [x.onsets for x in ex]
    explicit = m.rows_per_beat and 2 <= m.rows_per_beat <= 16 and (m.rows_per_beat, m.rows_per_measure) != (4, 16)
    if explicit:
        # the composer set the beat highlight (IT's own default is 4/16, which says nothing)
        r, p.rpb_from = m.rows_per_beat, "IT header %d/%d" % (m.rows_per_beat, m.rows_per_measure)
    elif 60.0 / (4 * row_s) > BPM_MAX:
        # written at double resolution (speed 2-4): at speed 3 the tracker's BPM field counts 8 rows
        r, p.rpb_from = 8, "4 rows above %g BPM" % BPM_MAX
    else:
        r, p.rpb_from = 4, "default"
    p.rpb = r
    p.levels = []
    for k in (r // 2 if r % 2 == 0 else None, r, 2 * r):
        if k and k >= 2:
            fill, beat_half, odd_even = beat_profile(onsets, k)
            marked = fill >= FILL_MIN and beat_half >= BEAT_OVER_HALF and odd_even >= ODD_OVER_EVEN
            p.levels.append((k, 60.0 / (k * row_s), marked, fill, beat_half, odd_even))
    level = [lv for lv in p.levels if lv[0] == r][0]
    _, p.bpm, marked, p.fill, p.beat_half, p.odd_even = level
    if not BPM_MIN <= p.bpm <= BPM_MAX:
        p.reason = "beat of %s rows outside %g-%g BPM" % (r, BPM_MIN, BPM_MAX)
    elif p.fill < FILL_MIN:
        p.reason = "beat not marked on every beat"
    elif p.beat_half < BEAT_OVER_HALF:
        p.reason = "no accent on the beat rows"
    elif p.odd_even < ODD_OVER_EVEN:
        p.reason = "half-time accents (beats 2 and 4 weak)"
    if p.reason:
        p.detail = "%d rows per beat (%s) = %.2f BPM: fill %.2f, beat/half %.2f, odd/even %.2f" % (
            r, p.rpb_from, p.bpm, p.fill, p.beat_half, p.odd_even)
        return
    others = ["%d rows = %.2f BPM" % (lv[0], lv[1]) for lv in p.levels
              if lv[0] != r and lv[2] and BPM_MIN <= lv[1] <= BPM_MAX]
    if others:
        p.notes.append("DOUBT also marked: " + ", ".join(others))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdin=subprocess.DEVNULL, **kw)


def build(p, out, force):
    """Render the excerpt to DIR/ID.wav; reuse the float render in DIR/src when it is up to date."""
    src = os.path.join(out, "src")
    raw = os.path.join(src, p.id + ".f32")
    stamp = os.path.join(src, p.id + ".stamp")
    wav = os.path.join(out, p.id + ".wav")
    with open(p.file, "rb") as f:
        key = "%s %s %.3f %d gain -6" % (p.file, hashlib.md5(f.read()).hexdigest(), p.seconds, RATE)
    fresh = os.path.exists(raw) and os.path.exists(stamp) and open(stamp).read() == key
    if force or not fresh:
        with open(raw + ".part", "wb") as fh:
            run(["openmpt123", "--batch", "--stdout", "--samplerate", str(RATE), "--channels", "2", "--float", "--gain", "-6",
                 "--end-time", "%.3f" % p.seconds, "--", p.file], stdout=fh, stderr=subprocess.DEVNULL, timeout=600)
        expect = int(p.seconds * RATE) * 8
        got = os.path.getsize(raw + ".part")
        if got < expect * 0.99:
            raise RuntimeError("openmpt123 wrote %d bytes, expected about %d" % (got, expect))
        os.replace(raw + ".part", raw)
        with open(stamp, "w") as f:
            f.write(key)
        fresh = False
    if force or not fresh or not os.path.exists(wav):
        run(["sox", "-R", "-t", "raw", "-r", str(RATE), "-e", "floating-point", "-b", "32", "-c", "2", raw,
             "-b", "16", "-e", "signed-integer", wav + ".part.wav", "gain", "-n", "-1"], timeout=600)
        os.replace(wav + ".part.wav", wav)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output folder for ID.wav, the lists and src/")
    ap.add_argument("-j", "--jobs", type=int, default=1)
    ap.add_argument("--force", action="store_true", help="render again even if the render is up to date")
    ap.add_argument("--list", action="store_true", help="print the candidates and their truth, render nothing")
    a = ap.parse_args()
    out = os.path.abspath(a.out)

    pieces, seen_md5, seen_music = [], {}, {}
    for sid, pkg, path in candidates():
        p = Piece(sid, pkg, path)
        with open(path, "rb") as f:
            h = hashlib.md5(f.read()).hexdigest()
        if h in seen_md5:
            p.reason, p.detail = "duplicate", "same file as %s" % seen_md5[h]
            pieces.append(p)
            continue
        seen_md5[h] = sid
        judge(p)
        fp = getattr(p, "fingerprint", None)
        if fp and fp in seen_music:
            p.reason, p.detail = "duplicate", "same notes and timing as %s" % seen_music[fp]
        elif fp:
            seen_music[fp] = sid
        pieces.append(p)
    kept = [p for p in pieces if not p.reason]
    left = [p for p in pieces if p.reason]
    print("%d candidates: %d kept, %d left out" % (len(pieces), len(kept), len(left)), file=sys.stderr)
    for reason, n in collections.Counter(p.reason for p in left).most_common():
        print("  %3d %s" % (n, reason), file=sys.stderr)
    if a.list:
        for p in pieces:
            if p.reason:
                print("%-34s %-4s LEFT OUT %s: %s" % (p.id, p.fmt, p.reason, p.detail))
            else:
                print("%-34s %-4s %7.3f BPM  speed %d tempo %d rpb %d (%s) fill %.2f beat/half %.2f odd/even %.2f"
                      % (p.id, p.fmt, p.bpm, p.speed, p.tempo, p.rpb, p.rpb_from, p.fill, p.beat_half, p.odd_even)
                      + ("  " + "; ".join(p.notes) if p.notes else ""))
        return 0

    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    t0 = time.time()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max(1, a.jobs)) as pool:
        futs = {pool.submit(build, p, out, a.force): p for p in kept}
        for fut in concurrent.futures.as_completed(futs):
            p = futs[fut]
            try:
                fut.result()
            except Exception as e:
                p.reason, p.detail = "render failed", str(e).splitlines()[0] if str(e) else repr(e)
                failed.append(p)
                print("FAILED %s: %s" % (p.id, p.detail), file=sys.stderr)
    kept = [p for p in kept if not p.reason]
    left = [p for p in pieces if p.reason]

    with open(os.path.join(out, SOURCE + ".csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(COLUMNS)
        for p in kept:
            notes = list(p.notes)
            if p.bpm >= 160:
                notes.append("fast: a listener may tap half")
            # bpm is the whole number nearest the truth: the shared scorer reads it with int(), and
            # its INT metric then asks what the app would store (as the Freedoom scorer does with round(t))
            w.writerow([p.id, "%d" % int(p.bpm + 0.5), SOURCE, "%.1f" % p.seconds, p.fmt, "%.3f" % p.bpm, p.pkg, p.file, p.fmt, p.speed,
                        p.tempo, p.rpb, p.rpb_from, "%.2f" % p.fill, "%.2f" % p.beat_half, "%.2f" % p.odd_even,
                        "; ".join(notes)])
    with open(os.path.join(out, "excluded.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(EXCLUDED_COLUMNS)
        for p in sorted(left, key=lambda p: p.id):
            w.writerow([p.id, p.pkg, p.file, p.fmt, p.reason, p.detail])
    with open(os.path.join(out, SOURCE + ".wav.md5"), "w") as f:
        for p in sorted(kept, key=lambda p: p.id):
            with open(os.path.join(out, p.id + ".wav"), "rb") as fh:
                f.write("%s  %s.wav\n" % (hashlib.md5(fh.read()).hexdigest(), p.id))
    print("built %d pieces (%.0f s of audio) in %.0f s wall, %d left out, %d failed; lists in %s"
          % (len(kept), sum(p.seconds for p in kept), time.time() - t0, len(left) - len(failed), len(failed), out),
          file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
