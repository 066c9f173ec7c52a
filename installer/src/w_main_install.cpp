// w_main_install.cpp: the installation procedure of the main window.
#include "w_main.h"

namespace tarvik {

// Not written yet: installs nothing and reports failure.
runvex::Boolean w_main::wf_installdb() { return false; }

}  // namespace tarvik
