#include "host/cli/HostSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace norvhost {

namespace {

constexpr char kDatabaseForms[] =
    "expected sqlite:PATH, a file path, postgresql://user:password@host:port/database "
    "or postgresql:key=value ...";
constexpr char kIMForms[] =
    "expected file:PATH or xmpp://user:password@host[:port][?ca=PATH|?tls=off]";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string PercentEncode(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      encoded += static_cast<char>(ch);
    } else {
      encoded += '%';
      encoded += kDigits[ch >> 4];
      encoded += kDigits[ch & 15];
    }
  }
  return encoded;
}

// A libpq keyword value, quoted when it would not survive as it is.
std::string QuoteKeywordValue(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos;
  if (plain) return value;
  std::string quoted = "'";
  for (char ch : value) {
    if (ch == '\'' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + "'";
}

// "scheme:" at the start, as a URL scheme is spelt; empty when there is none.
std::string SchemeOf(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2 ||
      !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return "";
  }
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return "";
  }
  return Lower(text.substr(0, colon));
}

void ParseKeywords(const std::string& text, ConnectionText& parsed) {
  static const char kMalformed[] =
      "the PostgreSQL connection text is malformed: expected key=value pairs, with "
      "values that hold blanks or quotes in single quotes";
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  for (skipBlanks(); i < text.size(); skipBlanks()) {
    const size_t keyStart = i;
    while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])))
      ++i;
    const std::string key = text.substr(keyStart, i - keyStart);
    skipBlanks();
    if (key.empty() || i >= text.size() || text[i] != '=') throw UsageError(kMalformed);
    ++i;
    skipBlanks();
    std::string value;
    const bool quoted = i < text.size() && text[i] == '\'';
    if (quoted) ++i;
    bool closed = !quoted;
    for (; i < text.size(); ++i) {
      if (quoted && text[i] == '\'') {
        closed = true;
        ++i;
        break;
      }
      if (!quoted && std::isspace(static_cast<unsigned char>(text[i]))) break;
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      value += text[i];
    }
    if (!closed) throw UsageError(kMalformed);
    if (key == "password") {
      parsed.password = value;
      parsed.hasPassword = true;
    } else {
      parsed.params.emplace_back(key, value);
    }
  }
}

void ParseHostPort(const std::string& text, ConnectionText& parsed) {
  const size_t bracket = text.find(']');
  const size_t colon = text.rfind(':');
  const bool hasPort = colon != std::string::npos && text.find(',') == std::string::npos &&
                       (bracket == std::string::npos || colon > bracket);
  parsed.host = hasPort ? text.substr(0, colon) : text;
  if (hasPort) parsed.port = text.substr(colon + 1);
}

// "user:password@host:port/path?key=value&...", the part after "scheme://".
// The last '@' ends the account, so a password may hold '@' and ':'.
void ParseUrl(const std::string& text, ConnectionText& parsed) {
  const size_t at = text.rfind('@');
  std::string rest = text;
  if (at != std::string::npos) {
    const std::string account = text.substr(0, at);
    const size_t colon = account.find(':');
    parsed.user = PercentDecode(account.substr(0, colon));
    if (colon != std::string::npos) {
      parsed.password = PercentDecode(account.substr(colon + 1));
      parsed.hasPassword = true;
    }
    rest = text.substr(at + 1);
  }
  const size_t question = rest.find('?');
  std::string query = question == std::string::npos ? "" : rest.substr(question + 1);
  rest = rest.substr(0, question);
  const size_t slash = rest.find('/');
  ParseHostPort(rest.substr(0, slash), parsed);
  if (slash != std::string::npos) parsed.path = rest.substr(slash + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string pair = query.substr(0, amp);
    query = amp == std::string::npos ? "" : query.substr(amp + 1);
    const size_t equals = pair.find('=');
    const std::string key = PercentDecode(pair.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    if (key == "password") {
      parsed.password = PercentDecode(value);
      parsed.hasPassword = true;
    } else if (!key.empty()) {
      parsed.params.emplace_back(key, value);
    }
  }
}

short ParseKind(const std::string& text) {
  try {
    size_t used = 0;
    const int kind = std::stoi(text, &used);
    if (used == text.size() && kind >= -32768 && kind <= 32767) return static_cast<short>(kind);
  } catch (const std::exception&) {
  }
  throw UsageError("--db-kind needs a whole number, not '" + text + "'");
}

unsigned ParsePort(const std::string& port, const std::string& what) {
  char* end = nullptr;
  const long value = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || value <= 0 || value > 65535) {
    throw UsageError("bad port '" + port + "' in the " + what + " address");
  }
  return static_cast<unsigned>(value);
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || StartsWith(host, "127.") || host == "[::1]" || host == "::1";
}

