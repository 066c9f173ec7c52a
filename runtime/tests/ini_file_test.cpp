// Tests of reading profile files: Windows parsing rules, where the file is found, failures.
#include "runvex/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runvex/testing/scoped_environment.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"

namespace runvex {
namespace {

using testing::ScopedEnvironment;
using testing::ScopedSystemCalls;
using testing::ScratchFolder;
using testing::SystemCalls;
using testing::write_file;

// A scratch folder that is also the current directory while the test runs.
class IniFileTest : public ::testing::Test {
 protected:
  // Saves the old directory and then moves into the scratch folder, so bare names such as
  // "case.ini" passed to read_ini_value resolve to files written there.
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  // Restores the saved directory, so later tests run in the directory they started in.
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // Joins the name to dir_, the folder SetUp made current, so a file written here is found by its
  // bare name.
  void write(const std::filesystem::path& name, const std::string& content) {
    write_file(dir_ / name, content);
  }

  // Must stay declared before dir_: members are built in declaration order, and dir_'s initializer
  // reads scratch_.path().
  ScratchFolder scratch_;
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path old_cwd_;
};

// One row of ParsesAsWindowsDoes holds the file content, the section and key looked up, and the
// expected result; name labels a failing row.
struct ParseCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  const char* expected;  // "DEFAULT" is the default value
};

// Built once, on the first call, as a function-local static, so the returned reference stays valid
// for the whole run. The rows cover trimming, quotes, case-insensitive names, and which of several
// matching sections or keys wins. For example, only_first_section_searched expects DEFAULT: only
// the first [s] is looked in, so k=later under the later [S] is not found.
const std::vector<ParseCase>& parse_cases() {
  static const std::vector<ParseCase> cases = {
      {"plain", "[database]\ndatabasename=abc\nlogid=u1\n", "database", "logid", "u1"},
      {"names_ignore_case", "[DataBase]\nDatabaseName=abc\n", "DATABASE", "databasename", "abc"},
      {"blanks_around_everything", " \t[ \tdatabase\t ] \t\n \t databasename \t= \t abc  def \t\n",
       "database", "databasename", "abc  def"},
      {"name_with_inner_blank", "[my section]\nmy key=v\n", "my section", "my key", "v"},
      {"quotes_removed", "[s]\nk=\"  abc \"\n", "s", "k", "  abc "},
      {"only_one_pair_of_quotes", "[s]\nk=\"\"abc\"\"\n", "s", "k", "\"abc\""},
      {"unmatched_quote_kept", "[s]\nk=\"abc\n", "s", "k", "\"abc"},
      {"lone_quote_kept", "[s]\nk=\"\n", "s", "k", "\""},
      {"single_quotes_kept", "[s]\nk='abc'\n", "s", "k", "'abc'"},
      {"value_as_written", "[s]\nk=ABC ;not a comment\n", "s", "k", "ABC ;not a comment"},
      {"equals_in_value", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"empty_value_is_not_default", "[s]\nk=\nx=1\n", "s", "k", ""},
      {"crlf", "[s]\r\nk=abc\r\nj=2\r\n", "s", "k", "abc"},
      {"byte_order_mark", "\xEF\xBB\xBF[s]\nk=abc", "s", "k", "abc"},
      {"chinese", "[数据]\n名称=中文值\n", "数据", "名称", "中文值"},
      {"comments", "[s]\n;k=x\n \t; k=y\nk=abc\n", "s", "k", "abc"},
      {"line_without_equals_ignored", "[s]\nk\nk=abc\n", "s", "k", "abc"},
      {"first_duplicate_key_wins", "[s]\nk=first\nK=second\n", "s", "k", "first"},
      {"only_first_section_searched", "[s]\na=1\n[t]\n[S]\nk=later\n", "s", "k", "DEFAULT"},
      {"first_section_wins_over_repeat", "[s]\nk=first\n[s]\nk=second\n", "s", "k", "first"},
      {"keys_before_any_section_ignored", "k=x\n[s]\nj=1\n", "s", "k", "DEFAULT"},
      {"key_of_other_section", "[t]\nk=x\n[s]\nj=1\n", "s", "k", "DEFAULT"},
      {"missing_section", "[t]\nk=x\n", "s", "k", "DEFAULT"},
      {"unclosed_header_opens_nothing", "[s\nk=x\n", "s", "k", "DEFAULT"},
      {"prefix_is_not_the_key", "[s]\nkey=x\n", "s", "k", "DEFAULT"},
      {"empty_file", "", "s", "k", "DEFAULT"},
  };
  return cases;
}

TEST_F(IniFileTest, ParsesAsWindowsDoes) {
  // Every row rewrites the same case.ini, so each lookup sees only its own content. EXPECT_EQ
  // rather than ASSERT lets every row run, and each failure is tagged with c.name.
  for (const ParseCase& c : parse_cases()) {
    write("case.ini", c.content);
    EXPECT_EQ(read_ini_value(std::string("case.ini"), std::string(c.section), std::string(c.key),
                             std::string("DEFAULT")),
              std::string(c.expected))
        << c.name;
  }
}

TEST_F(IniFileTest, FileIsFoundInTheCurrentDirectoryOrByPath) {
  write("tarvik.ini", "[database]\ndatabasename=abc\n");
  std::filesystem::create_directory(dir_ / "sub");
  write("sub/other.ini", "[database]\ndatabasename=def\n");
  // Points the C: drive at the scratch folder, so "C:\\sub\\other.ini" below maps to
  // dir_/sub/other.ini and yields def.
  ScopedEnvironment drive_c("RUNVEX_DRIVE_C", dir_.c_str());

  const String section = "database", key = "databasename", fallback = "zvcer446";
  // The same lookup finds its file four ways: a bare name in the current directory, an absolute
  // path, a relative path with backslashes, and a drive-letter path.
  EXPECT_EQ(read_ini_value(std::string("tarvik.ini"), section, key, fallback), "abc");
  EXPECT_EQ(read_ini_value((dir_ / "tarvik.ini").string(), section, key, fallback), "abc");
  EXPECT_EQ(read_ini_value(std::string("sub\\other.ini"), section, key, fallback), "def");
  EXPECT_EQ(read_ini_value(std::string("C:\\sub\\other.ini"), section, key, fallback), "def");
}

TEST_F(IniFileTest, UnreadableFilesGiveTheDefault) {
  // A directory named like an ini file exists but cannot be read as one, so it must give the
  // fallback just as a missing file does.
  std::filesystem::create_directory(dir_ / "folder.ini");
  const String section = "database", key = "databasename", fallback = "zvcer446";
  EXPECT_EQ(read_ini_value(std::string("missing.ini"), section, key, fallback), "zvcer446");
  EXPECT_EQ(read_ini_value(std::string("folder.ini"), section, key, fallback), "zvcer446");
  EXPECT_EQ(read_ini_value(std::string(""), section, key, fallback), "zvcer446");
  EXPECT_EQ(read_ini_value(std::string("nodir/x.ini"), section, key, fallback), "zvcer446");
  // An empty fallback comes back as an empty string, not as null.
  EXPECT_EQ(read_ini_value(std::string("x.ini"), section, key, std::string()), "");
}

TEST_F(IniFileTest, FileWithoutReadPermissionGivesTheDefault) {
  // The file itself is readable, so the default below can come only from the refused open.
  write("locked.ini", "[database]\ndatabasename=abc\n");
  // Refused as the system refuses a file without read permission, even to root.
  ScopedSystemCalls locked([](SystemCalls& c) { c.open = testing::fails_with(EACCES); });
  EXPECT_EQ(read_ini_value(std::string("locked.ini"), std::string("database"),
                           std::string("databasename"), std::string("zvcer446")),
            "zvcer446");
}

TEST_F(IniFileTest, ReadErrorGivesTheDefault) {
  // The file opens normally, so the fallback here comes from the failed read alone.
  write("failing.ini", "[database]\ndatabasename=abc\n");
  ScopedSystemCalls failing([](SystemCalls& c) { c.read = testing::fails_with(EIO); });
  EXPECT_EQ(read_ini_value(std::string("failing.ini"), std::string("database"),
                           std::string("databasename"), std::string("zvcer446")),
            "zvcer446");
}

TEST_F(IniFileTest, AnyNullArgumentGivesNull) {
  write("tarvik.ini", "[database]\ndatabasename=abc\n");
  const String file = "tarvik.ini", section = "database", key = "databasename", fallback = "d";
  // A default-constructed String is null. Each call makes exactly one argument null, and even a
  // null fallback makes the whole result null rather than being returned.
  const String null;
  EXPECT_EQ(read_ini_value(null, section, key, fallback), std::nullopt);
  EXPECT_EQ(read_ini_value(file, null, key, fallback), std::nullopt);
  EXPECT_EQ(read_ini_value(file, section, null, fallback), std::nullopt);
  EXPECT_EQ(read_ini_value(file, section, key, null), std::nullopt);
}

}  // namespace
}  // namespace runvex
