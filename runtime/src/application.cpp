// The application object, its handle and the application start.
#include "runvex/application.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "runvex/ui.h"

namespace runvex {

namespace {

// What current_application returns; null when no application is running.
Application* running_application = nullptr;

// Runs the event under protected_call; on failure prints the event name, the class name and the
// failure to stderr and returns false. %.* bounds the string_view, which need not end in a zero.
bool fire_application_event(Application& application, const std::function<void()>& event,
                            const char* name) {
  std::string failure;
  if (protected_call(event, &failure)) return true;
  std::fprintf(stderr, "runvex: event %s of %.*s failed: %s\n", name,
               static_cast<int>(application.class_name().size()), application.class_name().data(),
               failure.c_str());
  return false;
}

}  // namespace

// The handle is the process id.
Application::Application() : handle_(static_cast<std::int32_t>(::getpid())) {}

Application::~Application() {
  // Clears the global when the current application is destroyed, so current_application never
  // returns a destroyed one.
  if (running_application == this) running_application = nullptr;
}

Application* current_application() { return running_application; }

Application* set_current_application(Application* application) {
  Application* previous = running_application;
  running_application = application;
  return previous;
}

// Gives nullopt when ensure_object fails, the handle for an Application and 0 for any other
// object.
Long object_handle(const Object* object) {
  if (!ensure_object(object)) return std::nullopt;
  if (auto* application = dynamic_cast<const Application*>(object)) return application->handle();
  return 0;
}

int run_application(Application& application, int argc, char** argv, Ui& ui, StartValues start) {
  std::string commandline;
  // Joins the arguments after the program name with single spaces, e.g. {"prog", "a", "b c"} gives
  // "a b c".
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandline += ' ';
    commandline += argv[i];
  }
  ScopedUi scoped_ui(ui);
  if (start.icon_group > 0) ui.set_application_icon(std::to_string(start.icon_group));
  Application* previous = set_current_application(&application);
  bool ok = fire_application_event(
      application, [&] { application.create(); }, "create");
  // &= still runs open and destroy after create fails; the exit code is 0 only when all three
  // succeed.
  ok &= fire_application_event(
      application, [&] { application.open(commandline); }, "open");
  ok &= fire_application_event(
      application, [&] { application.destroy(); }, "destroy");
  set_current_application(previous);
  return ok ? 0 : 1;
}

}  // namespace runvex
