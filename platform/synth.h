// Sound synthesis for clips made by code: tones with partials, pitch glides and smooth
// envelopes, filtered noise, and the step to 16-bit PCM.
//
// Everything is mixed into float buffers at one rate. Every tone and noise burst starts and
// ends at zero amplitude through raised-cosine ramps, so no note edge clicks. A buffer can be
// treated as a ring (wrap), so that a loop's tails run on into its start and the loop point
// is seamless by construction.
// Sines come from a short polynomial (error below 4e-6) over blocks of samples that the
// compiler turns into vector code, so that a game's sounds are made in milliseconds.
// Dependencies: platform/expmath.h (its exp and pow) and the standard library.
#pragma once

#include <cstdint>
#include <vector>

namespace tp::synth {

inline constexpr int kRate = 44100;

using Buffer = std::vector<float>;

// Samples in a span of seconds at kRate.
inline int SamplesOf(double seconds) {
  return static_cast<int>(seconds * kRate + 0.5);
}
// The frequency of a MIDI note number (69 is A 440 Hz).
float MidiHz(float note);

struct Partial {
  float ratio = 1;     // of the tone's frequency
  float amp = 1;       // of the tone's amplitude
  float decayMul = 1;  // the partial's decay time as a share of the tone's
};

struct Tone {
  double start = 0;     // seconds into the buffer
  double length = 0.2;  // seconds, release included
  float freq = 440;     // Hz at the start
  float glideTo = 0;    // Hz at the end, exponential glide; 0: none
  float amp = 0.5f;
  float attack = 0.005f;          // raised-cosine rise, seconds
  float decay = 0;                // exponential decay time constant, seconds; 0: none
  float release = 0.02f;          // raised-cosine fall at the end, seconds
  float detuneCents = 0;          // each partial is doubled, one voice up and one down (a chorus)
  std::vector<Partial> partials;  // none: the fundamental alone
};

struct Noise {
  double start = 0;
  double length = 0.1;
  float amp = 0.3f;
  float attack = 0.002f;
  float decay = 0;
  float release = 0.01f;
  float lowpassHz = 8000;  // one-pole low-pass corner at the start
  float lowpassToHz = 0;   // ... and at the end (a sweep); 0: fixed
  float highpassHz = 40;   // one-pole high-pass corner
  uint32_t seed = 1;
};

// The envelope of a note of that length at time t into it (0 outside).
float Envelope(double t, double length, float attack, float decay, float release);

// Adds to buf, growing it as needed; with wrap the buffer's size is kept and what passes its
// end is added at its start.
void AddTone(Buffer& buf, const Tone& tone, bool wrap = false);
void AddNoise(Buffer& buf, const Noise& noise, bool wrap = false);
// Adds src into dst at offset (samples), as AddTone does.
void AddBuffer(Buffer& dst, const Buffer& src, long offset, float gain, bool wrap = false);

// A one-pole low-pass over the whole buffer (ring-aware when wrap: run twice round).
void LowPass(Buffer& buf, float cornerHz, bool wrap = false);

// Removes the mean (a ring's as a constant, a one-shot's so that its ends stay at zero),
// scales the peak to `peak` (0..1 of full scale) and rounds to 16 bits.
std::vector<int16_t> ToPcm(Buffer buf, float peak, bool ring = false);

}  // namespace tp::synth
