// sql_driver.cpp: the process-wide registry of SQL drivers by dbms name.
#include "runvex/sql_driver.h"

#include <map>
#include <mutex>

#include "sql/freetds_driver.h"

namespace runvex {

namespace {

// FreeTDS serves SQL Server unless a test registers another driver under its name.
struct Registry {
  Registry() {
    factories.emplace(std::string(kSqlServerDbms),
                      [] { return std::make_unique<FreeTdsDriver>(); });
  }
  std::mutex mutex;
  std::map<std::string, SqlDriverFactory, std::less<>> factories;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

SqlDriverFactory register_sql_driver(std::string dbms, SqlDriverFactory factory) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  SqlDriverFactory previous;
  if (auto it = r.factories.find(dbms); it != r.factories.end()) {
    previous = std::move(it->second);
    r.factories.erase(it);
  }
  if (factory) r.factories.emplace(std::move(dbms), std::move(factory));
  return previous;
}

std::unique_ptr<SqlDriver> make_sql_driver(std::string_view dbms) {
  SqlDriverFactory factory;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(dbms);
    if (it == r.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

}  // namespace runvex
