// client_alias.cpp: the registry value by which SQL Server clients on this machine reach the
// local server under the product name.
#include <string>

#include "installation_statements.h"
#include "runvex/registry_store.h"

namespace tarvik {

runvex::Long write_client_alias(const Release& release) {
  return runvex::registry_set_value(
      std::string(client_alias_key), std::string(release.product_literal),
      runvex::RegistryValueKind::string, std::string(client_alias_value));
}

}  // namespace tarvik
