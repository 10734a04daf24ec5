#include "ftp/ftp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "basin/fileio.h"
#include "basin/paths.h"

namespace ftp {

namespace fs = std::filesystem;

namespace {

// Only bytes below 0x20 and DEL count, so bytes 0x80 and up (for example UTF-8 in a name) pass.
bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool hascontrol(std::string_view text) {
  for (const char c : text) {
    if (iscontrol(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

bool isalnum7(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool ishex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The host as it stands in the URL ("name", "1.2.3.4" or "[::1]"); empty
// when the text is not a plain host name or address.
std::string urlhost(std::string_view host) {
  // One pair of brackets is stripped, so "[]" becomes empty and is refused. Any ':' makes the text
  // an IPv6 address: "::1" gives "[::1]", while "host:21" is refused because 'h' is not
  // hexadecimal.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return {};
  if (host.find(':') != std::string_view::npos) {
    for (const char c : host) {
      if (!ishex(c) && c != ':' && c != '.') return {};
    }
    return "[" + std::string(host) + "]";
  }
  for (const char c : host) {
    if (!isalnum7(c) && c != '.' && c != '-' && c != '_') return {};
  }
  return std::string(host);
}

void globalinit() {
  static std::once_flag once;
  // curl_global_init must not race with other libcurl calls, so call_once runs it once for all
  // clients and threads. Its result is not checked.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Passed to both callbacks through WRITEDATA and XFERINFODATA. The flags record which check ended
// the transfer, because libcurl only reports a write error or an abort by callback.
struct Transfer {
  basin::File* file = nullptr;
  bool writeerror = false;
  const StopCheck* stop = nullptr;
  const Progress* progress = nullptr;
  bool stopped = false;
  std::uint64_t written = 0;
  std::uint64_t maxbytes = 0;
  bool toolarge = false;
  std::chrono::steady_clock::time_point deadline;
  bool toolong = false;
};

size_t onwrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Comparing against the room left, rather than adding, cannot overflow, so written never passes
  // maxbytes. With maxbytes 1000, written 900 and n 200, 200 > 100 marks toolarge. Returning
  // anything but n ends the transfer.
  if (n > t->maxbytes - t->written) {
    t->toolarge = true;
    return 0;
  }
  t->written += n;
  if (!t->file->write(data, n)) {
    t->writeerror = true;
    return 0;
  }
  return n;
}

int onprogress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // The stop check comes before the deadline, so when both hold the result is cancelled. Either
  // std::function may be empty and is called only when set.
  if (*t->stop && (*t->stop)()) {
    t->stopped = true;
    return 1;
  }
  if (std::chrono::steady_clock::now() >= t->deadline) {
    t->toolong = true;
    return 1;
  }
  if (*t->progress) {
    (*t->progress)(static_cast<std::uint64_t>(dlnow > 0 ? dlnow : 0),
                   static_cast<std::uint64_t>(dltotal > 0 ? dltotal : 0));
  }
  return 0;
}

// The status of a finished transfer.
Status outcome(CURLcode res, long response, bool closed, bool overtime, const Transfer& t) {
  // The flags are tested before the code, because a size stop arrives as a write error and a time
  // stop as an abort by callback. overtime tells the whole-operation timeout apart from the
  // low-speed one, since both give CURLE_OPERATION_TIMEDOUT.
  if (t.toolarge || res == CURLE_FILESIZE_EXCEEDED) return Status::toolarge;
  if (t.toolong || (res == CURLE_OPERATION_TIMEDOUT && overtime)) return Status::toolong;
  switch (res) {
    // A complete transfer still fails when the local file could not be closed.
    case CURLE_OK: return closed ? Status::ok : Status::writefailed;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return Status::connectfailed;
    case CURLE_OPERATION_TIMEDOUT:
      // No reply at all: the server was never reached.
      return response == 0 ? Status::connectfailed : Status::timedout;
    case CURLE_LOGIN_DENIED: return Status::loginfailed;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_PARTIAL_FILE: return Status::fetchfailed;
    case CURLE_WRITE_ERROR: return Status::writefailed;
    case CURLE_ABORTED_BY_CALLBACK: return t.stopped ? Status::cancelled : Status::failed;
    default: return t.writeerror ? Status::writefailed : Status::failed;
  }
}

// Every occurrence of secret in text replaced by "***".
std::string scrub(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // The search resumes past the inserted "***". With secret "*", text "a*b" becomes "a***b", and
  // the next search starts after the stars, so the loop ends.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace

std::string_view describe(Status s) {
  switch (s) {
    case Status::ok: return "ok";
    case Status::badserver: return "server or login not allowed";
    case Status::badname: return "remote name not allowed";
    case Status::connectfailed: return "cannot connect";
    case Status::loginfailed: return "login refused";
    case Status::fetchfailed: return "file cannot be fetched";
    case Status::timedout: return "server stopped answering";
    case Status::toolarge: return "larger than the size limit";
    case Status::toolong: return "took longer than the time limit";
    case Status::writefailed: return "local file cannot be written";
    case Status::cancelled: return "cancelled";
    case Status::failed: return "transfer failed";
  }
  return "unknown";
}

bool isremotename(std::string_view name) { return !name.empty() && !hascontrol(name); }

std::string percentencode(std::string_view name) {
  // Each byte is split into its high and low nibble: 0xE9 gives "%E9", and a space gives "%20".
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size() * 3);
  for (const char c : name) {
    if (isalnum7(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0x0F];
    }
  }
  return out;
}

std::string bytestext(std::uint64_t bytes) {
  constexpr std::uint64_t mb = std::uint64_t{1} << 20;
  // 268435456 gives "256 MB". A size that is not whole megabytes is given in exact bytes, for
  // example 1572864 bytes.
  if (bytes >= mb && bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string timetext(std::chrono::milliseconds time) {
  const auto ms = time.count();
  // 1800000 gives "30 minutes", 90000 gives "90 seconds" and 1500 gives "1500 ms".
  if (ms >= 60000 && ms % 60000 == 0) return std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes");
  if (ms >= 1000 && ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " ms";
}

Client::Client() { globalinit(); }

void Client::setlimits(const Limits& l) {
  const Limits defaults;
  // Values can only be lowered. A byte limit of 0 makes the first data block toolarge.
  limits_.bytes = std::min(l.bytes, defaults.bytes);
  limits_.time = std::min(l.time, defaults.time);
}

Client::~Client() { forget(); }

void Client::forget() {
  // The password does not outlive its use in this object's memory.
  volatile char* p = server_.password.data();
  for (std::size_t i = 0; i < server_.password.size(); ++i) p[i] = 0;
  server_ = Server{};
  hasserver_ = false;
}

bool Client::fail(Status s, std::string text) {
  status_ = s;
  message_ = std::move(text);
  return false;
}

bool Client::setserver(const Server& server) {
  // Forgetting first means a refused server leaves the client with none, and the old password is
  // wiped either way.
  forget();
  if (urlhost(server.host).empty()) {
    // A host that holds control characters is shown as "?" so they never reach the message.
    return fail(Status::badserver, "FTP host \"" + (hascontrol(server.host) ? std::string("?") : server.host) +
                                       "\": " + std::string(describe(Status::badserver)));
  }
  if (server.port == 0 || hascontrol(server.user) || hascontrol(server.password)) {
    return fail(Status::badserver,
                "FTP " + server.host + ": " + std::string(describe(Status::badserver)));
  }
  server_ = server;
  hasserver_ = true;
  status_ = Status::ok;
  message_.clear();
  return true;
}

bool Client::fetch(std::string_view remotename, const fs::path& local, const StopCheck& stop,
                   const Progress& progress) {
  if (!hasserver_) return fail(Status::badserver, "FTP: no server set");
  const std::string where = "FTP " + server_.host + ":" + std::to_string(server_.port);
  if (!isremotename(remotename)) {
    return fail(Status::badname, where + ": " + std::string(describe(Status::badname)));
  }
  const std::string name(remotename);
  const std::string what = where + " \"" + name + "\": ";

  // The download goes to a new file beside the local one, which it replaces
  // only when complete; one that a killed fetch left there goes first (the
  // replacement's own sweep).
  basin::paths::Replacement replacement(local);
  // Opened before any connection, so a local file that cannot be written fails without network
  // traffic.
  if (!replacement.isopen()) {
    return fail(Status::writefailed, what + std::string(describe(Status::writefailed)) + " (" +
                                         local.string() + ")");
  }

  CURL* h = curl_easy_init();
  if (!h) return fail(Status::failed, what + std::string(describe(Status::failed)));
  const std::string url = "ftp://" + urlhost(server_.host) + ":" + std::to_string(server_.port) +
                          "/" + percentencode(name);
  // t, stop and progress must outlive curl_easy_perform, because the callbacks reach them through
  // pointers.
  Transfer t;
  t.file = &replacement.file();
  t.stop = &stop;
  t.progress = &progress;
  t.maxbytes = limits_.bytes;
  const auto started = std::chrono::steady_clock::now();
  t.deadline = started + limits_.time;
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // An empty string switches off any proxy taken from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy from the environment
  // With no user set, libcurl logs in anonymously.
  if (!server_.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, server_.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, server_.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);  // TYPE A
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  // Together with FORBID_REUSE, this gives each fetch a connection of its own.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  // The transfer time-out serves twice: as the wait for a reply, and as the low-speed window. Less
  // than 1 byte/s for that many seconds ends the transfer with CURLE_OPERATION_TIMEDOUT.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count() * 1000));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts_.transfer.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.transfer.count()));
  // The limits, also where the callbacks are not reached: a size the server
  // announces, and the whole operation's time (a second after the progress
  // callback's own check, which comes about once a second).
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.bytes));
  // One extra second lets onprogress's own deadline usually fire first. If libcurl's fires
  // instead, overtime still maps it to toolong.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.time.count() + 1000));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onwrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onprogress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode res = curl_easy_perform(h);
  // Measured right after perform, so time spent closing the file does not count.
  const bool overtime = std::chrono::steady_clock::now() - started >= limits_.time;
  long response = 0;
  // Stays 0 when no server reply was read, which outcome treats as a failed connect.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
  curl_easy_cleanup(h);

  // Closed before outcome, because a failed close turns CURLE_OK into writefailed.
  const bool closed = replacement.close();
  Status s = outcome(res, response, closed, overtime, t);
  if (s == Status::ok) {
    // A complete download that cannot be moved into place is still a write failure.
    if (replacement.commit()) {
      status_ = Status::ok;
      message_.clear();
      return true;
    }
    s = Status::writefailed;
  }
  // Every failure path removes the partial file, leaving any existing local file untouched.
  replacement.discard();
  std::string text = what + std::string(describe(s));
  if (s == Status::writefailed) {
    text += " (" + local.string() + ")";
  } else if (s == Status::toolarge) {
    text += " (" + bytestext(limits_.bytes) + ")";
  } else if (s == Status::toolong) {
    text += " (" + timetext(limits_.time) + ")";
  } else if (s != Status::cancelled && errbuf[0] != '\0') {
    text += " (" + std::string(errbuf) + ")";
  } else if (s != Status::cancelled) {
    text += std::string(" (") + curl_easy_strerror(res) + ")";
  }
  // Scrubbing covers any libcurl text that quotes the password, so message() never shows it.
  return fail(s, scrub(std::move(text), server_.password));
}

}  // namespace ftp