// Only the options the library understands go on, checked here so a
// mistake is a bad command line rather than a failed send.
std::string XmppServerText(const ConnectionText& address) {
  std::string options;
  for (const auto& [key, value] : address.params) {
    const bool known = (key == "tls" && (value == "off" || value == "on")) ||
                       (key == "allow-plain-remote" && value == "1") ||
                       (key == "ca" && !value.empty());
    if (!known) {
      throw UsageError("unknown option '" + key +
                       "' in the XMPP address: expected ca=PATH, tls=off or allow-plain-remote=1");
    }
    options += (options.empty() ? "?" : "&") + key + "=" + PercentDecode(value);
  }
  const std::string ca = PercentDecode(address.Param("ca"));
  if (!ca.empty() && access(ca.c_str(), R_OK) != 0) {
    throw UsageError("cannot read the CA file " + ca + ": " + std::strerror(errno));
  }
  if (address.Param("tls") == "off" && address.Param("allow-plain-remote") != "1" &&
      !IsLoopback(address.host)) {
    throw UsageError("tls=off would send the password readable to " + address.host +
                     "; add &allow-plain-remote=1 to allow that");
  }
  return address.host + options;
}

IMSettings XmppSettings(const ConnectionText& address) {
  IMSettings settings;
  settings.isFile = false;
  settings.user = address.user;
  settings.password = address.password;
  settings.server = address.host;
  settings.port = address.port.empty() ? 5222 : ParsePort(address.port, "XMPP");
  if (settings.user.empty() || settings.server.empty()) {
    throw UsageError(
        "the XMPP address needs an account and a host: "
        "xmpp://user:password@host[:port]");
  }
  settings.serverText = XmppServerText(address);
  ConnectionText shown = address;
  shown.port = std::to_string(settings.port);
  settings.display = shown.Redacted();
  return settings;
}

IMSettings ParseIMAddress(const std::string& text) {
  const ConnectionText address = ConnectionText::Parse(text);
  if (address.scheme == "xmpp" && address.form == ConnectionText::Form::kUrl) {
    return XmppSettings(address);
  }
  if (address.scheme != "file") {
    throw UsageError(
        "unknown IM address " +
        (address.scheme.empty() ? std::string("form") : "scheme '" + address.scheme + "'") + ": " +
        kIMForms);
  }
  if (address.path.empty()) throw UsageError("the IM address 'file:' names no file");
  IMSettings settings;
  settings.server = "file:" + address.path;
  settings.serverText = settings.server;
  settings.display = settings.server;
  return settings;
}

}  // namespace

ConnectionText ConnectionText::Parse(const std::string& text) {
  ConnectionText parsed;
  parsed.scheme = SchemeOf(text);
  if (parsed.scheme.empty()) {
    parsed.path = text;
    return parsed;
  }
  const std::string rest = text.substr(parsed.scheme.size() + 1);
  if (parsed.scheme == "postgres") parsed.scheme = "postgresql";
  const bool isFile = parsed.scheme == "sqlite" || parsed.scheme == "file";
  if (StartsWith(rest, "//") && !isFile) {
    parsed.form = Form::kUrl;
    ParseUrl(rest.substr(2), parsed);
  } else if (parsed.scheme == "postgresql" && rest.find('=') != std::string::npos) {
    parsed.form = Form::kKeywords;
    ParseKeywords(rest, parsed);
  } else {
    parsed.path = rest;
  }
  return parsed;
}

