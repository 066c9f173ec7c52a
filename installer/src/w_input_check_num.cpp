// w_input_check_num.cpp: the confirmation dialog's design, its placement and code
// when it opens, and its two buttons.
#include "w_input_check_num.h"

#include <cstdint>
#include <string>
#include <utility>

#include "runvex/appearance.h"
#include "runvex/arithmetic.h"
#include "runvex/format.h"
#include "runvex/object.h"
#include "runvex/random.h"
#include "runvex/ui.h"
#include "runvex/units.h"
#include "tarvik_pos.h"

namespace tarvik {

w_input_check_num* input_check_num_window = nullptr;

namespace {

constexpr int kWidth = 1829;
constexpr int kHeight = 832;

// One control's design: the face is 宋体 with the GB2312 character set throughout.
struct Design {
  int x, y, width, height;
  const char* text;
  int size;
  int weight;
  int tab_order;
};

void apply(runvex::Control& control, const Design& d) {
  control.set_geometry(d.x, d.y, d.width, d.height);
  control.set_text(std::string(d.text));
  control.set_font(runvex::Font{"宋体", d.size, d.weight, runvex::kCharsetGb2312});
  control.set_tab_order(d.tab_order);
}

// The window of a clicked button; null when it has none and the error 20543 was
// handled, in which case the click does nothing.
w_input_check_num* dialog_of(const runvex::Control& button) {
  return static_cast<w_input_check_num*>(button.parent());
}

template <class T>
void destroy_control(w_input_check_num& window, T*& variable) {
  if (T* control = std::exchange(variable, nullptr)) window.control_destroy(control);
}

}  // namespace

w_input_check_num::w_input_check_num(tarvik_pos& application) : app_(application) {}

w_input_check_num::~w_input_check_num() = default;

void w_input_check_num::create() {
  set_width(kWidth);
  set_height(kHeight);
  set_window_type(runvex::WindowType::response);
  set_border(false);
  set_title_bar(false);
  set_control_menu(false);
  set_center(true);
  set_icon("AppIcon!");

  cb_cancel = control_create<cb_cancel_type>("cb_cancel");
  apply(*cb_cancel, {1001, 616, 402, 108, "取消", 9, runvex::kWeightNormal, 20});
  cb_ok = control_create<cb_ok_type>("cb_ok");
  apply(*cb_ok, {265, 616, 402, 108, "确定", 9, runvex::kWeightNormal, 20});
  st_1 = control_create<runvex::StaticText>("st_1");
  apply(*st_1, {69, 152, 1687, 76, "警告, 已存在旧的数据库，您确定要删除原有数据重新安装吗?", 10,
                runvex::kWeightNormal, 0});
  st_1->set_text_colour(runvex::Colour::rgb(255, 0, 0));
  st_4 = control_create<runvex::StaticText>("st_4");
  apply(*st_4, {942, 352, 439, 108, "0000", 20, runvex::kWeightBold, 0});
  sle_1 = control_create<runvex::SingleLineEdit>("sle_1");
  apply(*sle_1, {494, 364, 402, 84, "", 9, runvex::kWeightNormal, 10});
  st_5 = control_create<runvex::StaticText>("st_5");
  apply(*st_5, {233, 376, 247, 48, "校验码：", 9, runvex::kWeightNormal, 0});
  gb_1 = control_create<runvex::GroupBox>("gb_1");
  apply(*gb_1, {27, 40, 1751, 552, "", 9, runvex::kWeightNormal, 10});
}

void w_input_check_num::destroy() {
  destroy_control(*this, cb_cancel);
  destroy_control(*this, cb_ok);
  destroy_control(*this, st_1);
  destroy_control(*this, st_4);
  destroy_control(*this, sle_1);
  destroy_control(*this, st_5);
  destroy_control(*this, gb_1);
}

// Stands 10 units left of the screen's horizontal centre and 250 above its
// vertical centre, then shows a newly drawn code.
void w_input_check_num::open() {
  runvex::Environment env;
  if (runvex::get_environment(env) != 1) return;
  const double across = runvex::pixels_to_units(env.screen_width, runvex::Direction::horizontal);
  const double down = runvex::pixels_to_units(env.screen_height, runvex::Direction::vertical);
  set_x(runvex::truncate_to<std::int16_t>((across - width()) * 0.5 - 10));
  set_y(runvex::truncate_to<std::int16_t>((down - height()) * 0.5 - 250));

  runvex::randomize(runvex::Integer(0));
  runvex::String code =
      runvex::format_value(runvex::random_number(runvex::Integer(9999)), std::string("0000"));
  if (runvex::ensure_object(st_4)) st_4->set_text(std::move(code));
}

// Every way of closing hands back the answer as it stands; nothing refuses.
runvex::Long w_input_check_num::closequery() {
  runvex::Message* message = app_.message();
  if (runvex::ensure_object(message)) message->set_string_parm(is_ret);
  return 0;
}

void cb_cancel_type::clicked() {
  w_input_check_num* dialog = dialog_of(*this);
  if (!dialog) return;
  dialog->is_ret = std::string("0");
  runvex::close_window(*dialog);
}

// The entry must equal the shown code exactly: no trimming, no reading as a number.
void cb_ok_type::clicked() {
  w_input_check_num* dialog = dialog_of(*this);
  if (!dialog) return;
  runvex::String typed =
      runvex::ensure_object(dialog->sle_1) ? dialog->sle_1->text() : std::nullopt;
  runvex::String shown = runvex::ensure_object(dialog->st_4) ? dialog->st_4->text() : std::nullopt;
  if (!(typed && shown && *typed == *shown)) {
    runvex::show_message_box(std::string(), std::string("校验码输入不正确，请重新输入"));
    if (runvex::ensure_object(dialog->sle_1)) dialog->sle_1->set_focus();
    return;
  }
  dialog->is_ret = std::string("1");
  runvex::close_window(*dialog);
}

}  // namespace tarvik
