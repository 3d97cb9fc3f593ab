// The soak driver's tests, each run at the scale players give the game: the seeded
// random-input test (and the replay of a script it wrote), the restarts, random rounds and
// their replay codes, and the kill test.
#pragma once

#include <cstdint>
#include <string>

namespace tp::soak {

struct RandomOptions {
  uint64_t firstSeed = 1;
  uint64_t lastSeed = 1;  // inclusive
  long events = 100000;   // in all, over the seeds
  long perSeed = 0;       // at most this many a seed; 0 spreads the events over the seeds
  double seconds = 60;
  std::string outDir = ".";  // where the scripts of failures go
};
// Prints its figures and every fault; returns the number of seeds that failed.
int RunRandom(const RandomOptions& o);

// Plays a script written by RunRandom (or by hand) with the invariants after every line;
// returns 0 when it runs clean, 1 at the first fault, 2 on a bad line. verbose prints the
// runner's state line at the fault.
int Replay(uint64_t seed, const std::string& scriptPath, bool verbose);

struct RestartOptions {
  long first = 0;  // the number of the first case; workers take their own runs of one seed
  long cases = 1000;
  double seconds = 60;
  uint64_t seed = 1;         // seeds the cases; case k of seed S plays the game seed S * 100000 + k
  std::string outDir = ".";  // where the scripts of failures go
};
// Random saved games, one player action of a random kind on each, and the app restarted on
// a copy of the store at every frame from the action to 120 frames after it (and, in some
// cases, for real): every restart must find the game as it was before the action or as it is
// after it, and never before once after. Prints its figures and every fault; returns the
// number of cases that failed.
int RunRestarts(const RestartOptions& o);

struct RoundsOptions {
  long rounds = 200;
  bool daily = false;  // daily rounds of one day after another, else endless rounds
  double seconds = 60;
  uint64_t seed = 1;  // round k of seed S plays the game seed S * 100000 + k
  int actions = 200;  // each round plays 20 to this many actions, unless it ends sooner
};
// Random rounds played to their end, each round's code played back on a fresh game and store:
// it must come to the round's board, shooter and score. Prints its figures and every fault;
// returns the number of rounds that failed.
int RunRounds(const RoundsOptions& o);

struct KillOptions {
  long kills = 100;
  double seconds = 60;
  std::string sim;        // the tumbleplink-sim to kill
  std::string dir = ".";  // the store file and what a failure leaves for its reproduction
  uint64_t seed = 1;      // seeds the kill moments, the script and each run's game seeds
};
// Prints its figures and every fault; returns the number of kills that found a fault.
int RunKill(const KillOptions& o);

}  // namespace tp::soak
