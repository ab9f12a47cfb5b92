#!/usr/bin/env python3
"""Synthesizes the game's sound effects and music loops into WAV files beside this script.

Only the standard library: every sound is a few oscillators and envelopes written sample by
sample. The output is deterministic (noise comes from a fixed linear congruential generator),
so running it again reproduces the committed files byte for byte.

    python3 content/audio/make_sounds.py

The game finds each clip by its file name (game/scenes/SoundScreens.h names them): click (any
button), clone_add and clone_remove (the squad grew or shrank), gun_change, bullet_change,
level_complete and level_fail (the jingles), and the loops music_menu and music_gameplay. Files
named music_* are streamed as music; the others are effects held in memory.
"""

import math
import os
import struct
import wave

RATE = 22050          # mono, 16-bit: small files, and SDL converts them to the mixer's format
TWO_PI = 2.0 * math.pi
HERE = os.path.dirname(os.path.abspath(__file__))


class Noise:
    """White noise in [-1, 1] from a fixed-seed LCG, so every run writes the same bytes."""

    def __init__(self, seed=12345):
        self.state = seed

    def next(self):
        self.state = (1103515245 * self.state + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def note(name):
    """Frequency of a note such as 'A4' or 'C#5'."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3,
             "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2.0 ** ((names[pitch] + 12 * (octave - 4)) / 12.0)


def sine(phase):
    return math.sin(TWO_PI * phase)


def triangle(phase):
    p = phase % 1.0
    return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p


def square(phase, duty=0.5):
    return 1.0 if phase % 1.0 < duty else -1.0


def saw(phase):
    return 2.0 * (phase % 1.0) - 1.0


def envelope(t, length, attack=0.005, release=None):
    """Linear attack, then an exponential fall that reaches silence at `length`."""
    if t < 0 or t >= length:
        return 0.0
    if t < attack:
        return t / attack
    rest = (t - attack) / max(length - attack, 1e-6)
    release = release if release is not None else 5.0
    return math.exp(-release * rest) * (1.0 - rest)


def render(seconds, voice):
    count = int(seconds * RATE)
    return [voice(i / RATE) for i in range(count)]


def sweep_phase(f0, f1, length):
    """Phase of a tone gliding exponentially from f0 to f1 over `length` seconds."""
    k = math.log(f1 / f0) / length

    def phase(t):
        return f0 * (math.exp(k * t) - 1.0) / k if abs(k) > 1e-9 else f0 * t
    return phase


def write(name, samples, gain=0.8):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = gain / peak
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples)
    with wave.open(os.path.join(HERE, name + ".wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


# ---- effects ----
# Each plays on a game event: bright and short, and told apart by its shape at once.

def clone_add():
    """The squad grew: an airy whoosh under a chime that climbs."""
    noise = Noise(4)
    length = 0.35
    phase = sweep_phase(420, 1300, length)
    low = [0.0]

    def voice(t):
        low[0] += 0.08 * (noise.next() - low[0])
        swell = math.sin(math.pi * min(t / length, 1.0))
        return swell * (0.7 * low[0] * 4.0 + 0.45 * sine(phase(t)) * envelope(t, length, 0.02, 2))
    return render(length, voice)


def clone_remove():
    """A soldier lost: a quick knock and a two-note fall, short enough to repeat in a crowd."""
    noise = Noise(2)
    length = 0.22

    def voice(t):
        f = note("E5") if t < 0.07 else note("A4")
        knock = 0.5 * noise.next() * math.exp(-70 * t)
        return envelope(t, length, 0.001, 4) * (0.6 * square(f * t, 0.4) * 0.5 + 0.5 * triangle(f * t) + knock)
    return render(length, voice)


def gun_change():
    """A new gun: a two-part mechanical clack, then a bright ping."""
    noise = Noise(5)
    length = 0.42

    def voice(t):
        clack = 0.0
        for start in (0.0, 0.07):
            u = t - start
            if u >= 0:
                clack += noise.next() * math.exp(-90 * u) * 0.8 + 0.4 * sine(900 * u) * math.exp(-60 * u)
        u = t - 0.14
        ping = 0.0
        if u >= 0:
            ping = envelope(u, 0.28, 0.002, 4) * (sine(note("A6") * u) + 0.35 * sine(2 * note("A6") * u))
        return clack + 0.7 * ping
    return render(length, voice)


def bullet_change():
    """New bullets: a quick sparkling arpeggio up."""
    notes = [note("C6"), note("E6"), note("G6"), note("C7")]
    step = 0.06
    length = step * len(notes) + 0.12

    def voice(t):
        total = 0.0
        for i, f in enumerate(notes):
            start = i * step
            total += envelope(t - start, 0.18, 0.002, 4) * triangle(f * (t - start))
        return total
    return render(length, voice)


def click():
    length = 0.035
    return render(length, lambda t: envelope(t, length, 0.0005, 8) * (sine(1600 * t) + 0.3 * sine(3200 * t)))


def level_complete():
    melody = [("C5", 0.0), ("E5", 0.12), ("G5", 0.24), ("C6", 0.36)]
    chord = [note("C5"), note("E5"), note("G5"), note("C6")]
    length = 1.5

    def voice(t):
        total = 0.0
        for name, start in melody:
            total += envelope(t - start, 0.3, 0.004, 3) * (square(note(name) * (t - start), 0.25) * 0.35 +
                                                          triangle(note(name) * (t - start)) * 0.5)
        if t >= 0.5:
            u = t - 0.5
            for f in chord:
                total += 0.28 * envelope(u, 1.0, 0.01, 2.5) * (triangle(f * u) + 0.3 * sine(2 * f * u))
        return total
    return render(length, voice)


def level_fail():
    melody = [("G4", 0.0, 0.28), ("F#4", 0.3, 0.28), ("F4", 0.6, 0.28), ("E4", 0.9, 0.6)]
    length = 1.6

    def voice(t):
        total = 0.0
        for name, start, dur in melody:
            u = t - start
            if 0 <= u < dur + 0.05:
                vibrato = 1.0 + (0.012 * sine(6 * u) if dur > 0.5 else 0.0)
                total += envelope(u, dur + 0.05, 0.02, 1.5) * (0.6 * saw(note(name) * u * vibrato) +
                                                              0.4 * sine(note(name) * u))
        return total
    return render(length, voice)


# ---- music loops ----

def loop(bpm, bars, parts):
    """Renders `parts` (functions adding into a buffer) into a loop whose tails wrap to the start."""
    beat = 60.0 / bpm
    length = int(round(bars * 4 * beat * RATE))
    buffer = [0.0] * length
    for part in parts:
        part(buffer, beat)
    return buffer


def add_note(buffer, start, duration, voice):
    """Adds voice(u) for u in [0, duration) from `start` seconds, wrapping around the loop."""
    first = int(start * RATE)
    count = int(duration * RATE)
    n = len(buffer)
    for i in range(count):
        buffer[(first + i) % n] += voice(i / RATE)


def kick(buffer, start, level=0.9):
    phase = sweep_phase(120, 45, 0.25)
    add_note(buffer, start, 0.25, lambda u: level * envelope(u, 0.25, 0.001, 4) * sine(phase(u)))


def snare(buffer, start, noise, level=0.35):
    add_note(buffer, start, 0.16, lambda u: level * envelope(u, 0.16, 0.001, 5) *
             (noise.next() * 0.8 + 0.3 * sine(190 * u)))


def hat(buffer, start, noise, level=0.12):
    previous = [0.0]

    def voice(u):
        n = noise.next()
        high = n - previous[0]   # a crude high-pass keeps only the hiss
        previous[0] = n
        return level * envelope(u, 0.05, 0.0005, 6) * high
    add_note(buffer, start, 0.05, voice)


MENU_CHORDS = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]]
GAME_CHORDS = [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["G3", "B3", "D4"]]


def music_menu():
    """Eight calm bars at 100 bpm: a pad, an arpeggio that turns round in the second half, a soft beat."""
    chords = MENU_CHORDS + MENU_CHORDS

    def pad(buffer, beat):
        for bar, chord in enumerate(chords):
            start, dur = bar * 4 * beat, 4 * beat
            for name in chord:
                f = note(name)
                add_note(buffer, start, dur + 0.3, lambda u, f=f, d=dur: 0.12 * min(u / 0.3, 1.0) *
                         max(0.0, 1.0 - max(0.0, u - d) / 0.3) * (triangle(f * u) + 0.4 * sine(f * 2.002 * u)))

    def arpeggio(buffer, beat):
        for bar, chord in enumerate(chords):
            tones = [note(n) * 2 for n in chord] + [note(chord[1]) * 2]
            if bar >= 4:
                tones = list(reversed(tones))
            for step in range(8):
                f = tones[step % len(tones)]
                add_note(buffer, (bar * 4 + step * 0.5) * beat, 0.45,
                         lambda u, f=f: 0.16 * envelope(u, 0.45, 0.003, 5) * (sine(f * u) + 0.25 * sine(3 * f * u)))

    def drums(buffer, beat):
        noise = Noise(7)
        for b in range(32):
            if b % 2 == 0:
                kick(buffer, b * beat, 0.45)
            hat(buffer, (b + 0.5) * beat, noise, 0.06)

    return loop(100, 8, [pad, arpeggio, drums])


def music_gameplay():
    """Eight bars at 120 bpm: the second half answers the first, so the loop does not nag."""
    chords = GAME_CHORDS + GAME_CHORDS

    def bass(buffer, beat):
        for bar, chord in enumerate(chords):
            root = note(chord[0]) / 2
            for step in range(8):
                f = root * (2 if step % 4 == 3 else 1)
                add_note(buffer, (bar * 4 + step * 0.5) * beat, 0.4 * beat * 2,
                         lambda u, f=f: 0.26 * envelope(u, 0.4, 0.004, 3) * (square(f * u, 0.4) * 0.4 + sine(f * u)))

    def lead(buffer, beat):
        motifs = ([0, 2, 1, 2, 0, 1, 2, 1], [2, 1, 0, 1, 2, 2, 1, 0])
        for bar, chord in enumerate(chords):
            tones = [note(n) * 2 for n in chord]
            motif = motifs[bar // 4]
            for step, index in enumerate(motif):
                if bar % 2 == 1 and step >= 6:
                    continue   # a breath at the end of every other bar
                f = tones[index]
                add_note(buffer, (bar * 4 + step * 0.5) * beat, 0.3,
                         lambda u, f=f: 0.1 * envelope(u, 0.3, 0.004, 4) * (square(f * u, 0.25) * 0.5 + triangle(f * u)))

    def drums(buffer, beat):
        noise = Noise(9)
        for b in range(32):
            kick(buffer, b * beat, 0.7 if b % 2 == 0 else 0.45)
            if b % 2 == 1:
                snare(buffer, b * beat, noise, 0.28)
            hat(buffer, (b + 0.5) * beat, noise, 0.08)

    return loop(120, 8, [bass, lead, drums])


def main():
    effects = {
        "clone_add": (clone_add, 0.6), "clone_remove": (clone_remove, 0.55), "gun_change": (gun_change, 0.6),
        "bullet_change": (bullet_change, 0.6), "click": (click, 0.5),
        "level_complete": (level_complete, 0.7), "level_fail": (level_fail, 0.65),
        "music_menu": (music_menu, 0.4), "music_gameplay": (music_gameplay, 0.4),
    }
    for name, (make, gain) in effects.items():
        write(name, make(), gain)
        print("wrote", name + ".wav")


if __name__ == "__main__":
    main()
