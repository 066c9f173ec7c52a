// w_input_check_num_qt_test.cpp: the confirmation dialog as a real modal Qt window
// (offscreen): the user reads the code, types it and clicks OK; the keyboard, the
// dialog's own placement and the untitled box of a wrong code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "release.h"
#include "runvex/qt_ui.h"
#include "runvex/testing/qt_application.h"
#include "runvex/testing/screen_rows.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_input_check_num.h"

namespace tarvik {
namespace {

const auto* const qt_application = runvex::testing::add_qt_application();

class QtInputCheckNumTest : public ::testing::Test {
 protected:
  QtInputCheckNumTest() { application_.create(); }

  // Opens the dialog as the installation procedure does and runs `act` once it
  // shows and is active; whatever fails there, the dialog is closed afterwards so
  // the modal run ends. Returns the answer the dialog handed back.
  runvex::String open_dialog(const std::function<void(w_input_check_num&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, [&] {
      w_input_check_num* dialog = input_check_num_window;
      if (dialog) {
        QWidget* shown = ui_.widget_of(*dialog);
        shown->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        act(*dialog);
        acted = true;
      }
      if (input_check_num_window) runvex::close_window(*input_check_num_window);
    });
    runvex::open_window(input_check_num_window, application_);
    EXPECT_TRUE(acted);
    EXPECT_EQ(input_check_num_window, nullptr);
    return application_.message()->string_parm();
  }

  template <class W = QWidget>
  W* widget(const runvex::Control* control) {
    return qobject_cast<W*>(ui_.widget_of(*control));
  }

  // The name of the control that has the keyboard focus; "" when none has.
  std::string focused(const w_input_check_num& dialog) {
    for (runvex::Control* control : dialog.control()) {
      if (QApplication::focusWidget() == ui_.widget_of(*control)) return control->name();
    }
    return "";
  }

  // Presses `key` where the keyboard focus is, as the keyboard does.
  static void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, key);
  }

  runvex::QtUi ui_;
  runvex::ScopedUi installed_{ui_};
  tarvik_pos application_{release_720};
};

TEST_F(QtInputCheckNumTest, TypingTheShownCodeAndClickingOkConfirms) {
  runvex::String answer = open_dialog([&](w_input_check_num& dialog) {
    EXPECT_EQ(QApplication::activeModalWidget(), ui_.widget_of(dialog));
    auto* code = widget<QLabel>(dialog.st_4);
    auto* entry = widget<QLineEdit>(dialog.sle_1);
    auto* ok = widget<QPushButton>(dialog.cb_ok);
    ASSERT_TRUE(code && entry && ok);
    EXPECT_EQ(code->text().size(), 4);
    QTest::keyClicks(entry, code->text());
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(answer, runvex::String("1"));
}

TEST_F(QtInputCheckNumTest, EnterInTheEntryPressesNeitherButton) {
  std::vector<QString> boxes;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->reject();
    }
  });
  watch.start(10);
  runvex::String answer = open_dialog([&](w_input_check_num& dialog) {
    auto* code = widget<QLabel>(dialog.st_4);
    ASSERT_NE(code, nullptr);
    // The focus starts in the entry: the code is typed straight away.
    ASSERT_EQ(focused(dialog), "sle_1");
    for (const QString& typed : {code->text(), QStringLiteral("x")}) {
      QTest::keyClicks(widget<QLineEdit>(dialog.sle_1), typed);
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        press(key);
        QTest::qWait(30);  // a box would have opened by now
        ASSERT_TRUE(dialog.is_open());
      }
    }
    EXPECT_EQ(dialog.is_ret, "");
    EXPECT_TRUE(boxes.empty());
  });
  EXPECT_EQ(answer, runvex::String(""));  // closed another way at the end
}

TEST_F(QtInputCheckNumTest, TabGoesFromTheEntryToTheButtonsAndEscapeClosesWithoutAnAnswer) {
  application_.message()->set_string_parm(std::string("unset"));
  runvex::String answer = open_dialog([&](w_input_check_num& dialog) {
    std::vector<std::string> landed;
    for (int i = 0; i < 3; ++i) {
      press(Qt::Key_Tab);
      landed.push_back(focused(dialog));
    }
    EXPECT_EQ(landed, (std::vector<std::string>{"cb_ok", "cb_cancel", "sle_1"}));
    // The dialog has no title bar: Escape is the other way of closing it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(ui_.widget_of(dialog)->isVisible());
  });
  EXPECT_EQ(answer, runvex::String(""));
}

TEST_F(QtInputCheckNumTest, StandsLeftOfAndAboveTheScreensCentre) {
  struct Case {
    QSize screen;
    QPoint corner;  // pixels
  };
  // 1829 × 832 units, 10 units left of the centre and 250 above it.
  const Case cases[] = {
      {QSize(800, 800), QPoint(194, 234)},
      {QSize(1280, 1024), QPoint(434, 346)},
  };
  const Case* row = runvex::testing::row_for_this_screen(cases);
  ASSERT_NE(row, nullptr) << "no expectation for a screen of "
                          << runvex::testing::primary_screen_size().width() << " x "
                          << runvex::testing::primary_screen_size().height();
  open_dialog(
      [&](w_input_check_num& dialog) { EXPECT_EQ(ui_.widget_of(dialog)->pos(), row->corner); });
}

TEST_F(QtInputCheckNumTest, AWrongCodeShowsABoxWithABlankTitle) {
  QString title = QStringLiteral("no box");
  QString text;
  QTimer answer_box;
  QObject::connect(&answer_box, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer_box.stop();
    // What reaches the title bar: Qt would put the program's name into an empty title.
    title = box->windowHandle()->title();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  answer_box.start(10);
  open_dialog([&](w_input_check_num& dialog) {
    auto* ok = widget<QPushButton>(dialog.cb_ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);  // the entry is empty
    EXPECT_TRUE(dialog.is_open());
    // The focus is back in the entry once the dialog is active again.
    EXPECT_EQ(ui_.widget_of(dialog)->focusWidget(), ui_.widget_of(*dialog.sle_1));
  });
  EXPECT_EQ(text, QString::fromUtf8("校验码输入不正确，请重新输入"));
  EXPECT_FALSE(title.isEmpty());
  EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
}

}  // namespace
}  // namespace tarvik
