// sql/freetds_driver.h: the driver for "MSS Microsoft SQL Server 6.x" over FreeTDS's
// DB-Library.
//
// The TDS version is pinned to 7.4 (FreeTDS's "auto" would try a TDS 5.0 login, which sends
// the password in clear text and can wait forever on a server that never answers), the client
// character set is UTF-8, and a login that has not completed when the login time-out has
// passed fails, whatever the server sends or withholds. Statements have no time-out, so a long
// RESTORE runs to its end. Each statement commits on its own (DB-Library's default); no
// transaction is opened. The machine's FreeTDS configuration (freetds.conf, its server
// entries) applies as usual.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "runvex/sql_driver.h"

namespace runvex {

class FreeTdsDriver final : public SqlDriver {
 public:
  static constexpr std::chrono::seconds kDefaultLoginTimeout{5};

  explicit FreeTdsDriver(std::chrono::seconds login_timeout = kDefaultLoginTimeout);
  ~FreeTdsDriver() override;

  // Connects to `database` on `server_name` (see freetds_server_name) as `log_id` with
  // `log_pass`. The error text holds every error FreeTDS reported, in order, or says that the
  // login timed out. Logins of all drivers run one at a time.
  SqlStatus connect(const SqlConnectionProperties& properties) override;
  SqlStatus execute(std::string_view text) override;
  SqlSelectResult select_one(std::string_view text) override;
  SqlStatus disconnect() override;

 private:
  struct Connection;

  std::chrono::seconds login_timeout_;
  std::unique_ptr<Connection> connection_;
};

// The server name as FreeTDS is given it: "." and "(local)" (alone or before "\instance")
// become 127.0.0.1, FreeTDS knowing neither; "host,port" becomes "host:port". Anything else
// is passed as it stands, so names from freetds.conf and "host\instance" work as FreeTDS has
// them.
std::string freetds_server_name(std::string_view server_name);

}  // namespace runvex
