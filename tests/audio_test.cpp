// Sound, music and haptics: the three stored switches (only a stored 1 is on), their toggles
// (stored at once, icons swapped), effects as overlapping one-shots, the music started and
// stopped, preset pulses behind the setting and the haptic engine's own switch, the plain
// vibrator on real time; and the synthesized clips themselves (levels, edges, the seam).
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/Headless.h"
#include "platform/haptics.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "saves/SaveProgressController.h"
#include "scene/GameScene.h"
#include "scene/SceneKit.h"
#include "scene/Sounds.h"
#include "services/MusicController.h"
#include "services/SoundController.h"
#include "services/Vibration.h"
#include "services/VibrationManager.h"

namespace tp {
namespace {

// The real scene on the headless backend with a recording mixer and recording haptics, and
// the three toggle buttons placed as round buttons (face and icon) for the test to look at.
class AudioGame {
 public:
  explicit AudioGame(PreferenceStore& prefs) : game_(prefs, 1) {
    Scene& s = game_.scene();
    s.services.audio = &audio;
    s.services.haptics = &haptics;
    GameObject* canvas = s.Find("Canvas");
    auto button = [&](const char* name) {
      return scenekit::RoundButton(s, name, canvas, {0.5f, 0.5f}, {0, 0}, game_.art().buttonRound,
                                   kNoSprite, name, [] {})
          .Ref();
    };
    Sound().soundButtonImage = button("SoundToggle");
    Music().musicButtonImage = button("MusicToggle");
    Vibro().vibroButtonImage = button("VibroToggle");
    backend_ = std::make_unique<HeadlessBackend>(s);
    game_.Start();
    backend_->Frame();  // the start hooks
  }

  Scene& S() { return game_.scene(); }
  Game& G() { return game_; }
  HeadlessBackend& Backend() { return *backend_; }
  void Frame() { backend_->Frame(); }
  void StepSeconds(double seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) Frame();
  }
  SoundController& Sound() { return *S().Find("SoundManager")->GetComponent<SoundController>(); }
  MusicController& Music() { return *S().Find("MusicManager")->GetComponent<MusicController>(); }
  VibrationManager& Vibro() {
    return *S().Find("VibrationManager")->GetComponent<VibrationManager>();
  }
  Vibration& Buzzer() { return *S().Find("VibrationManager")->GetComponent<Vibration>(); }
  // The sprite the toggle shows: its icon's.
  SpriteId Icon(const char* toggle) {
    return S().Find(toggle)->FindChild("Icon")->GetComponent<Image>()->sprite;
  }
  std::vector<std::string> SoundCalls() {
    std::vector<std::string> out;
    for (std::string& c : game_.calls().Take())
      if (c.rfind("sound:", 0) == 0) out.push_back(c);
    return out;
  }

  RecordingAudio audio;
  RecordingHaptics haptics;

