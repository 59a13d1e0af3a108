/*
 * Serves the hall over HTTP: a client posts a recording and waits for its verdict, lists the best
 * entries or fetches an entry's recording. A post passes the rate limit, is queued through
 * Database, wakes the replay side through `queued`, and then polls the database until a verdict or
 * the deadline. Answers are JSON except for the recording bytes and the empty preflight reply.
 * `serveApi` sets up the server, binds the port, reports through `onReady` and then blocks until
 * the server stops, which is why its handlers may capture locals by reference.
 */
#include "hall/http_api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "hall/text.h"
#include "platform/replay/recording_format.h"

namespace hall {

namespace {

using std::chrono::steady_clock;

constexpr int DEFAULT_LIMIT = 10;
constexpr int MAX_LIMIT = 100;
// The pause between two looks at a verdict: it bounds the delay a sender sees after the replay
// ends, at up to some 50 queries a second for each one waiting.
constexpr std::chrono::milliseconds VERDICT_LOOK{20};

const char* const JSON = "application/json";
const char* const UNAVAILABLE = "the database is unavailable; send it again later";

// At most `perMinute` submissions from one address in any minute.
class RateLimit {
 public:
  explicit RateLimit(int perMinute) : perMinute_(perMinute) {}

  // A sliding window: with a limit of 5, a sixth call within a minute of the first is refused.
  // Refused calls are not recorded, so trying again too early does not lengthen the wait. A limit
  // of zero or less turns the check off.
  bool allow(const std::string& address) {
    if (perMinute_ <= 0) return true;
    const auto time = steady_clock::now();
    const std::lock_guard lock(mutex_);
    // Addresses quiet for a minute are forgotten, so that the map stays small.
    for (auto i = seen_.begin(); i != seen_.end();) {
      while (!i->second.empty() && time - i->second.front() >= std::chrono::minutes(1)) {
        i->second.pop_front();
      }
      // `erase` gives the next iterator, so the loop can go on after removing an address.
      i = i->second.empty() && i->first != address ? seen_.erase(i) : std::next(i);
    }
    auto& times = seen_[address];
    if (times.size() >= static_cast<std::size_t>(perMinute_)) return false;
    times.push_back(time);
    return true;
  }

 private:
  int perMinute_;
  std::mutex mutex_;
  std::map<std::string, std::deque<steady_clock::time_point>> seen_;
};

void answer(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, JSON);
}

void fail(httplib::Response& response, int status, const std::string& error) {
  // `jsonString` has to supply the quotes itself, as none are written around it here.
  answer(response, status, "{\"error\": " + jsonString(error) + "}");
}

// The answer to a post uses the short form; the list adds the version and the time.
std::string entryJson(const Entry& entry, bool whole) {
  std::string json =
      "{\"id\": " + std::to_string(entry.id) + ", \"name\": " + jsonString(entry.name) +
      ", \"score\": " + std::to_string(entry.score) + ", \"level\": " + std::to_string(entry.level);
  if (whole) {
    json += ", \"version\": " + jsonString(entry.version) +
            ", \"submitted\": " + jsonString(isoTime(entry.submitted));
  }
  return json + "}";
}

// A decimal number of at most nine digits, else nullopt.
std::optional<int> smallNumber(const std::string& text) {
  // Nine digits reach at most 999999999, which fits an int, so `std::stoi` below cannot throw for
  // its range. Signs and spaces are refused too.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(text);
}

}  // namespace

