// w_main_qt_test.cpp: the real main window under Qt (offscreen): every control at
// its pixel position, the Chinese texts drawn with real glyphs, the keyboard, the
// placement on the screen, the colours and the icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/qt_ui.h"
#include "runvex/testing/qt_application.h"
#include "runvex/testing/screen_rows.h"
#include "runvex/ui.h"
#include "runvex/units.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::Direction;
using runvex::pixels_from_units;
using testing::InstallerTest;

// Kept in a static so the Qt application is registered when the test program loads, before any
// test builds a widget.
const auto* const qt_application = runvex::testing::add_qt_application();

class QtMainWindowTest : public InstallerTest {
 protected:
  // Opens the main window of `release` under Qt as the program does (its start
  // values, the application handle given) and runs `inspect` once it shows and is
  // active, then closes it unless `inspect` did.
  void with_window(const Release& release, const std::function<void(w_main&)>& inspect,
                   runvex::Long handle = 4321) {
    // Each call builds its own UI and application, so the two releases never share windows; ui_ is
    // pointed at this local UI inside the timer callback, so widget() and focused() are meant for
    // use only from `inspect`.
    runvex::QtUi ui;
    tarvik_pos application(release, machine());
    application.set_handle(handle);
    bool inspected = false;
    // The zero-delay timer fires once run_application's event loop runs, by which time the main
    // window exists; the window is then activated so keys reach it.
    QTimer::singleShot(0, [&] {
      w_main* window = application.main_window();
      ASSERT_NE(window, nullptr);
      ui_ = &ui;
      QWidget* dialog = ui.widget_of(*window);
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
      inspect(*window);
      inspected = true;
      // Closing the main window ends the run so run_application returns; skipped when `inspect`
      // already closed it.
      if (application.main_window()) runvex::close_window(*window);
    });
    char program[] = "tarvik";
    char* argv[] = {program, nullptr};
    // The run must end with 0 and the callback must have run; otherwise the window never showed
    // and nothing was inspected.
    EXPECT_EQ(runvex::run_application(application, 1, argv, ui, kStartValues), 0);
    EXPECT_TRUE(inspected);
  }

  QWidget* widget(const runvex::Control& control) const { return ui_->widget_of(control); }
  QWidget* widget(const runvex::Window& window) const { return ui_->widget_of(window); }

  // The name of the control that has the keyboard focus; "" when none has.
  std::string focused(const w_main& window) const {
    for (runvex::Control* control : window.control()) {
      if (QApplication::focusWidget() == widget(*control)) return control->name();
    }
    return "";
  }

  // Presses `key` where the keyboard focus is, as the keyboard does.
  static void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, key);
  }

  runvex::QtUi* ui_ = nullptr;
};

// Every modal window that opens over the main window while it lives: its class is
// noted and it is closed at once, so a chooser or box that a key opened by mistake
// cannot hold the test.
class ModalWatch {
 public:
  // Polls every 10 ms; a QDialog is rejected at once, any other modal widget is only noted.
  explicit ModalWatch(QWidget* main_window) : main_window_(main_window) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // The main window is itself the active modal widget while nothing covers it, so it is
      // skipped.
      if (!modal || modal == main_window_) return;
      seen_.push_back(modal->metaObject()->className());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    timer_.start(10);
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  QWidget* main_window_;
  QTimer timer_;
  std::vector<std::string> seen_;
};

// Converts each coordinate separately because units map to pixels differently per direction: the
// placement numbers give 4.5 units per pixel across and 4 down.
QRect pixel_rect(const runvex::Control& c) {
  return QRect(pixels_from_units(c.x(), Direction::horizontal),
               pixels_from_units(c.y(), Direction::vertical),
               pixels_from_units(c.width(), Direction::horizontal),
               pixels_from_units(c.height(), Direction::vertical));
}

TEST_F(QtMainWindowTest, ControlsStandAtTheirPixelPositions) {
  // For both releases every control's widget must be a direct child of the dialog, stand at its
  // converted rectangle and be visible exactly when the control says so.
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
    // At 3131 units the window is narrowed: the log mle_1 starts at or beyond the right edge,
    // while the form's box gb_1 still ends inside it.
    ASSERT_EQ(window.width(), 3131);
    QWidget* dialog = widget(window);
    EXPECT_GE(widget(*window.mle_1)->geometry().left(), dialog->width());
    EXPECT_LE(widget(*window.gb_1)->geometry().right(), dialog->width());
  });
}

