#include "server/Http.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "server/Service.h"

namespace tp::server {
namespace {

const char* const kDate = R"(([0-9]{4}-[0-9]{2}-[0-9]{2}))";

std::optional<std::string> Header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  if (reply.retryAfter > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter));
  res.set_content(reply.body, "application/json");
}

const char* StatusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such resource";
    case 405: return "method not allowed";
    case 413: return "the body is larger than 64 KB";
    case 429: return "too many requests";
    case 503: return "the server is unavailable";
    default: return "the request failed";
  }
}

}  // namespace

std::string RouteOf(const std::string& method, const std::string& path) {
  static const std::regex top(std::string("/v1/daily/[^/]*/top"));
  static const std::regex me(std::string("/v1/daily/[^/]*/me"));
  std::string route;
  if (path == "/v1/scores") route = "/v1/scores";
  else if (std::regex_match(path, top)) route = "/v1/daily/:date/top";
  else if (std::regex_match(path, me)) route = "/v1/daily/:date/me";
  else if (path == "/healthz" || path == "/metrics") route = path;
  else route = "other";
  if (method == "OPTIONS") return "OPTIONS " + route;
  return route;
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : service_(service), options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
  auto& http = *http_;
  const int threads = std::max(1, options_.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http.set_payload_max_length(kMaxBody);
  // SO_REUSEADDR alone: httplib's default adds SO_REUSEPORT, with which a second server on a
  // port already served binds it as well and takes some of its connections, where it
  // should fail to start.
  // TCP_NODELAY (taken on by every connection accepted): an answer's headers and its body
  // are two writes, and without it the body waited for the client's delayed ACK of the
  // headers, 40 ms an answer (bench/server_load.sh).
  http.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    listener_ = sock;
  });

  // Before any route: CORS headers for an allowed origin, and the per-address limit on /v1.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const auto origin = Header(req, "Origin");
    if (origin && std::find(options_.origins.begin(), options_.origins.end(), *origin) !=
                      options_.origins.end()) {
      res.set_header("Access-Control-Allow-Origin", *origin);
      res.set_header("Access-Control-Expose-Headers", "Retry-After");
    }
    res.set_header("Vary", "Origin");
    if (req.path.rfind("/v1/", 0) == 0 && req.method != "OPTIONS") {
      if (int wait = service_.TakeAddress(req.remote_addr)) {
        Send(res, {429, ErrorBody("too many requests from this address"), wait});
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.Post("/v1/scores", [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, service_.Submit(req.body, Header(req, "X-Player-Token")));
  });
  http.Get(std::string("/v1/daily/") + kDate + "/top",
           [this](const httplib::Request& req, httplib::Response& res) {
             std::optional<std::string> limit;
             if (req.has_param("limit")) {
               // A repeated limit is as wrong as a malformed one.
               limit = req.get_param_value_count("limit") == 1 ? req.get_param_value("limit")
                                                               : std::string("x");
             }
             Send(res, service_.Top(req.matches[1].str(), limit));
           });
  http.Get(std::string("/v1/daily/") + kDate + "/me",
           [this](const httplib::Request& req, httplib::Response& res) {
             Send(res, service_.Me(req.matches[1].str(), Header(req, "X-Player-Token")));
           });
  http.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"ok\"}", "application/json");
  });
  http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(service_.Metrics(), "text/plain; version=0.0.4");
  });
  // The preflight: an allowed origin may send the token and a JSON body.
  http.Options(R"(/v1/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const auto origin = Header(req, "Origin");
    if (!origin || std::find(options_.origins.begin(), options_.origins.end(), *origin) ==
                       options_.origins.end()) {
      Send(res, {403, ErrorBody("this origin may not call the server")});
      return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Player-Token");
    res.set_header("Access-Control-Max-Age", "600");
  });

  // Every error answered without a body of its own (no route, the body too large) says
  // what is wrong in JSON too.
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(ErrorBody(StatusText(res.status)), "application/json");
  });
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(ErrorBody("the server failed"), "application/json");
      });
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    service_.CountRequest(RouteOf(req.method, req.path), res.status);
  });
}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind(const std::string& host, int port) {
  listener_ = -1;
  if (!http_->bind_to_port(host, port)) return false;
  // httplib listens with a backlog of 5: a burst of connections past it is dropped or reset
  // before any thread could answer. Listening again on the bound socket sets a deeper one.
  if (listener_ >= 0) ::listen(listener_, kListenBacklog);
  return true;
}

void HttpServer::Run() { http_->listen_after_bind(); }

void HttpServer::Stop() { http_->stop(); }

bool HttpServer::Serving() const { return http_->is_running(); }

}  // namespace tp::server