 private:
  Game game_;
  std::unique_ptr<HeadlessBackend> backend_;
};

// --- The stored switches.

struct Stored {
  const char* name;
  std::optional<int> value;  // none: the key is missing (a fresh install)
  bool on;
};

class StoredSwitches : public ::testing::TestWithParam<Stored> {};

TEST_P(StoredSwitches, OnlyAStoredOneIsOnForEachOfTheThree) {
  const Stored& p = GetParam();
  MemoryPreferenceStore prefs;
  if (p.value)
    for (std::string_view key :
         {prefkeys::kSoundParam, prefkeys::kMusicParam, prefkeys::kVibroParam})
      prefs.SetInt(key, *p.value);
  AudioGame g(prefs);

  EXPECT_EQ(g.Sound().SoundParam(), p.on);
  EXPECT_EQ(g.Music().MusicParam(), p.on);
  EXPECT_EQ(g.Vibro().VibroState(), p.on);
  // The icons follow, and the music plays from the first frame exactly when it is on.
  EXPECT_EQ(g.Icon("SoundToggle"), p.on ? g.Sound().onSoundImage : g.Sound().offSoundImage);
  EXPECT_EQ(g.Icon("MusicToggle"), p.on ? g.Music().onMusicImage : g.Music().offMusicImage);
  EXPECT_EQ(g.Icon("VibroToggle"), p.on ? g.Vibro().onVibroImage : g.Vibro().offVibroImage);
  EXPECT_EQ(g.audio.Music(), p.on ? "music" : "");

  g.Sound().ShootPlay();
  g.Vibro().LightImpact();
  EXPECT_EQ(g.audio.TakeOneShots(),
            p.on ? std::vector<std::string>{"shoot"} : std::vector<std::string>{});
  EXPECT_EQ(g.haptics.Felt(HapticPreset::LightImpact), p.on ? 1 : 0);
  // The call log shows what was played, and nothing of what the setting silenced.
  const std::vector<std::string> calls = g.G().calls().Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound:ShootPlay"), p.on ? 1 : 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "haptic:LightImpact"), p.on ? 1 : 0);
  // Reading wrote nothing.
  EXPECT_EQ(prefs.HasKey(prefkeys::kSoundParam), p.value.has_value());
}

INSTANTIATE_TEST_SUITE_P(Audio, StoredSwitches,
                         ::testing::Values(Stored{"FreshInstall", std::nullopt, true},
                                           Stored{"One", 1, true}, Stored{"Zero", 0, false},
                                           Stored{"Two", 2, false}, Stored{"MinusOne", -1, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AudioToggles, EachPressStoresAtOnceSwapsTheIconAndSurvivesARestart) {
  MemoryPreferenceStore prefs;
  prefs.SetInt(prefkeys::kSoundParam, 0);
  {
    AudioGame g(prefs);
    g.Sound().SoundChangeStatus();
    EXPECT_EQ(prefs.GetInt(prefkeys::kSoundParam, -9), 1);
    EXPECT_EQ(g.Icon("SoundToggle"), g.Sound().onSoundImage);
    g.Sound().KickPlay();
    EXPECT_EQ(g.audio.TakeOneShots(), std::vector<std::string>{"kick"});

    g.Music().MusicChangeStatus();
    EXPECT_EQ(prefs.GetInt(prefkeys::kMusicParam, -9), 0);
    EXPECT_EQ(g.Icon("MusicToggle"), g.Music().offMusicImage);
    g.Vibro().VibroChangeStatus();
    EXPECT_EQ(prefs.GetInt(prefkeys::kVibroParam, -9), 0);
    EXPECT_EQ(g.Icon("VibroToggle"), g.Vibro().offVibroImage);
    g.Vibro().Success();
    EXPECT_EQ(g.haptics.FeltTotal(), 0);
  }
  AudioGame again(prefs);
  EXPECT_TRUE(again.Sound().SoundParam());
  EXPECT_FALSE(again.Music().MusicParam());
  EXPECT_FALSE(again.Vibro().VibroState());
  EXPECT_EQ(again.audio.Music(), "");
  // A second press turns each back and stores it.
  again.Vibro().VibroChangeStatus();
  again.Music().MusicChangeStatus();
  EXPECT_EQ(prefs.GetInt(prefkeys::kVibroParam, -9), 1);
  EXPECT_EQ(prefs.GetInt(prefkeys::kMusicParam, -9), 1);
  EXPECT_EQ(again.Icon("VibroToggle"), again.Vibro().onVibroImage);
  EXPECT_EQ(again.audio.Music(), "music");
}

TEST(AudioToggles, TheSixIconsAreDistinctSpritesThatPaint) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  const SpriteId ids[] = {g.Sound().onSoundImage, g.Sound().offSoundImage,
                          g.Music().onMusicImage, g.Music().offMusicImage,
                          g.Vibro().onVibroImage, g.Vibro().offVibroImage};
  std::vector<std::vector<uint8_t>> painted;
  for (SpriteId id : ids) {
    const SpriteDef* def = g.S().sprites().Get(id);
    ASSERT_NE(def, nullptr);
    Bitmap b(64, 64);
    def->paint(b);
    int covered = 0;
    for (size_t i = 3; i < b.pixels.size(); i += 4) covered += b.pixels[i] > 128;
    // A glyph, not a blank and not a filled square.
    EXPECT_GT(covered, 64 * 64 / 20) << def->name;
    EXPECT_LT(covered, 64 * 64 / 2) << def->name;
    painted.push_back(b.pixels);
  }
  for (size_t i = 0; i < painted.size(); ++i)
    for (size_t j = i + 1; j < painted.size(); ++j) EXPECT_NE(painted[i], painted[j]) << i << j;
}

// --- Effects and music.

TEST(AudioEffects, SoundAndMusicAreIndependent) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  g.Sound().SoundChangeStatus();  // sound off
  EXPECT_EQ(g.audio.Music(), "music");
  g.Sound().MergePlay();
  EXPECT_TRUE(g.audio.TakeOneShots().empty());

  g.Sound().SoundChangeStatus();  // on again
  g.Music().MusicChangeStatus();  // music off
  EXPECT_EQ(g.audio.Music(), "");
  g.Sound().MergePlay();
  EXPECT_EQ(g.audio.TakeOneShots(), std::vector<std::string>{"merge"});
}

TEST(AudioEffects, MusicOffStopsAtOnceAndOnStartsItAgainFromItsBeginning) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  using Kind = RecordingAudio::Request::Kind;
  auto musicRequests = [&] {
    std::vector<Kind> out;
    for (const auto& r : g.audio.Requests())
      if (r.kind != Kind::OneShot) out.push_back(r.kind);
    return out;
  };
  ASSERT_EQ(musicRequests(), (std::vector<Kind>{Kind::Music}));
  const RecordingAudio::Request& first = g.audio.Requests().front();
  EXPECT_TRUE(first.loop);
  EXPECT_GT(first.volume, 0.f);