// Counts the pixels of a grabbed widget that differ clearly from its background.
int ink(QWidget* w) {
  // The top-left pixel is taken as the background; a pixel counts as ink when its grey level
  // differs from it by more than 64 of 255.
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
      // ASCII characters are skipped; every wider character must be in the substituted font, or it
      // would be drawn as a blank box.
      for (char32_t c : text.toUcs4()) {
        if (c > 0x7f) {
          EXPECT_TRUE(metrics.inFontUcs4(c)) << std::hex << static_cast<unsigned>(c);
        }
      }
      // More than 20 ink pixels shows the text was really painted, not left blank.
      EXPECT_GT(ink(w), 20);
    }
    auto* label = qobject_cast<QLabel*>(widget(*window.st_4));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("服务器名称或IP："));
  });
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

using RowNames = std::vector<std::string>;

TEST_F(QtMainWindowTest, EnterInAFieldPressesNoButton) {
  struct Case {
    const Release* release;
    RowNames fields;
  };
  const Case cases[] = {
      {&release_720, {"sle_sqlserver", "sle_sqldbpath", "sle_sourcedb", "sle_sa", "sle_password"}},
      {&release_715,
       {"sle_sqlserver", "sle_sqlpath", "sle_sqldbpath", "sle_sourcedb", "sle_sa", "sle_password"}},
  };
  for (const Case& test : cases) {
    with_window(*test.release, [&](w_main& window) {
      ModalWatch watch(widget(window));
      const runvex::String status = window.st_info->text();
      for (const std::string& field : test.fields) {
        SCOPED_TRACE(field);
        widget(*window.find_control(field))->setFocus();
        // The focus must really be in the field before keys are pressed, else Enter would test
        // some other control.
        ASSERT_EQ(focused(window), field);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
          press(key);
          QTest::qWait(30);  // a chooser or box would have opened by now
        }
        // No modal appeared, the status text is unchanged and the log still reads "none": Enter
        // started nothing.
        EXPECT_EQ(watch.seen(), RowNames{});
        ASSERT_TRUE(window.is_open());
        EXPECT_EQ(window.st_info->text(), status);  // the installation did not start
        EXPECT_EQ(window.mle_1->text(), "none");
      }
    });
  }
}

TEST_F(QtMainWindowTest, EscapeLeavesTheWindowOpen) {
  for (const Release* release : {&release_720, &release_715}) {
    with_window(*release, [&](w_main& window) {
      press(Qt::Key_Escape);
      QTest::qWait(30);
      EXPECT_TRUE(window.is_open());
      EXPECT_TRUE(widget(window)->isVisible());
    });
  }
}

