/*
 * Turns the server's argument list into a CommandLine, and separately works out where scores go
 * when no database is named. The parser walks the arguments once, splits each into flag and value,
 * and checks the value before storing it. The first wrong argument ends the walk with nothing
 * returned and the reason in error. Fields without a flag keep their defaults, so db stays empty
 * until a caller fills it, for instance from DefaultDatabase.
 */
#include "server/Options.h"

#include <cstdlib>
#include <filesystem>

namespace tp::server {
namespace {

// A whole number in lo..hi written in plain digits.
std::optional<int> Number(const std::string& s, int lo, int hi) {
  // Six characters at most keep n below a million, so the int cannot overflow. Leading zeros count
  // towards the six, and a sign is refused.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// An origin as a browser sends it: scheme://host[:port], nothing after.
bool IsOrigin(const std::string& s) {
  const size_t colon = s.find("://");
  if (colon == std::string::npos) return false;
  const std::string scheme = s.substr(0, colon);
  if (scheme != "http" && scheme != "https") return false;
  const std::string rest = s.substr(colon + 3);
  if (rest.empty()) return false;
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const char* const kUsage =
    "usage: tumbleplink-server [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]\n"
    "                          [--workers N] [--origin URL]...\n"
    "  --listen HOST:PORT  the address to serve on (default 127.0.0.1:8770)\n"
    "  --db URL            sqlite:PATH (default: tumbleplink/scores.db in $XDG_DATA_HOME or\n"
    "                      ~/.local/share) or postgresql://USER@HOST:PORT/DATABASE\n"
    "  --workers N         threads that play the submitted rounds (1-64, default 2)\n"
    "  --origin URL        a page origin allowed to call the server (repeatable; none by default)\n";

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine out;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    const size_t eq = flag.find('=');
    bool inlineValue = false;
    // Splits at the first '=' only, so a database URL keeps any later '=' in its query part.
    if (flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    if (flag != "--listen" && flag != "--db" && flag != "--workers" && flag != "--origin") {
      error = "unknown argument " + args[i];
      return std::nullopt;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = flag + " takes a value";
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like, and ++i keeps the loop from reading
      // it again as a flag.
      value = args[++i];
    }
    if (flag == "--listen") {
      // The last colon divides host from port, so "[::1]:8770" gives "[::1]" and 8770, and the
      // brackets then come off to leave "::1".
      const size_t colon = value.rfind(':');
      const auto port = colon == std::string::npos ? std::nullopt
                                                   : Number(value.substr(colon + 1), 1, 65535);
      if (!port || colon == 0) {
        error = "--listen takes HOST:PORT";
        return std::nullopt;
      }
      out.host = value.substr(0, colon);
      if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']')
        out.host = out.host.substr(1, out.host.size() - 2);
      out.port = *port;
    } else if (flag == "--db") {
      const bool sqlite = value.rfind("sqlite:", 0) == 0 && value.size() > 7;
      const bool pg = value.rfind("postgresql://", 0) == 0 || value.rfind("postgres://", 0) == 0;
      if (!sqlite && !pg) {
        error = "--db takes sqlite:PATH or postgresql://...";
        return std::nullopt;
      }
      out.db = value;
    } else if (flag == "--workers") {
      const auto n = Number(value, 1, 64);
      if (!n) {
        error = "--workers takes a number from 1 to 64";
        return std::nullopt;
      }
      out.workers = *n;
    } else {
      if (!IsOrigin(value)) {
        error = "--origin takes an origin such as https://example.org";
        return std::nullopt;
      }
      // Origins add up, while a repeated --listen, --db or --workers replaces the earlier value.
      out.origins.push_back(value);
    }
  }
  return out;
}

std::string DefaultDatabase() {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative XDG_DATA_HOME is passed over, as the XDG rules ask.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = ".";
  }
  const fs::path dir = base / "tumbleplink";
  std::error_code ec;
  // With ec this does not throw on a file system error, and the path is returned either way.
  fs::create_directories(dir, ec);
  return "sqlite:" + (dir / "scores.db").string();
}

}  // namespace tp::server
