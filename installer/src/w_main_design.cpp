// w_main_design.cpp: the main window's control tables of both releases.
#include "w_main_design.h"

namespace tarvik {

namespace {

using runvex::Alignment;
using runvex::BorderStyle;
using runvex::Colour;
using runvex::ControlKind;
using runvex::SystemColour;

// Fixed colours given by their red, green and blue parts, with the fourth member left empty,
// unlike the palette colours below, which zero those parts and name a system colour instead.
constexpr Colour kBlue{0, 0, 255, {}};
constexpr Colour kLightBlue{166, 202, 240, {}};
constexpr Colour kWhite{255, 255, 255, {}};
// The palette colours: the window's background, the chain-mode group's background
// and the text colour that the edits, labels and log share.
constexpr Colour kWindowBackground{0, 0, 0, SystemColour::window_background};
constexpr Colour kGroupBackground{0, 0, 0, SystemColour::button_face};
constexpr Colour kFormText{0, 0, 0, SystemColour::window_text};

// The font faces: kFangSong is used only by `label` and kLiShu only by `banner`; every other
// builder uses kSong.
constexpr std::string_view kSong = "宋体";
constexpr std::string_view kFangSong = "仿宋_GB2312";
constexpr std::string_view kLiShu = "隶书";

// A command button in 9-point kSong; members not named here keep ControlDesign's defaults. The
// caller picks the tab order, e.g. 10 for both cb_1 and cb_2.
constexpr ControlDesign button(std::string_view name, std::string_view text, int x, int y,
                               int width, int height, int tab_order) {
  return {.name = name,
          .kind = ControlKind::commandbutton,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = height,
          .face = kSong,
          .size = 9,
          .tab_order = tab_order};
}

// The chain-mode radio buttons share y 416, width 407 and height 76; only x, text and `checked`
// differ. They sit inside gb_2 (y 352, height 184, so 352 to 536) and take its background colour.
constexpr ControlDesign chain_mode(std::string_view name, std::string_view text, int x,
                                   bool checked) {
  return {.name = name,
          .kind = ControlKind::radiobutton,
          .text = text,
          .x = x,
          .y = 416,
          .width = 407,
          .height = 76,
          .face = kSong,
          .size = 11,
          .text_colour = kBlue,
          .background_colour = kGroupBackground,
          .checked = checked};
}

// The banner, its box and the status line share one alignment.
constexpr ControlDesign banner(std::string_view text, int width) {
  // The name is always st_8, so a table holds at most one banner. It stands at x 41, inside its
  // box at x 27, and is 22 units narrower than the box. In 7.20 the banner's right edge is at 41 +
  // 3045 = 3086 and the box's at 27 + 3067 = 3094.
  return {.name = "st_8",
          .kind = ControlKind::statictext,
          .text = text,
          .x = 41,
          .y = 112,
          .width = width,
          .height = 164,
          .face = kLiShu,
          .size = 28,
          .text_colour = kBlue,
          .background_colour = kLightBlue,
          .alignment = Alignment::center};
}

constexpr ControlDesign banner_box(int width) {
  // The box spans y 28 to 340, which encloses the banner's 112 to 276. In 7.15, gb_1 starts at y
  // 340, right at the box's bottom.
  return {.name = "st_7",
          .kind = ControlKind::statictext,
          .x = 27,
          .y = 28,
          .width = width,
          .height = 312,
          .face = kSong,
          .size = 11,
          .background_colour = kLightBlue,
          .border = BorderStyle::box,
          .alignment = Alignment::center};
}

constexpr ControlDesign status_line(int y, int width) {
  // In both tables the status line stands 28 units below gb_1's bottom edge: 532 + 768 = 1300 and
  // 1328 in 7.20, and 340 + 768 = 1108 and 1136 in 7.15.
  return {.name = "st_info",
          .kind = ControlKind::statictext,
          .x = 27,
          .y = y,
          .width = width,
          .height = 88,
          .face = kSong,
          .size = 11,
          .text_colour = kBlue,
          .background_colour = kLightBlue,
          .border = BorderStyle::box,
          .alignment = Alignment::center};
}

// The log starts with the text "none". In 7.20 it sits at x 3154, right of the form's edge at 27 +
// 3067 = 3094, so narrowing the window to kWidthWithoutLog (3131) leaves it outside. In 7.15 it is
// created hidden.
constexpr ControlDesign log(int x, int y, int width, int height, bool visible) {
  return {.name = "mle_1",
          .kind = ControlKind::multilineedit,
          .text = "none",
          .x = x,
          .y = y,
          .width = width,
          .height = height,
          .face = kSong,
          .size = 9,
          .tab_order = 20,
          .text_colour = kFormText,
          .border = BorderStyle::lowered,
          .visible = visible,
          .scroll_bars = true};
}

// Both flags are off by default, so `edit` without a style gives a plain field. Only sle_password
// sets `password`, and only 7.15's sle_sqlpath sets `display_only`.
struct EditStyle {
  bool password = false;
  bool display_only = false;
};

// Every edit has height 84, tab order 10 and a white background; only the position and width vary.
constexpr ControlDesign edit(std::string_view name, int x, int y, int width, EditStyle style = {}) {
  return {.name = name,
          .kind = ControlKind::singlelineedit,
          .x = x,
          .y = y,
          .width = width,
          .height = 84,
          .face = kSong,
          .size = 10,
          .tab_order = 10,
          .text_colour = kFormText,
          .background_colour = kWhite,
          .border = BorderStyle::lowered,
          .password = style.password,
          .display_only = style.display_only};
}

// The labels stand right-aligned against their fields.
constexpr ControlDesign label(std::string_view name, std::string_view text, int x, int y,
                              int width) {
  // Labels are 72 high, shorter than the 84 of the edits, and drawn on the window's own
  // background.
  return {.name = name,
          .kind = ControlKind::statictext,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = 72,
          .face = kFangSong,
          .size = 10,
          .text_colour = kFormText,
          .background_colour = kWindowBackground,
          .alignment = Alignment::right};
}

constexpr ControlDesign group(std::string_view name, int y, int width, int height, int tab_order,
                              const Colour& background) {
  // A group starts at x 27, like the banner box, and in each table takes the box's width.
  return {.name = name,
          .kind = ControlKind::groupbox,
          .x = 27,
          .y = y,
          .width = width,
          .height = height,
          .face = kSong,
          .size = 11,
          .tab_order = tab_order,
          .text_colour = kBlue,
          .background_colour = background};
}

}  // namespace

// The window makes and frees the controls in this order. Each name must be one of w_main.cpp's
// slots, or create throws RoutineFailed. This table has no sle_sqlpath or st_1, so those variables
// stay null.
const std::array<ControlDesign, 23> w_main_controls_720{
    button("cb_3", "...", 2958, 816, 101, 84, 30),
    chain_mode("rb_3", "连锁分部", 1646, false),
    chain_mode("rb_2", "连锁总部", 914, false),
    chain_mode("rb_1", "单店", 174, true),
    banner("KantaraV720", 3045),
    banner_box(3067),
    log(3154, 24, 1335, 1396, true),
    status_line(1328, 3067),
    button("cb_selectfile", "...", 2958, 916, 101, 84, 20),
    edit("sle_sqlserver", 617, 604, 2437),
    edit("sle_sqldbpath", 617, 812, 2331),
    edit("sle_sourcedb", 617, 916, 2331),
    edit("sle_sa", 617, 1020, 2162),
    edit("sle_password", 617, 1124, 2162, {.password = true}),
    label("st_6", "密码：", 55, 1136, 594),
    label("st_5", "系统管理员：", 55, 1024, 594),
    label("st_3", "模板数据库文件：", 55, 928, 594),
    label("st_2", "软件数据安装路径：", 55, 824, 594),
    label("st_4", "服务器名称或IP：", 55, 616, 594),
    button("cb_2", "退出(&E)", 2729, 1480, 320, 100, 10),
    button("cb_1", "安装(&I)", 2377, 1480, 320, 100, 10),
    group("gb_1", 532, 3067, 768, 20, kWindowBackground),
    group("gb_2", 352, 3067, 184, 30, kGroupBackground),
};

// Release 7.15 has none of cb_3, rb_1, rb_2, rb_3 or gb_2, so those variables stay null, and it
// has no folder button.
const std::array<ControlDesign, 20> w_main_controls_715{
    banner("KantaraV7.15", 2171),
    banner_box(2194),
    log(69, 76, 645, 712, false),
    status_line(1136, 2194),
    button("cb_selectfile", "...", 1856, 724, 101, 84, 20),
    edit("sle_sqlserver", 955, 412, 1001),
    edit("sle_sqlpath", 955, 516, 1001, {.display_only = true}),
    edit("sle_sqldbpath", 955, 620, 1001),
    edit("sle_sourcedb", 955, 724, 896),
    edit("sle_sa", 955, 828, 727),
    edit("sle_password", 955, 932, 727, {.password = true}),
    label("st_6", "密码：", 247, 944, 690),
    label("st_5", "系统管理员：", 247, 832, 690),
    label("st_3", "模板数据库文件：", 247, 736, 690),
    label("st_2", "系统数据安装路径：", 247, 632, 690),
    label("st_1", "SQL Server安装路径：", 247, 528, 690),
    label("st_4", "服务器名称或IP：", 247, 424, 690),
    button("cb_2", "退出(&E)", 1797, 1308, 320, 100, 10),
    button("cb_1", "安装(&I)", 1445, 1308, 320, 100, 10),
    group("gb_1", 340, 2194, 768, 20, kWindowBackground),
};

}  // namespace tarvik
