#ifndef NORV_HOST_CLI_HOSTSETTINGS_H_
#define NORV_HOST_CLI_HOSTSETTINGS_H_

#include <string>
#include <utility>
#include <vector>

#include "host/cli/HostOptions.h"

namespace norvhost {

// A database or IM address taken apart once, so that everything that shows
// it knows which part is secret. Forms: "scheme://user:password@host:port/
// path?key=value&..." (user and password percent-encoded; a "password"
// parameter counts as the password), "postgresql:key=value ..." (libpq's
// keyword form, values with blanks in single quotes), "scheme:path", or a
// plain path (empty scheme).
struct ConnectionText {
  enum class Form { kPath, kUrl, kKeywords };

  // Throws UsageError for a text that cannot be taken apart; the message
  // never quotes the text, since a password may hide anywhere in it.
  static ConnectionText Parse(const std::string& text);

  // The text to hand on, password included. Never print it.
  std::string Full() const { return Compose(false); }
  // The text to show: the password, when there is one, as "***".
  std::string Redacted() const { return Compose(true); }

  std::string Param(const std::string& key) const;

  Form form = Form::kPath;
  std::string scheme;  // lower case; "postgres" is taken as "postgresql"
  std::string user;
  std::string password;
  bool hasPassword = false;
  std::string host;  // as given: may be "[v6]" or a list of hosts
  std::string port;
  std::string path;  // the file, or the URL's path without its leading '/'
  std::vector<std::pair<std::string, std::string>> params;  // the password is not among them

 private:
  std::string Compose(bool redact) const;
};

// Where the data lives and how to reach it, from the options, the
// environment and the embedded defaults.
struct DatabaseSettings {
  std::string dataFolder;  // the user's norvremind folder
  std::string connection;  // as CSession::Open takes it; holds the password
  std::string display;     // the connection with any password hidden
  std::string sqlitePath;  // the file, for SQLite
  bool isSqlite = true;
  bool isDefault = true;  // the SQLite file in the data folder
  short kind = 1;
};

struct IMSettings {
  std::string server;      // host name, or "file:<path>"
  std::string serverText;  // the server as CIM::Init takes it, with its TLS options
  unsigned port = 0;
  std::string user;
  std::string password;
  bool isFile = true;
  bool isDefault = true;  // the outbox in the data folder
  std::string display;
};

struct Creator {
  std::string id;
  std::string name;
};

// $XDG_DATA_HOME/norvremind, or ~/.local/share/norvremind. Throws UsageError
// when neither variable names a folder.
std::string DataFolder();
// Creates `folder` and its parents readable by the owner only; false with
// the reason when that fails.
bool CreatePrivateFolder(const std::string& folder, std::string& reason);

// sqlite:PATH or a plain path, postgresql://... or postgresql:key=value ...
DatabaseSettings ResolveDatabase(const Invocation& invocation);
// file:<path>, or xmpp://user:password@host[:port][?ca=PATH|tls=off
// [&allow-plain-remote=1]] (port 5222 by default).
IMSettings ResolveIM(const Invocation& invocation, const std::string& dataFolder);
// --creator-id and --creator-name, else the login name.
Creator ResolveCreator(const Invocation& invocation);

}  // namespace norvhost

#endif  // NORV_HOST_CLI_HOSTSETTINGS_H_
