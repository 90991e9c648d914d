// Small synthesiser: notes rendered additively into a Pcm buffer.
#pragma once

#include <cstdint>

#include "Audio.h"

namespace demo {

float MidiHz(float note);

enum class Timbre {
    Piano,    // FM electric piano, decaying
    Bell,     // bright FM bell
    Flute,    // soft triangle with breath and vibrato
    Pad,      // detuned saws, slow attack, gently filtered
    Bass,     // round sine bass
    Pluck,    // plucked string (Karplus-Strong)
    Strings,  // bowed, slow attack, vibrato
};

// Renders one note starting at frame `start` lasting `len` frames (plus its
// release) with velocity 0..1 and stereo position pan -1..1.
void Note(Pcm& pcm, Timbre t, float midi, size_t start, size_t len, float vel, float pan,
          std::uint32_t seed = 1);

void Kick(Pcm& pcm, size_t start, float vel);
void Snare(Pcm& pcm, size_t start, float vel, std::uint32_t seed);
void HiHat(Pcm& pcm, size_t start, float vel, std::uint32_t seed);

// A stereo echo that wraps its tail to the start, so looped music joins
// without a seam.
void LoopEcho(Pcm& pcm, size_t delay, float feedback, float mix);
// Fades in and out at the ends (for one-shot sounds).
void FadeEnds(Pcm& pcm, size_t in, size_t out);

}  // namespace demo