  g.Music().MusicChangeStatus();
  EXPECT_FALSE(g.audio.MusicPlaying());  // within the same call, not a frame later
  g.Music().MusicChangeStatus();
  EXPECT_EQ(musicRequests(), (std::vector<Kind>{Kind::Music, Kind::StopMusic, Kind::Music}));
  EXPECT_TRUE(g.audio.MusicPlaying());
}

TEST(AudioEffects, ThirteenMethodsPlayTheirOwnClipsAndTwoInOneFrameBothSound) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  SoundController& s = g.Sound();
  // Every clip is loaded at start-up, the music too.
  EXPECT_EQ(g.audio.LoadedCount(), 14u);
  s.MergePlay();
  s.ChangeValuePlay();
  EXPECT_EQ(g.audio.TakeOneShots(), (std::vector<std::string>{"merge", "changeValue"}));
  s.ShootPlay();
  s.KickPlay();
  s.MaxBallPlay();
  s.ChangeCoinsValuePlay();
  s.ButtonClickedSoundPlay();
  s.BuyItemSoundPlay();
  s.HummerCrashSoundPlay();
  s.LevelUpAnimationSoundPlay();
  s.TouchPlay();
  s.LoosePlay();
  s.RefusePlay();
  EXPECT_EQ(
      g.audio.TakeOneShots(),
      (std::vector<std::string>{"shoot", "kick", "maxBall", "AddCoins", "buttonClicked", "buyItem",
                                "hummerCrash", "wOW", "touch", "loose", "refuse"}));
  // At the source's own volume, scaled by 1.
  const float volume = g.S().Find("SoundManager")->GetComponent<AudioSource>()->volume;
  EXPECT_GT(volume, 0.f);
  for (const auto& r : g.audio.Requests())
    if (r.kind == RecordingAudio::Request::Kind::OneShot) {
      EXPECT_FLOAT_EQ(r.volume, volume);
    }
}

