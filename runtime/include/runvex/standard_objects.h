// runvex/standard_objects.h: the standard objects an application makes at start:
// `message`, `dynamicdescriptionarea`, `dynamicstagingarea` and `error`.
#pragma once

#include <string_view>
#include <utility>

#include "runvex/object.h"
#include "runvex/types.h"

namespace runvex {

// Carries values between windows; a closing dialog leaves its answer in
// `string_parm`.
class Message : public Object {
 public:
  ~Message() override;
  std::string_view class_name() const override { return "message"; }
  const String& string_parm() const { return string_parm_; }
  void set_string_parm(String value) { string_parm_ = std::move(value); }

 private:
  String string_parm_ = std::string();
};

class DynamicDescriptionArea : public Object {
 public:
  ~DynamicDescriptionArea() override;
  std::string_view class_name() const override { return "dynamicdescriptionarea"; }
};

class DynamicStagingArea : public Object {
 public:
  ~DynamicStagingArea() override;
  std::string_view class_name() const override { return "dynamicstagingarea"; }
};

class Error : public Object {
 public:
  ~Error() override;
  std::string_view class_name() const override { return "error"; }
};

}  // namespace runvex
