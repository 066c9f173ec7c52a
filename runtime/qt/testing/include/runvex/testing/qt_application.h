// runvex/testing/qt_application.h: the one QApplication of a Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace runvex::testing {

// Made before the first test and deleted after the last, so it is gone before the
// program's exit handlers run (the input devices QTest makes go with it).
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char program[] = "qt_test";
    static char* argv[] = {program, nullptr};
    application_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete application_; }

 private:
  QApplication* application_ = nullptr;
};

// Registers the environment; call once per test program, from a namespace-scope
// initialiser.
inline ::testing::Environment* add_qt_application() {
  return ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}

}  // namespace runvex::testing
