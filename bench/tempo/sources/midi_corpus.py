"""Tempo corpus from standard MIDI files shipped in Debian packages: truth, trust, render.

Shared by the MIDI sources of bench/tempo/sources/ (each source's make_corpus.py lists its
candidate files and calls main()). Python standard library only; fluidsynth and sox do the audio.

For every candidate MIDI file:
  excerpt   from a note-on, at most 90 s, inside one stretch of one tempo (within 0.2 %): the first
            stretch that holds a minute of music, else the longest; under 30 s -> left out
  truth     the tempo map's tempo in that stretch, in quarter notes per minute
  trusted   only if, inside the excerpt,
              (a) at least 90 % of the note-ons sit on a 16th-note or 8th-triplet position of the
                  tempo map (within 1/48 of a quarter, one global offset allowed): the notes were
                  entered on this map's grid, so the map is the composer's tempo, not a default
                  under music played in freely;
              (b) there is a drum part (channel 10, at least one drum note per two beats), so the
                  beat level is marked;
              (c) the metre is not compound (6/8, 9/8, 12/8: the felt beat is the dotted quarter,
                  not the quarter of the map).
            Kept pieces are marked DOUBT in notes where a listener may tap another level: a snare
            once every four quarters (half-time feel), a snare on the 8ths between the quarters, no
            kick or snare, an unusual metre, a truth outside 50-200.
Each kept piece is rendered from a copy of the MIDI file cut a few seconds after the window (long
game loops would otherwise take minutes to render), with fluidsynth and MuseScore_General_Full.sf3,
then cut to the window with sox: 16-bit 44.1 kHz stereo, peak -1 dBFS, repeatable dither.
"""
import argparse
import bisect
import concurrent.futures
import csv
import glob
import hashlib
import os
import re
import subprocess
import sys
import time


def _import_midifile():
    """The shared MIDI reader of the Freedoom corpus (tempo map, time signatures, note-ons)."""
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.abspath(os.path.join(here, "..", "..", "..", ".."))
    places = [os.path.join(os.environ["SHARED"], "..", "tempo-freedoom")] if os.environ.get("SHARED") else []
    places += [os.path.join(repo, "..", "shared", "bench", "tempo-freedoom"), "/work/shared/bench/tempo-freedoom"]
    for p in places:
        if os.path.exists(os.path.join(p, "midifile.py")):
            sys.path.insert(0, os.path.abspath(p))
            sys.dont_write_bytecode = True  # shared/ is not ours to write into
            import midifile
            return midifile
    sys.exit("midifile.py not found in: %s (set SHARED to shared/bench/tempo)" % ", ".join(places))


midifile = _import_midifile()

MAX_SECONDS = 90.0
MIN_SECONDS = 30.0
SAME_TEMPO = 0.002          # tempos within 0.2 % count as one tempo
GRID_MIN = 0.9
DRUMS_PER_BEAT = 0.5
TAIL_SECONDS = 3.0          # rendered past the window so that the last notes ring out as in the song
SOUNDFONT = "/usr/share/sounds/sf3/MuseScore_General_Full.sf3"   # musescore-general-soundfont, the file itself
FLUIDSYNTH = ["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", "44100", "-O", "float", "-T", "wav"]
SNARES = (38, 40)           # acoustic and electric snare
KICKS = (35, 36)
COLUMNS = ["id", "bpm", "seconds", "style", "source", "file", "bpm_exact", "timesig", "start", "grid",
           "drums_per_beat", "notes"]
EXCLUDED_COLUMNS = ["id", "source", "file", "bpm_exact", "timesig", "reason"]


def slug(s):
    return re.sub(r"[^a-z0-9]+", "-", s.lower()).strip("-")


def run(cmd, timeout=600):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=timeout)
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (cmd[0], p.returncode, p.stdout[-1500:].decode("utf-8", "replace")))
    return p.stdout.decode("utf-8", "replace")


class Piece:
    def __init__(self, pid, source, path):
        self.id, self.source, self.file = pid, source, path
        self.data = open(path, "rb").read()
        self.bpm = None
        self.timesig = "4/4"
        self.start = self.end = 0.0
        self.grid = self.drums = 0.0
        self.notes = []
        self.exclude = None


