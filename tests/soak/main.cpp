// tp_soak: the game tried at the scale players give it, with figures.
//   tp_soak random --seeds A B --events N --seconds T [--per-seed M] [--out DIR]
//   tp_soak replay --seed S --script FILE
//   tp_soak kill --kills N --seconds T --sim PATH [--dir DIR] [--seed S]
//   tp_soak restarts --cases N --seconds T [--first K] [--seed S] [--out DIR]
//   tp_soak rounds --rounds N --kind endless|daily --seconds T [--seed S] [--actions A]
// Exit status: 0 when nothing failed, 1 when something did, 2 on bad arguments.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/soak/Soak.h"

namespace {

int Usage() {
  std::cerr
      << "usage: tp_soak random --seeds A B --events N --seconds T [--per-seed M] [--out DIR]\n"
         "       tp_soak replay --seed S --script FILE\n"
         "       tp_soak kill --kills N --seconds T --sim PATH [--dir DIR] [--seed S]\n"
         "       tp_soak restarts --cases N --seconds T [--first K] [--seed S] [--out DIR]\n"
         "       tp_soak rounds --rounds N --kind endless|daily --seconds T [--seed S] "
         "[--actions A]\n";
  return 2;
}

bool Number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return *text && !*end && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view mode = argv[1];
  tp::soak::RandomOptions random;
  tp::soak::KillOptions kill;
  tp::soak::RestartOptions restarts;
  tp::soak::RoundsOptions rounds;
  uint64_t seed = 1;
  std::string script;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    const int need = a == "--seeds" ? 2 : 1;
    if (i + need >= argc) return Usage();
    double v = 0, w = 0;
    const bool numeric = Number(argv[i + 1], v) && (need == 1 || Number(argv[i + 2], w));
    if (a == "--seeds" && numeric && w >= v) {
      random.firstSeed = static_cast<uint64_t>(v);
      random.lastSeed = static_cast<uint64_t>(w);
    } else if (a == "--events" && numeric) {
      random.events = static_cast<long>(v);
    } else if (a == "--seconds" && numeric) {
      random.seconds = kill.seconds = restarts.seconds = rounds.seconds = v;
    } else if (a == "--per-seed" && numeric) {
      random.perSeed = static_cast<long>(v);
    } else if (a == "--kills" && numeric) {
      kill.kills = static_cast<long>(v);
    } else if (a == "--cases" && numeric) {
      restarts.cases = static_cast<long>(v);
    } else if (a == "--first" && numeric) {
      restarts.first = static_cast<long>(v);
    } else if (a == "--seed" && numeric) {
      seed = kill.seed = restarts.seed = rounds.seed = static_cast<uint64_t>(v);
    } else if (a == "--actions" && numeric && v >= 20) {
      rounds.actions = static_cast<int>(v);
    } else if (a == "--rounds" && numeric) {
      rounds.rounds = static_cast<long>(v);
    } else if (a == "--kind" && (std::string_view(argv[i + 1]) == "endless" ||
                                 std::string_view(argv[i + 1]) == "daily")) {
      rounds.daily = std::string_view(argv[i + 1]) == "daily";
    } else if (a == "--out") {
      random.outDir = restarts.outDir = argv[i + 1];
    } else if (a == "--dir") {
      kill.dir = argv[i + 1];
    } else if (a == "--sim") {
      kill.sim = argv[i + 1];
    } else if (a == "--script") {
      script = argv[i + 1];
    } else {
      std::cerr << "tp_soak: bad argument " << a << '\n';
      return Usage();
    }
    i += need;
  }
  if (mode == "random") return tp::soak::RunRandom(random) == 0 ? 0 : 1;
  if (mode == "replay") return script.empty() ? Usage() : tp::soak::Replay(seed, script, true);
  if (mode == "rounds") return tp::soak::RunRounds(rounds) == 0 ? 0 : 1;
  if (mode == "restarts") return tp::soak::RunRestarts(restarts) == 0 ? 0 : 1;
  if (mode == "kill") return kill.sim.empty() ? Usage() : tp::soak::RunKill(kill) == 0 ? 0 : 1;
  return Usage();
}
