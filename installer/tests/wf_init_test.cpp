// wf_init_test.cpp: the form's proposals from tarvik.ini, the registry and the
// machine.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/scripted_ui.h"
#include "runvex/testing/call_recorder.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::ScriptedUi;
using testing::InstallerTest;
using testing::ScopedCwd;

// What wf_init left in the window.
struct Form {
  // The first three come from the window's own variables and the rest from the texts of its edit
  // fields, as wf_init left them.
  runvex::String is_dbname, is_logid, is_pass;
  // sqlpath stays a null String when the window has no sle_sqlpath control; only the 7.15 test
  // reads it.
  runvex::String sqlserver, sqlpath, sqldbpath, sourcedb, sa, password;
};

// Runs wf_init through the installer once per init() call; ui_ keeps the message boxes for the
// tests to check afterwards.
class WfInitTest : public InstallerTest {
 protected:
  // Runs the installer for release with externals, which default to machine(). The callback copies
  // the window into the local form by reference, so init returns what the callback saw, or an
  // empty Form if it never ran.
  Form init(const Release& release, WMainExternals externals = machine()) {
    Form form;
    run_installer(
        release, ui_,
        [&](w_main& w) {
          form = {w.is_dbname,
                  w.is_logid,
                  w.is_pass,
                  w.sle_sqlserver->text(),
                  w.sle_sqlpath ? w.sle_sqlpath->text() : runvex::String(),
                  w.sle_sqldbpath->text(),
                  w.sle_sourcedb->text(),
                  w.sle_sa->text(),
                  w.sle_password->text()};
        },
        4321, std::move(externals));
    return form;
  }
  // This is the fixture directory, which wf_init reads as the current directory, so sourcedb is
  // expected as cwd(), a backslash, the database name and ".dat".
  std::string cwd() const { return dir().string(); }

  ScriptedUi ui_;
};

TEST_F(WfInitTest, WithoutIniFileTheReleaseNamesAreUsed) {
  // No tarvik.ini is written, so the database, login and password come from release_720 and the
  // server name from machine()'s computer name.
  Form form = init(release_720);
  EXPECT_EQ(form.is_dbname, std::string("zvcer446"));
  EXPECT_EQ(form.is_logid, std::string("zvcer446"));
  EXPECT_EQ(form.is_pass, std::string("tamblio"));
  // The backslash is joined as text, so the expected path mixes the host's separators with a
  // Windows one.
  EXPECT_EQ(form.sourcedb, cwd() + "\\zvcer446.dat");
  EXPECT_EQ(form.sqlserver, std::string("DBHOST"));
  EXPECT_EQ(form.sa, std::string("sa"));
  EXPECT_EQ(form.password, std::string());
  EXPECT_TRUE(ui_.message_boxes().empty());
}

TEST_F(WfInitTest, DatabaseNameAloneLeavesTheLoginDefault) {
  // Only databasename is given: the data file name follows it while the login keeps the release
  // default.
  write_ini("[database]\ndatabasename=abc\n");
  Form form = init(release_720);
  EXPECT_EQ(form.is_dbname, std::string("abc"));
  EXPECT_EQ(form.is_logid, std::string("zvcer446"));
  EXPECT_EQ(form.sourcedb, cwd() + "\\abc.dat");
}

TEST_F(WfInitTest, LoginAloneLeavesTheDatabaseDefault) {
  write_ini("[database]\nlogid=shop\n");
  Form form = init(release_720);
  EXPECT_EQ(form.is_dbname, std::string("zvcer446"));
  EXPECT_EQ(form.is_logid, std::string("shop"));
  EXPECT_EQ(form.sourcedb, cwd() + "\\zvcer446.dat");
}

TEST_F(WfInitTest, IniCannotChangeAdministratorOrPassword) {
  // Every key but databasename and logid is written here; sa, password and pass must not reach the
  // form.
  write_ini("[database]\ndatabasename=abc\nlogid=shop\nsa=root\npassword=x\npass=y\n");
  Form form = init(release_720);
  EXPECT_EQ(form.sa, std::string("sa"));
  EXPECT_EQ(form.password, std::string());
  EXPECT_EQ(form.is_pass, std::string("tamblio"));
}

TEST_F(WfInitTest, CurrentDirectoryAtTheRootIsJoinedAsItStands) {
  // ScopedCwd moves the directory for this test only. No separator is dropped at the root, so "/"
  // followed by \zvcer446.dat gives "/\zvcer446.dat".
  ScopedCwd root("/");
  Form form = init(release_720);
  EXPECT_EQ(form.sourcedb, std::string("/\\zvcer446.dat"));
}

// The data-folder proposal from "SQLDataRoot" (null: the value is absent).
struct DataRootCase {
  const char* label;
  const Release* release;
  // Null leaves SQLDataRoot unset, while an empty string sets it to empty; the "missing" and
  // "empty" cases tell these apart.
  const char* data_root;
  // SQLPath is set only when non-null; the 7.15 cases use it to show which text the work string
  // held before.
  const char* sql_path;
  const char* expected;
};

// Lets gtest print a case by its label instead of its bytes.
void PrintTo(const DataRootCase& c, std::ostream* os) { *os << c.label; }

class DataRootTest : public WfInitTest, public ::testing::WithParamInterface<DataRootCase> {};

