// runvex/testing/screen_rows.h: picks a test table's row for the screen the test runs on.
#pragma once

#include <cstddef>

#include <QGuiApplication>
#include <QScreen>
#include <QSize>

namespace runvex::testing {

// The size of the primary screen, in pixels.
inline QSize primary_screen_size() { return QGuiApplication::primaryScreen()->geometry().size(); }

// The row of `rows` whose `screen` is the primary screen's size; null when none is.
template <class Row, std::size_t N>
const Row* row_for_this_screen(const Row (&rows)[N]) {
  const QSize screen = primary_screen_size();
  for (const Row& row : rows) {
    if (row.screen == screen) return &row;
  }
  return nullptr;
}

}  // namespace runvex::testing
