// QtUi on the offscreen platform: widgets at their pixel positions, Chinese text
// drawn with real glyphs, message boxes and dialogs answered from a timer, model
// changes shown at once and user edits written back.
#include "runvex/qt_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runvex/testing/qt_application.h"

namespace runvex {
namespace {

// Registers the QApplication environment during static initialisation, so the application exists
// before any test body runs; the pointer is kept only to give the call a namespace-scope home.
const auto* const qt_application = runvex::testing::add_qt_application();

// Runs the event loop until `done` holds; false when it never did.
bool wait_until(const std::function<bool()>& done, int limit_ms = 5000) {
  // Each pass runs the event loop for 10 ms with qWait, so timers and posted events can fire
  // between checks of `done`; with the default limit it gives up after a little over 5000 ms.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Counts each click through `clicks`, which must point at a counter before the first click, then
// closes the parent window; UserInputReachesTheModel expects that close to ask closequery once.
struct Exit : CommandButton {
  int* clicks = nullptr;
  void clicked() override {
    ++*clicks;
    close_window(*parent());
  }
};
// Only counts its clicks and leaves the window open, so the Enter and mouse tests can click it
// repeatedly.
struct Counting : CommandButton {
  int* clicks = nullptr;
  void clicked() override { ++*clicks; }
};

// A window with one control of each kind, laid out as the installer's are; with a
// title bar and its close command unless made `titled` false.
class DemoWindow : public Window {
 public:
  explicit DemoWindow(bool titled = true) : titled_(titled) {}
  std::string_view class_name() const override { return "w_demo"; }
  void create() override {
    // Design units, not pixels: ControlsLandAtTheirPixelPositions expects this window to show as a
    // 1013 by 432 dialog.
    set_geometry(0, 0, 4558, 1728);
    // Without border, title bar and control menu the window has no close command, and
    // EscapeClosesAWindowWithoutACloseCommandAsClosequeryAllows relies on Escape closing it
    // instead.
    if (!titled_) {
      set_border(false);
      set_title_bar(false);
      set_control_menu(false);
    }
    const Font song11{"宋体", 11, kWeightNormal, kCharsetGb2312};
    rb_1 = make<RadioButton>("rb_1", 174, 416, 407, 76, "单店", song11);
    rb_2 = make<RadioButton>("rb_2", 914, 416, 407, 76, "连锁总部", song11);
    st_8 = make<StaticText>("st_8", 41, 112, 3045, 164, "KantaraV720", {"隶书", 28});
    // Created after st_8 and covering its area, so the test that checks the banner lies on top
    // depends on this creation order.
    st_7 = make<StaticText>("st_7", 27, 28, 3067, 312, "", song11);
    st_7->set_background_colour(Colour::rgb(166, 202, 240));
    st_7->set_border(BorderStyle::box);
    mle_1 = make<MultiLineEdit>("mle_1", 3154, 24, 1335, 1396, "none", {"宋体", 9});
    mle_1->set_h_scroll_bar(true);
    mle_1->set_v_scroll_bar(true);
    st_info = make<StaticText>("st_info", 27, 1328, 3067, 88, "", song11);
    st_1 = make<StaticText>("st_1", 69, 152, 1687, 76,
                            "警告, 已存在旧的数据库，您确定要删除原有数据重新安装吗?",
                            {"宋体", 10, kWeightNormal, kCharsetGb2312});
    st_1->set_text_colour(Colour::rgb(255, 0, 0));
    sle_1 = make<SingleLineEdit>("sle_1", 494, 364, 402, 84, "", {"宋体", 10});
    sle_password = make<SingleLineEdit>("sle_password", 617, 1124, 2162, 84, "", {"宋体", 10});
    sle_password->set_password(true);
    cb_ok = make<Counting>("cb_ok", 265, 616, 402, 108, "确定", {"宋体", 9});
    // Both buttons count into fields of this window, so a test reads and resets the counts through
    // `w`.
    cb_ok->clicks = &ok_clicks;
    cb_2 = make<Exit>("cb_2", 2729, 1480, 320, 100, "退出(&E)", {"宋体", 9});
    cb_2->clicks = &exit_clicks;
    gb_1 = make<GroupBox>("gb_1", 27, 532, 3067, 768, "", song11);
    // Starts checked, so a later check of rb_2 shows the exclusive switch by unchecking rb_1.
    rb_1->set_checked(true);
    // The tab chain: sle_1, sle_password, mle_1, cb_ok, cb_2.
    sle_1->set_tab_order(10);
    // Equal numbers: the expected tab chain puts sle_1 before sle_password and mle_1 before cb_ok,
    // the order in which they were created. The radio buttons, statics and group box get no number
    // and never appear in the expected chain.
    sle_password->set_tab_order(10);
    mle_1->set_tab_order(20);
    cb_ok->set_tab_order(20);
    cb_2->set_tab_order(30);
  }
  // Asked on every close attempt and counted; a nonzero result refuses the close, so a test sets
  // `refuse` to keep the window open.
  Long closequery() override {
    ++closequeries;
    return refuse ? Long(1) : Long(0);
  }

  // Creates a named control through control_create and sets geometry, text and font in that order;
  // the font is moved in.
  template <class T>
  T* make(const char* name, int x, int y, int w, int h, const char* text, Font font) {
    T* control = control_create<T>(name);
    control->set_geometry(x, y, w, h);
    control->set_text(std::string(text));
    control->set_font(std::move(font));
    return control;
  }

  RadioButton *rb_1 = nullptr, *rb_2 = nullptr;
  StaticText *st_8 = nullptr, *st_7 = nullptr, *st_info = nullptr, *st_1 = nullptr;
  MultiLineEdit* mle_1 = nullptr;
  SingleLineEdit *sle_1 = nullptr, *sle_password = nullptr;
  Counting* cb_ok = nullptr;
  Exit* cb_2 = nullptr;
  GroupBox* gb_1 = nullptr;
  // Read and reset by the tests; the window has no other way to report clicks or close requests.
  int ok_clicks = 0, exit_clicks = 0, closequeries = 0;
  bool refuse = false;

 private:
  bool titled_;
};

class QtUiTest : public ::testing::Test {
 protected:
  // Opens a DemoWindow, runs `inside` once it is shown, then closes it unless
  // `inside` did.
  void open_demo(const std::function<void(DemoWindow&)>& inside, bool titled = true) {
    // Set by open_window before the timer can fire; the callback uses it through the reference
    // capture.
    DemoWindow* window = nullptr;
    bool ran = false;
    QTimer timer;
    // A zero-delay single shot fires once open_window is running its event loop, which is how
    // `inside` gets to run while the window is up.
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ran = true;
      // Shown and active, as the user sees it: paints and shortcuts need that.
      QWidget* dialog = ui.widget_of(*window);
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
      inside(*window);
      // open_window does not return until the window closes, so a callback that leaves it open is
      // closed here to let the test go on.
      if (window && window->is_open()) close_window(*window);
    });
    timer.start(0);
    open_window(window, titled);
    // Fails the test when open_window returned before the timer ever fired.
    EXPECT_TRUE(ran);
  }