std::string ConnectionText::Param(const std::string& key) const {
  for (const auto& [name, value] : params) {
    if (name == key) return value;
  }
  return "";
}

std::string ConnectionText::Compose(bool redact) const {
  const std::string secret = redact ? std::string("***") : password;
  if (form == Form::kKeywords) {
    std::string text = scheme + ":";
    for (const auto& [key, value] : params) text += key + "=" + QuoteKeywordValue(value) + " ";
    if (hasPassword) text += "password=" + (redact ? secret : QuoteKeywordValue(secret)) + " ";
    text.pop_back();
    return text;
  }
  if (form == Form::kPath) return scheme.empty() ? path : scheme + ":" + path;
  std::string text = scheme + "://";
  if (!user.empty() || hasPassword) {
    text += PercentEncode(user);
    if (hasPassword) text += ":" + (redact ? secret : PercentEncode(secret));
    text += "@";
  }
  text += host;
  if (!port.empty()) text += ":" + port;
  if (!path.empty()) text += "/" + path;
  char separator = '?';
  for (const auto& [key, value] : params) {
    text += separator + PercentEncode(key) + "=" + value;
    separator = '&';
  }
  return text;
}

std::string DataFolder() {
  const std::string xdg = Environment("XDG_DATA_HOME");
  if (StartsWith(xdg, "/")) return xdg + "/norvremind";
  const std::string home = Environment("HOME");
  if (home.empty()) {
    throw UsageError("neither XDG_DATA_HOME nor HOME is set: give the database with --db");
  }
  return home + "/.local/share/norvremind";
}

bool CreatePrivateFolder(const std::string& folder, std::string& reason) {
  std::error_code failed;
  if (std::filesystem::is_directory(folder, failed)) return true;
  const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
  if (!parent.empty() && !CreatePrivateFolder(parent.string(), reason)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    reason = "cannot create the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

DatabaseSettings ResolveDatabase(const Invocation& invocation) {
  DatabaseSettings settings;
  settings.kind = ParseKind(invocation.Get("db-kind", "1"));
  const std::string given = invocation.Get("db", Environment("NORVREMIND_DB"));
  if (given.empty()) {
    settings.dataFolder = DataFolder();
    settings.sqlitePath = settings.dataFolder + "/norvremind.db";
    settings.connection = "sqlite:" + settings.sqlitePath;
    settings.display = settings.connection;
    return settings;
  }
  settings.isDefault = false;
  ConnectionText parsed = ConnectionText::Parse(given);
  if (parsed.scheme == "postgresql") {
    settings.isSqlite = false;
  } else if (parsed.scheme.empty() || parsed.scheme == "sqlite") {
    parsed.scheme = "sqlite";
    if (parsed.path.empty()) throw UsageError("the database 'sqlite:' names no file");
    settings.sqlitePath = parsed.path;
  } else {
    throw UsageError("unknown database scheme '" + parsed.scheme + "': " + kDatabaseForms);
  }
  settings.connection = parsed.Full();
  settings.display = parsed.Redacted();
  return settings;
}

IMSettings ResolveIM(const Invocation& invocation, const std::string& dataFolder) {
  const std::string given = invocation.Get("im", Environment("NORVREMIND_IM"));
  if (!given.empty()) {
    IMSettings settings = ParseIMAddress(given);
    settings.isDefault = false;
    return settings;
  }
  const std::string folder = dataFolder.empty() ? DataFolder() : dataFolder;
  return ParseIMAddress("file:" + folder + "/outbox.jsonl");
}

Creator ResolveCreator(const Invocation& invocation) {
  std::string login = Environment("USER");
  if (login.empty()) login = Environment("LOGNAME");
  if (login.empty()) login = "norvremind";
  Creator creator;
  creator.id = invocation.Get("creator-id", login);
  creator.name = invocation.Get("creator-name", creator.id);
  return creator;
}

}  // namespace norvhost
