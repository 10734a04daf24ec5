#include "ftp/ftp.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "basin/fileio.h"
#include "basin/paths.h"

namespace ftp {

namespace fs = std::filesystem;

namespace {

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
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  basin::File* file = nullptr;
  bool writeerror = false;
  const StopCheck* stop = nullptr;
  const Progress* progress = nullptr;
  bool stopped = false;
};

size_t onwrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t->file->write(data, n)) {
    t->writeerror = true;
    return 0;
  }
  return n;
}

int onprogress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->stop && (*t->stop)()) {
    t->stopped = true;
    return 1;
  }
  if (*t->progress) {
    (*t->progress)(static_cast<std::uint64_t>(dlnow > 0 ? dlnow : 0),
                   static_cast<std::uint64_t>(dltotal > 0 ? dltotal : 0));
  }
  return 0;
}

// Every occurrence of secret in text replaced by "***".
std::string scrub(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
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
    case Status::writefailed: return "local file cannot be written";
    case Status::cancelled: return "cancelled";
    case Status::failed: return "transfer failed";
  }
  return "unknown";
}

bool isremotename(std::string_view name) { return !name.empty() && !hascontrol(name); }

std::string percentencode(std::string_view name) {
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

Client::Client() { globalinit(); }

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
  forget();
  if (urlhost(server.host).empty()) {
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
  // only when complete.
  basin::paths::Replacement replacement(local);
  if (!replacement.isopen()) {
    return fail(Status::writefailed, what + std::string(describe(Status::writefailed)) + " (" +
                                         local.string() + ")");
  }

  CURL* h = curl_easy_init();
  if (!h) return fail(Status::failed, what + std::string(describe(Status::failed)));
  const std::string url = "ftp://" + urlhost(server_.host) + ":" + std::to_string(server_.port) +
                          "/" + percentencode(name);
  Transfer t;
  t.file = &replacement.file();
  t.stop = &stop;
  t.progress = &progress;
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy from the environment
  if (!server_.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, server_.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, server_.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);  // TYPE A
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count() * 1000));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts_.transfer.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.transfer.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onwrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onprogress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode res = curl_easy_perform(h);
  long response = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
  curl_easy_cleanup(h);

  const bool closed = replacement.close();
  Status s = Status::ok;
  switch (res) {
    case CURLE_OK: s = closed ? Status::ok : Status::writefailed; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: s = Status::connectfailed; break;
    case CURLE_OPERATION_TIMEDOUT:
      // No reply at all: the server was never reached.
      s = response == 0 ? Status::connectfailed : Status::timedout;
      break;
    case CURLE_LOGIN_DENIED: s = Status::loginfailed; break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_PARTIAL_FILE: s = Status::fetchfailed; break;
    case CURLE_WRITE_ERROR: s = Status::writefailed; break;
    case CURLE_ABORTED_BY_CALLBACK: s = t.stopped ? Status::cancelled : Status::failed; break;
    default: s = t.writeerror ? Status::writefailed : Status::failed; break;
  }
  if (s == Status::ok) {
    if (replacement.commit()) {
      status_ = Status::ok;
      message_.clear();
      return true;
    }
    s = Status::writefailed;
  }
  replacement.discard();
  std::string text = what + std::string(describe(s));
  if (s == Status::writefailed) {
    text += " (" + local.string() + ")";
  } else if (s != Status::cancelled && errbuf[0] != '\0') {
    text += " (" + std::string(errbuf) + ")";
  } else if (s != Status::cancelled) {
    text += std::string(" (") + curl_easy_strerror(res) + ")";
  }
  return fail(s, scrub(std::move(text), server_.password));
}

}  // namespace ftp
