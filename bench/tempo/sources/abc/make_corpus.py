#!/usr/bin/python3
"""ABC tunes shipped as examples in Debian packages -> tempo truth -> WAV excerpts.

For every tune (X: block) of every .abc file of PACKAGES: read its tempo (Q:) and metre (M:),
decide whether the tempo is trustworthy and which note value is the beat, render it with abc2midi
(which expands repeats and plays the chord symbols as accompaniment), check that the MIDI tempo map
is the one the Q: field asks for and stays constant, and render the first 90 s with fluidsynth.

usage: make_corpus.py --out DIR [-j N] [--list]
Writes DIR/ID.wav, DIR/abc.csv, DIR/excluded.csv, DIR/render.log; intermediate files in DIR/src/.
"""
import argparse
import concurrent.futures
import csv
import glob
import hashlib
import os
import re
import subprocess
import sys

sys.path.insert(0, "/work/shared/bench/tempo-freedoom")
import midifile  # noqa: E402

SOURCE = "abc"
PACKAGES = {
    "abcmidi": "/usr/share/doc/abcmidi/examples",
    "abcm2ps": "/usr/share/doc/abcm2ps/examples",
}
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
MAX_SECONDS = 90.0
# The brief asks for about 30 s; a jig played AABB once at ~130 BPM lasts 28-29 s, and we do not
# loop a tune artificially, so allow a little under 30.
MIN_SECONDS = 28.0
# Outside this range the written beat is rarely what a listener taps (a chorale at 48, a reel at
# 240); such tunes are left out instead of guessing another level.
BPM_RANGE = (60.0, 210.0)

COLUMNS = ["id", "bpm", "source", "seconds", "style", "bpm_exact", "package", "file", "x", "title",
           "rhythm", "metre", "q_field", "beat_unit", "accompaniment", "notes"]
EXCLUDED_COLUMNS = ["id", "package", "file", "x", "title", "reason", "detail"]


def split_tunes(text):
    """[(x, [lines])]: a tune runs from its X: line to the next blank line or X: line."""
    tunes, cur = [], None
    for line in text.splitlines():
        m = re.match(r"\s*X:\s*(\d+)", line)
        if m:
            cur = (int(m.group(1)), [line])
            tunes.append(cur)
        elif cur is not None:
            if not line.strip():
                cur = None
            else:
                cur[1].append(line)
    return tunes


def field(lines, name):
    for line in lines:
        m = re.match(r"\s*%s:\s*(.*)" % name, line)
        if m:
            return re.sub(r"\s*%.*$", "", m.group(1)).strip()
    return None


def header_and_body(lines):
    for i, line in enumerate(lines):
        if re.match(r"\s*K:", line):
            return lines[:i + 1], lines[i + 1:]
    return lines, []


def frac(s):
    a, b = s.split("/")
    return int(a) / int(b)


def parse_q(q):
    """Quarter notes per minute of a Q: field, the note length it names, or a reason."""
    if q is None:
        return None, None, "no Q: field (abc2midi would play its default 120)"
    m = re.search(r"(\d+/\d+(?:\s+\d+/\d+)*)\s*=\s*(?:ca\.?\s*)?(\d+(?:\.\d+)?)", q)
    if m:
        lengths = m.group(1).split()
        unit = sum(frac(x) for x in lengths)
        return float(m.group(2)) * unit * 4, m.group(1), None
    if re.fullmatch(r"\d+(\.\d+)?", q):
        return None, None, "Q: without a note length (counts L: units, a deprecated form)"
    return None, None, "Q: without a metronome value"


def beat_unit(metre):
    """Whole-note fraction of the beat a listener taps, or None with a reason."""
    if metre in ("C",):
        return 0.25, None
    if metre in ("C|",):
        return 0.5, None
    m = re.fullmatch(r"(\d+)/(\d+)", metre or "")
    if not m:
        return None, "metre %r: free or unknown" % metre
    num, den = int(m.group(1)), int(m.group(2))
    if den == 4 and num in (2, 3, 4):
        return 0.25, None
    if den == 2 and num in (2, 3, 4):
        return 0.5, None
    if den == 8 and num in (6, 9, 12):
        return 3 / 8, None  # compound metre: the dotted quarter
    return None, "metre %s: beat level ambiguous (one beat per bar or per eighth)" % metre


def chord_symbols(body):
    """Chord symbols in the body ("Am", "G7"), not annotations ("^text", "<text", ...)."""
    n = 0
    for line in body:
        if re.match(r"\s*(%|[A-Za-z]:)", line):
            continue
        for s in re.findall(r'"([^"]*)"', line):
            if s and s[0] in "ABCDEFG":
                n += 1
    return n


