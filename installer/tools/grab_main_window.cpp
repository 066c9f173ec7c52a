// grab_main_window.cpp: writes a picture of each release's main window, as the
// programs show it, into the folder given (scripts/screenshots.sh).
//
// The form is filled from a fixed machine so that the pictures do not depend on
// where they are made: a private directory with no tarvik.ini and a registry store
// holding a typical SQL Server setup, the computer name "DBSERVER" and the current
// directory "/opt/tarvik".
#include <stdlib.h>
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "release.h"
#include "runvex/qt_ui.h"
#include "runvex/registry_store.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_main.h"
#include "w_main_externals.h"

namespace {

tarvik::WMainExternals fixed_machine() {
  tarvik::WMainExternals externals = tarvik::platform_externals();
  externals.GetComputerNameA = [](runvex::String& name, runvex::ULong& size) {
    name = std::string("DBSERVER");
    size = 8;
    return runvex::Long(1);
  };
  externals.GetCurrentDirectoryA = [](runvex::Integer, runvex::String& path) {
    path = std::string("/opt/tarvik");
    return runvex::Boolean(true);
  };
  return externals;
}

// Opens the release's main window, grabs it once it shows, and closes it.
bool grab(const tarvik::Release& release, const std::filesystem::path& file) {
  runvex::QtUi ui;
  tarvik::tarvik_pos application(release, fixed_machine());
  bool saved = false;
  QTimer::singleShot(0, [&] {
    tarvik::w_main* window = application.main_window();
    if (!window) return;
    if (QWidget* widget = ui.widget_of(*window)) {
      saved = widget->grab().save(QString::fromStdString(file.string()), "PNG");
    }
    runvex::close_window(*window);
  });
  char program[] = "grab_main_window";
  char* argv[] = {program, nullptr};
  runvex::run_application(application, 1, argv, ui, tarvik::kStartValues);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  QApplication qt_application(argc, argv);

  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-grab-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("grab_main_window: mkdtemp");
    return 1;
  }
  const std::filesystem::path private_dir = pattern;
  std::filesystem::current_path(private_dir);
  ::setenv("RUNVEX_REGISTRY", (private_dir / "registry").c_str(), 1);
  const std::string setup = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Setup";
  runvex::registry_set_value(setup, std::string("SQLPath"), runvex::RegistryValueKind::string,
                             std::string("C:\\MSSQL7"));
  runvex::registry_set_value(setup, std::string("SQLDataRoot"), runvex::RegistryValueKind::string,
                             std::string("C:\\MSSQL7"));

  // The application has a handle as in a real run, so release 7.20 hides its log.
  bool ok = grab(tarvik::release_720, out / "main_window_v720.png") &&
            grab(tarvik::release_715, out / "main_window_v715.png");
  std::filesystem::remove_all(private_dir);
  if (!ok) {
    std::fprintf(stderr, "grab_main_window: could not write the pictures into %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s and %s\n", (out / "main_window_v720.png").c_str(),
              (out / "main_window_v715.png").c_str());
  return 0;
}