# ------------------------------------------------------------------ truth and trust

def tick_at(m, seconds):
    """The first tick at or after the given time (the map's seconds grow with the tick)."""
    lo, hi = 0, max(m.end_tick, 1)
    while m.seconds(hi) < seconds:
        hi *= 2
    while lo < hi:
        mid = (lo + hi) // 2
        if m.seconds(mid) < seconds:
            lo = mid + 1
        else:
            hi = mid
    return lo


def tempo_at(m, tick):
    ticks = [t for t, _ in m.tempos]
    return 60e6 / m.tempos[bisect.bisect_right(ticks, tick) - 1][1]


def timesig_at(m, tick):
    """(numerator, denominator, tick of the signature) in force at tick; 4/4 from 0 without one."""
    sig = (4, 4, 0)
    for t, n, d in m.timesigs:
        if t <= tick:
            sig = (n, d, t)
    return sig


def grid_share(m, notes):
    """(share, offset): the share of note-ons within tpq/48 of a 16th or 8th-triplet position, for the
    best grid and global offset in ticks (some files start every part a few ticks late)."""
    q = m.tpq
    if not notes:
        return 0.0, 0
    tol = max(1, q // 48)
    best = (0.0, 0)
    for grid in (q / 4.0, q / 3.0):
        for off in range(0, int(grid), max(1, int(grid) // 24)):
            k = sum(1 for t, _, _, _ in notes if min((t - off) % grid, grid - (t - off) % grid) <= tol)
            best = max(best, (k / len(notes), -off))
    return best[0], -best[1]


def snare_period(m, notes, bar_tick):
    """Where the snare falls, counted in the map's quarters modulo 4 from the bar line of the time
    signature in force (a pickup bar shifts the quarters of some files by an 8th): (share of the snare
    hits that sit on a quarter, largest share of those in one class, share in the class two quarters
    away, hits, share on the 8th between two quarters). A backbeat fills two classes two quarters apart; a snare once every four quarters
    (a half-time feel, or a map written at twice the felt tempo) fills one."""
    hits = [t for t, c, k, _ in notes if c == 9 and k in SNARES]
    if len(hits) < 8:
        return None
    q, tol = m.tpq, max(1, m.tpq // 16)
    cls, off = [0, 0, 0, 0], 0
    for t in hits:
        beat, frac = divmod(t - bar_tick, q)
        if frac <= tol or q - frac <= tol:
            cls[(beat + (1 if q - frac <= tol else 0)) % 4] += 1
        elif abs(frac - q / 2) <= tol:
            off += 1
    on = sum(cls)
    if not on:
        return 0.0, 0.0, 0.0, len(hits), off / len(hits)
    top = max(range(4), key=lambda i: cls[i])
    return on / len(hits), cls[top] / on, cls[(top + 2) % 4] / on, len(hits), off / len(hits)


def steady_window(m, first_s, last_s):
    """(start, end, bpm) of the excerpt: the first stretch of one tempo that holds a minute of music
    (or the longest stretch), starting at a note-on, at most MAX_SECONDS long."""
    stretches = []
    for a, b, bpm in m.tempo_segments(tick_at(m, last_s)):
        if stretches and abs(bpm - stretches[-1][2]) <= SAME_TEMPO * stretches[-1][2]:
            stretches[-1][1] = b
        else:
            stretches.append([a, b, bpm])
    onsets = sorted({m.seconds(t) for t, _, _, _ in m.notes})
    best = None
    for a, b, bpm in stretches:
        i = bisect.bisect_left(onsets, max(a, first_s) - 1e-6)
        if i == len(onsets) or onsets[i] >= b:
            continue
        start = onsets[i]
        end = min(start + MAX_SECONDS, b, last_s)
        if best is None or end - start > best[1] - best[0]:
            best = (start, end, bpm)
        if end - start >= 60.0:
            return start, end, bpm
    return best


def judge(p):
    """Set the window, truth and the reason to leave the piece out (if any) from its own MIDI data."""
    try:
        m = midifile.parse(p.data, p.file)
    except (ValueError, IndexError) as e:
        p.exclude = "not a readable standard MIDI file (%s)" % e
        return None
    if not m.notes:
        p.exclude = "no notes"
        return None
    first_s, last_s = m.seconds(m.notes[0][0]), m.seconds(m.notes[-1][0]) + 1.0
    p.start, p.end, p.bpm = steady_window(m, first_s, last_s)
    if p.start > first_s + 0.5:
        p.notes.append("excerpt starts %.1f s into the music, where its tempo settles" % (p.start - first_s))
    first = tick_at(m, p.start)
    end_tick = tick_at(m, p.end)
    window = [n for n in m.notes if first <= n[0] < end_tick]
    num, den, bar_tick = timesig_at(m, first)
    p.timesig = "%d/%d" % (num, den)
    if not m.timesigs:
        p.notes.append("no time signature (4/4 assumed)")
    others = sorted({"%d/%d" % (n, d) for t, n, d in m.timesigs if first < t < end_tick} - {p.timesig})
    if others:
        p.notes.append("also %s in the excerpt" % " ".join(others))
    p.grid, offset = grid_share(m, window)
    beats = (p.end - p.start) * p.bpm / 60.0
    p.drums = sum(1 for n in window if n[1] == 9) / beats if beats else 0.0
    snare = snare_period(m, window, bar_tick + offset)
    if snare:
        p.notes.append("snare: %d hits, %.0f%% on quarters (of those %.0f%% in one class mod 4, %.0f%% two quarters "
                       "on), %.0f%% on the 8th between" % (snare[3], 100 * snare[0], 100 * snare[1], 100 * snare[2],
                                                          100 * snare[4]))

    if p.end - p.start < MIN_SECONDS:
        p.exclude = ("no stretch of one tempo holds %.0f s of music (longest %.1f s at %.2f)"
                     % (MIN_SECONDS, p.end - p.start, p.bpm))
    elif p.grid < GRID_MIN:
        p.exclude = ("notes not on the tempo map's grid (%.0f%% on 16th/triplet positions): tempo map not trustworthy"
                     % (100 * p.grid))
    elif p.drums < DRUMS_PER_BEAT:
        p.exclude = "no drum part (%.2f drum notes per beat): beat level not marked" % p.drums
    elif den == 8 and num % 3 == 0:
        p.exclude = "compound metre %s: the felt beat is the dotted quarter, not the map's quarter" % p.timesig
    if not any(c == 9 and k in SNARES + KICKS for _, c, k, _ in window):
        p.notes.insert(0, "DOUBT no kick or snare, other percussion only: the beat level is marked weakly")
    if snare and snare[0] >= 0.5 and snare[1] >= 0.8 and snare[2] < 0.1:
        p.notes.insert(0, "DOUBT snare once every four quarters (half-time feel): a listener may tap half the truth")
    if snare and snare[4] >= 0.5 and snare[0] < 0.3:
        p.notes.insert(0, "DOUBT snare on the 8ths between the quarters: a listener may tap twice the truth")
    if (num, den) not in ((4, 4), (2, 4), (3, 4)):
        p.notes.insert(0, "DOUBT %s: check the felt beat" % p.timesig)
    if not 50 <= p.bpm <= 200:
        p.notes.insert(0, "DOUBT outside 50-200 BPM: a listener may tap another level")
    p.notes.append("excerpt ends at tick %d" % end_tick)
    return m


# ------------------------------------------------------------------ rendering

def varlen(n):
    enc = [n & 0x7F]
    n >>= 7
    while n:
        enc.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(enc))


def read_varlen(data, p):
    """The variable-length number at p, and where the next byte is."""
    n = 0
    while True:
        b = data[p]
        p += 1
        n = (n << 7) | (b & 0x7F)
        if not b & 0x80:
            return n, p


def cut_midi(data, cut_tick):
    """The MIDI file with every track ended at cut_tick (events at and after it dropped)."""
    hlen = int.from_bytes(data[4:8], "big")
    tpq = int.from_bytes(data[12:14], "big")
    out = bytearray(data[:8 + hlen])
    pos = 8 + hlen
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos + 4:pos + 8], "big")
        body = data[pos + 8:pos + 8 + size]
        if data[pos:pos + 4] != b"MTrk":
            out += data[pos:pos + 8 + size]
            pos += 8 + size
            continue
        p, tick, status, keep, keep_tick = 0, 0, 0, len(body), None
        while p < len(body):
            start = p
            dt, p = read_varlen(body, p)
            if tick + dt >= cut_tick:
                keep, keep_tick = start, tick
                break
            tick += dt
            b = body[p]
            if b == 0xFF:
                kind = body[p + 1]
                n, p = read_varlen(body, p + 2)
                if kind == 0x2F:          # the track ends before the cut: keep it whole
                    break
                p += n
            elif b in (0xF0, 0xF7):
                n, p = read_varlen(body, p + 1)
                p += n
            else:
                if b & 0x80:
                    status, p = b, p + 1
                p += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        if keep_tick is None:
            track = body
        else:
            # At the cut: sustain pedal up and all notes off on every channel, so that fluidsynth (which
            # renders until the last voice has died away) ends; all sound off two quarters later.
            stop = b"".join(bytes([0, 0xB0 | ch, 64, 0, 0, 0xB0 | ch, 123, 0]) for ch in range(16))
            silence = b"".join(bytes([0, 0xB0 | ch, 120, 0]) for ch in range(16))
            track = (body[:keep] + varlen(cut_tick - keep_tick) + stop[1:] + varlen(2 * tpq) + silence[1:]
                     + b"\x00\xff\x2f\x00")
        out += b"MTrk" + len(track).to_bytes(4, "big") + track
        pos += 8 + size
    return bytes(out)


def render(mid, wav, seconds, timeout=600):
    """fluidsynth MID -> 32-bit float WAV; stopped if the file outgrows the music (a voice that never
    dies away would otherwise render for ever)."""
    limit = int(seconds * 44100 * 2 * 4) + (1 << 20)
    if os.path.exists(wav):
        os.remove(wav)  # a part left by a stopped run would read as an overlong render
    proc = subprocess.Popen(FLUIDSYNTH + ["-F", wav, SOUNDFONT, mid], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t0 = time.time()
    while proc.poll() is None:
        time.sleep(0.2)
        too_long = os.path.exists(wav) and os.path.getsize(wav) > limit
        if too_long or time.time() - t0 > timeout:
            proc.kill()
            proc.wait()
            raise RuntimeError("fluidsynth stopped: %s" % ("render longer than the music" if too_long else "timeout"))
    if proc.returncode != 0:
        raise RuntimeError("fluidsynth failed (%d): %s" % (proc.returncode, proc.stderr.read()[-1500:].decode("utf-8", "replace")))


def build(p, m, out, force):
    src = os.path.join(out, "src")
    mid = os.path.join(src, p.id + ".mid")
    raw = os.path.join(src, p.id + ".render.wav")
    stamp = os.path.join(src, p.id + ".stamp")
    data = cut_midi(p.data, tick_at(m, p.end + TAIL_SECONDS))
    key = "%s %s %s" % (hashlib.md5(data).hexdigest(), os.path.getsize(SOUNDFONT), " ".join(FLUIDSYNTH))
    t0 = time.time()
    if force or not os.path.exists(raw) or not os.path.exists(stamp) or open(stamp).read() != key:
        with open(mid, "wb") as f:
            f.write(data)
        tmp = raw + ".part.wav"
        render(mid, tmp, p.end + TAIL_SECONDS + 10.0)
        os.replace(tmp, raw)
        with open(stamp, "w") as f:
            f.write(key)
    render_s = time.time() - t0
    wav = os.path.join(out, p.id + ".wav")
    seconds = p.end - p.start
    run(["sox", "-R", raw, "-b", "16", "-r", "44100", "-c", "2", wav + ".part.wav",
         "trim", "%.3f" % p.start, "%.3f" % seconds, "gain", "-n", "-1"])
    os.replace(wav + ".part.wav", wav)
    return seconds, render_s


# ------------------------------------------------------------------ lists

def midi_candidates(music, package, id_of):
    """[(id, path)] of the MIDI files in the folder music, id_of(file name without .mid) naming each;
    exits with a message naming the package when there are none."""
    paths = sorted(glob.glob(os.path.join(music, "*.mid")))
    if not paths:
        sys.exit("no MIDI files in %s: install %s" % (music, package))
    return [(id_of(os.path.splitext(os.path.basename(path))[0]), path) for path in paths]


def main(source, candidates, argv=None):
    """candidates: [(id, path)]."""
    ap = argparse.ArgumentParser(description="Build the %s tempo corpus." % source)
    ap.add_argument("--out", required=True, help="folder for ID.wav, %s.csv, excluded.csv and src/" % source)
    ap.add_argument("-j", "--jobs", type=int, default=1)
    ap.add_argument("--force", action="store_true", help="render again even when the render is up to date")
    ap.add_argument("--list", action="store_true", help="print the candidates and the decision, render nothing")
    a = ap.parse_args(argv)
    out = os.path.abspath(a.out)

    pieces, seen = [], {}
    for pid, path in candidates:
        p = Piece(pid, source, path)
        h = hashlib.md5(p.data).hexdigest()
        if h in seen:
            p.exclude = "the same file as %s" % seen[h]
            pieces.append((p, None))
            continue
        seen[h] = pid
        m = judge(p)
        pieces.append((p, m))
    kept = [(p, m) for p, m in pieces if not p.exclude]
    print("%s: %d candidates, %d kept, %d left out" % (source, len(pieces), len(kept), len(pieces) - len(kept)),
          file=sys.stderr)
    if a.list:
        for p, _ in pieces:
            print("%-40s %8.3f %-5s %5.1f s grid %.2f drums %.2f %s | %s" % (
                p.id, p.bpm or 0, p.timesig, p.end - p.start, p.grid, p.drums, p.exclude or "KEEP", "; ".join(p.notes)))
        return 0

    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    t0, rows, failed = time.time(), {}, []
    with concurrent.futures.ThreadPoolExecutor(max(1, a.jobs)) as pool:
        futs = {pool.submit(build, p, m, out, a.force): p for p, m in kept}
        for fut in concurrent.futures.as_completed(futs):
            p = futs[fut]
            try:
                seconds, render_s = fut.result()
            except Exception as e:  # one bad render must not stop the others
                p.exclude = "render failed: %s" % str(e).splitlines()[0]
                failed.append(p)
                print("FAILED %s: %s" % (p.id, e), file=sys.stderr)
                continue
            rows[p.id] = [p.id, "%d" % round(p.bpm), "%.1f" % seconds, p.timesig, source, p.file, "%.3f" % p.bpm,
                          p.timesig, "%.3f" % p.start, "%.2f" % p.grid, "%.2f" % p.drums, "; ".join(p.notes)]
            print("%-40s %8.3f BPM %5.1f s  render %.1f s" % (p.id, p.bpm, seconds, render_s), file=sys.stderr)

    # the shared scorer reads a whole-number bpm; bpm_exact keeps the map's value
    with open(os.path.join(out, source + ".csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(COLUMNS)
        for p, _ in pieces:
            if p.id in rows:
                w.writerow(rows[p.id])
    with open(os.path.join(out, "excluded.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(EXCLUDED_COLUMNS)
        for p, _ in pieces:
            if p.exclude:
                w.writerow([p.id, source, p.file, "%.3f" % p.bpm if p.bpm else "", p.timesig, p.exclude])
    with open(os.path.join(out, source + ".wav.md5"), "w") as f:
        for pid in sorted(rows):
            with open(os.path.join(out, pid + ".wav"), "rb") as fh:
                f.write("%s  %s.wav\n" % (hashlib.md5(fh.read()).hexdigest(), pid))
    print("built %d pieces (%.0f s of audio) in %.0f s wall, %d left out, %d failed; lists in %s"
          % (len(rows), sum(float(r[2]) for r in rows.values()), time.time() - t0,
             len(pieces) - len(kept), len(failed), out), file=sys.stderr)
    return 1 if failed else 0
