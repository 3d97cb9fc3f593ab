#include "scene/Sounds.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "platform/synth.h"

namespace tp {

using synth::Buffer;
using synth::MidiHz;
using synth::Noise;
using synth::Partial;
using synth::Tone;

namespace {

// Partials of the voices the effects share: constant data, made by no code at start-up.
using Partials = std::initializer_list<Partial>;
constexpr Partials kSoft = {{1, 1, 1}, {2, 0.2f, 0.6f}};
constexpr Partials kBell = {{1, 1, 1}, {2, 0.35f, 0.5f}, {3, 0.1f, 0.3f}};
// A struck bar: partials off the harmonic series ring brighter and shorter.
constexpr Partials kChime = {{1, 1, 1}, {2.76f, 0.25f, 0.35f}, {5.4f, 0.08f, 0.2f}};
// Odd partials only, soon falling off: a rounded, hollow tone.
constexpr Partials kHollow = {{1, 1, 1}, {3, 0.11f, 0.7f}, {5, 0.04f, 0.5f}};
// A soft horn: the saw's first partials, cut well before they turn harsh.
constexpr Partials kHorn = {{1, 1, 1},     {2, 0.5f, 1}, {3, 0.3f, 1},
                            {4, 0.18f, 1}, {5, 0.1f, 1}, {6, 0.05f, 1}};

Tone Note(double start, float midi, double length, float amp, float decay,
          Partials partials, float attack = 0.003f, float release = 0.03f) {
  Tone t;
  t.start = start;
  t.freq = MidiHz(midi);
  t.length = length;
  t.amp = amp;
  t.decay = decay;
  t.attack = attack;
  t.release = release;
  t.partials = partials;
  return t;
}

std::vector<int16_t> Shoot() {
  Buffer b;
  Tone t = Note(0, 0, 0.16, 0.8f, 0.06f, kSoft, 0.004f, 0.03f);
  t.freq = 320;
  t.glideTo = 620;
  synth::AddTone(b, t);
  synth::AddNoise(b, {.length = 0.12,
                      .amp = 0.15f,
                      .attack = 0.004f,
                      .decay = 0.04f,
                      .release = 0.02f,
                      .lowpassHz = 3000,
                      .lowpassToHz = 800,
                      .highpassHz = 300,
                      .seed = 11});
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> Kick() {
  Buffer b;
  Tone body = Note(0, 0, 0.16, 1.f, 0.045f, {{1, 1, 1}}, 0.001f, 0.02f);
  body.freq = 190;
  body.glideTo = 75;
  synth::AddTone(b, body);
  Tone wood = Note(0, 0, 0.08, 0.35f, 0.018f, {{1, 1, 1}, {2.3f, 0.4f, 0.6f}}, 0.001f, 0.01f);
  wood.freq = 520;
  synth::AddTone(b, wood);
  synth::AddNoise(b, {.length = 0.02,
                      .amp = 0.25f,
                      .attack = 0.001f,
                      .decay = 0.006f,
                      .release = 0.005f,
                      .lowpassHz = 2500,
                      .highpassHz = 200,
                      .seed = 5});
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> Merge() {
  Buffer b;
  Tone t =
      Note(0, 0, 0.2, 0.7f, 0.12f, {{1, 1, 1}, {2, 0.3f, 0.7f}, {3, 0.1f, 0.5f}}, 0.02f, 0.05f);
  t.freq = 440;
  t.glideTo = 740;
  t.detuneCents = 6;
  synth::AddTone(b, t);
  synth::AddNoise(b, {.length = 0.18,
                      .amp = 0.08f,
                      .attack = 0.05f,
                      .release = 0.1f,
                      .lowpassHz = 1500,
                      .lowpassToHz = 5000,
                      .highpassHz = 800,
                      .seed = 7});
  return synth::ToPcm(std::move(b), 0.4f);
}

std::vector<int16_t> ChangeValue() {
  Buffer b;
  synth::AddTone(b, Note(0, 76, 0.35, 0.6f, 0.12f, kBell));
  synth::AddTone(b, Note(0.07, 81, 0.35, 0.6f, 0.12f, kBell));
  return synth::ToPcm(std::move(b), 0.4f);
}

std::vector<int16_t> MaxBall() {
  Buffer b;
  const float notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i)
    synth::AddTone(b, Note(0.06 * i, notes[i], 1.0, 0.5f, 0.35f, kChime, 0.002f, 0.15f));
  synth::AddNoise(b, {.start = 0.05,
                      .length = 0.6,
                      .amp = 0.04f,
                      .attack = 0.02f,
                      .decay = 0.2f,
                      .release = 0.2f,
                      .lowpassHz = 12000,
                      .highpassHz = 5000,
                      .seed = 3});
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> AddCoins() {
  Buffer b;
  const Partials coin = {{1, 1, 1}, {3, 0.2f, 0.4f}};
  synth::AddTone(b, Note(0, 95, 0.12, 0.5f, 0.04f, coin, 0.001f, 0.02f));
  synth::AddTone(b, Note(0.05, 100, 0.25, 0.5f, 0.08f, coin, 0.001f, 0.05f));
  return synth::ToPcm(std::move(b), 0.35f);
}

std::vector<int16_t> LevelUp() {
  Buffer b;
  auto horn = [&](double at, float midi, double length, float amp) {
    Tone t = Note(at, midi, length, amp, 0, kHorn, 0.02f, 0.08f);
    t.detuneCents = 4;
    synth::AddTone(b, t);
  };
  horn(0.00, 67, 0.16, 0.5f);
  horn(0.15, 72, 0.16, 0.5f);
  horn(0.30, 76, 0.16, 0.5f);
  horn(0.45, 79, 0.9, 0.55f);
  horn(0.45, 72, 0.9, 0.3f);
  horn(0.45, 76, 0.9, 0.3f);
  synth::AddTone(b, Note(0.45, 96, 0.8, 0.15f, 0.3f, kChime, 0.002f, 0.2f));
  synth::LowPass(b, 4000);
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> ButtonClicked() {
  Buffer b;
  Tone t = Note(0, 0, 0.035, 0.6f, 0.008f, {{1, 1, 1}}, 0.001f, 0.005f);
  t.freq = 1800;
  synth::AddTone(b, t);
  synth::AddNoise(b, {.length = 0.02,
                      .amp = 0.3f,
                      .attack = 0.001f,
                      .decay = 0.004f,
                      .release = 0.004f,
                      .lowpassHz = 6000,
                      .highpassHz = 1500,
                      .seed = 9});
  return synth::ToPcm(std::move(b), 0.35f);
}

std::vector<int16_t> BuyItem() {
  Buffer b;
  synth::AddNoise(b, {.length = 0.03,
                      .amp = 0.3f,
                      .attack = 0.001f,
                      .decay = 0.01f,
                      .release = 0.01f,
                      .lowpassHz = 1800,
                      .highpassHz = 120,
                      .seed = 21});
  synth::AddTone(b, Note(0.04, 93, 0.35, 0.5f, 0.1f, kChime, 0.001f, 0.05f));
  synth::AddTone(b, Note(0.10, 100, 0.5, 0.5f, 0.15f, kChime, 0.001f, 0.1f));
  synth::AddNoise(b, {.start = 0.08,
                      .length = 0.4,
                      .amp = 0.05f,
                      .attack = 0.01f,
                      .decay = 0.12f,
                      .release = 0.1f,
                      .lowpassHz = 14000,
                      .highpassHz = 6000,
                      .seed = 22});
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> HummerCrash() {
  Buffer b;
  Tone thump = Note(0, 0, 0.35, 1.f, 0.09f, {{1, 1, 1}}, 0.001f, 0.05f);
  thump.freq = 110;
  thump.glideTo = 45;
  synth::AddTone(b, thump);
  synth::AddNoise(b, {.length = 0.6,
                      .amp = 0.6f,
                      .attack = 0.001f,
                      .decay = 0.15f,
                      .release = 0.15f,
                      .lowpassHz = 7000,
                      .lowpassToHz = 900,
                      .highpassHz = 150,
                      .seed = 31});
  // Pieces flying: short bursts scattered over the first quarter second.
  const double bits[] = {0.03, 0.07, 0.1, 0.16, 0.21, 0.26};
  uint32_t seed = 40;
  for (double at : bits)
    synth::AddNoise(b, {.start = at,
                        .length = 0.02,
                        .amp = 0.3f,
                        .attack = 0.001f,
                        .release = 0.01f,
                        .lowpassHz = 4000,
                        .highpassHz = 600,
                        .seed = ++seed});
  Tone clang = Note(0, 0, 0.5, 0.25f, 0.12f,
                    {{1, 1, 1}, {1.47f, 0.6f, 0.8f}, {2.09f, 0.4f, 0.6f}, {2.56f, 0.3f, 0.5f}},
                    0.001f, 0.1f);
  clang.freq = 620;
  synth::AddTone(b, clang);
  return synth::ToPcm(std::move(b), 0.45f);
}

std::vector<int16_t> Loose() {
  Buffer b;
  synth::AddTone(b, Note(0.00, 67, 0.45, 0.5f, 0.3f, kHollow, 0.01f, 0.1f));
  synth::AddTone(b, Note(0.35, 64, 0.45, 0.5f, 0.3f, kHollow, 0.01f, 0.1f));
  Tone last = Note(0.70, 60, 1.0, 0.55f, 0.5f, kHollow, 0.01f, 0.4f);
  last.glideTo = MidiHz(58.5f);
  synth::AddTone(b, last);
  return synth::ToPcm(std::move(b), 0.45f);
}

// A shot the full column will not take: two muted knocks on wood, low and soft, so that it
// says "no" without sounding like a fault; its peak stays well under the shot's.
std::vector<int16_t> Refuse() {
  Buffer b;
  for (const auto& [at, hz] : {std::pair{0.0, 210.f}, std::pair{0.075, 165.f}}) {
    Tone knock = Note(at, 0, 0.07, 1.f, 0.018f, {{1, 1, 1}, {2.1f, 0.25f, 0.5f}}, 0.002f, 0.02f);
    knock.freq = hz;
    knock.glideTo = hz * 0.8f;
    synth::AddTone(b, knock);
    synth::AddNoise(b, {.start = at,
                        .length = 0.025,
                        .amp = 0.12f,
                        .attack = 0.001f,
                        .decay = 0.006f,
                        .release = 0.008f,
                        .lowpassHz = 900,
                        .highpassHz = 120,
                        .seed = 51});
  }
  synth::LowPass(b, 1400);
  return synth::ToPcm(std::move(b), 0.2f);
}

std::vector<int16_t> Touch() {
  Buffer b;
  synth::AddTone(b, Note(0, 81, 0.09, 0.5f, 0.025f, {{1, 1, 1}, {2, 0.15f, 0.5f}}, 0.002f, 0.02f));
  return synth::ToPcm(std::move(b), 0.3f);
}

// --- The music: F major, 80 beats a minute, 12 bars of 4 beats, rendered on a ring.
constexpr double kBeat = 60.0 / 80.0;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 12;
static_assert(kBars * kBar == kMusicSeconds);

struct Bar {
  int chord[4];
  int bass;
  struct Step {
    double beat;
    int midi;
    double beats;  // 0: no note (the bar's tune has ended)
  };
  Step melody[4];  // constant data, made by no code at start-up
};

const Bar kSong[kBars] = {
    {{53, 57, 60, 64}, 41, {{0, 72, 1.5}, {1.5, 69, 0.5}, {2, 72, 1}, {3, 74, 1}}},  // Fmaj7
    {{57, 60, 64, 67}, 45, {{0, 76, 2}, {2, 74, 1}, {3, 72, 1}}},                    // Am7
    {{58, 62, 65, 69}, 46, {{0, 74, 1.5}, {1.5, 72, 0.5}, {2, 69, 2}}},              // Bbmaj7
    {{55, 60, 64, 67}, 48, {{0, 67, 1}, {1, 69, 1}, {2, 72, 2}}},                    // C
    {{57, 60, 62, 65}, 50, {{0, 77, 1.5}, {1.5, 76, 0.5}, {2, 74, 2}}},              // Dm7
    {{57, 60, 64, 67}, 45, {{0, 72, 1}, {1, 74, 1}, {2, 76, 2}}},                    // Am7
    {{58, 62, 65, 67}, 43, {{0, 74, 1}, {1, 72, 1}, {2, 70, 1}, {3, 69, 1}}},        // Gm7
    {{55, 60, 64, 67}, 48, {{0, 67, 3}}},                                            // C
    {{53, 57, 60, 64}, 41, {{0, 69, 1}, {1, 72, 1}, {2, 77, 2}}},                    // Fmaj7
    {{57, 60, 62, 65}, 50, {{0, 76, 1}, {1, 74, 1}, {2, 72, 1}, {3, 69, 1}}},        // Dm7
    {{58, 62, 65, 69}, 46, {{0, 70, 1.5}, {1.5, 72, 0.5}, {2, 74, 2}}},              // Bbmaj7
    {{55, 60, 64, 67}, 48, {{0, 72, 2}, {2, 67, 2}}},                                // C
};

// The music, made a bar at a time (a tenth of a second of work in all, which the page spreads
// over frames), then rounded to 16 bits as the last step.
class MusicMaker {
 public:
  bool Step(std::vector<int16_t>& out) {
    if (bar_ == kBars) {
      out = synth::ToPcm(std::move(mix_), 0.35f, true);
      return true;
    }
    // The 36 s mix is made at the first step, not with the game's sounds: the page's start
    // does not wait for it.
    if (mix_.empty()) mix_.assign(static_cast<size_t>(synth::SamplesOf(kMusicSeconds)), 0.f);
    AddBar(kSong[bar_], bar_ * kBar);
    ++bar_;
    return false;
  }

 private:
  static long At(double seconds) { return static_cast<long>(synth::SamplesOf(seconds)); }
  // Notes recur from bar to bar: each is rendered once and added wherever it sounds.
  const Buffer& Render(int kind, int midi, const Tone& tone) {
    auto [it, fresh] = made_.try_emplace({kind * 1000 + midi, synth::SamplesOf(tone.length)});
    if (fresh) synth::AddTone(it->second, tone);
    return it->second;
  }
  void AddBar(const Bar& bar, double start) {
    // The pad: each chord swells in and fades out across the next bar's start. A chord is
    // made once from its notes and added wherever it comes back.
    const int chordKey =
        ((bar.chord[0] * 128 + bar.chord[1]) * 128 + bar.chord[2]) * 128 + bar.chord[3];
    auto [chord, freshChord] = chords_.try_emplace(chordKey);
    if (freshChord)
      for (int midi : bar.chord) {
        Tone pad = Note(0, static_cast<float>(midi), kBar + 2.0, 0.05f, 0, {}, 1.0f, 2.0f);
        pad.detuneCents = 5;
        synth::AddBuffer(chord->second, Render(0, midi, pad), 0, 1.f);
      }
    synth::AddBuffer(mix_, chord->second, At(start - 0.5), 1.f, true);
    // The bass: the root on the first and third beats.
    const Tone bass = Note(0, static_cast<float>(bar.bass), 1.5, 0.2f, 0.8f,
                           {{1, 1, 1}, {2, 0.2f, 0.6f}}, 0.03f, 0.3f);
    for (double beat : {0.0, 2.0})
      synth::AddBuffer(mix_, Render(1, bar.bass, bass), At(start + beat * kBeat), 1.f, true);
    // The tune, on a soft electric-piano voice, with two soft echoes three and six eighths
    // later for some room. A note rings at most two seconds (it has fallen by 14 dB by then).
    for (const Bar::Step& s : bar.melody) {
      if (s.beats == 0) break;
      const Tone key = Note(0, static_cast<float>(s.midi), std::min(2.0, s.beats * kBeat + 0.9),
                            0.14f, 0.8f, {{1, 1, 1}, {2, 0.3f, 0.45f}}, 0.006f, 0.25f);
      const Buffer& note = Render(2 + static_cast<int>(s.beats * 2), s.midi, key);
      const double from = start + s.beat * kBeat;
      synth::AddBuffer(mix_, note, At(from), 1.f, true);
      synth::AddBuffer(mix_, note, At(from + 1.5 * kBeat), 0.3f, true);
      synth::AddBuffer(mix_, note, At(from + 3 * kBeat), 0.1f, true);
    }
  }

  Buffer mix_;
  std::map<std::pair<int, int>, Buffer> made_;
  std::map<int, Buffer> chords_;
  int bar_ = 0;
};

// The effects, in the order they are made (which gives each its serial).
struct Effect {
  const char* name;
  std::vector<int16_t> (*make)();
  AudioClipPtr GameSounds::*clip;
};
constexpr Effect kEffects[] = {
    {"loose", Loose, &GameSounds::loose},
    {"shoot", Shoot, &GameSounds::shoot},
    {"touch", Touch, &GameSounds::touch},
    {"kick", Kick, &GameSounds::kick},
    {"merge", Merge, &GameSounds::merge},
    {"maxBall", MaxBall, &GameSounds::maxBall},
    {"changeValue", ChangeValue, &GameSounds::changeValue},
    {"AddCoins", AddCoins, &GameSounds::addCoins},
    {"wOW", LevelUp, &GameSounds::wOW},
    {"buttonClicked", ButtonClicked, &GameSounds::buttonClicked},
    {"buyItem", BuyItem, &GameSounds::buyItem},
    {"hummerCrash", HummerCrash, &GameSounds::hummerCrash},
    {"refuse", Refuse, &GameSounds::refuse},
};

}  // namespace

std::vector<AudioClipPtr> GameSounds::All() const {
  return {loose,    shoot, touch,         kick,    merge,       maxBall, changeValue,
          addCoins, wOW,   buttonClicked, buyItem, hummerCrash, refuse,  music};
}

GameSounds MakeGameSounds() {
  GameSounds s;
  for (const Effect& e : kEffects)
    s.*e.clip = MakeShared<AudioClip>(e.name, synth::kRate, e.make);
  s.music = AudioClip::Stepwise(
      "music", synth::kRate, [maker = MakeShared<MusicMaker>()](std::vector<int16_t>& out) {
        return maker->Step(out);
      });
  return s;
}

const GameSounds& SharedGameSounds() {
  static const GameSounds sounds = MakeGameSounds();
  return sounds;
}

}  // namespace tp
