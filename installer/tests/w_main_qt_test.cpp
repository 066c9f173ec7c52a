// w_main_qt_test.cpp: the real main window under Qt (offscreen): every control at
// its pixel position, and the Chinese texts drawn with real glyphs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/qt_ui.h"
#include "runvex/ui.h"
#include "runvex/units.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::Direction;
using runvex::pixels_from_units;
using testing::InstallerTest;

QApplication& qt_application() {
  static int argc = 1;
  static char program[] = "tarvik_w_main_qt_test";
  static char* argv[] = {program, nullptr};
  static QApplication application(argc, argv);
  return application;
}

class QtMainWindowTest : public InstallerTest {
 protected:
  QtMainWindowTest() { qt_application(); }

  // Opens the main window of `release` under Qt and runs `inspect` while it shows,
  // then closes it.
  void with_window(const Release& release, const std::function<void(w_main&)>& inspect) {
    runvex::QtUi ui;
    tarvik_pos application(release, machine());
    bool inspected = false;
    QTimer::singleShot(0, [&] {
      w_main* window = application.main_window();
      ASSERT_NE(window, nullptr);
      ui_ = &ui;
      inspect(*window);
      inspected = true;
      runvex::close_window(*window);
    });
    char program[] = "tarvik";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(runvex::run_application(application, 1, argv, ui), 0);
    EXPECT_TRUE(inspected);
  }

  QWidget* widget(const runvex::Control& control) const { return ui_->widget_of(control); }
  QWidget* widget(const runvex::Window& window) const { return ui_->widget_of(window); }

  runvex::QtUi* ui_ = nullptr;
};

QRect pixel_rect(const runvex::Control& c) {
  return QRect(pixels_from_units(c.x(), Direction::horizontal),
               pixels_from_units(c.y(), Direction::vertical),
               pixels_from_units(c.width(), Direction::horizontal),
               pixels_from_units(c.height(), Direction::vertical));
}

TEST_F(QtMainWindowTest, ControlsStandAtTheirPixelPositions) {
  for (const Release* release : {&release_720, &release_715}) {
    with_window(*release, [&](w_main& window) {
      QWidget* dialog = widget(window);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(),
                QString::fromUtf8(release->display_name.data(), release->display_name.size()));
      EXPECT_EQ(dialog->width(), pixels_from_units(window.width(), Direction::horizontal));
      EXPECT_EQ(dialog->height(), pixels_from_units(window.height(), Direction::vertical));
      ASSERT_EQ(window.control().size(), release->controls.size());
      for (runvex::Control* control : window.control()) {
        QWidget* w = widget(*control);
        ASSERT_NE(w, nullptr) << control->name();
        EXPECT_EQ(w->parentWidget(), dialog) << control->name();
        EXPECT_EQ(w->geometry(), pixel_rect(*control)) << control->name();
        EXPECT_EQ(w->isVisibleTo(dialog), control->visible()) << control->name();
      }
    });
  }
}

TEST_F(QtMainWindowTest, NarrowedWindowLeavesTheLogOutside) {
  with_window(release_720, [&](w_main& window) {
    ASSERT_EQ(window.width(), 3131);
    QWidget* dialog = widget(window);
    EXPECT_GE(widget(*window.mle_1)->geometry().left(), dialog->width());
    EXPECT_LE(widget(*window.gb_1)->geometry().right(), dialog->width());
  });
}

// Counts the pixels of a grabbed widget that differ clearly from its background.
int ink(QWidget* w) {
  QImage image = w->grab().toImage();
  const QRgb background = image.pixel(0, 0);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      if (std::abs(qGray(p) - qGray(background)) > 64) ++count;
    }
  }
  return count;
}

TEST_F(QtMainWindowTest, ChineseTextsAreDrawnWithRealGlyphs) {
  with_window(release_720, [&](w_main& window) {
    for (runvex::Control* control :
         {static_cast<runvex::Control*>(window.st_4), static_cast<runvex::Control*>(window.st_2),
          static_cast<runvex::Control*>(window.st_6), static_cast<runvex::Control*>(window.rb_2),
          static_cast<runvex::Control*>(window.cb_1)}) {
      SCOPED_TRACE(control->name());
      QWidget* w = widget(*control);
      ASSERT_NE(w, nullptr);
      // The design face was substituted by a CJK face that holds every character.
      const QFont font = w->font();
      EXPECT_TRUE(QFontInfo(font).family().contains(QStringLiteral("CJK")))
          << QFontInfo(font).family().toStdString();
      const QFontMetrics metrics(font);
      const QString text = QString::fromStdString(control->text().value_or(""));
      for (char32_t c : text.toUcs4()) {
        if (c > 0x7f) {
          EXPECT_TRUE(metrics.inFontUcs4(c)) << std::hex << static_cast<unsigned>(c);
        }
      }
      EXPECT_GT(ink(w), 20);
    }
    auto* label = qobject_cast<QLabel*>(widget(*window.st_4));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("服务器名称或IP："));
  });
}

}  // namespace
}  // namespace tarvik
