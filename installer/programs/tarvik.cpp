// tarvik.cpp: the database installer of release 7.15.
#include "release.h"
#include "runvex/qt_ui.h"
#include "tarvik_pos.h"

int main(int argc, char** argv) {
  tarvik::tarvik_pos application(tarvik::release_715);
  return runvex::run_qt_application(application, argc, argv, tarvik::kStartValues);
}
