// The score server's HTTP side (cpp-httplib): the routes of /v1, /healthz and /metrics,
// the 64 KB body limit, the per-address rate limit, CORS for the allowed origins only, and
// every error as JSON. Connections are served by httplib's own thread pool; the rounds are
// played on the service's.
// Dependencies: server/Service.h, cpp-httplib and the standard library.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tp::server {

class Service;

inline constexpr size_t kMaxBody = 64 * 1024;
inline constexpr int kListenBacklog = 1024;

struct HttpOptions {
  std::vector<std::string> origins;  // page origins allowed to call (exact match)
  int threads = 16;                  // connections served at once
};

class HttpServer {
 public:
  HttpServer(Service& service, HttpOptions options);
  ~HttpServer();
  // False when the address cannot be bound.
  bool Bind(const std::string& host, int port);
  // Serves until Stop; call after Bind. A Stop before Run has begun to serve is lost
  // (httplib's): wait for Serving() first.
  void Run();
  void Stop();
  bool Serving() const;

 private:
  Service& service_;
  HttpOptions options_;
  std::unique_ptr<httplib::Server> http_;
  int listener_ = -1;  // the listening socket, as httplib made it
};

// The route a path counts under in /metrics: a fixed text, never the path itself.
std::string RouteOf(const std::string& method, const std::string& path);

}  // namespace tp::server