TEST(AudioEffects, AShotThatMergesSoundsWhatTheCallLogShows) {
  MemoryPreferenceStore prefs;
  prefs.SetString(prefkeys::kCurrentLevelData, "2;1;|0;3;|1;2;|4;|0;|");
  prefs.SetInt(prefkeys::kCurrentBallValue, 2);
  AudioGame g(prefs);
  g.SoundCalls();
  g.audio.TakeOneShots();
  g.Backend().PointerDownAt({0, -4});
  g.Frame();
  g.Backend().PointerUpAt({0, -4});
  g.Frame();
  for (int i = 0; i < 60 * 20 && !g.G().Settled(); ++i) g.Frame();
  ASSERT_TRUE(g.G().Settled());
  const std::vector<std::string> played = g.audio.TakeOneShots();
  std::vector<std::string> expected;
  const std::vector<std::string> calls = g.SoundCalls();
  for (const std::string& c : calls) {
    const std::string m = c.substr(6);
    const SoundController& s = g.Sound();
    const AudioClipPtr clip = m == "ShootPlay"         ? s.shoot
                              : m == "KickPlay"        ? s.kick
                              : m == "MergePlay"       ? s.merge
                              : m == "ChangeValuePlay" ? s.changeValue
                              : m == "MaxBallPlay"     ? s.maxBall
                                                       : nullptr;
    ASSERT_NE(clip, nullptr) << c;
    expected.push_back(clip->name());
  }
  EXPECT_EQ(played, expected);
  // The chain of the README's example: the shot, its landing and at least one merge.
  ASSERT_GE(played.size(), 3u);
  EXPECT_EQ(played[0], "shoot");
  EXPECT_EQ(played[1], "kick");
  EXPECT_NE(std::find(played.begin(), played.end(), "merge"), played.end());
}

TEST(AudioEffects, WithoutAMixerTheGamePlaysOnAndStillRecords) {
  MemoryPreferenceStore prefs;
  Game game(prefs, 1);
  HeadlessBackend backend(game.scene());
  game.Start();
  backend.Frame();
  auto* s = game.scene().Find("SoundManager")->GetComponent<SoundController>();
  s->KickPlay();
  game.scene().Find("MusicManager")->GetComponent<MusicController>()->MusicChangeStatus();
  const std::vector<std::string> calls = game.calls().Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound:KickPlay"), 1);
  EXPECT_FALSE(game.scene().Find("MusicManager")->GetComponent<MusicController>()->MusicParam());
  for (int i = 0; i < 10; ++i) backend.Frame();
}

// --- Haptics.

TEST(AudioHaptics, TheEngineSwitchSilencesPresetsButLeavesSettingAndIcon) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  VibrationManager& v = g.Vibro();
  v.VibrationOff();
  for (auto pulse :
       {&VibrationManager::Selection, &VibrationManager::Success, &VibrationManager::Warning,
        &VibrationManager::Failure, &VibrationManager::LightImpact, &VibrationManager::MediumImpact,
        &VibrationManager::HeavyImpact})
    (v.*pulse)();
  EXPECT_EQ(g.haptics.FeltTotal(), 0);
  EXPECT_TRUE(v.VibroState());
  EXPECT_EQ(g.Icon("VibroToggle"), v.onVibroImage);
  EXPECT_FALSE(prefs.HasKey(prefkeys::kVibroParam));
  const std::vector<std::string> calls = g.G().calls().Take();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("haptic:", 0) == 0; }),
            0);

  v.VibrationOn();
  v.HeavyImpact();
  v.Selection();
  EXPECT_EQ(g.haptics.TakePulses(),
            (std::vector<HapticPreset>{HapticPreset::HeavyImpact, HapticPreset::Selection}));
}

