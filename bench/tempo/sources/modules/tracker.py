"""Small reader for tracker modules (MOD, S3M, XM, IT): order list, patterns, speed and tempo.

Only what the tempo truth needs: per cell the note (onset or not) and the effects that steer
playback (set speed, set tempo, tempo slide, position jump, pattern break, pattern delay,
pattern loop). `play()` walks the order list as a classic (non-"modern tempo mode") player
does and returns one entry per played row with its start time, so the timing can be checked
against libopenmpt's own duration.
"""
import struct

# Effect kinds after decoding, shared by all formats.
SPEED, TEMPO, TEMPO_SLIDE, JUMP, BREAK, ROW_DELAY, TICK_DELAY, LOOP = range(8)


class Module:
    def __init__(self, fmt):
        self.fmt = fmt
        self.speed = 6
        self.tempo = 125
        self.orders = []           # pattern numbers; None for a skip marker
        self.patterns = {}         # number -> list of rows; row = (onsets, [(kind, value, channel)])
        self.rows_per_beat = None  # from the header when the format has one (IT highlight)
        self.rows_per_measure = None
        self.tracker = ""


def _bcd(v):
    return (v >> 4) * 10 + (v & 15)


# ---------------------------------------------------------------- MOD

MOD_CHANNELS = {b"M.K.": 4, b"M!K!": 4, b"FLT4": 4, b"4CHN": 4, b"6CHN": 6, b"8CHN": 8,
                b"FLT8": 8, b"OCTA": 8, b"CD81": 8, b"M&K!": 4, b"N.T.": 4}


def _mod_effects(cmd, par, ch):
    if cmd == 0xF:
        if par == 0:
            return []
        return [(SPEED, par, ch)] if par < 0x20 else [(TEMPO, par, ch)]
    if cmd == 0xB:
        return [(JUMP, par, ch)]
    if cmd == 0xD:
        return [(BREAK, _bcd(par), ch)]
    if cmd == 0xE and par >> 4 == 0xE:
        return [(ROW_DELAY, par & 15, ch)]
    if cmd == 0xE and par >> 4 == 0x6:
        return [(LOOP, par & 15, ch)]
    return []


def parse_mod(d):
    tag = d[1080:1084]
    chans = MOD_CHANNELS.get(tag)
    if chans is None and tag[2:] in (b"CH", b"CN") and tag[:2].isdigit():
        chans = int(tag[:2])
    if chans is None and tag[1:] == b"CHN" and tag[:1].isdigit():
        chans = int(tag[:1])
    if chans is None:
        raise ValueError("MOD without a known signature (15-sample Soundtracker?): %r" % tag)
    m = Module("mod")
    m.tracker = tag.decode("latin-1")
    length = d[950]
    orders = list(d[952:952 + 128])
    m.orders = orders[:length]
    npat = max(orders) + 1
    off = 1084
    for p in range(npat):
        rows = []
        for r in range(64):
            onsets, fx = 0, []
            for c in range(chans):
                b = d[off:off + 4]
                off += 4
                if len(b) < 4:
                    raise ValueError("truncated MOD pattern data")
                period = ((b[0] & 15) << 8) | b[1]
                if period:
                    onsets += 1
                fx += _mod_effects(b[2] & 15, b[3], c)
            rows.append((onsets, fx))
        m.patterns[p] = rows
    return m


# ---------------------------------------------------------------- S3M / IT effects (letters A=1 ...)

def _s3m_it_effects(cmd, par, ch, it):
    if cmd == 1 and par:                    # Axx
        return [(SPEED, par, ch)]
    if cmd == 20:                           # Txx
        if par >= 0x20:
            return [(TEMPO, par, ch)]
        if it and par:                      # T0x / T1x: tempo slide (IT; ST3 ignores it)
            return [(TEMPO_SLIDE, par, ch)]
        return []
    if cmd == 2:
        return [(JUMP, par, ch)]
    if cmd == 3:
        return [(BREAK, par if it else _bcd(par), ch)]
    if cmd == 19:                           # Sxy
        if par >> 4 == 0xE:
            return [(ROW_DELAY, par & 15, ch)]
        if par >> 4 == 0x6 and it:
            return [(TICK_DELAY, par & 15, ch)]
        if par >> 4 == 0xB:
            return [(LOOP, par & 15, ch)]
    return []