bool serveApi(Database& database, const ApiOptions& options, std::function<void()> queued,
              std::function<void(std::function<void()> stop)> onReady) {
  httplib::Server server;
  RateLimit rateLimit(options.submissionsPerMinute);
  const int threads = options.threads;
  // A post holds its thread while it waits for the verdict, so this number also limits how many
  // senders can wait at once.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(platform::replay::MAX_RECORDING_BYTES);
  server.set_keep_alive_max_count(100000);
  // The head and the body of an answer go in two writes: without this the
  // second waits for the client's delayed ACK, some 40 ms on loopback.
  server.set_tcp_nodelay(true);

  // The page's origins may read the answers; any other origin gets them
  // without the header, and its browser keeps them from it.
  const auto allowOrigin = [&](const httplib::Request& request, httplib::Response& response) {
    const std::string origin = request.get_header_value("Origin");
    // This can run more than once for one answer, and `set_header` adds rather than replaces.
    // Browsers reject a doubled allow header.
    if (response.has_header("Access-Control-Allow-Origin")) return;
    // Set for refused origins as well, so that a cache does not hand one origin's answer to
    // another.
    response.set_header("Vary", "Origin");
    if (std::find(options.origins.begin(), options.origins.end(), origin) !=
        options.origins.end()) {
      response.set_header("Access-Control-Allow-Origin", origin);
    }
  };
  server.set_post_routing_handler(allowOrigin);
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [&](const httplib::Request& request, httplib::Response& response) {
        allowOrigin(request, response);
        // A handler that called `fail` has already written its reason; only errors raised by the
        // library itself, with an empty body, get one here.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (response.status) {
          case 413:
            fail(response, 413, platform::replay::largerThanARecording());
            break;
          case 404:
            fail(response, 404, "no such resource");
            break;
          default:
            fail(response, response.status,
                 "the request was refused (HTTP " + std::to_string(response.status) + ")");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));

  // Browsers send this preflight before a cross-origin post whose content type is not one of the
  // simple form types. They may keep the answer for 600 seconds, which saves the extra round trip
  // on later posts.
  server.Options(R"(/api/.*)", [&](const httplib::Request& request, httplib::Response& response) {
    allowOrigin(request, response);
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.set_header("Access-Control-Allow-Headers", "Content-Type");
    response.set_header("Access-Control-Max-Age", "600");
  });

  server.Post("/api/entries", [&](const httplib::Request& request, httplib::Response& response) {
    // Comes before the hashing and the database, so a refused sender costs neither.
    if (!rateLimit.allow(request.remote_addr)) {
      return fail(response, 429, "too many submissions from this address; wait a minute");
    }
    const auto id =
        database.submit(sha256Hex(request.body), request.body, request.remote_addr, now());
    if (!id) return fail(response, 503, UNAVAILABLE);
    // The outer test was for a database failure, this one for an empty id. Here 503 means that
    // sending again can help, while 422 is an answer about the recording itself.
    if (!*id) return fail(response, 422, "already submitted");
    // Called after `submit` has committed, so whoever it wakes can already find the row.
    queued();
    const auto deadline = steady_clock::now() + std::chrono::seconds(options.verdictWaitSeconds);
    // With a wait of zero seconds the loop does not run, and the sender gets the 503 below with
    // the recording queued. Giving up leaves the row in place, so sending it again while it waits
    // finds the same submission.
    while (steady_clock::now() < deadline) {
      const auto verdict = database.verdict(**id);
      if (!verdict) return fail(response, 503, UNAVAILABLE);
      if (*verdict) {
        if ((*verdict)->entry) return answer(response, 201, entryJson(*(*verdict)->entry, false));
        return fail(response, 422, (*verdict)->error);
      }
      std::this_thread::sleep_for(VERDICT_LOOK);
    }
    fail(response, 503, "the recording is still waiting for its replay; send it again later");
  });

  server.Get("/api/entries", [&](const httplib::Request& request, httplib::Response& response) {
    int limit = DEFAULT_LIMIT;
    if (request.has_param("limit")) {
      const auto asked = smallNumber(request.get_param_value("limit"));
      if (!asked || *asked < 1) return fail(response, 400, "limit is a whole number from 1 (at most 100 are given)");
      // Too large a limit is cut, not refused: 250 gives 100 entries, while 0 is an error.
      limit = std::min(*asked, MAX_LIMIT);
    }
    const auto entries = database.best(limit);
    if (!entries) return fail(response, 503, UNAVAILABLE);
    std::string json = "[";
    for (const Entry& entry : *entries) {
      // The opening bracket alone has size 1, so the comma is skipped before the first entry only.
      if (json.size() > 1) json += ", ";
      json += entryJson(entry, true);
    }
    answer(response, 200, json + "]");
  });

  server.Get(R"(/api/entries/(\d+)/recording)",
             [&](const httplib::Request& request, httplib::Response& response) {
               const auto id = smallNumber(request.matches[1]);
               // The route admits digits only, so a failed parse means more than nine of them.
               // That is treated as an entry that does not exist, a 404 without a query.
               const auto bytes = id ? database.recording(*id)
                                     : platform::Result<std::optional<std::string>>(std::nullopt);
               if (!bytes) return fail(response, 503, UNAVAILABLE);
               if (!*bytes) return fail(response, 404, "no such entry");
               response.status = 200;
               response.set_content(**bytes, "application/octet-stream");
             });

  // The listening socket, for its queue below. Only SO_REUSEADDR: another
  // server already on the port is an error, not a second listener.
  int listening = -1;
  server.set_socket_options([&listening](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = socket;
  });
  if (!server.bind_to_port(options.host.c_str(), options.port)) return false;
  // The library listens with a queue of 5: a hundred clients connecting at
  // once overflow it, and the kernel's retry of a dropped connection costs
  // its client a second. Listening again only makes the queue longer.
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  // Runs on this thread once the port is bound, and must return before requests are served. The
  // stop function refers to the local server, so it must not be called after `serveApi` has
  // returned.
  onReady([&server] { server.stop(); });
  return server.listen_after_bind();
}

}  // namespace hall