def judge(pkg, path, x, lines):
    """The row of a tune (truth and metadata) or the reason to leave it out."""
    head, body = header_and_body(lines)
    rid = "%s-%d" % (os.path.splitext(os.path.basename(path))[0], x)
    title = field(head, "T") or ""
    row = {"id": rid, "package": pkg, "file": path, "x": x, "title": title}
    metre = field(head, "M")
    q = field(head, "Q")
    if q is None:
        # a Q: line right after K:, before the first bar of music, is the opening tempo too
        for i, line in enumerate(body):
            if re.match(r"\s*(%|[A-Za-z]:)", line):
                if re.match(r"\s*Q:", line):
                    q = field([line], "Q")
                    body = body[:i] + body[i + 1:]
                    break
                continue
            break
    qpm, qlen, why = parse_q(q)
    if why:
        return row, why, q or ""
    # any tempo or metre field in the body, inline or on its own line, is a change we cannot see through
    body_text = "\n".join(l for l in body if not l.lstrip().startswith("%"))
    for name, value, what in (("Q", q, "tempo"), ("M", metre, "metre")):
        later = re.findall(r"(?:^|\[)\s*%s:\s*([^\]\n%%]*)" % name, body_text, re.M)
        later = [v.strip() for v in later if v.strip() != value]
        if later:
            return row, "%s changes in the tune" % what, "%s: %s -> %s" % (name, value, later[0])
    unit, why = beat_unit(metre)
    if why:
        return row, why, q
    bpm = qpm / (unit * 4)
    row.update({"metre": metre, "q_field": q, "bpm_exact": bpm, "beat_unit": {0.25: "1/4", 0.5: "1/2", 0.375: "3/8"}[unit],
                "rhythm": (field(head, "R") or "").lower(), "qpm": qpm})
    if not BPM_RANGE[0] <= bpm <= BPM_RANGE[1]:
        return row, "beat outside %d-%d BPM" % BPM_RANGE, "%.2f" % bpm
    row["chords"] = chord_symbols(body)
    return row, None, ""


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def midi_check(row, mid):
    """Seconds from first note to the end, first note time, or a reason to leave out."""
    m = midifile.read(mid)
    if not m.notes:
        return None, None, ("no notes", "abc2midi wrote no notes")
    # abc2midi may write its default tempo at tick 0 and the tune's one a tick later: only the
    # tempi in force while notes sound count
    t0, t1 = min(t for t, *_ in m.notes), max(t for t, *_ in m.notes)
    tempos = sorted({us for i, (t, us) in enumerate(m.tempos)
                     if t <= t1 and (i + 1 == len(m.tempos) or m.tempos[i + 1][0] > t0)})
    want = 60e6 / row["qpm"]
    if len(tempos) != 1:
        return None, None, ("MIDI tempo changes", "%s quarters/min" % [round(60e6 / us, 2) for us in tempos])
    if abs(tempos[0] - want) > 1 + 1e-6 * want:
        return None, None, ("MIDI tempo is not the Q: tempo",
                            "MIDI %.2f, Q: asks for %.2f quarters/min" % (60e6 / tempos[0], row["qpm"]))
    first = m.seconds(t0)
    # drums come from %%MIDI drum patterns or from a voice on channel 10
    drums = any(c == 9 for _, c, _, _ in m.notes)
    chords = row["chords"] > 0
    row["accompaniment"] = "drums+chords" if drums and chords else "drums" if drums else "chords" if chords else "none"
    return m.seconds(m.end_tick) - first, first, None


def render(row, out, src, log):
    """MIDI from abc2midi, then the excerpt WAV. Returns (seconds, None) or (None, (reason, detail))."""
    rid = row["id"]
    mid = os.path.join(src, rid + ".mid")
    try:
        r = run(["abc2midi", row["file"], str(row["x"]), "-o", mid, "-quiet", "-silent"], cwd=src, timeout=60)
        log.append("%s: abc2midi %s" % (rid, r.stdout.decode(errors="replace").strip().replace("\n", " | ")))
    except subprocess.CalledProcessError as e:
        return None, ("abc2midi failed", e.stdout.decode(errors="replace").strip()[-200:])
    length, first, why = midi_check(row, mid)
    if why:
        return None, why
    if length < MIN_SECONDS:
        return None, ("shorter than %d s" % MIN_SECONDS, "%.1f s with repeats" % length)
    seconds = round(min(MAX_SECONDS, length), 3)
    wav = os.path.join(out, rid + ".wav")
    stamp = os.path.join(src, rid + ".stamp")
    key = hashlib.md5(open(mid, "rb").read() + ("%s %.3f %.3f" % (SOUNDFONT, first, seconds)).encode()).hexdigest()
    if os.path.exists(wav) and os.path.exists(stamp) and open(stamp).read() == key:
        return seconds, None
    full = os.path.join(src, rid + ".full.wav")
    run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", "44100", "-O", "float", "-T", "wav", "-F", full, SOUNDFONT, mid],
        timeout=600)
    run(["sox", "-R", "-V1", full, "-b", "16", "-r", "44100", "-c", "2", wav + ".part.wav",
         "trim", "%.3f" % first, "%.3f" % seconds, "gain", "-n", "-1"], timeout=300)
    os.replace(wav + ".part.wav", wav)
    os.remove(full)
    with open(stamp, "w") as f:
        f.write(key)
    return seconds, None


