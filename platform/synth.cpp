#include "platform/synth.h"

#include <algorithm>
#include <cmath>

#include "platform/expmath.h"

namespace tp::synth {

namespace {

// Our own exp and pow (platform/expmath.h), not the C library's: the same on every platform.
using expmath::Exp;
using expmath::Pow;

// 2^x.
inline double Exp2(double x) {
  return Exp(x * 0.69314718055994531);
}

constexpr double kPi = 3.14159265358979323846;
// Inner loops run over blocks of a fixed length, which the compiler turns into vector code.
constexpr int kBlock = 64;

// sin(2 pi p) for p in [-0.5, 0.5] cycles: folded onto [-1/4, 1/4] and a Taylor polynomial
// to the 11th power there (error below 4e-6, under the 16-bit step). No branches, so blocks
// of it become vector code.
inline float SinCycles(float p) {
  const float y = std::copysign(0.25f - std::fabs(0.25f - std::fabs(p)), p);
  const float x = y * 6.28318531f;
  const float x2 = x * x;
  return x * (1.f + x2 * (-1.f / 6 +
                          x2 * (1.f / 120 + x2 * (-1.f / 5040 +
                                                  x2 * (1.f / 362880 + x2 * (-1.f / 39916800))))));
}

// A phase in 1/2^32 of a cycle wraps by itself; read as signed it is [-0.5, 0.5) cycles.
inline float SinPhase(uint32_t phase) {
  return SinCycles(static_cast<float>(static_cast<int32_t>(phase)) * 2.3283064365e-10f);
}

inline double PhaseStep(double hz) {
  return hz / kRate * 4294967296.0;
}

// 0 at x <= 0, 1 at x >= 1: sin^2(pi x / 2) between.
inline float RaisedCosine(float x) {
  const float s = SinCycles(std::clamp(x, 0.f, 1.f) * 0.25f);
  return s * s;
}

inline long Place(long i, long size) {
  i %= size;
  return i < 0 ? i + size : i;
}

void Reserve(Buffer& buf, long end, bool wrap) {
  if (!wrap && end > static_cast<long>(buf.size())) buf.resize(static_cast<size_t>(end), 0.f);
}

// The rise and fall of a note of n samples, times amp: flat between the two ramps. Worked
// in whole blocks (past a ramp's end the raised cosine is 1, so the overrun changes nothing).
std::vector<float> Ramps(long n, float attack, float release, float amp) {
  const int rise = static_cast<int>(std::min(n, static_cast<long>(attack * kRate)));
  const int fall = static_cast<int>(std::min(n, static_cast<long>(release * kRate)));
  const int pad = kBlock * ((std::max(rise, fall) + kBlock - 1) / kBlock);
  // The note sits at [pad, pad + n) in a buffer with a block's worth of room either side.
  std::vector<float> env(static_cast<size_t>(n + 2 * pad), amp);
  float* e = env.data() + pad;
  const float riseStep = rise > 0 ? 1.f / (attack * kRate) : 0.f;
  for (int b = 0; b < rise; b += kBlock)
    for (int k = 0; k < kBlock; ++k)
      e[b + k] *= RaisedCosine((static_cast<float>(b + k) + 0.5f) * riseStep);
  const float fallStep = fall > 0 ? 1.f / (release * kRate) : 0.f;
  float* end = e + n - 1;  // the last sample; the fall runs backwards from it
  for (int b = 0; b < fall; b += kBlock)
    for (int k = 0; k < kBlock; ++k)
      end[-(b + k)] *= RaisedCosine((static_cast<float>(b + k) + 0.5f) * fallStep);
  env.erase(env.begin() + pad + n, env.end());
  env.erase(env.begin(), env.begin() + pad);
  return env;
}

// One oscillator of a steady tone: its phase and step, its level and its fall a sample.
struct Voice {
  Voice(uint32_t phase0, uint32_t step0, float level0, float fallPerSample)
      : phase(phase0), step(step0), level(level0) {
    decay[0] = 1;
    for (int k = 1; k < kBlock; ++k) decay[k] = decay[k - 1] * fallPerSample;
    blockFall = decay[kBlock - 1] * fallPerSample;
    for (int k = 0; k < kBlock; ++k) offsets[k] = static_cast<uint32_t>(k) * step;
  }
  uint32_t phase, step;
  float level, blockFall;
  float decay[kBlock];       // the fall within a block, sample by sample
  uint32_t offsets[kBlock];  // the phase within a block
};

// A note's rise and fall, as AddSteady works them out block by block.
struct Shape {
  Shape(long samples, float attack, float release, float amplitude) : n(samples), amp(amplitude) {
    rise = std::min(n, static_cast<long>(attack * kRate));
    fall = std::min(n, static_cast<long>(release * kRate));
    // No ramp: a step so large that the ramp is 1 from the first sample.
    riseStep = rise > 0 ? 1.f / (attack * kRate) : 1e9f;
    fallStep = fall > 0 ? 1.f / (release * kRate) : 1e9f;
  }
  // The envelope of the block starting at i0 (samples past n are never used).
  void Block(long i0, float* e) const {
    if (i0 >= rise && i0 + kBlock <= n - fall) {
      for (int k = 0; k < kBlock; ++k) e[k] = amp;
      return;
    }
    const auto first = static_cast<float>(i0), last = static_cast<float>(n - 1 - i0);
    for (int k = 0; k < kBlock; ++k) {
      const auto kf = static_cast<float>(k);
      e[k] = amp * RaisedCosine((first + kf + 0.5f) * riseStep) *
             RaisedCosine((last - kf + 0.5f) * fallStep);
    }
  }
  long n, rise, fall;
  float riseStep, fallStep, amp;
};

// The sum of steady voices under the note's shape, into out (n samples). Block by block,
// every voice in turn, so that the note is written once while its block sits in the
// first-level cache.
void AddSteady(float* out, const Shape& shape, std::vector<Voice>& voices) {
  float sum[kBlock], env[kBlock];
  const long n = shape.n;
  for (long i = 0; i < n; i += kBlock) {
    const int len = static_cast<int>(std::min<long>(kBlock, n - i));
    for (float& v : sum) v = 0;
    for (Voice& v : voices) {
      const uint32_t phase = v.phase;
      const float level = v.level;
      const float* decay = v.decay;
      const uint32_t* offsets = v.offsets;
      for (int k = 0; k < kBlock; ++k)
        sum[k] += SinCycles(static_cast<float>(static_cast<int32_t>(phase + offsets[k])) *
                            2.3283064365e-10f) *
                  (level * decay[k]);
      v.phase += static_cast<uint32_t>(kBlock) * v.step;
      v.level *= v.blockFall;
    }
    shape.Block(i, env);
    if (len == kBlock) {
      float* __restrict o = out + i;
      for (int k = 0; k < kBlock; ++k) o[k] += sum[k] * env[k];
    } else {
      for (int k = 0; k < len; ++k) out[i + k] += sum[k] * env[k];
    }
  }
}

}  // namespace

float MidiHz(float note) {
  return 440.f * static_cast<float>(Exp2((note - 69.f) / 12.f));
}

float Envelope(double t, double length, float attack, float decay, float release) {
  if (t < 0 || t >= length) return 0.f;
  float e = attack > 0 ? RaisedCosine(static_cast<float>(t / attack)) : 1.f;
  if (decay > 0) e *= static_cast<float>(Exp(-t / decay));
  if (release > 0) e *= RaisedCosine(static_cast<float>((length - t) / release));
  return e;
}

void AddTone(Buffer& buf, const Tone& tone, bool wrap) {
  const long n = SamplesOf(tone.length);
  if (n <= 0 || (wrap && buf.empty())) return;

  // The note is made on its own, then added where it sounds (wrapping in runs).
  Buffer note(static_cast<size_t>(n), 0.f);
  const Shape shape(n, tone.attack, tone.release, tone.amp);
  std::vector<float> env;  // for the glides only
  const double glide = tone.glideTo > 0 ? Pow(tone.glideTo / tone.freq, 1.0 / n) : 1.0;
  const int voices = tone.detuneCents != 0 ? 2 : 1;
  static const std::vector<Partial> kFundamental = {Partial{}};
  std::vector<Voice> steady;
  for (const Partial& p : tone.partials.empty() ? kFundamental : tone.partials) {
    // Per-sample decay as a multiplier: exp(-1 / (rate * tau)).
    const float tau = tone.decay * p.decayMul;
    const float fall = tau > 0 ? static_cast<float>(Exp(-1.0 / (kRate * tau))) : 1.f;
    for (int v = 0; v < voices; ++v) {
      const double cents = voices == 2 ? (v == 0 ? tone.detuneCents : -tone.detuneCents) : 0;
      const double step0 = PhaseStep(tone.freq * p.ratio * Exp2(cents / 1200.0));
      if (step0 >= 2147483648.0) continue;  // above half the rate: it would alias
      // The two voices of a chorus pair start a quarter cycle apart, so they never cancel.
      const uint32_t phase0 = v == 0 ? 0u : 0x40000000u;
      const float level = p.amp / static_cast<float>(voices);
      if (glide == 1.0) {
        steady.emplace_back(phase0, static_cast<uint32_t>(step0), level, fall);
        continue;
      }
      if (env.empty()) env = Ramps(n, tone.attack, tone.release, tone.amp);
      uint32_t phase = phase0;
      float l = level;
      double step = step0;
      for (long i = 0; i < n && step < 2147483648.0; ++i) {
        note[static_cast<size_t>(i)] += SinPhase(phase) * env[static_cast<size_t>(i)] * l;
        phase += static_cast<uint32_t>(step);
        l *= fall;
        step *= glide;
      }
    }
  }
  AddSteady(note.data(), shape, steady);
  if (!wrap && buf.empty() && tone.start <= 0)
    buf = std::move(note);
  else
    AddBuffer(buf, note, SamplesOf(tone.start), 1.f, wrap);
}

void AddNoise(Buffer& buf, const Noise& noise, bool wrap) {
  const long n = SamplesOf(noise.length);
  if (n <= 0 || (wrap && buf.empty())) return;
  Buffer burst(static_cast<size_t>(n), 0.f);
  uint32_t x = noise.seed ? noise.seed : 1u;
  float low = 0, highIn = 0, highOut = 0;
  const float hpA = static_cast<float>(Exp(-2.0 * kPi * noise.highpassHz / kRate));
  const double lpEnd = noise.lowpassToHz > 0 ? noise.lowpassToHz : noise.lowpassHz;
  const double lpGlide = Pow(lpEnd / noise.lowpassHz, 1.0 / n);
  double corner = noise.lowpassHz;
  const float fall =
      noise.decay > 0 ? static_cast<float>(Exp(-1.0 / (kRate * noise.decay))) : 1.f;
  float level = 1;
  const std::vector<float> env = Ramps(n, noise.attack, noise.release, noise.amp);
  for (long i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const float white = static_cast<float>(static_cast<int32_t>(x)) * (1.f / 2147483648.f);
    const float lpA = static_cast<float>(Exp(-2.0 * kPi * std::min(corner, 20000.0) / kRate));
    low = white + (low - white) * lpA;
    highOut = hpA * (highOut + low - highIn);
    highIn = low;
    corner *= lpGlide;
    burst[static_cast<size_t>(i)] = highOut * env[static_cast<size_t>(i)] * level;
    level *= fall;
  }
  AddBuffer(buf, burst, SamplesOf(noise.start), 1.f, wrap);
}

void AddBuffer(Buffer& dst, const Buffer& src, long offset, float gain, bool wrap) {
  if (src.empty() || (wrap && dst.empty())) return;
  const long n = static_cast<long>(src.size());
  Reserve(dst, offset + n, wrap);
  const long size = static_cast<long>(dst.size());
  if (!wrap) {
    const long skip = std::max(0L, -offset);
    float* __restrict d = dst.data() + offset + skip;
    const float* __restrict s = src.data() + skip;
    for (long k = 0, run = n - skip; k < run; ++k) d[k] += s[k] * gain;
    return;
  }
  for (long i = 0; i < n;) {
    const long at = Place(offset + i, size);
    const long run = std::min(n - i, size - at);
    float* __restrict d = dst.data() + at;
    const float* __restrict s = src.data() + i;
    for (long k = 0; k < run; ++k) d[k] += s[k] * gain;
    i += run;
  }
}

void LowPass(Buffer& buf, float cornerHz, bool wrap) {
  if (buf.empty()) return;
  const float a = static_cast<float>(Exp(-2.0 * kPi * cornerHz / kRate));
  float y = 0;
  // A ring's filter starts as it would stand at the loop point: run over its last samples
  // first (a thousand samples settle any corner above 50 Hz).
  if (wrap)
    for (size_t i = buf.size() - std::min<size_t>(buf.size(), 1000); i < buf.size(); ++i)
      y = buf[i] + (y - buf[i]) * a;
  for (float& s : buf) {
    y = s + (y - s) * a;
    s = y;
  }
}

std::vector<int16_t> ToPcm(Buffer buf, float peak, bool ring) {
  std::vector<int16_t> out(buf.size());
  if (buf.empty()) return out;
  double mean = 0;
  for (float s : buf) mean += s;
  mean /= static_cast<double>(buf.size());
  // A ring loses its mean as a constant, which keeps the loop point whole. A one-shot loses
  // it along a sine-squared window (whose mean is one half), so that it still starts and
  // ends at zero.
  const float m = static_cast<float>(mean);
  const float inv = 1.f / static_cast<float>(buf.size());
  float top = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    float w = 1;
    if (!ring) {
      const float x = SinCycles((static_cast<float>(i) + 0.5f) * inv * 0.5f);
      w = 2 * x * x;
    }
    buf[i] -= m * w;
    top = std::max(top, std::fabs(buf[i]));
  }
  const float scale = top > 0 ? peak * 32767.f / top : 0.f;
  for (size_t i = 0; i < buf.size(); ++i) {
    const float v = std::clamp(buf[i] * scale, -32767.f, 32767.f);
    out[i] = static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
  }
  return out;
}

}  // namespace tp::synth
