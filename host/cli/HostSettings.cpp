#include "host/cli/HostSettings.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace norvhost {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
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

short ParseKind(const std::string& text) {
  try {
    size_t used = 0;
    const int kind = std::stoi(text, &used);
    if (used == text.size() && kind >= -32768 && kind <= 32767) return static_cast<short>(kind);
  } catch (const std::exception&) {
  }
  throw UsageError("--db-kind needs a whole number, not '" + text + "'");
}

std::string HidePassword(const std::string& connection) {
  // postgresql://user:password@host/...: keep everything but the password.
  const size_t scheme = connection.find("://");
  if (scheme == std::string::npos) return connection;
  const size_t at = connection.find('@', scheme + 3);
  if (at == std::string::npos) return connection;
  const size_t colon = connection.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return connection;
  return connection.substr(0, colon + 1) + "***" + connection.substr(at);
}

IMSettings ParseIMAddress(const std::string& address) {
  IMSettings settings;
  if (StartsWith(address, "file:")) {
    if (address.size() == 5) throw UsageError("the IM address 'file:' names no file");
    settings.server = address;
    settings.display = address;
    return settings;
  }
  if (!StartsWith(address, "xmpp://")) {
    throw UsageError("unknown IM address '" + address +
                     "': expected file:PATH or xmpp://user:password@host[:port]");
  }
  settings.isFile = false;
  std::string rest = address.substr(7);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t at = rest.rfind('@');
  if (at == std::string::npos) {
    throw UsageError("the XMPP address needs an account: xmpp://user:password@host[:port]");
  }
  const std::string credentials = rest.substr(0, at);
  const std::string hostPort = rest.substr(at + 1);
  const size_t colon = credentials.find(':');
  settings.user = PercentDecode(credentials.substr(0, colon));
  if (colon != std::string::npos) settings.password = PercentDecode(credentials.substr(colon + 1));
  const size_t portColon = hostPort.rfind(':');
  settings.server = hostPort.substr(0, portColon);
  settings.port = 5222;
  if (portColon != std::string::npos) {
    const std::string port = hostPort.substr(portColon + 1);
    char* end = nullptr;
    const long value = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || value <= 0 || value > 65535) {
      throw UsageError("bad port '" + port + "' in the XMPP address");
    }
    settings.port = static_cast<unsigned>(value);
  }
  if (settings.user.empty() || settings.server.empty()) {
    throw UsageError("the XMPP address needs an account and a host: "
                     "xmpp://user:password@host[:port]");
  }
  settings.display = "xmpp://" + settings.user + "@" + settings.server + ":" +
                     std::to_string(settings.port);
  return settings;
}

}  // namespace

std::string DataFolder() {
  const std::string xdg = Environment("XDG_DATA_HOME");
  if (StartsWith(xdg, "/")) return xdg + "/norvremind";
  const std::string home = Environment("HOME");
  if (home.empty()) {
    throw UsageError("neither XDG_DATA_HOME nor HOME is set: give the database with --db");
  }
  return home + "/.local/share/norvremind";
}

DatabaseSettings ResolveDatabase(const Invocation& invocation) {
  DatabaseSettings settings;
  settings.kind = ParseKind(invocation.Get("db-kind", "1"));
  std::string given = invocation.Get("db", Environment("NORVREMIND_DB"));
  if (given.empty()) {
    settings.dataFolder = DataFolder();
    settings.connection = "sqlite:" + settings.dataFolder + "/norvremind.db";
    settings.display = settings.connection;
    return settings;
  }
  settings.isDefault = false;
  if (StartsWith(given, "postgresql:") || StartsWith(given, "postgres://")) {
    if (StartsWith(given, "postgres://")) given = "postgresql://" + given.substr(11);
    settings.isSqlite = false;
  } else if (!StartsWith(given, "sqlite:")) {
    given = "sqlite:" + given;
  }
  settings.connection = given;
  settings.display = HidePassword(given);
  return settings;
}

IMSettings ResolveIM(const Invocation& invocation, const std::string& dataFolder) {
  const std::string given = invocation.Get("im", Environment("NORVREMIND_IM"));
  if (!given.empty()) return ParseIMAddress(given);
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
