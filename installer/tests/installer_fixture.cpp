// installer_fixture.cpp: the installer tests' private directory, registry store and
// machine.
#include "installer_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <vector>

#include "runvex/registry_store.h"
#include "tarvik_pos.h"

namespace tarvik::testing {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* previous = ::getenv(name)) previous_ = previous;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedCwd::ScopedCwd(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedCwd::~ScopedCwd() { std::filesystem::current_path(previous_); }

namespace {

std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  // The current directory reads back without symbolic links.
  return std::filesystem::canonical(buffer.data());
}

}  // namespace

InstallerTest::InstallerTest() : dir_(make_temp_dir()) {
  registry_.emplace("RUNVEX_REGISTRY", (dir_ / "registry").string());
  cwd_.emplace(dir_);
}

InstallerTest::~InstallerTest() {
  cwd_.reset();
  registry_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void InstallerTest::write_ini(const std::string& text) const {
  std::ofstream(dir_ / "tarvik.ini", std::ios::binary) << text;
}

void InstallerTest::set_setup_value(const std::string& name, const std::string& value) const {
  ASSERT_EQ(runvex::registry_set_value(std::string(kSetupKey), name,
                                       runvex::RegistryValueKind::string, value),
            runvex::Long(1));
}

WMainExternals InstallerTest::machine(runvex::String computer_name) {
  WMainExternals externals = platform_externals();
  externals.GetComputerNameA = [computer_name](runvex::String& buffer, runvex::ULong& size) {
    buffer = computer_name;
    size = static_cast<std::uint32_t>(computer_name.value_or("").size());
    return runvex::Long(1);
  };
  return externals;
}

int InstallerTest::run_installer(const Release& release, runvex::ScriptedUi& ui,
                                 const std::function<void(w_main&)>& script, runvex::Long handle,
                                 WMainExternals externals) {
  tarvik_pos application(release, std::move(externals));
  application.set_handle(handle);
  ui.add_window_script([&](runvex::Window& window) { script(static_cast<w_main&>(window)); });
  char program[] = "tarvik";
  char* argv[] = {program, nullptr};
  return runvex::run_application(application, 1, argv, ui);
}

}  // namespace tarvik::testing
