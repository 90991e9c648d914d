// Background music: short looping pieces with a written melody over a chord
// progression, rendered by the synthesiser and encoded as Ogg Vorbis (and one
// as MPEG Layer-3).
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "Families.h"
#include "Synth.h"

namespace demo {

namespace {

// The number of chord digits sets the loop length, and the melody is laid over it without a check.
// Its durations should therefore add up to eight eighths per chord: "00.ogg" has 8 chords and 64
// eighths.
struct Song {
    const char* file;
    float bpm;
    int root;  // MIDI note of the key's tonic (melody octave)
    bool minor;
    const char* chords;  // scale degree of each bar's triad, e.g. "15641545"
    const char* melody;  // "deg/eighths" tokens; ^ up an octave, _ down, r rest
    Timbre lead, pad;
    bool drums, arp;
    int serial;
};

// Semitones above the tonic for each scale degree, used by Degree.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Turns a scale degree into a MIDI note, wrapping into other octaves. With root 72 in major,
// degree 9 gives d = 8, octave 1 and step 1, so 72 + 2 + 12 = 86.
int Degree(const Song& s, int deg) {  // 1-based, may exceed 7
    const int* sc = s.minor ? kMinor : kMajor;
    int d = deg - 1;
    // Division in C++ rounds towards zero, so negative values need their own branch to round down:
    // degree 0 gives octave -1 and step 6, one note below the tonic.
    int oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
    return s.root + sc[((d % 7) + 7) % 7] + 12 * oct;
}

const Song kSongs[] = {
    {"00.ogg", 80, 72, false, "15641545",
     "3/2 2/1 1/1 3/2 5/2  5/3 4/1 3/2 2/2  1/2 3/2 6/3 5/1  4/4 3/2 2/2 "
     "3/2 2/1 1/1 3/2 5/2  ^1/3 7/1 5/2 4/2  6/2 5/2 4/2 2/2  2/4 5/2 r/2",
     Timbre::Piano, Timbre::Pad, false, true, 1000},
    {"01.ogg", 120, 67, false, "1645162545",
     "5/1 5/1 6/1 5/1 3/2 1/2  3/2 6/2 ^1/3 6/1  6/1 5/1 4/2 6/2 4/2  5/4 2/2 r/2 "
     "5/1 5/1 6/1 5/1 3/2 5/2  ^1/2 ^2/2 ^3/3 ^1/1  6/2 4/2 2/2 4/2  5/6 r/2 "
     "4/2 6/2 ^1/2 6/2  5/3 4/1 2/2 r/2",
     Timbre::Flute, Timbre::Pad, true, true, 1001},
    {"02.ogg", 70, 69, true, "163714",
     "5/4 4/2 3/2  3/4 1/2 3/2  5/3 4/1 5/2 7/2  7/4 r/2 5/2  ^1/3 7/1 5/2 3/2  4/4 2/2 r/2",
     Timbre::Piano, Timbre::Strings, false, false, 1002},
    {"20.ogg", 96, 65, false, "13641345",
     "1/2 3/2 5/2 ^1/2  7/3 5/1 3/4  6/2 ^1/2 6/2 5/2  4/6 r/2 "
     "1/2 3/2 5/2 ^1/2  ^3/3 ^2/1 7/4  6/2 4/2 ^1/2 6/2  5/6 r/2",
     Timbre::Bell, Timbre::Pad, false, true, 1020},
    {"03.mp3", 100, 62, true, "11664455",
     "1/4 2/2 3/2  4/6 3/2  3/4 1/2 3/2  5/8  6/4 5/2 4/2  4/4 3/4  2/2 3/2 4/2 5/2  5/6 r/2",
     Timbre::Strings, Timbre::Pad, true, false, 1003},
};

Pcm Render(const Song& s) {
    // Cut to whole samples once, with all other times built as multiples of it. That keeps bars
    // aligned and lets the accent test below compare t with bar exactly. At 80 bpm an eighth lasts
    // 0.375 seconds.
    const size_t eighth = static_cast<size_t>(kRate * 60.0f / s.bpm / 2.0f);
    const size_t bar = eighth * 8;
    const int bars = static_cast<int>(std::string(s.chords).size());
    const size_t len = bar * bars;
    Pcm pcm(len + kRate * 2);  // room for release tails, folded back below

    // Chords: pad triad per bar, bass on the beats, optional arpeggio.
    for (int b = 0; b < bars; ++b) {
        int deg = s.chords[b] - '0';
        // A triad takes every second degree, one octave below the melody. Chord 5 with root 72 in
        // major uses degrees 5, 7 and 9: 79, 83 and 86, lowered to 67, 71 and 74.
        int tri[3] = {Degree(s, deg) - 12, Degree(s, deg + 2) - 12, Degree(s, deg + 4) - 12};
        size_t t0 = bar * b;
        for (int k = 0; k < 3; ++k)
            Note(pcm, s.pad, float(tri[k]), t0, bar, 0.35f, -0.4f + 0.4f * k, b * 3 + k);
        // The bass plays the chord root two octaves down; in songs with drums the third beat jumps
        // up a fifth (7 semitones).
        int bassNote = Degree(s, deg) - 24;
        for (int beat = 0; beat < 4; ++beat)
            Note(pcm, Timbre::Bass, float(bassNote + (beat == 2 && s.drums ? 7 : 0)),
                 t0 + beat * eighth * 2, eighth * 2 - eighth / 4, beat == 0 ? 0.9f : 0.6f, 0.0f);
        if (s.arp)
            for (int e = 0; e < 8; ++e) {
                static const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
                Note(pcm, Timbre::Pluck, float(tri[order[e]] + 12), t0 + e * eighth, eighth, 0.35f,
                     0.5f, b * 8 + e);
            }
        if (s.drums)
            for (int e = 0; e < 8; ++e) {
                // Kick falls on beats 1 and 3, snare on 2 and 4, and the hi-hat on every eighth,
                // louder on the beat.
                if (e % 4 == 0) Kick(pcm, t0 + e * eighth, 0.9f);
                if (e % 4 == 2) Snare(pcm, t0 + e * eighth, 0.6f, b * 8 + e);
                HiHat(pcm, t0 + e * eighth, e % 2 ? 0.5f : 0.8f, b * 16 + e);
            }
    }

    // Melody.
    size_t t = 0;
    // Reads one token per pass. "^1/3" sets octave 1, degree 1 and three eighths; a token without
    // a slash lasts one eighth. strtol itself moves p past the digits.
    const char* p = s.melody;
    int idx = 0;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        int octave = 0;
        bool rest = false;
        while (*p == '^' || *p == '_') octave += (*p++ == '^') ? 1 : -1;
        int deg = 0;
        if (*p == 'r')
            rest = true, ++p;
        else
            deg = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
        int dur = 1;
        if (*p == '/') {
            ++p;
            dur = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
        }
        size_t n = eighth * dur;
        // Rests, and a degree of 0, play nothing, but t still advances below so the following
        // notes stay in time.
        if (!rest && deg > 0) {
            float vel = (t % bar == 0) ? 0.95f : 0.8f;
            // Each note stops an eighth of an eighth note early, which leaves a small gap between
            // repeated pitches.
            Note(pcm, s.lead, float(Degree(s, deg) + 12 * octave), t, n - eighth / 8, vel, 0.1f,
                 idx++);
        }
        t += n;
    }

    // Fold the tails past the loop end back onto its start, then echo.
    for (size_t i = len; i < pcm.Frames(); ++i) {
        // At most two seconds are folded, so i - len stays inside the loop; the shortest song,
        // "03.mp3", lasts about 19 seconds.
        pcm.l[i - len] += pcm.l[i];
        pcm.r[i - len] += pcm.r[i];
    }
    pcm.l.resize(len);
    pcm.r.resize(len);
    // Runs after the trim so the echo works on exactly one loop. Levels are set last, because
    // folding and echo add samples together.
    LoopEcho(pcm, eighth * 3, 0.35f, 0.35f);
    pcm.Normalize(0.85f);
    return pcm;
}

}  // namespace

// The file extension picks the encoder: names ending in ".mp3" go to EncodeMp3, the rest to
// EncodeOgg with the song's own stream serial.
void WriteMusic(Output& out) {
    for (const Song& s : kSongs) {
        Pcm pcm = Render(s);
        std::string name = s.file;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mp3")
            out.Write("bgm/" + name, EncodeMp3(pcm, 128));
        else
            out.Write("bgm/" + name, EncodeOgg(pcm, 0.0f, s.serial));
    }
}

}  // namespace demo
