// tarvik_v720.cpp: the database installer of release 7.20.
#include "release.h"
#include "runvex/qt_ui.h"
#include "tarvik_pos.h"

int main(int argc, char** argv) {
  tarvik::tarvik_pos application(tarvik::release_720);
  return runvex::run_qt_application(application, argc, argv, tarvik::kStartValues);
}
