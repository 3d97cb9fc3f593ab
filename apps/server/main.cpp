// tumbleplink-server: the daily leaderboard. Every round comes as its replay code, is
// played by the rules and recorded with the score it really makes (see the README's "The
// score server").
#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/Http.h"
#include "server/Options.h"
#include "server/Service.h"
#include "server/Store.h"

namespace {
tp::server::HttpServer* g_server = nullptr;
}

int main(int argc, char** argv) {
  using namespace tp::server;
  // SIGINT and SIGTERM stop the listener (the requests being answered finish first): blocked
  // here, before any thread starts, so that only the waiter below takes them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::string error;
  const auto cmd = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cmd) {
    std::fprintf(stderr, "tumbleplink-server: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  const std::string db = cmd->db.empty() ? DefaultDatabase() : cmd->db;
  std::unique_ptr<ScoreStore> store;
  try {
    store = OpenStore(db);
  } catch (const StoreUnavailable& e) {
    std::fprintf(stderr, "tumbleplink-server: %s\n", e.what());
    return 1;
  }
  ServiceOptions options;
  options.workers = cmd->workers;
  Service service(*store, options);
  HttpOptions http;
  http.origins = cmd->origins;
  // A thread for every round the queue holds, and a few more for the lists and the checks.
  http.threads = static_cast<int>(kQueuePerWorker) * cmd->workers + 8;
  HttpServer server(service, http);
  if (!server.Bind(cmd->host, cmd->port)) {
    std::fprintf(stderr, "tumbleplink-server: cannot listen on %s:%d\n", cmd->host.c_str(),
                 cmd->port);
    return 1;
  }
  g_server = &server;
  std::thread waiter([&stops] {
    int sig = 0;
    sigwait(&stops, &sig);
    if (g_server) g_server->Stop();
  });
  waiter.detach();
  std::fprintf(stderr, "tumbleplink-server: listening on %s:%d, database %s\n", cmd->host.c_str(),
               cmd->port, db.rfind("sqlite:", 0) == 0 ? db.c_str() : "postgresql");
  server.Run();
  return 0;
}
