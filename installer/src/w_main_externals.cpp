// w_main_externals.cpp: the window's declared operating-system functions, and the
// platform layer behind them.
#include "w_main_externals.h"

#include <cstdint>
#include <string>

#include "runvex/errors.h"
#include "tarvik_pos.h"
#include "w_main.h"
#include "winapi/kernel32.h"

namespace tarvik {

namespace {

// A number passed by value: null goes as 0.
std::uint32_t by_value(const runvex::Integer& n) {
  // The value is read as a signed 32-bit number and then reinterpreted as unsigned, so -1 goes as
  // 4294967295.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(n.value_or(0)));
}
// A ULong is already unsigned and only needs null mapped to 0.
std::uint32_t by_value(const runvex::ULong& n) { return n.value_or(0); }

// An external function that the table does not provide cannot be called.
template <class F>
const F& declared(const F& function, const char* name) {
  // An empty entry in the table becomes RoutineFailed naming the function, raised at call time
  // rather than when the table is built.
  if (!function) throw runvex::RoutineFailed(std::string("External function not found: ") + name);
  return function;
}

}  // namespace

// Fills every entry, so `declared` throws only for tables supplied in its place. tarvik_pos uses
// this table when it is given no other.
WMainExternals platform_externals() {
  WMainExternals externals;
  externals.GetCurrentDirectoryA = [](runvex::Integer sa, runvex::String& lppathname) {
    // Any nonzero result counts as success; the result's size itself is dropped.
    return runvex::Boolean(winapi::GetCurrentDirectoryA(by_value(sa), lppathname) != 0);
  };
  // The declared integer stands for the security attributes; it is passed as none.
  externals.CreateDirectoryA = [](runvex::String& pathname, runvex::Integer) {
    // The operating system's result is turned into 1 or 0 for the Long return.
    return runvex::Long(winapi::CreateDirectoryA(pathname, nullptr) ? 1 : 0);
  };
  externals.CopyFileA = [](runvex::String& lpexistingfilename, runvex::String& lpnewfilename,
                           runvex::Boolean bfailifexists) {
    // A null `bfailifexists` goes as false, so the copy is allowed to replace an existing target.
    return runvex::Boolean(
        winapi::CopyFileA(lpexistingfilename, lpnewfilename, bfailifexists.value_or(false)));
  };
  externals.DeleteFileA = [](runvex::String& lpexistingfilename) {
    return runvex::Boolean(winapi::DeleteFileA(lpexistingfilename));
  };
  externals.SetFileAttributesA = [](runvex::String& lpfilename, runvex::ULong dwfileattributes) {
    return runvex::Boolean(winapi::SetFileAttributesA(lpfilename, by_value(dwfileattributes)));
  };
  externals.GetComputerNameA = [](runvex::String& computername, runvex::ULong& bufferlength) {
    // `bufferlength` is passed by reference, so the callee can write back into it; success maps to
    // 1 and failure to 0.
    return runvex::Long(winapi::GetComputerNameA(computername, bufferlength) ? 1 : 0);
  };
  return externals;
}

runvex::Boolean w_main::GetCurrentDirectoryA(runvex::Integer sa, runvex::String& lppathname) {
  // Each window member looks its entry up through the application on every call, so all windows
  // share the table fixed when tarvik_pos was constructed.
  return declared(app_.externals().GetCurrentDirectoryA, "GetCurrentDirectoryA")(sa, lppathname);
}

runvex::Long w_main::CreateDirectoryA(runvex::String& pathname, runvex::Integer sa) {
  return declared(app_.externals().CreateDirectoryA, "CreateDirectoryA")(pathname, sa);
}

runvex::Boolean w_main::CopyFileA(runvex::String& lpexistingfilename, runvex::String& lpnewfilename,
                                  runvex::Boolean bfailifexists) {
  return declared(app_.externals().CopyFileA, "CopyFileA")(lpexistingfilename, lpnewfilename,
                                                           bfailifexists);
}

runvex::Boolean w_main::DeleteFileA(runvex::String& lpexistingfilename) {
  return declared(app_.externals().DeleteFileA, "DeleteFileA")(lpexistingfilename);
}

runvex::Boolean w_main::SetFileAttributesA(runvex::String& lpfilename,
                                           runvex::ULong dwfileattributes) {
  return declared(app_.externals().SetFileAttributesA, "SetFileAttributesA")(lpfilename,
                                                                             dwfileattributes);
}

runvex::Long w_main::GetComputerNameA(runvex::String& computername, runvex::ULong& bufferlength) {
  return declared(app_.externals().GetComputerNameA, "GetComputerNameA")(computername,
                                                                         bufferlength);
}

}  // namespace tarvik