  // The name of the control whose widget has the keyboard focus; "" when none has.
  std::string focused(const Window& window) {
    // Returns the first control whose widget is Qt's focus widget; focus on anything else gives
    // "".
    for (Control* control : window.control()) {
      if (QApplication::focusWidget() == ui.widget_of(*control)) return control->name();
    }
    return "";
  }

  // Presses `key` where the keyboard focus is, as the keyboard does.
  static void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    // Inside a void function the ASSERT ends only this call, not the whole test.
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, key);
  }

  // Presses `key` `times` times and names the control that has the focus after
  // each press.
  std::vector<std::string> press(const Window& window, Qt::Key key, int times) {
    // One entry per press, e.g. three Tab presses starting at cb_ok give {"cb_2", "sle_1",
    // "sle_password"}.
    std::vector<std::string> names;
    for (int i = 0; i < times; ++i) {
      press(key);
      names.push_back(focused(window));
    }
    return names;
  }

  template <class W = QWidget>
  W* widget(const Control& control) {
    // qobject_cast yields null when the control's widget is not a W.
    return qobject_cast<W*>(ui.widget_of(control));
  }

  QtUi ui;
  ScopedUi installed{ui};
};

TEST_F(QtUiTest, ControlsLandAtTheirPixelPositions) {
  open_demo([&](DemoWindow& w) {
    struct Row {
      Control* control;
      QRect pixels;
      const char* widget_class;
    };
    const Row rows[] = {
        {w.cb_ok, QRect(59, 154, 89, 27), "QPushButton"},
        {w.sle_1, QRect(110, 91, 89, 21), "QLineEdit"},
        {w.mle_1, QRect(701, 6, 297, 349), "QPlainTextEdit"},
        {w.gb_1, QRect(6, 133, 682, 192), "QGroupBox"},
        {w.st_8, QRect(9, 28, 677, 41), "QLabel"},
        {w.st_7, QRect(6, 7, 682, 78), "QLabel"},
        {w.rb_1, QRect(39, 104, 90, 19), "QRadioButton"},
    };
    for (const Row& row : rows) {
      QWidget* shown = ui.widget_of(*row.control);
      ASSERT_NE(shown, nullptr) << row.control->name();
      EXPECT_EQ(shown->geometry(), row.pixels) << row.control->name();
      EXPECT_STREQ(shown->metaObject()->className(), row.widget_class) << row.control->name();
    }
    QWidget* dialog = ui.widget_of(w);
    ASSERT_NE(dialog, nullptr);
    // The window's 4558 by 1728 design units become 1013 by 432 pixels.
    EXPECT_EQ(dialog->size(), QSize(1013, 432));
    // The banner is made before its box and so lies on top of it.
    EXPECT_EQ(dialog->childAt(ui.widget_of(*w.st_8)->geometry().center()), ui.widget_of(*w.st_8));
    EXPECT_EQ(widget<QLineEdit>(*w.sle_password)->echoMode(), QLineEdit::Password);
    // Turning both scroll bars on maps to scroll bars shown as needed, not always.
    EXPECT_EQ(widget<QPlainTextEdit>(*w.mle_1)->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(widget<QRadioButton>(*w.rb_1)->isChecked());
    EXPECT_EQ(widget<QLabel>(*w.st_1)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  });
}

TEST_F(QtUiTest, DesignFacesResolveToNotoCjk) {
  // Passes only where the test machine has Noto CJK fonts to resolve these faces to.
  for (const char* face : {"宋体", "仿宋_GB2312", "隶书"}) {
    QFontInfo info(QFont(QString::fromUtf8(face)));
    EXPECT_TRUE(info.family().startsWith("Noto") && info.family().contains("CJK"))
        << face << " -> " << info.family().toStdString();
  }
}

TEST_F(QtUiTest, ChineseTextIsDrawnWithRealGlyphs) {
  open_demo([&](DemoWindow& w) {
    auto* label = widget<QLabel>(*w.st_1);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(QFontInfo(label->font()).family().contains("CJK"));
    QFontMetrics metrics(label->font());
    // Checks that each character has a glyph in the resolved font, so it is not drawn as a
    // placeholder box.
    for (char32_t c : std::u32string(U"警告已存在旧的数据库")) {
      EXPECT_TRUE(metrics.inFontUcs4(c)) << static_cast<unsigned>(c);
    }
    // Counts pixels whose grey value is below 160 in a grab of the label, taken as the ink of the
    // text.
    auto ink = [&] {
      QImage image = label->grab().toImage();
      int dark = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
      }
      return dark;
    };
    int with_text = ink();
    w.st_1->set_text("");
    // Empty text gives no dark pixels, so the earlier count came from the text alone and not from
    // a frame or background.
    EXPECT_EQ(ink(), 0);
    EXPECT_GT(with_text, 200);  // 27 characters of red strokes
  });
}

TEST_F(QtUiTest, ModelChangesReachTheWidgetsAndRepaintAtOnce) {
  open_demo([&](DemoWindow& w) {
    auto* status = widget<QLabel>(*w.st_info);
    // Counts paint events without consuming them: the filter always returns false, so the label
    // still paints.
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
      }
    } counter;
    status->installEventFilter(&counter);
    // No event processing between the change and the checks: the procedure that
    // sets a status text holds the event loop.
    w.st_info->set_text("正在连接服务器......");
    EXPECT_EQ(status->text(), QString::fromUtf8("正在连接服务器......"));
    // At least one paint with no event loop run between set_text and here shows that the widget
    // repainted during set_text itself.
    EXPECT_GE(counter.paints, 1);

    w.mle_1->set_text(*w.mle_1->text() + "连接成功\r\n");
    // The widget shows "\r\n" as a single "\n".
    EXPECT_EQ(widget<QPlainTextEdit>(*w.mle_1)->toPlainText(), QString::fromUtf8("none连接成功\n"));
    EXPECT_EQ(*w.mle_1->text(), "none连接成功\r\n");  // the model keeps its own line ends

    w.cb_ok->set_enabled(false);
    EXPECT_FALSE(widget(*w.cb_ok)->isEnabled());
    w.rb_2->set_checked(true);
    EXPECT_TRUE(widget<QRadioButton>(*w.rb_2)->isChecked());
    EXPECT_FALSE(widget<QRadioButton>(*w.rb_1)->isChecked());
    w.rb_2->set_checked(false);  // the model may leave none checked
    EXPECT_FALSE(widget<QRadioButton>(*w.rb_2)->isChecked());
    w.set_width(3131);
    // 3131 design units become 696 pixels, the same scale as the window's full width.
    EXPECT_EQ(ui.widget_of(w)->width(), 696);
  });
}