def parse_s3m(d):
    if d[0x2C:0x30] != b"SCRM":
        raise ValueError("not an S3M file")
    m = Module("s3m")
    ordnum, insnum, patnum = struct.unpack_from("<HHH", d, 0x20)
    m.tracker = "cwt 0x%04x" % struct.unpack_from("<H", d, 0x28)[0]
    m.speed, m.tempo = d[0x31] or 6, d[0x32] if d[0x32] >= 33 else 125
    orders = list(d[0x60:0x60 + ordnum])
    m.orders = [None if o == 254 else o for o in orders]
    if 255 in m.orders:
        m.orders = m.orders[:m.orders.index(255)]
    pp = 0x60 + ordnum + 2 * insnum
    for p in range(patnum):
        ptr = struct.unpack_from("<H", d, pp + 2 * p)[0] * 16
        rows = []
        if ptr:
            pos = ptr + 2
            for r in range(64):
                onsets, fx = 0, []
                while pos < len(d):
                    what = d[pos]
                    pos += 1
                    if what == 0:
                        break
                    ch = what & 31
                    if what & 32:
                        note = d[pos]
                        pos += 2
                        if note < 254:
                            onsets += 1
                    if what & 64:
                        pos += 1
                    if what & 128:
                        fx += _s3m_it_effects(d[pos], d[pos + 1], ch, False)
                        pos += 2
                rows.append((onsets, fx))
        else:
            rows = [(0, [])] * 64
        m.patterns[p] = rows
    return m


# ---------------------------------------------------------------- XM

# XM keeps MOD's effect numbers for everything that times the song.
_xm_effects = _mod_effects


def parse_xm(d):
    if not d.startswith(b"Extended Module:"):
        raise ValueError("not an XM file")
    m = Module("xm")
    m.tracker = d[38:58].decode("latin-1").strip()
    hsize = struct.unpack_from("<I", d, 60)[0]
    length, restart, chans, npat, nins, flags, speed, tempo = struct.unpack_from("<8H", d, 64)
    m.speed, m.tempo = speed or 6, tempo or 125
    m.orders = list(d[80:80 + length])
    pos = 60 + hsize
    for p in range(npat):
        plen = struct.unpack_from("<I", d, pos)[0]
        nrows, psize = struct.unpack_from("<HH", d, pos + 5)
        q = pos + plen
        end = q + psize
        rows = []
        for r in range(nrows):
            onsets, fx = 0, []
            for c in range(chans):
                if psize == 0:
                    break
                b = d[q]
                if b & 0x80:
                    q += 1
                    note = d[q] if b & 1 else 0
                    q += 1 if b & 1 else 0
                    q += 1 if b & 2 else 0
                    q += 1 if b & 4 else 0
                    cmd = d[q] if b & 8 else 0
                    q += 1 if b & 8 else 0
                    par = d[q] if b & 16 else 0
                    q += 1 if b & 16 else 0
                else:
                    note, cmd, par = b, d[q + 3], d[q + 4]
                    q += 5
                if 0 < note < 97:
                    onsets += 1
                fx += _xm_effects(cmd, par, c)
            rows.append((onsets, fx))
        if psize and q != end:
            raise ValueError("XM pattern %d: packed size mismatch" % p)
        m.patterns[p] = rows if nrows else [(0, [])] * 64
        pos = end
    return m


# ---------------------------------------------------------------- IT

def parse_it(d):
    if not d.startswith(b"IMPM"):
        raise ValueError("not an IT file")
    m = Module("it")
    minor, major = d[0x1E], d[0x1F]
    m.rows_per_beat, m.rows_per_measure = minor or None, major or None
    ordnum, insnum, smpnum, patnum, cwt, cmwt = struct.unpack_from("<6H", d, 0x20)
    m.tracker = "cwt 0x%04x" % cwt
    m.speed, m.tempo = d[0x32] or 6, d[0x33] if d[0x33] >= 32 else 125
    orders = list(d[0xC0:0xC0 + ordnum])
    m.orders = [None if o == 254 else o for o in orders]
    if 255 in m.orders:
        m.orders = m.orders[:m.orders.index(255)]
    pp = 0xC0 + ordnum + 4 * insnum + 4 * smpnum
    for p in range(patnum):
        ptr = struct.unpack_from("<I", d, pp + 4 * p)[0]
        if not ptr:
            m.patterns[p] = [(0, [])] * 64
            continue
        nrows = struct.unpack_from("<H", d, ptr + 2)[0]
        pos = ptr + 8
        last_mask, last_note, last_cmd = [0] * 64, [0] * 64, [(0, 0)] * 64
        rows = []
        for r in range(nrows):
            onsets, fx = 0, []
            while True:
                cv = d[pos]
                pos += 1
                if cv == 0:
                    break
                ch = (cv - 1) & 63
                if cv & 128:
                    last_mask[ch] = d[pos]
                    pos += 1
                mask = last_mask[ch]
                note = None
                if mask & 1:
                    note = last_note[ch] = d[pos]
                    pos += 1
                if mask & 2:
                    pos += 1
                if mask & 4:
                    pos += 1
                cmd = None
                if mask & 8:
                    cmd = last_cmd[ch] = (d[pos], d[pos + 1])
                    pos += 2
                if mask & 16:
                    note = last_note[ch]
                if mask & 128:
                    cmd = last_cmd[ch]
                if note is not None and note < 120:
                    onsets += 1
                if cmd:
                    fx += _s3m_it_effects(cmd[0], cmd[1], ch, True)
            rows.append((onsets, fx))
        m.patterns[p] = rows
    return m


