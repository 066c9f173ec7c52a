// w_main_externals.h: the operating-system functions that w_main declares, in the
// argument shapes it declares them with.
//
// The window calls them through this table. `platform_externals()` fills it with
// the platform layer's functions; a test fills it to stand in for the machine (an
// empty computer name, a chosen current directory). A string passed by reference
// is a buffer: it goes in with its length and comes back holding what the function
// wrote, up to the terminating zero byte.
#pragma once

#include <functional>

#include "runvex/types.h"

namespace tarvik {

struct WMainExternals {
  // kernel32.dll: (integer sa, ref string lppathname) -> boolean
  std::function<runvex::Boolean(runvex::Integer, runvex::String&)> GetCurrentDirectoryA;
  // Kernel32.dll: (ref string pathname, integer sa) -> long; no code calls it
  std::function<runvex::Long(runvex::String&, runvex::Integer)> CreateDirectoryA;
  // kernel32.dll: (ref string lpexistingfilename, ref string lpnewfilename,
  // boolean bfailifexists) -> boolean
  std::function<runvex::Boolean(runvex::String&, runvex::String&, runvex::Boolean)> CopyFileA;
  // kernel32.dll: (ref string lpexistingfilename) -> boolean
  std::function<runvex::Boolean(runvex::String&)> DeleteFileA;
  // kernel32.dll: (ref string lpfilename, ulong dwfileattributes) -> boolean
  std::function<runvex::Boolean(runvex::String&, runvex::ULong)> SetFileAttributesA;
  // kernel32.dll: (ref string computername, ref ulong bufferlength) -> long
  std::function<runvex::Long(runvex::String&, runvex::ULong&)> GetComputerNameA;
};

// The platform layer's functions.
WMainExternals platform_externals();

}  // namespace tarvik