TEST_F(QtUiTest, UserInputReachesTheModel) {
  open_demo([&](DemoWindow& w) {
    // Chinese is typed as an input method commits it.
    auto* edit = widget<QLineEdit>(*w.sle_1);
    edit->setFocus();
    // A commit string is inserted as typed text without any key events, as an input method
    // delivers it.
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf8("中文1234"));
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(w.sle_1->text(), "中文1234");

    QTest::mouseClick(widget(*w.rb_2), Qt::LeftButton);
    // The click reaches the model, so both radio buttons' states are read back from the model, not
    // from the widgets.
    EXPECT_TRUE(w.rb_2->checked());
    EXPECT_FALSE(w.rb_1->checked());

    QTest::mouseClick(widget(*w.cb_ok), Qt::LeftButton);
    EXPECT_EQ(w.ok_clicks, 1);

    // The exit button's Alt shortcut clicks it a moment later; it closes the window.
    QTest::keyClick(ui.widget_of(w), Qt::Key_E, Qt::AltModifier);
    // The click comes later than the key event, so the event loop has to run before it is seen.
    EXPECT_TRUE(wait_until([&] { return w.exit_clicks == 1; }));
    EXPECT_EQ(w.closequeries, 1);
  });
}

// Escape leaves a titled window open and asks nothing. Each dialog->close() asks closequery once,
// which makes the total 2: one refused, one allowed.
TEST_F(QtUiTest, ClosingFromTheTitleBarAsksClosequeryAndEscapeDoesNotClose) {
  open_demo([&](DemoWindow& w) {
    QWidget* dialog = ui.widget_of(w);
    press(Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(w.closequeries, 0);
    w.refuse = true;
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    w.refuse = false;
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(w.closequeries, 2);
  });
}

// Built untitled, so Escape is the way to close; each press asks closequery, and a refusal keeps
// the window visible.
TEST_F(QtUiTest, EscapeClosesAWindowWithoutACloseCommandAsClosequeryAllows) {
  open_demo(
      [&](DemoWindow& w) {
        QWidget* dialog = ui.widget_of(w);
        w.refuse = true;
        press(Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        w.refuse = false;
        press(Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(w.closequeries, 2);
      },
      false);
}

TEST_F(QtUiTest, EnterPressesOnlyTheButtonThatHasTheFocus) {
  open_demo([&](DemoWindow& w) {
    struct Case {
      Control* focus;
      Qt::Key key;
      const char* key_name;
      int ok_clicks;
    };
    // Enter and Return in an edit click nothing; only a focused button reacts, to Return, Enter or
    // Space.
    const Case cases[] = {
        {w.sle_1, Qt::Key_Return, "Return", 0},        {w.sle_1, Qt::Key_Enter, "Enter", 0},
        {w.sle_password, Qt::Key_Return, "Return", 0}, {w.cb_ok, Qt::Key_Return, "Return", 1},
        {w.cb_ok, Qt::Key_Enter, "Enter", 1},          {w.cb_ok, Qt::Key_Space, "Space", 1},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.focus->name() + " " + test.key_name);
      // Reset per case, so each expected count covers one key press only.
      w.ok_clicks = 0;
      ui.widget_of(*test.focus)->setFocus();
      ASSERT_EQ(focused(w), test.focus->name());
      press(test.key);
      EXPECT_EQ(w.ok_clicks, test.ok_clicks);
      EXPECT_EQ(w.exit_clicks, 0);
      // Stops the loop if a key closed the window, since the following cases need it open.
      ASSERT_TRUE(w.is_open());
    }
  });
}

TEST_F(QtUiTest, FocusStartsOnTheTabOrdersFirstAndTabNeverEntersTheLogsText) {
  open_demo([&](DemoWindow& w) {
    // With no focus set by the test, the window starts on the first of the tab order.
    EXPECT_EQ(focused(w), "sle_1");
    EXPECT_EQ(press(w, Qt::Key_Tab, 5),
              (std::vector<std::string>{"sle_password", "mle_1", "cb_ok", "cb_2", "sle_1"}));
    EXPECT_EQ(press(w, Qt::Key_Backtab, 2), (std::vector<std::string>{"cb_2", "cb_ok"}));
    // Passing through mle_1 changed neither the model's text nor the widget's, so Tab there moved
    // the focus without being typed.
    EXPECT_EQ(w.mle_1->text(), "none");
    EXPECT_EQ(widget<QPlainTextEdit>(*w.mle_1)->toPlainText(), "none");
  });
}

TEST_F(QtUiTest, AControlOutsideTheWindowTakesNoFocus) {
  open_demo([&](DemoWindow& w) {
    // The log rests at the right of the form; a narrower window leaves it outside.
    ui.widget_of(*w.mle_1)->setFocus();
    ASSERT_EQ(focused(w), "mle_1");
    w.set_width(3131);
    EXPECT_EQ(focused(w), "sle_1");  // the focus moved to the first of the tab order
    // The chain now skips mle_1.
    EXPECT_EQ(press(w, Qt::Key_Tab, 4),
              (std::vector<std::string>{"sle_password", "cb_ok", "cb_2", "sle_1"}));
    set_focus(*w.mle_1);  // nor from a script
    EXPECT_EQ(focused(w), "sle_1");
    // Shown again, it is in the chain again.
    w.set_width(4558);
    EXPECT_EQ(press(w, Qt::Key_Tab, 2), (std::vector<std::string>{"sle_password", "mle_1"}));
  });
}

TEST_F(QtUiTest, AControlDestroyedWhileOpenLeavesTheTabChain) {
  open_demo([&](DemoWindow& w) {
    // std::exchange nulls the member as the control is destroyed, so nothing in the window keeps
    // pointing at it.
    ASSERT_TRUE(w.control_destroy(std::exchange(w.sle_1, nullptr)));
    QTest::qWait(20);  // its widget is gone now
    ui.widget_of(*w.mle_1)->setFocus();
    w.set_width(3131);  // the focus moves to the first of the tab order left
    EXPECT_EQ(focused(w), "sle_password");
    EXPECT_EQ(press(w, Qt::Key_Tab, 3),
              (std::vector<std::string>{"cb_ok", "cb_2", "sle_password"}));
  });
}

TEST_F(QtUiTest, AGroupBoxShowsItsBackgroundColourFlat) {
  open_demo([&](DemoWindow& w) {
    QWidget* dialog = ui.widget_of(w);
    QWidget* group = ui.widget_of(*w.gb_1);
    // Inside the frame, where no other control covers the box.
    const QPoint inside = group->geometry().topLeft() + QPoint(12, group->height() - 12);
    ASSERT_EQ(dialog->childAt(inside), group);
    // Grabs the whole dialog, so the colour read is what is on screen at that point, whatever
    // widget painted it.
    auto shown = [&] { return QColor(dialog->grab().toImage().pixel(inside)); };
    // Without a colour of its own the window's shows through.
    EXPECT_EQ(shown(), dialog->palette().color(QPalette::Window));
    w.gb_1->set_background_colour(Colour::rgb(166, 202, 240));
    EXPECT_EQ(shown(), QColor(166, 202, 240));
    w.gb_1->set_background_colour(Colour::of_system(SystemColour::button_face));
    // A system colour resolves through the application palette, button_face to its Button colour.
    EXPECT_EQ(shown(), QApplication::palette().color(QPalette::Button));
  });
}

TEST_F(QtUiTest, AnEmptyTitleShowsBlankNotTheProgramsName) {
  // Qt writes the program's name into a window title that is empty; a blank one
  // reaches the title bar as it is.
  QString title = QStringLiteral("unread");
  // Polls every 10 ms until a QMessageBox is the active modal widget, stops itself, records the
  // native window's title and clicks OK so the blocking call returns.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    // "no window" marks a box without a native window, which would fail the blank check below.
    title = box->windowHandle() ? box->windowHandle()->title() : QStringLiteral("no window");
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);
  // Blocks until the timer clicks OK.
  show_message_box("", "校验码输入不正确，请重新输入");
  EXPECT_FALSE(title.isEmpty());
  // Non-empty but all whitespace: a blank title rather than the program's name.
  EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();

  open_demo([&](DemoWindow& w) {
    w.set_title("");
    const QString shown = ui.widget_of(w)->windowHandle()->title();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.trimmed().isEmpty());
  });
}

