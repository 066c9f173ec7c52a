// tarvik_pos.h: the installer's application object. It owns the globals that every
// class of the installer sees: the standard objects, the release values and the
// main window's variable.
#pragma once

#include <string_view>

#include "release.h"
#include "runvex/application.h"
#include "runvex/object.h"
#include "runvex/standard_objects.h"
#include "runvex/transaction.h"
#include "runvex/types.h"
#include "w_main_externals.h"

namespace tarvik {

class w_main;

// What the programs' entries hand the runtime's application start after their
// arguments: the program's icon group 1000 (the application's icon and w_main's)
// and the value 1.
inline constexpr runvex::StartValues kStartValues{.icon_group = 1000, .reserved = 1};

class tarvik_pos : public runvex::Application {
 public:
  // The application of `release`; its main window calls the operating system
  // through `externals`.
  explicit tarvik_pos(const Release& release, WMainExternals externals = platform_externals());
  ~tarvik_pos() override;

  std::string_view class_name() const override { return "tarvik_pos"; }

  // Events.
  void create() override;
  void open(const runvex::String& commandline) override;
  void destroy() override;

  const Release& release() const { return release_; }
  const WMainExternals& externals() const { return externals_; }

  // Globals; an object global is null until `create` has made it.
  runvex::Transaction* sqlca() const { return sqlca_.get(); }
  runvex::DynamicDescriptionArea* sqlda() const { return sqlda_.get(); }
  runvex::DynamicStagingArea* sqlsa() const { return sqlsa_.get(); }
  runvex::Error* error() const { return error_.get(); }
  runvex::Message* message() const { return message_.get(); }
  const runvex::String& gs_version() const { return gs_version_; }
  const runvex::String& gs_appname() const { return gs_appname_; }
  const runvex::String& gs_dbname() const { return gs_dbname_; }
  // The global window variable `w_main`: the main window while it is open, else null.
  w_main* main_window() const { return w_main_; }

 protected:
  // Asked before each standard object is made, with its class name. A failure
  // thrown here (RoutineFailed) is that creation failing; the default never fails.
  virtual void before_object_create(std::string_view class_name);

 private:
  template <class T>
  runvex::Ref<T> object_create(std::string_view class_name);

  const Release& release_;
  WMainExternals externals_;

  runvex::Ref<runvex::Transaction> sqlca_;
  runvex::Ref<runvex::DynamicDescriptionArea> sqlda_;
  runvex::Ref<runvex::DynamicStagingArea> sqlsa_;
  runvex::Ref<runvex::Error> error_;
  runvex::Ref<runvex::Message> message_;
  runvex::String gs_version_;
  runvex::String gs_appname_;
  runvex::String gs_dbname_;
  w_main* w_main_ = nullptr;
};

}  // namespace tarvik
