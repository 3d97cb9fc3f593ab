// The celebration's skeletons: one frame of the hero jumping and the gift box opening
// (update and draw list), and the same drawn at 1080 x 1920 into an offscreen target.
// With TP_SKEL_SHOTS=DIR set, the drawing benchmark (desktop builds only) first saves contact
// sheets of every animation at a few moments into DIR (hero.png, gift.png), drawn at a phone's 540
// x 960 on the board's backdrop, to look at the art.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/skeleton.h"
#include "scene/Art.h"
#include "scene/Skeletons.h"
#if TP_HAVE_SDL
#include "backends/sdl/SdlRenderer.h"
#endif

namespace {

constexpr float kDt = 1.f / 60.f;

// The board's backdrop, the hero above the middle and the box below it, as the celebration
// shows them (the hero a quarter of the view's width, the box a third).
struct Stage {
  tp::Scene scene;
  tp::GameObject* hero = nullptr;
  tp::GameObject* box = nullptr;
  explicit Stage(int width, int height) {
    tp::ScreenInfo screen;
    screen.width = width;
    screen.height = height;
    scene.SetScreen(screen);  // the camera too, as the first Tick would
    const tp::Art art = tp::RegisterArt(scene.sprites());
    tp::GameObject& back = scene.CreateObject("BackGround");
    back.localPosition.z = 10;
    back.AddComponent<tp::SpriteRenderer>().sprite = art.background;
    hero = &tp::MakeHero(scene);
    hero->localPosition = {0, 1.2f, 0};
    box = &tp::MakeGiftBox(scene);
    box->localPosition = {0, -2.4f, 0};
    scene.Begin();
  }
  tp::SkeletonAnimation& Hero() { return *hero->GetComponent<tp::SkeletonAnimation>(); }
  tp::SkeletonAnimation& Box() { return *box->GetComponent<tp::SkeletonAnimation>(); }
};

// Keeps both playing: the hero jumps again when he lands, the box runs through its three.
void KeepPlaying(Stage& s) {
  s.Hero().Subscribe([&s](const tp::SkeletonTrackEntry&, const tp::SkeletonEvent& e) {
    if (e.name == "end_animation") s.Hero().SetAnimation(0, "idle", false);
  });
  s.Box().Subscribe([&s](const tp::SkeletonTrackEntry&, const tp::SkeletonEvent& e) {
    if (e.name == "blyam") s.Box().SetAnimation(0, "gift_2_end", false);
    if (e.name == "gift_2_end") s.Box().SetAnimation(0, "gift_2", false);
  });
  s.Hero().SetAnimation(0, "idle", false);
  s.Box().SetAnimation(0, "gift_2", false);
}

void BM_SkeletonFrame(benchmark::State& state) {
  Stage s(1080, 1920);
  KeepPlaying(s);
  tp::DrawList list;
  for (auto _ : state) {
    s.scene.Tick(kDt);
    tp::BuildDrawList(s.scene, list);
    benchmark::DoNotOptimize(list.cmds.data());
  }
}
BENCHMARK(BM_SkeletonFrame)->Unit(benchmark::kMicrosecond);

#if TP_HAVE_SDL

// Tiles crops of frames into one picture, left to right, top to bottom.
struct Sheet {
  tp::Bitmap bitmap;
  int cellW, cellH, columns, count = 0;
  Sheet(int cw, int ch, int cols, int rows)
      : bitmap(cw * cols, ch * rows), cellW(cw), cellH(ch), columns(cols) {}
  void Add(const tp::Bitmap& frame, int x0, int y0) {
    const int cx = (count % columns) * cellW, cy = (count / columns) * cellH;
    ++count;
    for (int y = 0; y < cellH; ++y)
      for (int x = 0; x < cellW; ++x) {
        const int fx = x0 + x, fy = y0 + y;
        if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
        const size_t from = (static_cast<size_t>(fy) * frame.width + fx) * 4;
        const size_t to = (static_cast<size_t>(cy + y) * bitmap.width + cx + x) * 4;
        if (to + 4 > bitmap.pixels.size()) return;
        for (int k = 0; k < 4; ++k) bitmap.pixels[to + k] = frame.pixels[from + k];
      }
  }
};

// Plays one animation on the skeleton and grabs the frames at the given times.
void Shoot(Stage& s, tp::SdlHeadless& headless, tp::SkeletonAnimation& sk, const char* name,
           bool loop, const std::vector<float>& times, Sheet& sheet, int x0, int y0) {
  sk.SetAnimation(0, name, loop);
  float t = 0;
  tp::DrawList list;
  tp::Bitmap frame;
  for (float at : times) {
    while (t + kDt * 0.5f < at) {
      s.scene.Tick(kDt);
      t += kDt;
    }
    tp::BuildDrawList(s.scene, list);
    headless.Draw(list, s.scene.sprites());
    if (headless.Read(frame)) sheet.Add(frame, x0, y0);
  }
}

void SaveShots(const std::string& dir) {
  constexpr int kW = 540, kH = 960;
  tp::SdlHeadless headless(kW, kH);
  if (!headless.Ok()) return;
  const float ppu = kH / 12.f;
  {
    Stage s(kW, kH);
    s.box->SetActive(false);
    const std::vector<float> times = {0,     0.12f, 0.22f, 0.3f,  0.4f, 0.52f,
                                      0.68f, 0.8f,  0.86f, 0.95f, 1.05f};
    Sheet sheet(270, 400, 6, 2);
    Shoot(s, headless, s.Hero(), "idle", false, times, sheet, kW / 2 - 135,
          static_cast<int>(kH / 2 - 1.2f * ppu - 300));
    tp::SavePng(dir + "/hero.png", sheet.bitmap);
  }
  {
    Stage s(kW, kH);
    s.hero->SetActive(false);
    Sheet sheet(360, 440, 6, 4);
    const int x0 = kW / 2 - 180, y0 = static_cast<int>(kH / 2 + 2.4f * ppu - 410);
    Shoot(s, headless, s.Box(), "gift_2", false,
          {0, 0.2f, 0.4f, 0.6f, 0.8f, 0.88f, 0.95f, 1.02f, 1.1f, 1.2f, 1.38f, 1.5f}, sheet, x0, y0);
    Shoot(s, headless, s.Box(), "gift_2_idle", true, {0.01f, 0.4f, 0.8f, 1.2f, 1.58f, 2.f}, sheet,
          x0, y0);
    Shoot(s, headless, s.Box(), "gift_2_end", false, {0.05f, 0.15f, 0.25f, 0.35f, 0.5f, 0.65f},
          sheet, x0, y0);
    tp::SavePng(dir + "/gift.png", sheet.bitmap);
  }
  {
    // The whole view with both, the box open: how it reads on a phone.
    Stage s(kW, kH);
    s.Box().SetAnimation(0, "gift_2", false);
    s.Hero().SetAnimation(0, "idle", false);
    for (int i = 0; i < 100; ++i) s.scene.Tick(kDt);
    s.Hero().SetAnimation(0, "idle", false);
    for (int i = 0; i < 28; ++i) s.scene.Tick(kDt);
    tp::DrawList list;
    tp::BuildDrawList(s.scene, list);
    headless.Draw(list, s.scene.sprites());
    tp::Bitmap frame;
    if (headless.Read(frame)) tp::SavePng(dir + "/view.png", frame);
  }
}

void BM_SkeletonDraw(benchmark::State& state) {
  if (const char* dir = std::getenv("TP_SKEL_SHOTS")) SaveShots(dir);
  tp::SdlHeadless headless(1080, 1920);
  if (!headless.Ok()) {
    state.SkipWithError("no SDL renderer here");
    return;
  }
  Stage s(1080, 1920);
  KeepPlaying(s);
  tp::DrawList list;
  for (auto _ : state) {
    state.PauseTiming();
    s.scene.Tick(kDt);
    tp::BuildDrawList(s.scene, list);
    state.ResumeTiming();
    headless.Draw(list, s.scene.sprites());
  }
  state.SetLabel(headless.RendererName());
}
BENCHMARK(BM_SkeletonDraw)->Unit(benchmark::kMillisecond);

#endif  // TP_HAVE_SDL

}  // namespace