TEST_F(QtMainWindowTest, FocusStartsOnTheServerAndTabGoesRoundTheFormNeverIntoTheLog) {
  struct Case {
    const char* what;
    const Release* release;
    runvex::Long handle;
    RowNames tabs;  // where each Tab from the server field lands
  };
  // With handle 0 the log is shown and joins the tab cycle between cb_2 and cb_selectfile; with
  // 4321 it is left out. 7.15 has sle_sqlpath and no cb_3.
  const Case cases[] = {
      {"7.20, the log hidden",
       &release_720,
       4321,
       {"sle_sqldbpath", "sle_sourcedb", "sle_sa", "sle_password", "cb_1", "cb_2", "cb_selectfile",
        "cb_3", "sle_sqlserver"}},
      {"7.20, the log shown",
       &release_720,
       0,
       {"sle_sqldbpath", "sle_sourcedb", "sle_sa", "sle_password", "cb_1", "cb_2", "mle_1",
        "cb_selectfile", "cb_3", "sle_sqlserver"}},
      {"7.15, the log invisible",
       &release_715,
       4321,
       {"sle_sqlpath", "sle_sqldbpath", "sle_sourcedb", "sle_sa", "sle_password", "cb_1", "cb_2",
        "cb_selectfile", "sle_sqlserver"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    with_window(
        *test.release,
        [&](w_main& window) {
          EXPECT_EQ(focused(window), "sle_sqlserver");
          RowNames landed;
          // Each Tab's landing place is recorded; every list ends back on sle_sqlserver, so the
          // cycle closes.
          for (std::size_t i = 0; i < test.tabs.size(); ++i) {
            press(Qt::Key_Tab);
            landed.push_back(focused(window));
          }
          EXPECT_EQ(landed, test.tabs);
          EXPECT_EQ(window.mle_1->text(), "none");
        },
        test.handle);
  }
}

TEST_F(QtMainWindowTest, CentredOnTheScreenAtTheWidthItOpensWith) {
  struct Case {
    QSize screen;
    QPoint v720;  // top left corner, pixels
    QPoint v715;
  };
  // 7.20: 3131 × 1728 units (696 × 432 px) once narrowed; 7.15: 2263 × 1536 units.
  const Case cases[] = {
      {QSize(800, 800), QPoint(52, 184), QPoint(148, 208)},
      {QSize(1280, 1024), QPoint(292, 296), QPoint(388, 320)},
  };
  // Picks the row for the current screen size; with no row the test fails rather than guessing.
  // For 7.20 on 800 × 800: (800 − 696) / 2 = 52 and (800 − 432) / 2 = 184.
  const Case* row = runvex::testing::row_for_this_screen(cases);
  ASSERT_NE(row, nullptr) << "no expectation for a screen of "
                          << runvex::testing::primary_screen_size().width() << " x "
                          << runvex::testing::primary_screen_size().height();
  with_window(release_720, [&](w_main& window) { EXPECT_EQ(widget(window)->pos(), row->v720); });
  with_window(release_715, [&](w_main& window) { EXPECT_EQ(widget(window)->pos(), row->v715); });
}

// The colour that most of a widget's own visible area shows, its edges left out:
// its background as the user sees it. Null `control`: the window's own area.
QRgb shown_background(QWidget* dialog, const QImage& picture, QWidget* control) {
  std::map<QRgb, int> counts;
  // A control's rectangle is trimmed by 3 px on each side so borders do not count; for the window
  // itself the whole dialog is scanned.
  const QRect area = control ? control->geometry().adjusted(3, 3, -3, -3) : dialog->rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      QWidget* at = dialog->childAt(x, y);
      // A pixel counts only where the widget under it is the control or one of its children; for
      // the window, only where no child covers it.
      const bool own = control ? (at == control || (at && control->isAncestorOf(at))) : !at;
      if (own) ++counts[picture.pixel(x, y)];
    }
  }
  QRgb most = 0;
  int most_count = 0;
  // Only a strictly larger count replaces the leader, so on a tie the colour met first in the map,
  // the lower value, wins.
  for (const auto& [colour, count] : counts) {
    if (count > most_count) {
      most = colour;
      most_count = count;
    }
  }
  return most;
}

TEST_F(QtMainWindowTest, LabelsAndTheFormsBoxShareTheWindowsColourTheChainModeItsOwn) {
  struct Case {
    const Release* release;
    RowNames window_coloured;
    RowNames group_coloured;  // the chain-mode group
  };
  const Case cases[] = {
      {&release_720,
       {"st_6", "st_5", "st_3", "st_2", "st_4", "gb_1"},
       {"rb_1", "rb_2", "rb_3", "gb_2"}},
      {&release_715, {"st_6", "st_5", "st_3", "st_2", "st_1", "st_4", "gb_1"}, {}},
  };
  for (const Case& test : cases) {
    with_window(*test.release, [&](w_main& window) {
      QWidget* dialog = widget(window);
      const QImage picture = dialog->grab().toImage();
      // Labels and gb_1 must show the palette's Window colour; the chain-mode group of 7.20 shows
      // the Button colour. 7.15 has no such group, so its list is empty.
      const QRgb window_colour = QApplication::palette().color(QPalette::Window).rgb();
      const QRgb group_colour = QApplication::palette().color(QPalette::Button).rgb();
      EXPECT_EQ(shown_background(dialog, picture, nullptr), window_colour);
      for (const std::string& name : test.window_coloured) {
        EXPECT_EQ(shown_background(dialog, picture, widget(*window.find_control(name))),
                  window_colour)
            << name;
      }
      for (const std::string& name : test.group_coloured) {
        EXPECT_EQ(shown_background(dialog, picture, widget(*window.find_control(name))),
                  group_colour)
            << name;
      }
    });
  }
}

TEST_F(QtMainWindowTest, TheProgramsIconIsTheApplicationsAndTheWindows) {
  // The 32 px rendering of the resource icon is the reference; the window must name icon "1000"
  // and draw the same image.
  const QImage icon = QIcon(QStringLiteral(":/icons/1000.png")).pixmap(32).toImage();
  ASSERT_FALSE(icon.isNull());
  with_window(release_720, [&](w_main& window) {
    EXPECT_EQ(window.icon(), "1000");
    EXPECT_EQ(widget(window)->windowIcon().pixmap(32).toImage(), icon);
  });
  // Checked after the run has ended, so the application-wide icon stays set once the window has
  // closed.
  EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(), icon);
}

}  // namespace
}  // namespace tarvik
