// The server's command line:
//   tumbleplink-server [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]
//                      [--workers N] [--origin URL]...
// Dependencies: the standard library.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tp::server {

struct CommandLine {
  std::string host = "127.0.0.1";
  int port = 8770;
  std::string db;  // empty: sqlite: in the user's data folder (DefaultDatabase)
  int workers = 2;
  std::vector<std::string> origins;
};

// Nothing, with what is wrong, for arguments the server does not take.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);
extern const char* const kUsage;

// sqlite:$XDG_DATA_HOME/tumbleplink/scores.db (~/.local/share without it); the folder is
// made when missing.
std::string DefaultDatabase();

}  // namespace tp::server
