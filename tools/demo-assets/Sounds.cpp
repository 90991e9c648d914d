// Sound effects and voices. Voices are formant-synthesised vowel and
// consonant sequences, with pitch and vocal-tract size set per speaker so
// every speaker sounds distinct.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Families.h"
#include "Synth.h"

namespace demo {

namespace {

constexpr float kTwoPi = 6.28318531f;

// ------------------------------------------------------------------ voice

struct Speaker {
    const char* name;
    // Base frequency that Speak scales by the contour, so a phrase with contour 2 opens at 1.3
    // times this value: 377 Hz for 290.
    float pitch;   // Hz at the start of a phrase
    float tract;   // formant scale (smaller vocal tract: higher formants)
    // Speak adds this noise only to the input of the two lower formant filters; the third gets the
    // clean pulse.
    float breath;  // noise mixed into the voice source
    // Parse divides every duration by this, so at 1.15 a long vowel of 0.26 s lasts about 0.23 s.
    // It must not be zero.
    float speed;   // syllable rate factor
    float pan;
};

const Speaker kHiyori{"hiyori", 290, 1.18f, 0.04f, 1.15f, -0.15f};
const Speaker kRen{"ren", 118, 0.92f, 0.03f, 0.9f, 0.15f};
const Speaker kMio{"mio", 230, 1.12f, 0.16f, 0.85f, 0.0f};
// WriteSounds picks these by index, so reordering them changes which voice lands in which output
// file.
const Speaker kOthers[5] = {
    {"sensei", 160, 1.0f, 0.05f, 0.95f, 0.0f}, {"yuujin", 200, 1.08f, 0.06f, 1.1f, 0.0f},
    {"tenin", 250, 1.1f, 0.05f, 1.0f, 0.0f},   {"tsukounin", 105, 0.9f, 0.08f, 1.0f, 0.0f},
    {"sonota", 340, 1.22f, 0.1f, 1.05f, 0.0f},
};

struct Formants {
    // Centre frequencies in Hz before Speak multiplies them by the speaker's tract factor.
    float f1, f2, f3;
};
// Segments without a vowel pass 0 and also reach the default, but Speak moves its formants only in
// voiced segments, so that target has no effect there.
Formants Vowel(char v) {
    switch (v) {
        case 'a':
            return {800, 1200, 2600};
        case 'i':
            return {300, 2200, 3000};
        case 'u':
            return {350, 1300, 2400};
        case 'e':
            return {480, 1900, 2600};
        case 'o':
            return {480, 850, 2500};
        default:
            return {260, 1100, 2400};  // nasal murmur
    }
}

// Two-pole resonator (band-pass) whose centre can move.
struct Resonator {
    // y1 and y2 are the last two outputs. Set leaves them alone, which lets the centre move in
    // mid-sound without restarting the filter.
    float y1 = 0, y2 = 0, a1 = 0, a2 = 0, g = 0;
    // The bandwidth sets the pole radius r: a positive bw keeps r below 1, so the ringing dies
    // away, and a narrower band brings r closer to 1 and rings longer. The gain shrinks with 1 - r
    // to offset the stronger resonance.
    void Set(float f, float bw) {
        float r = std::exp(-3.14159f * bw / kRate);
        a1 = 2 * r * std::cos(kTwoPi * f / kRate);
        a2 = -r * r;
        g = (1 - r) * 1.2f;
    }
    // Advances the filter by one sample, so it has to be called once per sample and in order.
    float Run(float x) {
        float y = g * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One segment of an utterance.
struct Seg {
    char kind;     // 'v' voiced vowel, 'n' nasal, 'f' fricative, 'p' plosive, '_' silence
    char vowel;    // target vowel for 'v'
    float dur;     // seconds
    // From 0 to 1; Speak maps it to a noise band centre of 2500 + 4500 * bright, so 0.2 gives 3400
    // Hz and 0.9 gives 6550 Hz.
    float bright;  // fricative colour
};

// Turns a romanised phrase into segments: "ohayou", "ne kiite".
std::vector<Seg> Parse(const std::string& text, float speed) {
    // Characters that match no branch, such as '!', add no segment. "verunaaru" becomes eight
    // segments: glide, e, glide, u, nasal, long a, glide, u.
    std::vector<Seg> segs;
    auto isV = [](char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        float k = 1.0f / speed;
        if (isV(c)) {
            // Only the same letter twice or a following '-' makes a long vowel; the "ou" in
            // "ohayou" stays two short ones. The second character is consumed here, or it would
            // sound again.
            bool longV = i + 1 < text.size() && (text[i + 1] == c || text[i + 1] == '-');
            segs.push_back({'v', c, (longV ? 0.26f : 0.14f) * k, 0});
            if (longV) ++i;
        } else if (c == ' ' || c == ',') {
            // Each character adds its own pause, so ", " gives 0.24 s before the speed factor.
            segs.push_back({'_', 0, 0.12f * k, 0});
        } else if (c == '.') {
            segs.push_back({'_', 0, 0.25f * k, 0});
        } else if (c == 's' || c == 'h' || c == 'f') {
            // "sh" is one sound, so its 'h' is skipped below instead of adding a second fricative.
            bool sh = c == 's' && i + 1 < text.size() && text[i + 1] == 'h';
            segs.push_back(
                {'f', 0, (c == 'h' ? 0.05f : 0.09f) * k, c == 'h' ? 0.2f : (sh ? 0.6f : 0.9f)});
            if (sh) ++i;
        } else if (c == 'k' || c == 't' || c == 'p' || c == 'g' || c == 'd' || c == 'b' ||
                   c == 'c') {
            // The second letter is skipped so the pair gets one burst, after 0.07 + 0.035 s of
            // silence.
            if (i + 1 < text.size() && text[i + 1] == c) {  // doubled: a longer closure
                segs.push_back({'_', 0, 0.07f * k, 0});
                ++i;
            }
            // A plosive needs a short silence before its burst; in Speak it lets the voice level
            // drop so that the burst stands out.
            segs.push_back({'_', 0, 0.035f * k, 0});
            segs.push_back({'p', 0, 0.02f * k, (c == 'k' || c == 'g') ? 0.5f : 0.8f});
            // "ch" is a burst followed by a short fricative, which uses the same brightness as
            // "sh".
            if (c == 'c' && i + 1 < text.size() && text[i + 1] == 'h') {
                segs.push_back({'f', 0, 0.05f * k, 0.6f});
                ++i;
            }
        } else if (c == 'm' || c == 'n') {
            segs.push_back({'n', 'n', 0.06f * k, 0});
        } else if (c == 'r' || c == 'w' || c == 'y' || c == 'v' || c == 'z' || c == 'j') {
            // These consonants are approximated by a very short vowel that pulls the formants
            // towards i, u or e on the way to the next sound.
            segs.push_back(
                {'v', c == 'y' || c == 'j' ? 'i' : (c == 'w' ? 'u' : 'e'), 0.04f * k, 0});
        }
    }
    return segs;
}

// contour: 0 falling statement, 1 rising question, 2 excited (high, falling)
Pcm Speak(const Speaker& sp, const std::string& text, int contour, std::uint32_t seed) {
    // Works as a source and filter model: a pulse train at the pitch f0 runs through three
    // parallel formant resonators, while noise runs through a fourth for consonants. Phase,
    // levels, formants and filter state all carry over from one segment to the next, so the sounds
    // glide into each other instead of clicking at the joins.
    std::vector<Seg> segs = Parse(text, sp.speed);
    // The 0.1 s here and the 0.15 s below are padding. Speech starts at 0.05 s, which leaves about
    // 0.2 s after the last segment.
    float total = 0.1f;
    for (const Seg& s : segs) total += s.dur;
    total += 0.15f;
    Pcm pcm(static_cast<size_t>(total * kRate));
    Rng rng(seed);
    Resonator r1, r2, r3, nf;
    // The first voiced segment glides from this position to its own formants.
    Formants cur = Vowel('a');
    float ph = 0, amp = 0, noiseAmp = 0;
    size_t t = static_cast<size_t>(0.05f * kRate);
    const size_t n = pcm.Frames();
    float elapsed = 0;
    for (const Seg& s : segs) {
        size_t len = static_cast<size_t>(s.dur * kRate);
        Formants target = Vowel(s.kind == 'n' ? 'n' : s.vowel);
        for (size_t i = 0; i < len && t < n; ++i, ++t) {
            // Position in the phrase. The total includes the padding, so it stays below 1 even at
            // the last segment.
            float pos = elapsed / total;
            float f0 = sp.pitch;
            // Contour 0 falls from 1.1 towards 0.85 of the base pitch. Contour 1 sinks slightly
            // and then climbs after 70% of the phrase. Any other value takes the excited branch,
            // from 1.3 downwards.
            if (contour == 0)
                f0 *= 1.1f - 0.25f * pos;
            else if (contour == 1)
                f0 *= 0.95f + (pos > 0.7f ? (pos - 0.7f) * 1.6f : -0.1f * pos);
            else
                f0 *= 1.3f - 0.35f * pos;
            // A 5 Hz vibrato of 1.5% plus a random jitter of up to 0.4% keeps the pitch from
            // sounding mechanical.
            f0 *= 1.0f + 0.015f * std::sin(kTwoPi * 5.0f * elapsed) + 0.004f * rng.Range(-1, 1);
            elapsed += 1.0f / kRate;
            bool voiced = s.kind == 'v' || s.kind == 'n';
            float wantAmp = s.kind == 'v' ? 1.0f : (s.kind == 'n' ? 0.35f : 0.0f);
            float wantNoise = s.kind == 'f' ? 0.5f : (s.kind == 'p' ? 0.8f : 0.0f);
            // Levels ease towards their targets to avoid clicks. The voice takes about 250 samples
            // to cover most of the gap and the noise about 50, because a plosive burst lasts only
            // 0.02 s.
            amp += (wantAmp - amp) * 0.004f;
            noiseAmp += (wantNoise - noiseAmp) * 0.02f;
            // Formants stand still during silence and noise, so the next voiced segment carries on
            // from where the last one stopped.
            if (voiced) {
                float k = 0.0025f;
                cur.f1 += (target.f1 - cur.f1) * k;
                cur.f2 += (target.f2 - cur.f2) * k;
                cur.f3 += (target.f3 - cur.f3) * k;
            }
            // Set calls exp and cos, so the coefficients are refreshed only every 32 samples. The
            // counter t runs across segments, so a new segment may keep the old filter settings
            // for up to 31 samples.
            if ((t & 31) == 0) {
                // The tract factor scales all three formants: the 800 Hz of 'a' becomes 944 Hz at
                // 1.18 and 736 Hz at 0.92.
                r1.Set(cur.f1 * sp.tract, 90);
                r2.Set(cur.f2 * sp.tract, 110);
                r3.Set(cur.f3 * sp.tract, 160);
                nf.Set(s.kind == 'f' || s.kind == 'p' ? 2500.0f + 4500.0f * s.bright : 3000.0f,
                       1800);
            }
            // Phase in cycles, 0 to 1. One subtraction is enough because f0 is far below the
            // sample rate.
            ph += f0 / kRate;
            if (ph >= 1) ph -= 1;
            // Glottal source: a skewed pulse rich in harmonics plus breath.
            float src = (ph < 0.6f ? std::sin(3.14159f * ph / 0.6f) : 0.0f);
            // Squaring narrows the pulse. The squared half sine averages 0.5 over 60% of the
            // cycle, so taking off 0.3 leaves the source centred on zero.
            src = src * src - 0.3f;
            float noise = rng.Range(-1, 1);
            float voice = r1.Run(src + sp.breath * noise) * 1.0f +
                          r2.Run(src + sp.breath * noise) * 0.6f + r3.Run(src) * 0.3f;
            // The noise filter runs even while noiseAmp is near zero, so it is already ringing
            // when a consonant opens.
            float fric = nf.Run(noise) * noiseAmp;
            float v = voice * amp * 2.2f + fric * 0.9f;
            pcm.Add(t, v, sp.pan);
        }
    }
    // The lengths are in frames. Fading comes first so that Normalize measures the peak of the
    // finished shape.
    FadeEnds(pcm, 200, 2000);
    pcm.Normalize(0.8f);
    return pcm;
}

// -------------------------------------------------------------- effects

Pcm Click() {
    // Two sines an octave apart over a twentieth of a second; the upper one decays twice as fast,
    // so the tick turns duller as it ends.
    Pcm p(kRate / 20);
    for (size_t i = 0; i < p.Frames(); ++i) {
        float t = float(i) / kRate;
        p.Add(i, std::sin(kTwoPi * 2200 * t) * std::exp(-t * 180) * 0.8f +
                     std::sin(kTwoPi * 1100 * t) * std::exp(-t * 90) * 0.4f);
    }
    p.Normalize(0.7f);
    return p;
}

// Three knocks start at 0.05, 0.27 and 0.49 s and last 0.15 s each, so they fit the one-second
// buffer. Each is a decaying 180 Hz thump with a much shorter burst of noise for the impact, and
// the third is softer.
Pcm Knock() {
    Pcm p(kRate);
    Rng rng(3);
    for (int k = 0; k < 3; ++k) {
        size_t s = static_cast<size_t>((0.05f + k * 0.22f) * kRate);
        for (size_t i = 0; i < size_t(kRate * 0.15f); ++i) {
            float t = float(i) / kRate;
            float v = std::sin(kTwoPi * 180 * t) * std::exp(-t * 40) +
                      0.3f * rng.Range(-1, 1) * std::exp(-t * 200);
            p.Add(s + i, v * (k == 2 ? 0.8f : 1.0f), 0.2f);
        }
    }
    p.Normalize(0.8f);
    return p;
}

// Five bell notes start 0.6 s apart. Each sounds for half a second plus Note's half-second bell
// release, so the last ends near 3.4 s, inside the 4.5 s buffer.
Pcm Chime() {
    Pcm p(static_cast<size_t>(kRate * 4.5f));
    const int notes[5] = {76, 72, 74, 67, 79};
    for (int k = 0; k < 5; ++k)
        Note(p, Timbre::Bell, float(notes[k]), static_cast<size_t>(k * 0.6f * kRate), kRate / 2,
             0.9f, -0.3f + 0.15f * k, k);
    FadeEnds(p, 10, kRate / 2);
    p.Normalize(0.8f);
    return p;
}

// Six steps, 0.45 s apart, alternate between the two sides. The noise goes through a one-pole
// low-pass that restarts at each step, and a 90 Hz sine adds weight.
Pcm Footsteps() {
    Pcm p(static_cast<size_t>(kRate * 3));
    Rng rng(44);
    for (int k = 0; k < 6; ++k) {
        size_t s = static_cast<size_t>((0.1f + k * 0.45f) * kRate);
        float lp = 0;
        for (size_t i = 0; i < size_t(kRate * 0.12f); ++i) {
            float t = float(i) / kRate;
            lp += (rng.Range(-1, 1) - lp) * 0.15f;
            p.Add(s + i, (lp * 2.0f + std::sin(kTwoPi * 90 * t) * 0.6f) * std::exp(-t * 35),
                  k % 2 ? 0.3f : -0.3f);
        }
    }
    p.Normalize(0.7f);
    return p;
}

// Noise through a resonator whose centre rises with the square of time: 300 Hz at the start, 1050
// Hz halfway, close to 3300 Hz at the end. The half-sine envelope reaches zero at both ends, so no
// FadeEnds is needed, and the pan sweeps across.
Pcm Whoosh() {
    Pcm p(static_cast<size_t>(kRate * 1.2f));
    Rng rng(5);
    Resonator r;
    for (size_t i = 0; i < p.Frames(); ++i) {
        float t = float(i) / p.Frames();
        if ((i & 31) == 0) r.Set(300 + 3000 * t * t, 600);
        float env = std::sin(3.14159f * t);
        p.Add(i, r.Run(rng.Range(-1, 1)) * env, -0.8f + 1.6f * t);
    }
    p.Normalize(0.7f);
    return p;
}

// The modulo folds steps of seven semitones into one octave, and the integer division lifts the
// last four notes by another: 84, 91, 86, 93, 100, 107, 102, 97.
Pcm Sparkle() {
    Pcm p(static_cast<size_t>(kRate * 2.0f));
    for (int k = 0; k < 8; ++k)
        Note(p, Timbre::Bell, 84.0f + (k * 7) % 12 + (k / 4) * 12,
             static_cast<size_t>(k * 0.08f * kRate), kRate / 6, 0.6f, -0.6f + 0.17f * k, 50 + k);
    FadeEnds(p, 10, kRate / 3);
    p.Normalize(0.7f);
    return p;
}

// Two piano notes seven semitones apart; the second enters an eighth of a second after the first,
// so they overlap.
Pcm SampleTone() {
    Pcm p(static_cast<size_t>(kRate * 0.8f));
    Note(p, Timbre::Piano, 72, 0, kRate / 4, 1.0f, 0, 9);
    Note(p, Timbre::Piano, 79, kRate / 8, kRate / 4, 0.8f, 0, 10);
    FadeEnds(p, 10, kRate / 10);
    p.Normalize(0.7f);
    return p;
}

// Rain: filtered noise with random drops; the ends are cross-faded so it loops.
Pcm Rain(float seconds) {
    // Renders half a second beyond the loop length; that surplus is blended into the start below.
    const size_t n = static_cast<size_t>(kRate * seconds), fade = kRate / 2;
    Pcm p(n + fade);
    Rng rng(88);
    float l1 = 0, l2 = 0;
    for (size_t i = 0; i < p.Frames(); ++i) {
        // Each channel has its own noise and filter state, which makes the rain sound wide instead
        // of centred.
        l1 += (rng.Range(-1, 1) - l1) * 0.35f;
        l2 += (rng.Range(-1, 1) - l2) * 0.35f;
        p.l[i] += l1 * 0.3f;
        p.r[i] += l2 * 0.3f;
        // A zero starts a drop: a short decaying sine at a random pitch and position, cut off if
        // it would run past the buffer.
        if (rng.Int(1400) == 0) {
            float pan = rng.Range(-1, 1), f = rng.Range(1500, 4000);
            for (size_t j = 0; j < 600 && i + j < p.Frames(); ++j)
                p.Add(i + j, std::sin(kTwoPi * f * j / kRate) * std::exp(-float(j) / 90) * 0.3f,
                      pan);
        }
    }
    // At i = 0 the result is purely frame n, the natural successor of frame n - 1, so the jump
    // from the end back to the start is continuous. The start's own sound then takes over
    // linearly.
    for (size_t i = 0; i < fade; ++i) {
        float k = float(i) / fade;
        p.l[i] = p.l[i] * k + p.l[n + i] * (1 - k);
        p.r[i] = p.r[i] * k + p.r[n + i] * (1 - k);
    }
    // Drops the surplus only after it has been blended in; both channels must keep the same
    // length.
    p.l.resize(n);
    p.r.resize(n);
    p.Normalize(0.6f);
    return p;
}

// Bell notes from a fixed set of pitches start at random gaps of 0.2 to 0.7 s. None starts in the
// last 1.5 s, which leaves room for a note of about 0.83 s including its release.
Pcm WindChime(float seconds) {
    Pcm p(static_cast<size_t>(kRate * seconds));
    Rng rng(21);
    const int scale[6] = {79, 81, 84, 86, 88, 91};
    for (float t = 0.1f; t < seconds - 1.5f; t += rng.Range(0.2f, 0.7f))
        Note(p, Timbre::Bell, float(scale[rng.Int(6)]), static_cast<size_t>(t * kRate), kRate / 3,
             rng.Range(0.3f, 0.7f), rng.Range(-0.8f, 0.8f), rng.Next());
    FadeEnds(p, 10, kRate);
    p.Normalize(0.7f);
    return p;
}

}  // namespace

// Renders, encodes and writes each clip in turn. The serial and seed counters advance in call
// order, so a clip inserted in the middle changes the numbers of those after it.
void WriteSounds(Output& out) {
    // Each Ogg file takes the next stream serial, starting with 2000 for the chime; WAV and MP3
    // files take none.
    int serial = 2000;
    auto ogg = [&](const std::string& path, const Pcm& pcm) {
        out.Write(path, EncodeOgg(pcm, 0.1f, serial++));
    };

    // Sound effects.
    out.Write("se/click.wav", EncodeWav16(Click()));
    out.Write("se/knock.wav", EncodeWav16(Knock()));
    ogg("se/chime.ogg", Chime());
    ogg("se/footsteps.ogg", Footsteps());
    ogg("se/whoosh.ogg", Whoosh());
    ogg("se/sparkle.ogg", Sparkle());
    ogg("se/se-sample.ogg", SampleTone());
    out.Write("se/rain_loop.wav", EncodeImaAdpcmWav(Rain(12.0f)));
    {
        Pcm chimes = WindChime(10.0f);
        // The same MP3 bytes are written twice, bare and inside a WAV container. Both calls take
        // the bitrate 128, so change them together.
        std::vector<std::uint8_t> mp3 = EncodeMp3(chimes, 128);
        out.Write("se/windchime.mp3", mp3);
        out.Write("se/windchime_mp3.wav",
                  WrapMp3InWav(mp3, 128, static_cast<int>(chimes.Frames())));
    }

    // Voices of the three characters.
    struct Line {
        const Speaker* sp;
        const char* file;
        const char* text;
        int contour;
    } lines[] = {
        {&kHiyori, "voice/hiyori_001.ogg", "ohayou!", 2},
        {&kHiyori, "voice/hiyori_002.ogg", "ne, kiite kiite", 2},
        {&kHiyori, "voice/hiyori_003.ogg", "hontou ni", 1},
        {&kHiyori, "voice/hiyori_004.ogg", "arigatou", 0},
        {&kRen, "voice/ren_001.ogg", "aa, sou da na", 0},
        {&kRen, "voice/ren_002.ogg", "ki ni suru na", 0},
        {&kRen, "voice/ren_003.ogg", "iku zo", 2},
        {&kRen, "voice/ren_004.ogg", "dou shita", 1},
        {&kMio, "voice/mio_001.ogg", "sou ne", 0},
        {&kMio, "voice/mio_002.ogg", "tsuki ga kirei", 0},
        {&kMio, "voice/mio_003.ogg", "mata ashita", 1},
    };
    // The eleven lines use seeds 100 to 110 and mio_004 uses 111, clear of the 300, 400 and 500
    // ranges below.
    std::uint32_t seed = 100;
    // Voices are stored as they usually are: one channel at 22.05 kHz.
    auto voice = [&](const std::string& path, const Pcm& pcm) { ogg(path, pcm.MonoHalfRate()); };
    for (const Line& l : lines) voice(l.file, Speak(*l.sp, l.text, l.contour, seed++));
    // One voice as IMA ADPCM WAVE so that decoder is used in play.
    out.Write("voice/mio_004.wav",
              EncodeImaAdpcmWav(Speak(kMio, "arigatou", 0, seed++).MonoHalfRate()));

    // Brand and title calls: seven speakers each, picked at random by the title.
    const Speaker* seven[7] = {&kHiyori,    &kRen,       &kMio,      &kOthers[0],
                               &kOthers[1], &kOthers[2], &kOthers[4]};
    // File numbers start at 1 and follow the array order. Parse ignores the '!', so the title call
    // differs from the logo call only in contour and seed.
    for (int k = 0; k < 7; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "voice/logo_se%03d.ogg", k + 1);
        voice(name, Speak(*seven[k], "verunaaru", 0, 300 + k));
        std::snprintf(name, sizeof name, "voice/title_se%03d.ogg", k + 1);
        voice(name, Speak(*seven[k], "verunaaru!", 2, 400 + k));
    }
    // Volume samples of the eight voice sliders.
    const Speaker* eight[8] = {&kHiyori,    &kRen,       &kMio,       &kOthers[0],
                               &kOthers[1], &kOthers[2], &kOthers[3], &kOthers[4]};
    // The sample number is the position in the array plus one, so the array order decides which
    // voice each file holds.
    for (int k = 0; k < 8; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "voice/voice-sample%02d.ogg", k + 1);
        voice(name, Speak(*eight[k], "koe no ookisa", 0, 500 + k));
    }
}

}  // namespace demo
