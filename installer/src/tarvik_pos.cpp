// tarvik_pos.cpp: the application object's events.
#include "tarvik_pos.h"

#include <string>
#include <utility>

#include "runvex/ui.h"
#include "w_main.h"

namespace tarvik {

tarvik_pos::tarvik_pos(const Release& release, WMainExternals externals)
    : release_(release), externals_(std::move(externals)) {}

tarvik_pos::~tarvik_pos() = default;

void tarvik_pos::before_object_create(std::string_view) {}

template <class T>
runvex::Ref<T> tarvik_pos::object_create(std::string_view class_name) {
  before_object_create(class_name);
  return runvex::create<T>();
}

// Each object goes into its global as soon as it exists, so a failed creation
// leaves the earlier ones made and the later globals null.
void tarvik_pos::create() {
  set_appname(std::string("tarvik_pos"));
  message_ = object_create<runvex::Message>("message");
  sqlca_ = object_create<runvex::Transaction>("transaction");
  sqlda_ = object_create<runvex::DynamicDescriptionArea>("dynamicdescriptionarea");
  sqlsa_ = object_create<runvex::DynamicStagingArea>("dynamicstagingarea");
  error_ = object_create<runvex::Error>("error");
}

// The installer takes no options: the command line is not read.
void tarvik_pos::open(const runvex::String&) {
  gs_version_ = std::string(release_.version);
  gs_appname_ = std::string(release_.display_name);
  gs_dbname_ = std::string(release_.database_name);
  runvex::open_window(w_main_, *this);
}

void tarvik_pos::destroy() {
  sqlca_.reset();
  sqlda_.reset();
  sqlsa_.reset();
  error_.reset();
  message_.reset();
}

}  // namespace tarvik