TEST(AudioHaptics, TimedVibrationRunsOnRealTimeAlsoWhilePaused) {
  MemoryPreferenceStore prefs;
  prefs.SetInt(prefkeys::kVibroParam, 0);  // the plain vibrator ignores the setting
  AudioGame g(prefs);
  g.S().time.timeScale = 0;
  const int before = g.haptics.Buzzes();
  g.Buzzer().PlayVibration(2.0f);
  EXPECT_TRUE(g.Buzzer().IsVibrating());
  g.StepSeconds(1.95);
  EXPECT_TRUE(g.Buzzer().IsVibrating());
  g.StepSeconds(0.1);
  EXPECT_FALSE(g.Buzzer().IsVibrating());
  // One buzz a frame while it lasted: two seconds at 60 frames a second.
  EXPECT_NEAR(g.haptics.Buzzes() - before, 120, 2);
  g.StepSeconds(0.5);
  EXPECT_NEAR(g.haptics.Buzzes() - before, 120, 2);
}

TEST(AudioHaptics, OverlappingTimedVibrationsEndWhenTheEarlierEnds) {
  MemoryPreferenceStore prefs;
  AudioGame g(prefs);
  g.Buzzer().PlayVibration(1.0f);
  g.StepSeconds(0.5);
  g.Buzzer().PlayVibration(2.0f);
  g.StepSeconds(0.45);
  EXPECT_TRUE(g.Buzzer().IsVibrating());
  g.StepSeconds(0.1);
  EXPECT_FALSE(g.Buzzer().IsVibrating());  // the second still waits, and changes nothing
  g.StepSeconds(2);
  EXPECT_FALSE(g.Buzzer().IsVibrating());

  // Held: buzzes every frame until released; a release during a timed run stops it at once.
  g.Buzzer().PlayVibration(true);
  g.Buzzer().PlayVibration(3.0f);
  g.StepSeconds(0.5);
  g.Buzzer().PlayVibration(false);
  const int buzzes = g.haptics.Buzzes();
  g.StepSeconds(0.5);
  EXPECT_EQ(g.haptics.Buzzes(), buzzes);
  g.Buzzer().PlayVibration();
  EXPECT_EQ(g.haptics.Buzzes(), buzzes + 1);
}

// --- The clips.

struct Level {
  double seconds, peak, rms, mean;
};
Level Measure(std::span<const int16_t> s) {
  Level l{static_cast<double>(s.size()) / 44100.0, 0, 0, 0};
  for (int16_t v : s) {
    l.peak = std::max(l.peak, std::fabs(v / 32768.0));
    l.rms += (v / 32768.0) * (v / 32768.0);
    l.mean += v / 32768.0;
  }
  l.rms = std::sqrt(l.rms / static_cast<double>(s.size()));
  l.mean /= static_cast<double>(s.size());
  return l;
}

TEST(AudioClips, EveryEffectIsShortAudibleUnclippedAndStartsAndEndsAtRest) {
  const GameSounds& sounds = SharedGameSounds();
  std::vector<AudioClipPtr> effects = sounds.All();
  effects.pop_back();  // the music
  ASSERT_EQ(effects.size(), 13u);
  for (const AudioClipPtr& c : effects) {
    const auto s = c->Samples();
    ASSERT_FALSE(s.empty()) << c->name();
    const Level l = Measure(s);
    EXPECT_EQ(c->sampleRate(), 44100);
    EXPECT_GT(l.seconds, 0.02) << c->name();
    EXPECT_LT(l.seconds, 2.0) << c->name();
    EXPECT_LT(l.peak, 0.7) << c->name();  // -3 dBFS: room for overlaps
    EXPECT_GT(l.rms, 0.01) << c->name();  // above -40 dBFS: heard
    EXPECT_LT(std::fabs(l.mean), 0.002) << c->name();
    // No click at either edge: it rises from silence and falls back to it (the fastest
    // attack takes a millisecond, 44 samples).
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_LT(std::abs(s[i]), 100) << c->name() << " sample " << i;
      EXPECT_LT(std::abs(s[s.size() - 1 - i]), 100) << c->name() << " from the end " << i;
    }
  }
  for (size_t i = 0; i < effects.size(); ++i)
    for (size_t j = i + 1; j < effects.size(); ++j) {
      const auto a = effects[i]->Samples(), b = effects[j]->Samples();
      EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
          << effects[i]->name() << " " << effects[j]->name();
    }
}