def parse(path):
    with open(path, "rb") as f:
        d = f.read()
    low = path.lower()
    if d.startswith(b"IMPM"):
        return parse_it(d)
    if d.startswith(b"Extended Module:"):
        return parse_xm(d)
    if len(d) > 0x30 and d[0x2C:0x30] == b"SCRM":
        return parse_s3m(d)
    if low.endswith(".mod"):
        return parse_mod(d)
    raise ValueError("unknown module format")


# ---------------------------------------------------------------- playback walk

class Row:
    __slots__ = ("time", "order", "pattern", "row", "onsets", "speed", "tempo", "seconds", "events")

    def __init__(self, **kw):
        for k, v in kw.items():
            setattr(self, k, v)


def play(m, max_seconds=1800.0, max_rows=200000):
    """Rows in playing order until the song ends or loops back, each with start time and
    the speed/tempo it plays at. events lists what made the timing irregular on that row."""
    out = []
    speed, tempo = m.speed, m.tempo
    t = 0.0
    order, row = 0, 0
    seen = set()
    loop_start, loop_count = {}, {}
    while len(out) < max_rows and t < max_seconds:
        while order < len(m.orders) and (m.orders[order] is None or m.orders[order] not in m.patterns):
            order += 1
        if order >= len(m.orders):
            break
        pat = m.patterns[m.orders[order]]
        if row >= len(pat):
            order, row = order + 1, 0
            continue
        key = (order, row)
        if key in seen and not any(loop_count.values()):
            break
        seen.add(key)
        onsets, fx = pat[row]
        events = []
        delay_rows, delay_ticks, slide = 0, 0, 0
        jump, brk = None, None
        loop_to = None
        for kind, val, ch in fx:
            if kind == SPEED:
                if val != speed:
                    events.append("speed %d->%d" % (speed, val))
                speed = val
            elif kind == TEMPO:
                if val != tempo:
                    events.append("tempo %d->%d" % (tempo, val))
                tempo = val
            elif kind == TEMPO_SLIDE:
                slide = (val & 15) * (1 if val >> 4 else -1)
                events.append("tempo slide T%02X" % val)
            elif kind == JUMP:
                jump = val
            elif kind == BREAK:
                brk = val
            elif kind == ROW_DELAY and val and not delay_rows:
                delay_rows = val
                events.append("pattern delay %d" % val)
            elif kind == TICK_DELAY and val:
                delay_ticks += val
                events.append("fine pattern delay %d" % val)
            elif kind == LOOP:
                if val == 0:
                    loop_start[ch] = row
                else:
                    n = loop_count.get(ch, 0)
                    if n == 0:
                        loop_count[ch] = val
                        loop_to = loop_start.get(ch, 0)
                    elif n > 1:
                        loop_count[ch] = n - 1
                        loop_to = loop_start.get(ch, 0)
                    else:
                        loop_count[ch] = 0
        ticks = speed * (1 + delay_rows) + delay_ticks
        if slide:
            # the slide acts on every tick but the first; approximate the row by its mean tempo
            secs = 0.0
            for k in range(ticks):
                if k:
                    tempo = min(255, max(32, tempo + slide))
                secs += 2.5 / tempo
        else:
            secs = ticks * 2.5 / tempo
        out.append(Row(time=t, order=order, pattern=m.orders[order], row=row, onsets=onsets,
                       speed=speed, tempo=tempo, seconds=secs, events=events))
        t += secs
        if loop_to is not None:
            row = loop_to
            seen = {k for k in seen if k[0] != order}
            continue
        if jump is not None or brk is not None:
            order = jump if jump is not None else order + 1
            row = brk or 0
            continue
        row += 1
    return out
