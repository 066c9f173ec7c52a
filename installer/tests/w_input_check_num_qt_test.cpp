// w_input_check_num_qt_test.cpp: the confirmation dialog as a real modal Qt window
// (offscreen): the user reads the code, types it and clicks OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "release.h"
#include "runvex/qt_ui.h"
#include "runvex/ui.h"
#include "tarvik_pos.h"
#include "w_input_check_num.h"

namespace tarvik {
namespace {

TEST(QtInputCheckNumTest, TypingTheShownCodeAndClickingOkConfirms) {
  // Not a static one: the input devices QTest makes must go with it before the
  // program's exit handlers run.
  int argc = 1;
  char program[] = "tarvik_w_input_check_num_qt_test";
  char* argv[] = {program, nullptr};
  QApplication qt_application(argc, argv);
  runvex::QtUi ui;
  runvex::ScopedUi installed(ui);
  tarvik_pos application(release_720);
  application.create();

  bool typed = false;
  // Acts in the dialog; whatever fails there, the dialog is closed afterwards so the
  // modal run ends.
  auto act = [&] {
    w_input_check_num* dialog = input_check_num_window;
    ASSERT_NE(dialog, nullptr);
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal, ui.widget_of(*dialog));
    auto* code = qobject_cast<QLabel*>(ui.widget_of(*dialog->st_4));
    auto* entry = qobject_cast<QLineEdit*>(ui.widget_of(*dialog->sle_1));
    auto* ok = qobject_cast<QPushButton*>(ui.widget_of(*dialog->cb_ok));
    ASSERT_TRUE(code && entry && ok);
    EXPECT_EQ(code->text().size(), 4);
    entry->setFocus();
    QTest::keyClicks(entry, code->text());
    typed = true;
    QTest::mouseClick(ok, Qt::LeftButton);
  };
  QTimer::singleShot(0, [&] {
    act();
    if (input_check_num_window) runvex::close_window(*input_check_num_window);
  });
  runvex::open_window(input_check_num_window, application);

  EXPECT_TRUE(typed);
  EXPECT_EQ(input_check_num_window, nullptr);
  EXPECT_EQ(application.message()->string_parm(), runvex::String("1"));
}

}  // namespace
}  // namespace tarvik
