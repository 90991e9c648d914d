/*
 * Generates notes and drum hits sample by sample and mixes them into a caller's Pcm at a given
 * frame, so that overlapping sounds add up. Note picks a synthesis method by timbre: the plucked
 * string has its own loop, while the others share one that advances phases and decay factors. The
 * echo and the fades rework the whole buffer in place, so they belong after the notes have been
 * mixed.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Image.h"  // Rng

namespace demo {

namespace {
constexpr float kTwoPi = 6.28318531f;

// Table sine with linear interpolation: plenty for synthesis, and far
// cheaper than the library call in the per-sample loops.
struct SineTable {
    // Must stay a power of two, because Sin wraps its index with a bit mask.
    static constexpr int kSize = 8192;
    // The extra entry repeats the start of the cycle, so interpolation can read a + 1 at the last
    // index.
    float v[kSize + 1];
    SineTable() {
        for (int i = 0; i <= kSize; ++i)
            v[i] = static_cast<float>(std::sin(i * 6.283185307179586 / kSize));
    }
};
const SineTable g_sine;

// Takes radians, negative ones included, since FM can push the phase below zero. For minus a
// quarter turn the index is -2048, the mask turns it into 6144, and the table gives -1.
inline float Sin(float x) {
    float p = x * (SineTable::kSize / kTwoPi);
    int i = static_cast<int>(p);
    // The cast truncates towards zero, so negative fractions need one step down: -0.25 becomes
    // index -1 with fraction 0.75.
    if (p < static_cast<float>(i)) --i;
    float f = p - static_cast<float>(i);
    int a = i & (SineTable::kSize - 1);
    return g_sine.v[a] + (g_sine.v[a + 1] - g_sine.v[a]) * f;
}
}  // namespace

// Note 69 is 440 Hz and twelve steps double it, so 81 gives 880 Hz. Fractional notes work too.
float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

void Note(Pcm& pcm, Timbre t, float midi, size_t start, size_t len, float vel, float pan,
          std::uint32_t seed) {
    const float f = MidiHz(midi);
    const float sr = float(kRate);
    // Pads and strings fade for 0.6 s after len, piano, bell and pluck for 0.5 s, flute and bass
    // for 0.25 s.
    size_t release =
        static_cast<size_t>(sr * (t == Timbre::Pad || t == Timbre::Strings ? 0.6f : 0.25f));
    if (t == Timbre::Piano || t == Timbre::Bell || t == Timbre::Pluck)
        release = static_cast<size_t>(sr * 0.5f);
    const size_t total = len + release;
    // Mixing in the pitch gives different notes different noise even under the same seed. The
    // unsigned product may wrap, which is well defined.
    Rng rng(seed * 2654435761u + static_cast<std::uint32_t>(midi * 100));

    if (t == Timbre::Pluck) {
        // Karplus-Strong string: a noise burst circulating in a damped delay line.
        size_t period = std::max<size_t>(2, static_cast<size_t>(sr / f));
        std::vector<float> line(period);
        for (float& s : line) s = rng.Range(-1, 1);
        float prev = 0;
        for (size_t i = 0; i < total; ++i) {
            size_t k = i % period;
            float cur = line[k];
            // Averaging neighbours damps high harmonics faster than low ones, and 0.996 adds a
            // small overall loss. With cur 0.8 and prev 0.4 the line stores 0.5976.
            line[k] = 0.996f * 0.5f * (cur + prev);
            prev = cur;
            float env = i < len ? 1.0f : std::max(0.0f, 1.0f - float(i - len) / release);
            pcm.Add(start + i, cur * vel * 0.5f * env, pan);
        }
        return;
    }

    // Phases in radians. ph is the main oscillator; ph2 is the FM modulator for piano and bell and
    // the second saw for pads and strings, which also use ph3.
    float ph = 0, ph2 = 0, ph3 = 0, lp = 0;
    const float dt = 1.0f / sr;
    // Exponential decays advanced by multiplication instead of exp() per sample.
    float d1 = 1, d2 = 1;
    float k1 = 1, k2 = 1;
    switch (t) {
        case Timbre::Piano:
            k1 = std::exp(-5.0f * dt), k2 = std::exp(-2.2f * dt);
            break;
        case Timbre::Bell:
            k1 = std::exp(-3.0f * dt), k2 = std::exp(-1.6f * dt);
            break;
        case Timbre::Bass:
            k1 = std::exp(-4.0f * dt);
            break;
        default:
            break;
    }
    for (size_t i = 0; i < total; ++i) {
        float time = i * dt;
        float rel = i < len ? 1.0f : std::max(0.0f, 1.0f - float(i - len) / release);
        float s = 0, env = 1;
        switch (t) {
            case Timbre::Piano: {
                // The modulation depth shrinks with d1, so the tone starts bright and mellows
                // faster than it fades.
                float idx = 1.6f * d1;
                float mod = Sin(ph2) * idx;
                s = Sin(ph + mod) * 0.8f + 0.2f * Sin(2 * ph);
                env = std::min(1.0f, time * 400.0f) * d2;
                ph2 += kTwoPi * f * dt;
                break;
            }
            case Timbre::Bell: {
                float idx = 3.0f * d1;
                s = Sin(ph + Sin(ph2) * idx);
                env = std::min(1.0f, time * 600.0f) * d2;
                // A modulator at 3.5 times the pitch creates partials that are not whole multiples
                // of it, hence the metallic sound.
                ph2 += kTwoPi * f * 3.5f * dt;
                break;
            }
            case Timbre::Flute: {
                float vib = 1.0f + 0.006f * Sin(kTwoPi * 5.2f * time) * std::min(1.0f, time * 2);
                float tri =
                    2.0f * std::fabs(2.0f * (ph / kTwoPi - std::floor(ph / kTwoPi + 0.5f))) - 1.0f;
                s = 0.7f * Sin(ph) + 0.3f * tri + 0.04f * rng.Range(-1, 1);
                env = std::min(1.0f, time * 20.0f);
                // Adds only the vibrato's deviation; the base step follows at the end of the loop,
                // as for the other timbres.
                ph += kTwoPi * f * (vib - 1.0f) * dt;
                break;
            }
            case Timbre::Pad:
            case Timbre::Strings: {
                float vib = t == Timbre::Strings ? 0.004f * Sin(kTwoPi * 5.5f * time) : 0.0f;
                // Truncation can stand in for floor here because these phases only grow from zero.
                auto saw = [](float p) {
                    float u = p * (1.0f / kTwoPi) + 0.5f;
                    return 2.0f * (u - static_cast<float>(static_cast<int>(u)) - 0.5f);
                };
                float raw = (saw(ph) + saw(ph2) + saw(ph3)) / 3.0f;
                lp += (raw - lp) * (t == Timbre::Pad ? 0.06f : 0.12f);
                s = lp * 1.4f;
                env = std::min(1.0f, time / (t == Timbre::Pad ? 0.5f : 0.25f));
                // The outer saws sit 0.4% above and below the pitch, 441.76 and 438.24 Hz around
                // 440, and beat slowly against the middle one.
                ph2 += kTwoPi * f * (1.004f + vib) * dt;
                ph3 += kTwoPi * f * (0.996f - vib) * dt;
                break;
            }
            case Timbre::Bass:
                s = Sin(ph) + 0.25f * Sin(2 * ph);
                // The level settles at 0.6 instead of dying away, so a long bass note holds until
                // its release.
                env = std::min(1.0f, time * 200.0f) * (0.6f + 0.4f * d1);
                break;
            case Timbre::Pluck:
                break;
        }
        d1 *= k1;
        d2 *= k2;
        ph += kTwoPi * f * dt;
        // Wrapping keeps the phase small: a float grows coarser with size, and the table lookup
        // would lose its fraction.
        if (ph > 1000.0f) ph = std::fmod(ph, kTwoPi);
        if (ph2 > 1000.0f) ph2 = std::fmod(ph2, kTwoPi);
        if (ph3 > 1000.0f) ph3 = std::fmod(ph3, kTwoPi);
        pcm.Add(start + i, s * env * rel * vel * 0.3f, pan);
    }
}

// The pitch drops from 155 Hz towards 45 Hz. Phase is accumulated step by step so that the
// changing frequency causes no jumps.
void Kick(Pcm& pcm, size_t start, float vel) {
    float ph = 0;
    for (size_t i = 0; i < size_t(kRate * 0.3f); ++i) {
        float t = float(i) / kRate;
        float f = 45.0f + 110.0f * std::exp(-t * 30.0f);
        ph += kTwoPi * f / kRate;
        pcm.Add(start + i, std::sin(ph) * std::exp(-t * 9.0f) * vel * 0.6f, 0);
    }
}

// High-passed noise for the rattle plus a 190 Hz sine for the body, which decays faster than the
// noise.
void Snare(Pcm& pcm, size_t start, float vel, std::uint32_t seed) {
    Rng rng(seed);
    float hp = 0, prev = 0;
    for (size_t i = 0; i < size_t(kRate * 0.2f); ++i) {
        float t = float(i) / kRate;
        float n = rng.Range(-1, 1);
        hp = 0.7f * (hp + n - prev);
        prev = n;
        float s = hp * std::exp(-t * 18.0f) * 0.5f +
                  std::sin(kTwoPi * 190.0f * t) * std::exp(-t * 25.0f) * 0.4f;
        pcm.Add(start + i, s * vel * 0.5f, 0.1f);
    }
}

// The difference of successive noise samples keeps mainly the high frequencies, and the fast decay
// makes it a tick.
void HiHat(Pcm& pcm, size_t start, float vel, std::uint32_t seed) {
    Rng rng(seed);
    float prev = 0;
    for (size_t i = 0; i < size_t(kRate * 0.06f); ++i) {
        float t = float(i) / kRate;
        float n = rng.Range(-1, 1);
        float s = n - prev;
        prev = n;
        pcm.Add(start + i, s * std::exp(-t * 70.0f) * vel * 0.18f, 0.35f);
    }
}

void LoopEcho(Pcm& pcm, size_t delay, float feedback, float mix) {
    const size_t n = pcm.Frames();
    // An empty buffer would make the modulo below divide by zero.
    if (n == 0 || delay == 0) return;
    std::vector<float> el(n, 0.0f), er(n, 0.0f);
    // Two passes around the loop so the echo of the end reaches the start.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            // Wraps backwards around the loop and accepts delays longer than it: with n = 100,
            // delay = 130 and i = 10, j is 80.
            size_t j = (i + n - delay % n) % n;
            // ping-pong: left feeds right and right feeds left
            float inL = pcm.l[j] + er[j] * feedback, inR = pcm.r[j] + el[j] * feedback;
            // Each repeat is scaled by half of feedback. The second pass overwrites the first, now
            // reading echoes already filled in at the end of the buffer.
            el[i] = inR * 0.5f;
            er[i] = inL * 0.5f;
        }
    for (size_t i = 0; i < n; ++i) {
        pcm.l[i] += el[i] * mix;
        pcm.r[i] += er[i] * mix;
    }
}

// Linear ramps that silence the first and last frame. A length of zero skips its loop, and so the
// division too; one longer than the buffer stops early without reaching full level.
void FadeEnds(Pcm& pcm, size_t in, size_t out) {
    const size_t n = pcm.Frames();
    for (size_t i = 0; i < std::min(in, n); ++i) {
        float k = float(i) / in;
        pcm.l[i] *= k;
        pcm.r[i] *= k;
    }
    for (size_t i = 0; i < std::min(out, n); ++i) {
        float k = float(i) / out;
        pcm.l[n - 1 - i] *= k;
        pcm.r[n - 1 - i] *= k;
    }
}

}  // namespace demo