TEST(AudioClips, TheMusicLoopsWithoutASeamAndWithoutOffset) {
  const auto s = SharedGameSounds().music->Samples();
  const Level l = Measure(s);
  EXPECT_GE(l.seconds, 30.0);
  EXPECT_NEAR(l.seconds, kMusicSeconds, 0.01);
  EXPECT_LT(l.peak, 0.5);
  EXPECT_GT(l.rms, 0.03);
  EXPECT_LT(std::fabs(l.mean), 1e-4);
  // The step from the last sample to the first is no bigger than steps inside the loop.
  double largestStep = 0;
  for (size_t i = 1; i < s.size(); ++i)
    largestStep = std::max(largestStep, std::fabs(static_cast<double>(s[i] - s[i - 1])));
  const double seam = std::fabs(static_cast<double>(s.front() - s.back()));
  EXPECT_LE(seam, largestStep * 0.5);
  EXPECT_LT(seam, 400);
  // Nor bigger than the steps right beside it: what sounds at the end runs on at the start.
  double nearStep = 0;
  for (size_t i = 1; i < 200; ++i)
    nearStep = std::max({nearStep, std::fabs(static_cast<double>(s[i] - s[i - 1])),
                         std::fabs(static_cast<double>(s[s.size() - i] - s[s.size() - i - 1]))});
  EXPECT_LE(seam, nearStep);
  // The last 50 ms are not silence: the loop does not end in a gap.
  EXPECT_GT(Measure(s.subspan(s.size() - 2205)).rms, 0.01);
  // Calm: no sample-to-sample step of a harsh edge (a square wave's jump is the peak twice).
  EXPECT_LT(largestStep / 32768.0, 0.05);
}

// --- Clips made in steps (the page spreads the music over frames).

TEST(AudioClipSteps, StepsMakeTheSameClipAndSamplesFinishWhatStepsBegan) {
  // A maker of three steps that says which steps ran, so that a restart would show.
  auto counting = [](std::vector<int>& ran) {
    return AudioClip::Stepwise("steps", 8000, [&ran, n = 0](std::vector<int16_t>& out) mutable {
      ran.push_back(n);
      out.push_back(static_cast<int16_t>(100 + n));
      return ++n == 3;
    });
  };
  std::vector<int> ran;
  auto clip = counting(ran);
  EXPECT_FALSE(clip->MakeStep());
  EXPECT_FALSE(clip->Made());
  // Asked for its samples halfway, the clip makes the rest, not the whole again.
  const std::vector<int16_t> samples(clip->Samples().begin(), clip->Samples().end());
  EXPECT_EQ(samples, (std::vector<int16_t>{100, 101, 102}));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(clip->Made());
  EXPECT_TRUE(clip->MakeStep());  // made: a step does nothing more
  EXPECT_EQ(ran.size(), 3u);

  // A clip made in one go is made by its first step.
  auto whole = MakeShared<AudioClip>("whole", 8000, [] { return std::vector<int16_t>{7}; });
  EXPECT_TRUE(whole->MakeStep());
  EXPECT_EQ(whole->Samples().size(), 1u);
}

TEST(AudioClipSteps, TheMusicMadeInStepsIsTheMusicMadeAtOnce) {
  const GameSounds stepped = MakeGameSounds(), atOnce = MakeGameSounds();
  int steps = 1;
  while (!stepped.music->MakeStep()) ++steps;
  EXPECT_GT(steps, 10);  // a bar a step, so that no step takes long
  const auto a = stepped.music->Samples(), b = atOnce.music->Samples();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

}  // namespace
}  // namespace tp