def candidates():
    """Every tune of every .abc file of the packages, in a stable order."""
    for pkg, root in PACKAGES.items():
        for path in sorted(glob.glob(os.path.join(root, "*.abc"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for x, lines in split_tunes(text):
                yield pkg, path, x, lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("-j", type=int, default=1)
    ap.add_argument("--list", action="store_true", help="print every candidate's truth or reason; render nothing")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    src = os.path.join(out, "src")
    os.makedirs(src, exist_ok=True)

    rows, excluded, seen = [], [], {}
    for pkg, path, x, lines in candidates():
        row, why, detail = judge(pkg, path, x, lines)
        # the same tune in two files (demo.abc repeats daramud.abc) counts once
        music = "\n".join(l.strip() for l in lines if not re.match(r"\s*(X:|%)", l))
        digest = hashlib.md5(music.encode()).hexdigest()
        if why is None and digest in seen:
            why, detail = "duplicate", "same tune as %s" % seen[digest]
        seen.setdefault(digest, row["id"])
        if why:
            excluded.append(dict(row, reason=why, detail=detail))
        else:
            rows.append(row)
    if a.list:
        for r in rows:
            print("%-16s %7.2f %-5s beat %-3s %3d chord symbols  %s" % (r["id"], r["bpm_exact"], r["metre"], r["beat_unit"], r["chords"], r["title"]))
        for r in excluded:
            print("%-16s left out: %s (%s)" % (r["id"], r["reason"], r["detail"]))
        return

    log = []
    with concurrent.futures.ThreadPoolExecutor(max(1, a.j)) as pool:
        results = list(pool.map(lambda r: render(r, out, src, log), rows))
    kept = []
    for r, (seconds, why) in zip(rows, results):
        if why:
            excluded.append(dict(r, reason=why[0], detail=why[1]))
            wav = os.path.join(out, r["id"] + ".wav")
            if os.path.exists(wav):
                os.remove(wav)
            continue
        bpm = r["bpm_exact"]
        notes = []
        if bpm >= 160:
            notes.append("DOUBT fast: half the truth may be tapped")
        elif r["beat_unit"] == "3/8" and bpm >= 120:
            notes.append("DOUBT fast compound metre: the bar (half the truth) may be tapped")
        if r["accompaniment"] == "none":
            notes.append("melody only")
        kept.append(dict(r, bpm=int(round(bpm)), bpm_exact="%g" % round(bpm, 3), source=SOURCE, seconds="%.1f" % seconds,
                         style=r["metre"].replace("/", "-") + ("-" + r["rhythm"] if r["rhythm"] else ""),
                         notes="; ".join(notes)))
    with open(os.path.join(out, SOURCE + ".csv"), "w", newline="") as f:
        w = csv.DictWriter(f, COLUMNS, extrasaction="ignore", lineterminator="\n")
        w.writeheader()
        w.writerows(kept)
    with open(os.path.join(out, "excluded.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, EXCLUDED_COLUMNS, extrasaction="ignore", lineterminator="\n")
        w.writeheader()
        w.writerows(excluded)
    with open(os.path.join(out, SOURCE + ".wav.md5"), "w") as f:
        for r in kept:
            with open(os.path.join(out, r["id"] + ".wav"), "rb") as w:
                f.write("%s  %s.wav\n" % (hashlib.md5(w.read()).hexdigest(), r["id"]))
    with open(os.path.join(out, "render.log"), "w") as f:
        f.write("\n".join(log) + "\n")
    print("%d candidates, %d kept, %d left out -> %s" % (len(kept) + len(excluded), len(kept), len(excluded), out))


if __name__ == "__main__":
    main()