TEST_F(QtUiTest, AWindowWithoutAnIconOfItsOwnShowsTheApplicationsIcon) {
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(QColor(0, 0, 255));
  const QIcon previous = QApplication::windowIcon();
  // A solid blue 16 by 16 icon, so a single pixel shows which icon a window took.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
  // "AppIcon!" is the application's icon; so is an icon group the program lacks.
  for (const char* icon : {"AppIcon!", "999"}) {
    open_demo([&](DemoWindow& w) {
      w.set_icon(icon);
      EXPECT_EQ(ui.widget_of(w)->windowIcon().pixmap(16).toImage().pixel(8, 8),
                QColor(0, 0, 255).rgb())
          << icon;
    });
  }
  // Restores the icon so later tests see the application icon they started with.
  QApplication::setWindowIcon(previous);
}

TEST_F(QtUiTest, MessageBoxesShowTheirKindsAndReportTheClickedButton) {
  struct Case {
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon expected_icon;
    QMessageBox::StandardButton click;
    int expected;
  };
  // The expected result is the clicked button's 1-based position among the buttons offered: Ok
  // alone gives 1, Cancel in ok_cancel 2, No in yes_no_cancel 2 and Ignore in abort_retry_ignore
  // 3.
  const Case cases[] = {
      {MessageIcon::information, MessageButtons::ok, QMessageBox::Information, QMessageBox::Ok, 1},
      {MessageIcon::stop_sign, MessageButtons::ok_cancel, QMessageBox::Critical,
       QMessageBox::Cancel, 2},
      {MessageIcon::question, MessageButtons::yes_no_cancel, QMessageBox::Question, QMessageBox::No,
       2},
      {MessageIcon::exclamation, MessageButtons::abort_retry_ignore, QMessageBox::Warning,
       QMessageBox::Ignore, 3},
  };
  for (const Case& test : cases) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answer;
    // A new timer for each case, which answers only that case's box and records what it showed
    // before clicking.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answer.stop();
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      box->button(test.click)->click();
    });
    answer.start(10);
    EXPECT_EQ(show_message_box_ex("SizeOf error", "校验码输入不正确，请重新输入", test.icon,
                                  test.buttons),
              test.expected);
    EXPECT_EQ(title, "SizeOf error");
    EXPECT_EQ(text, QString::fromUtf8("校验码输入不正确，请重新输入"));
    EXPECT_EQ(icon, test.expected_icon);
  }
}

