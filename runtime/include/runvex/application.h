// runvex/application.h: the application object, the first object a program's
// runtime creates, and the application start that fires its events.
#pragma once

#include <string_view>
#include <utility>

#include "runvex/object.h"
#include "runvex/standard_objects.h"
#include "runvex/types.h"

namespace runvex {

class Ui;

class Application : public Object {
 public:
  Application();
  ~Application() override;
  std::string_view class_name() const override { return "application"; }

  // Events, fired by `run_application` in this order.
  virtual void create() {}
  virtual void open(const String& commandline) { (void)commandline; }
  virtual void destroy() {}

  const String& appname() const { return appname_; }
  void set_appname(String appname) { appname_ = std::move(appname); }

  // The application's handle, as `object_handle` reports it: the process id,
  // never 0 in a normal run. Tests set it (null or 0 included).
  Long handle() const { return handle_; }
  void set_handle(Long handle) { handle_ = handle; }

 private:
  String appname_ = std::string();
  Long handle_;
};

// The running application object, or null.
Application* current_application();
// Makes `application` the running one; returns the one it replaces (for tests).
Application* set_current_application(Application* application);

// `object_handle`: an application's handle; 0 for objects without one. A null
// object raises 20502 and, when that is handled, gives null.
Long object_handle(const Object* object);

// What a program's entry hands the application start after its own arguments.
struct StartValues {
  // The program's icon group: the application's icon, and so the icon of every
  // window without one of its own. 0: none.
  int icon_group = 0;
  // Taken for the entry's sake and not read: every program passes 1.
  int reserved = 1;
};

// The application start: makes `application` the running one with `ui` as the
// frontend and `start`'s icon as the application's icon, fires `create`, then
// `open` with the command line (the arguments after the program's name, joined by
// blanks), then `destroy`. Returns the process's exit code: 0, or 1 when one of
// the events ended with failure.
int run_application(Application& application, int argc, char** argv, Ui& ui,
                    StartValues start = {});

}  // namespace runvex
