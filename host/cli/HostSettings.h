#ifndef NORV_HOST_CLI_HOSTSETTINGS_H_
#define NORV_HOST_CLI_HOSTSETTINGS_H_

#include <string>

#include "host/cli/HostOptions.h"

namespace norvhost {

// Where the data lives and how to reach it, from the options, the
// environment and the embedded defaults.
struct DatabaseSettings {
  std::string dataFolder;   // the user's norvremind folder
  std::string connection;   // as CSession::Open takes it
  std::string display;      // the connection with any password hidden
  bool isSqlite = true;
  bool isDefault = true;    // the SQLite file in the data folder
  short kind = 1;
};

struct IMSettings {
  std::string server;  // host name, or "file:<path>"
  unsigned port = 0;
  std::string user;
  std::string password;
  bool isFile = true;
  std::string display;
};

struct Creator {
  std::string id;
  std::string name;
};

// $XDG_DATA_HOME/norvremind, or ~/.local/share/norvremind. Throws UsageError
// when neither variable names a folder.
std::string DataFolder();

DatabaseSettings ResolveDatabase(const Invocation& invocation);
// file:<path>, or xmpp://user:password@host[:port] (port 5222 by default).
IMSettings ResolveIM(const Invocation& invocation, const std::string& dataFolder);
// --creator-id and --creator-name, else the login name.
Creator ResolveCreator(const Invocation& invocation);

}  // namespace norvhost

#endif  // NORV_HOST_CLI_HOSTSETTINGS_H_