TEST_P(DataRootTest, ProposesTheDataFolder) {
  const DataRootCase& c = GetParam();
  if (c.data_root) set_setup_value("SQLDataRoot", c.data_root);
  if (c.sql_path) set_setup_value("SQLPath", c.sql_path);
  Form form = init(*c.release);
  EXPECT_EQ(form.sqldbpath, std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, DataRootTest,
    ::testing::Values(
        DataRootCase{"drive", &release_720, "C:\\MSSQL7", nullptr, "C:\\MSSQL7\\data"},
        DataRootCase{"drive_root", &release_720, "E:\\", nullptr, "E:\\\\data"},
        DataRootCase{"missing", &release_720, nullptr, nullptr, "D:\\data"},
        DataRootCase{"empty", &release_720, "", nullptr, "D:\\data"},
        DataRootCase{"network", &release_720, "\\\\store\\sql", nullptr, "D:\\data"},
        DataRootCase{"posix", &release_720, "/var/opt/mssql", nullptr, "D:\\data"},
        // Release 7.15 has no fallback: the work string keeps what it last held.
        DataRootCase{"v715_drive", &release_715, "C:\\MSSQL7", "C:\\MSSQL7", "C:\\MSSQL7\\data"},
        DataRootCase{"v715_network", &release_715, "\\\\store\\sql", "C:\\MSSQL7",
                     "\\\\store\\sql\\data"},
        DataRootCase{"v715_missing", &release_715, nullptr, "C:\\MSSQL7", "C:\\MSSQL7\\data"},
        DataRootCase{"v715_both_missing", &release_715, nullptr, nullptr, "DBHOST\\data"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Release 7.15 also shows the SQLPath registry value in sle_sqlpath and proposes esnba223 for both
// the database and the login.
TEST_F(WfInitTest, OlderReleaseShowsTheInstallationPathAndItsOwnNames) {
  set_setup_value("SQLPath", "C:\\Program Files\\MSSQL");
  Form form = init(release_715);
  EXPECT_EQ(form.sqlpath, std::string("C:\\Program Files\\MSSQL"));
  EXPECT_EQ(form.is_dbname, std::string("esnba223"));
  EXPECT_EQ(form.is_logid, std::string("esnba223"));
  EXPECT_EQ(form.sourcedb, cwd() + "\\esnba223.dat");
}

TEST_F(WfInitTest, OlderReleaseLoginDefaultIsItsOwnLiteral) {
  // The login default stays esnba223 instead of following the ini's database name.
  write_ini("[database]\ndatabasename=abc\n");
  Form form = init(release_715);
  EXPECT_EQ(form.is_dbname, std::string("abc"));
  EXPECT_EQ(form.is_logid, std::string("esnba223"));
}

TEST_F(WfInitTest, EmptyComputerNameWarnsAndTheFormIsStillFilled) {
  // machine() with an empty string gives an empty computer name: one box warns, yet the rest of
  // the form is still proposed and the data folder falls back to D:\data.
  Form form = init(release_720, machine(std::string()));
  ASSERT_EQ(ui_.message_boxes().size(), 1u);
  EXPECT_EQ(ui_.message_boxes()[0].title, "提示");
  EXPECT_EQ(ui_.message_boxes()[0].text,
            "在本台机器上找不到MSS SQL Server, \r\n运行此程序需要安装MSS SQL Server。");
  EXPECT_EQ(form.sqlserver, std::string());
  EXPECT_EQ(form.sqldbpath, std::string("D:\\data"));
  EXPECT_EQ(form.sourcedb, cwd() + "\\zvcer446.dat");
  EXPECT_EQ(form.sa, std::string("sa"));
}

// A buffer as a test expects it: its length in blanks, or the text it holds.
std::string buffer_text(const runvex::String& buffer) {
  // Null prints as "null". An all-blank or empty buffer prints as its length, so 250 spaces give
  // "250 blanks" and an empty one gives "0 blanks"; any other text is quoted.
  if (!buffer) return "null";
  if (buffer->find_first_not_of(' ') == std::string::npos) {
    return std::to_string(buffer->size()) + " blanks";
  }
  return '"' + *buffer + '"';
}

// The machine is asked with the buffers the window declares: 250 blanks for the
// computer name and 1024 for the current directory.
TEST_F(WfInitTest, MachineIsAskedWithBlankBuffers) {
  WMainExternals externals = machine();
  // Writes its own name and length and returns 1, so the server name shown can be told apart from
  // machine()'s.
  externals.GetComputerNameA = [](runvex::String& name, runvex::ULong& length) {
    name = std::string("SHOP-01");
    length = 7;
    return runvex::Long(1);
  };
  runvex::testing::CallRecorder calls;
  // Each wrapped call is logged with its arguments as they are passed in: the log shows 250 blanks
  // even though this fake then writes SHOP-01.
  calls.record(externals.GetComputerNameA,
               [](const runvex::String& name, const runvex::ULong& length) {
                 // A null length is logged as 0.
                 return "GetComputerNameA(" + buffer_text(name) + ", " +
                        std::to_string(length.value_or(0)) + ")";
               });
  calls.record(externals.GetCurrentDirectoryA,
               [](const runvex::Integer& length, const runvex::String& path) {
                 return "GetCurrentDirectoryA(" + std::to_string(length.value_or(0)) + ", " +
                        buffer_text(path) + ")";
               });
  Form form = init(release_720, externals);
  // Each call is made once, in this order, with its declared buffer size.
  EXPECT_EQ(calls.log(), (std::vector<std::string>{"GetComputerNameA(250 blanks, 250)",
                                                   "GetCurrentDirectoryA(1024, 1024 blanks)"}));
  EXPECT_EQ(form.sqlserver, std::string("SHOP-01"));
  // GetCurrentDirectoryA is only recorded, not replaced, so the fixture directory still comes
  // back.
  EXPECT_EQ(form.sourcedb, cwd() + "\\zvcer446.dat");
}

}  // namespace
}  // namespace tarvik
