// tumbleplink-shots: plays a runner script and saves pictures of the game on the way.
//   tumbleplink-shots [--seed N] SCRIPT OUTDIR
// The script is the runner's language (see the README), with one more line: `shot NAME`
// draws the frame as it stands, with the desktop's renderer into an offscreen target, to
// OUTDIR/NAME.png, at the runner's 1080 x 1920. For looking at what a scripted moment shows (a
// panel, a celebration's phase) without a window or a hand on the mouse. Each picture's path
// and each `state` line print on standard output, in the script's order.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/sim/Script.h"
#include "backends/sdl/SdlRenderer.h"
#include "platform/prefs.h"

int main(int argc, char** argv) {
  uint64_t seed = 1;
  std::string scriptPath, outDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (scriptPath.empty()) {
      scriptPath = a;
    } else if (outDir.empty()) {
      outDir = a;
    } else {
      std::cerr << "usage: tumbleplink-shots [--seed N] SCRIPT OUTDIR\n";
      return 2;
    }
  }
  if (outDir.empty()) {
    std::cerr << "usage: tumbleplink-shots [--seed N] SCRIPT OUTDIR\n";
    return 2;
  }
  std::ifstream in(scriptPath);
  if (!in) {
    std::cerr << "tumbleplink-shots: cannot read " << scriptPath << '\n';
    return 2;
  }
  tp::SdlHeadless headless;
  if (!headless.Ok()) {
    std::cerr << "tumbleplink-shots: no renderer for an offscreen target here\n";
    return 1;
  }
  tp::MemoryPreferenceStore prefs;
  // A `state` line prints, in order with the pictures' paths.
  tp::ScriptRunner runner(prefs, seed, std::cout);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("shot ", 0) == 0) {
      tp::Game* game = runner.game();
      if (!game) {
        std::cerr << "line " << number << ": shot before start\n";
        return 2;
      }
      tp::DrawList list;
      game->Draw(list);
      headless.Draw(list, game->scene().sprites());
      tp::Bitmap picture;
      const std::string path = outDir + "/" + line.substr(5) + ".png";
      if (!headless.Read(picture) || !tp::SavePng(path, picture)) return 1;
      std::cout << path << '\n';
      continue;
    }
    if (!runner.RunLine(line)) {
      std::cerr << "line " << number << ": " << runner.Error() << '\n';
      return 2;
    }
  }
  return 0;
}
