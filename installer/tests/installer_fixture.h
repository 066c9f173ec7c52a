// installer_fixture.h: what the installer's tests share: a private temporary
// directory that is the current directory and holds the registry store, and a
// machine whose computer name the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "release.h"
#include "runvex/scripted_ui.h"
#include "runvex/testing/scoped_environment.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/types.h"
#include "w_main.h"
#include "w_main_externals.h"

namespace tarvik::testing {

// A message box as a test expects it: title and text.
struct Box {
  std::string title;
  std::string text;
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.title << " / " << b.text << "}";
  }
};

// Sets an environment variable for the life of a scope.
using ScopedEnv = runvex::testing::ScopedEnvironment;

// Changes the current directory for the life of a scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& directory);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

// Each test runs in its own temporary directory, which is the current directory
// and holds the registry store; nothing of the real home or working directory is
// read.
class InstallerTest : public ::testing::Test {
 public:
  // The platform's functions, with the computer name replaced.
  static WMainExternals machine(runvex::String computer_name = std::string("DBHOST"));

  // Runs the installer of `release` under `ui`, on `externals`, with the application
  // handle given; `script` acts in the main window while it is open. Returns the
  // program's exit status.
  static int run_installer(const Release& release, runvex::ScriptedUi& ui,
                           const std::function<void(w_main&)>& script, runvex::Long handle = 4321,
                           WMainExternals externals = machine());

 protected:
  InstallerTest();

  const std::filesystem::path& dir() const { return dir_; }
  // Writes `text` to tarvik.ini in the current directory.
  void write_ini(const std::string& text) const;
  // Sets a string value under the SQL Server setup key of the registry store.
  void set_setup_value(const std::string& name, const std::string& value) const;

 private:
  runvex::testing::ScratchFolder scratch_;
  std::filesystem::path dir_;
  std::optional<ScopedEnv> registry_;
  std::optional<ScopedCwd> cwd_;
};

inline constexpr const char* kSetupKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Setup";

}  // namespace tarvik::testing
