// installer_fixture.cpp: the installer tests' private directory, registry store and
// machine.
#include "installer_fixture.h"

#include "runvex/registry_store.h"
#include "tarvik_pos.h"

namespace tarvik::testing {

ScopedCwd::ScopedCwd(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedCwd::~ScopedCwd() { std::filesystem::current_path(previous_); }

// The current directory reads back without symbolic links, so dir() has none either. The
// members end in reverse: the old directory and registry come back before the folder goes.
InstallerTest::InstallerTest() : dir_(std::filesystem::canonical(scratch_.path())) {
  registry_.emplace("RUNVEX_REGISTRY", (dir_ / "registry").string());
  cwd_.emplace(dir_);
}

void InstallerTest::write_ini(const std::string& text) const {
  runvex::testing::write_file(dir_ / "tarvik.ini", text);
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