TEST_F(QtUiTest, FolderDialogChoosesOrLeavesTheFolder) {
  QTemporaryDir chosen;
  ASSERT_TRUE(chosen.isValid());
  auto answer_with = [&](bool accept) {
    // Heap-allocated and freed with deleteLater once it has answered, so each call of answer_with
    // arms a single answer for the next dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &chosen, accept] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer->stop();
      timer->deleteLater();
      if (accept) {
        dialog->setDirectory(chosen.path());
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    timer->start(10);
  };
  String folder = "";
  answer_with(false);
  // A cancelled dialog returns 0 and leaves `folder` as it was.
  EXPECT_EQ(folder_dialog("Select Database File", folder), 0);
  EXPECT_EQ(folder, "");
  answer_with(true);
  // An accepted dialog returns 1 and writes the chosen folder's path into `folder`.
  EXPECT_EQ(folder_dialog("Select Database File", folder), 1);
  EXPECT_EQ(folder, chosen.path().toStdString());
}

TEST_F(QtUiTest, PointerAndEnvironment) {
  set_mouse_pointer(MousePointer::hourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Setting hourglass twice and arrow once leaves no override cursor, so the calls do not stack as
  // QApplication's override cursors would.
  set_mouse_pointer(MousePointer::hourglass);
  set_mouse_pointer(MousePointer::arrow);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  Environment environment;
  // Returns 1 on success and fills the screen size.
  ASSERT_EQ(get_environment(environment), 1);
  EXPECT_GT(environment.screen_width, 0);
  EXPECT_GT(environment.screen_height, 0);
}

}  // namespace
}  // namespace runvex
