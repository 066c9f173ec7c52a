// Tests of the registry store: round trips, matching, kept lines, failed and crashed writes.
#include "runvex/registry_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runvex/testing/scoped_environment.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"

namespace runvex {
namespace {

namespace fs = std::filesystem;
using testing::fails_with;
using testing::list_folder;
using testing::read_file;
using testing::ScopedEnvironment;
using testing::ScopedSystemCalls;
using testing::ScratchFolder;
using testing::SystemCalls;
using testing::write_file;

// Two full key paths in the store's backslash-separated form. Tests write under both to show that
// a value under one key never disturbs a value under the other.
const std::string kConnectTo =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Client\\ConnectTo";
const std::string kSetup = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\\Setup";
// Every read and write here uses the string kind. Values of other kinds appear only in store text
// the tests write by hand.
constexpr RegistryValueKind kString = RegistryValueKind::string;

// The value read back, or nullopt when the read fails.
std::optional<std::string> get(const std::string& key, const std::string& name) {
  // The sentinel shows whether a failed read touched its output. Any return other than 1 counts as
  // failure.
  String value = "untouched";
  if (registry_get_value(key, name, kString, value) != 1) {
    EXPECT_EQ(value, "untouched") << "a failed read changed its output";
    return std::nullopt;
  }
  return value;
}

// Returns 1 on success and -1 on failure, as the tests assert throughout.
Long set(const std::string& key, const std::string& name, const std::string& value) {
  return registry_set_value(key, name, kString, value);
}

// Every test gets its own store in a folder that does not exist yet; HOME and
// XDG_CONFIG_HOME point into the scratch folder too, so the real home is never touched.
class RegistryStoreTest : public ::testing::Test {
 protected:
  // Points the store at a file in a folder that does not exist yet, so the first write must create
  // the folder. The optionals are destroyed before scratch_, so each variable is restored before
  // the scratch folder goes away.
  void SetUp() override {
    registry_.emplace("RUNVEX_REGISTRY", store_.c_str());
    home_.emplace("HOME", (root_ / "home").c_str());
    config_home_.emplace("XDG_CONFIG_HOME", (root_ / "xdg").c_str());
  }
  // Gives the owner full rights on the store folder again before the scratch folder is removed, so
  // missing rights cannot block its deletion.
  void TearDown() override {
    if (fs::exists(folder_)) fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
  }

  // Writes raw store text and bypasses registry_set_value, so tests can seed hand-written, foreign
  // or malformed lines.
  void write_store(const std::string& content) {
    fs::create_directories(folder_);
    write_file(store_, content);
  }

  ScratchFolder scratch_;
  // These members depend on each other in declaration order: root_ needs scratch_, folder_ needs
  // root_, and store_ needs folder_.
  fs::path root_ = scratch_.path();
  fs::path folder_ = root_ / "store";
  fs::path store_ = folder_ / "registry";
  std::optional<ScopedEnvironment> registry_;
  std::optional<ScopedEnvironment> home_;
  std::optional<ScopedEnvironment> config_home_;
};

// Covers quotes, backslashes, CR and LF, non-ASCII text, an embedded NUL and 0xFF, an empty name,
// an empty value, and a bracket inside a key.
TEST_F(RegistryStoreTest, AnyByteStringRoundTrips) {
  struct Case {
    std::string key;
    std::string name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {kConnectTo, "zvcer446", "DBMSSOCN,127.0.0.1,1433"},
      {kSetup, "SQLDataRoot", "C:\\Program Files\\Microsoft SQL Server\\MSSQL\\"},
      {kSetup, "中文名", "数据目录 D:\\数据"},
      {kSetup, "quotes \"and\" \\back\\slashes\\", "say \"hi\" \\\"\\"},
      {kSetup, "line\r\nbreaks", "one\r\ntwo\nthree\rfour\n"},
      {kSetup, "escape-looking text", "\\n is not a newline, \\\\ is two"},
      {kSetup, "", "the key's default value"},
      {kSetup, "empty", ""},
      {kSetup, "binary", std::string("a\0b\x01\xFF\t=:[]\"", 11)},
      {"HKEY_CURRENT_USER\\Software\\[odd] key]", "x", "y"},
      {"HKEY_CURRENT_USER\\软件\\键", "值", "中文"},
  };
  for (const Case& c : cases) ASSERT_EQ(set(c.key, c.name, c.value), 1) << c.name;
  // Read back only after all writes, so a later write that damages an earlier value shows.
  for (const Case& c : cases) EXPECT_EQ(get(c.key, c.name), c.value) << c.name;
}

// A new store starts with a comment line and a blank line. Both values go under one "[key]"
// section, each as "name"=string:"text". In that text a quote becomes \", a backslash becomes \\,
// and CR LF becomes \r\n; for example a"b\c CR LF d is stored as a\"b\\c\r\nd.
TEST_F(RegistryStoreTest, WritesTheDocumentedFormat) {
  ASSERT_EQ(set(kConnectTo, "zvcer446", "DBMSSOCN,127.0.0.1,1433"), 1);
  ASSERT_EQ(set(kConnectTo, "q", "a\"b\\c\r\nd"), 1);
  EXPECT_EQ(read_file(store_),
            "; runvex registry store\n"
            "\n"
            "[" +
                kConnectTo + "]\n" +
                "\"zvcer446\"=string:\"DBMSSOCN,127.0.0.1,1433\"\n"
                "\"q\"=string:\"a\\\"b\\\\c\\r\\nd\"\n");
}

// Keys and names match without regard to case. An overwrite replaces the value in place and keeps
// the spelling first written: ZvCer446 under the original key, with no upper-case section added.
TEST_F(RegistryStoreTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ASSERT_EQ(set(kConnectTo, "ZvCer446", "old"), 1);
  EXPECT_EQ(
      get("hkey_local_machine\\software\\microsoft\\mssqlserver\\client\\connectto", "ZVCER446"),
      "old");

  ASSERT_EQ(set("HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\CONNECTTO",
                "zvcer446", "new"),
            1);
  EXPECT_EQ(get(kConnectTo, "zvcer446"), "new");
  const std::string text = read_file(store_);
  EXPECT_NE(text.find("[" + kConnectTo + "]\n\"ZvCer446\"=string:\"new\"\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("CONNECTTO"), std::string::npos) << "a second key was added: " << text;
  EXPECT_EQ(text.find("old"), std::string::npos) << text;
}

// Only the exact key and name pair is replaced. The same name under kConnectTo is a separate
// value.
TEST_F(RegistryStoreTest, OverwriteKeepsEveryOtherValue) {
  ASSERT_EQ(set(kSetup, "SQLPath", "C:\\MSSQL7"), 1);
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "C:\\MSSQL7"), 1);
  ASSERT_EQ(set(kConnectTo, "SQLDataRoot", "other key"), 1);
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "D:\\data"), 1);
  EXPECT_EQ(get(kSetup, "SQLPath"), "C:\\MSSQL7");
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), "D:\\data");
  EXPECT_EQ(get(kConnectTo, "SQLDataRoot"), "other key");
}

// A new store is created with mode 0600. After the mode is widened to 0640, a rewrite keeps 0640
// rather than resetting it.
TEST_F(RegistryStoreTest, RewriteKeepsTheFileMode) {
  ASSERT_EQ(set(kSetup, "a", "1"), 1);
  EXPECT_EQ(fs::status(store_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(set(kSetup, "b", "2"), 1);
  EXPECT_EQ(fs::status(store_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(RegistryStoreTest, MissingOrForeignValuesFailAndLeaveTheOutputAlone) {
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), std::nullopt) << "no store";
  // In the file text this value is C:\\MSSQL7, which reads back unescaped as C:\MSSQL7. "Port" is
  // a dword line, so a string read of it must fail.
  write_store("[" + kSetup + "]\n\"SQLPath\"=string:\"C:\\\\MSSQL7\"\n\"Port\"=dword:00000599\n");
  EXPECT_EQ(get(kSetup, "SQLPath"), "C:\\MSSQL7");
  EXPECT_EQ(get(kConnectTo, "SQLPath"), std::nullopt) << "no such key";
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), std::nullopt) << "no such value";
  EXPECT_EQ(get(kSetup, "Port"), std::nullopt) << "another kind";
  // Keys match whole, so a subkey of kSetup is a key of its own and holds nothing here.
  EXPECT_EQ(get(kSetup + "\\Sub", "SQLPath"), std::nullopt) << "a subkey is another key";

  fs::remove(store_);
  fs::create_directory(store_);
  EXPECT_EQ(get(kSetup, "SQLPath"), std::nullopt) << "the store is a folder";
}

// A default-constructed String counts as null for the key, name or value. An empty key, or one
// holding CR or LF, is also refused. None of these creates the store.
TEST_F(RegistryStoreTest, NullArgumentsAndUnstorableKeysFail) {
  const String null;
  String value = "untouched";
  EXPECT_EQ(registry_get_value(null, std::string("n"), kString, value), -1);
  EXPECT_EQ(registry_get_value(kSetup, null, kString, value), -1);
  EXPECT_EQ(value, "untouched");
  EXPECT_EQ(registry_set_value(null, std::string("n"), kString, std::string("v")), -1);
  EXPECT_EQ(registry_set_value(kSetup, null, kString, std::string("v")), -1);
  EXPECT_EQ(registry_set_value(kSetup, std::string("n"), kString, null), -1);
  EXPECT_EQ(set("", "n", "v"), -1);
  EXPECT_EQ(set("HKEY_CURRENT_USER\\a\nb", "n", "v"), -1);
  EXPECT_EQ(set("HKEY_CURRENT_USER\\a\rb", "n", "v"), -1);
  EXPECT_FALSE(fs::exists(store_));
}

// The store starts with a CRLF section header, malformed lines, a comment, and values of other
// kinds. A write must keep all of these verbatim. The one exception is "Port": setting "port"
// matches it without regard to case, and the string replaces the dword.
TEST_F(RegistryStoreTest, WritesKeepLinesTheyDoNotUnderstand) {
  const std::vector<std::string> kept = {
      "; written by hand", "\"broken=string:\"x",     "\"bad escape\"=string:\"\\q\"",
      "garbage line",      "\"Port\"=dword:00000599", "\"Other\"=qword:1",
  };
  std::string content = "[" + kSetup + "]\r\n";
  for (const std::string& line : kept) content += line + "\n";
  // The last line has no trailing newline, yet its value must still read back after the rewrites.
  content += "\n[" + kConnectTo + "]\n\"zvcer446\"=string:\"DBMSSOCN,127.0.0.1,1433\"";
  write_store(content);

  ASSERT_EQ(set(kSetup, "SQLDataRoot", "D:\\data"), 1);
  ASSERT_EQ(set(kSetup, "port", "1433"), 1);  // a string replaces a value of another kind
  ASSERT_EQ(set("HKEY_CURRENT_USER\\New", "n", "v"), 1);

  const std::string text = read_file(store_);
  for (const std::string& line : kept) {
    if (line.starts_with("\"Port\"")) {
      EXPECT_EQ(text.find(line), std::string::npos) << "not replaced: " << text;
    } else {
      // Searching with the newline appended checks that each kept line still ends a line of its
      // own.
      EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " lost from: " << text;
    }
  }
  EXPECT_NE(text.find("[" + kSetup + "]\r\n"), std::string::npos) << text;
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), "D:\\data");
  EXPECT_EQ(get(kSetup, "PORT"), "1433");
  EXPECT_EQ(get(kConnectTo, "zvcer446"), "DBMSSOCN,127.0.0.1,1433");
  EXPECT_EQ(get("HKEY_CURRENT_USER\\New", "n"), "v");
}

// Each case breaks one step of a write: creating the temp file, writing, a write that returns 0,
// syncing, closing, or renaming over the store. After each, the store must hold its old text and
// the folder must hold no leftover temp file. The second set checks that adding a new name fails
// too, not only an overwrite.
TEST_F(RegistryStoreTest, FailedStepLeavesTheOldStoreAndNoTempFile) {
  struct Case {
    const char* step;
    std::function<void(SystemCalls&)> inject;
  };
  const std::vector<Case> cases = {
      {"create temp", [](SystemCalls& c) { c.mkostemp = fails_with(EACCES); }},
      {"write temp", [](SystemCalls& c) { c.write = fails_with(ENOSPC); }},
      {"write temp makes no progress",
       [](SystemCalls& c) { c.write = [](auto&&...) { return 0; }; }},
      {"sync temp", [](SystemCalls& c) { c.fsync = fails_with(EIO); }},
      {"close temp",
       [](SystemCalls& c) {
         // The real close runs so the descriptor is released, but the call still reports failure
         // with EIO.
         auto real = c.close;
         c.close = [real](int fd) {
           real(fd);
           errno = EIO;
           return -1;
         };
       }},
      {"replace", [](SystemCalls& c) { c.rename = fails_with(EXDEV); }},
  };
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "C:\\old"), 1);
  const std::string old_content = read_file(store_);
  for (const Case& c : cases) {
    {
      // The real system calls return when this block ends, before the store is compared.
      ScopedSystemCalls failing(c.inject);
      EXPECT_EQ(set(kSetup, "SQLDataRoot", "D:\\new"), -1) << c.step;
      EXPECT_EQ(set(kSetup, "Another", "value"), -1) << c.step;
    }
    EXPECT_EQ(read_file(store_), old_content) << c.step;
    EXPECT_EQ(list_folder(folder_), std::vector<std::string>{"registry"}) << c.step;
  }
  // Once every failure has passed, a plain write must succeed, so none of them left anything that
  // blocks later writes.
  EXPECT_EQ(set(kSetup, "SQLDataRoot", "D:\\new"), 1);
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), "D:\\new");
}

// RUNVEX_REGISTRY is pointed first at an existing folder, where nothing may be added, and then at
// a path beneath the store file. Both writes must fail, and the fixture's store keeps its old
// text.
TEST_F(RegistryStoreTest, StorePathTakenByFoldersOrFilesFails) {
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "C:\\old"), 1);
  const std::string old_content = read_file(store_);

  // The store's name is taken by a folder, or a folder on its path by a file.
  {
    const fs::path folder = root_ / "folder";
    fs::create_directories(folder / "inside");
    ScopedEnvironment registry("RUNVEX_REGISTRY", folder.c_str());
    EXPECT_EQ(set(kSetup, "n", "v"), -1);
    EXPECT_EQ(list_folder(folder), std::vector<std::string>{"inside"});
    ScopedEnvironment below_file("RUNVEX_REGISTRY", (store_ / "registry").c_str());
    EXPECT_EQ(set(kSetup, "n", "v"), -1);
  }
  EXPECT_EQ(read_file(store_), old_content);
}

// A folder without write permission, as the system refuses it even to root: nothing
// can be made, renamed or removed in it.
void refuse_changes_to_folders(SystemCalls& c) {
  auto real_open = c.open;
  c.open = [real_open](const char* path, int flags, mode_t mode) {
    // fails_with yields a callable, which is called here at once to give the failed result for
    // this open.
    if ((flags & O_CREAT) != 0) return fails_with(EACCES)();
    return real_open(path, flags, mode);
  };
  c.mkostemp = fails_with(EACCES);
  c.mkdir = fails_with(EACCES);
  c.rename = fails_with(EACCES);
  c.link = fails_with(EACCES);
  c.unlink = fails_with(EACCES);
  c.unlinkat = fails_with(EACCES);
}

// The write fails, the old text stays, and no stray file is left in the folder.
TEST_F(RegistryStoreTest, ReadOnlyFolderFailsWithoutHarm) {
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "C:\\old"), 1);
  const std::string old_content = read_file(store_);
  {
    ScopedSystemCalls read_only(refuse_changes_to_folders);
    EXPECT_EQ(set(kSetup, "SQLDataRoot", "D:\\new"), -1);
  }
  EXPECT_EQ(read_file(store_), old_content);
  EXPECT_EQ(list_folder(folder_), std::vector<std::string>{"registry"});
}

// Only the store's own path fails to open. A write must then fail, rather than replace the store
// with one holding just the new value, and a read must fail as well.
TEST_F(RegistryStoreTest, StoreThatCannotBeReadIsNotReplaced) {
  write_store("[" + kSetup + "]\n\"SQLPath\"=string:\"keep\"\n");
  const std::string store = store_.string();
  {
    // The store without read permission, as the system refuses it even to root.
    ScopedSystemCalls unreadable([&](SystemCalls& c) {
      auto real = c.open;
      c.open = [real, store](const char* path, int flags, mode_t mode) {
        // The const char* is compared with the std::string by content, not by pointer.
        if (path == store) return fails_with(EACCES)();
        return real(path, flags, mode);
      };
    });
    EXPECT_EQ(set(kSetup, "SQLDataRoot", "D:\\new"), -1);
    EXPECT_EQ(get(kSetup, "SQLPath"), std::nullopt);
  }
  EXPECT_EQ(get(kSetup, "SQLPath"), "keep");
  EXPECT_EQ(read_file(store_).find("SQLDataRoot"), std::string::npos);
}

// The rename hook ends the process at the replace step. EXPECT_EXIT runs the block in a child
// process, so this process sees what the crash left: the old store whole, plus a file named with
// the "registry.tmp-" prefix.
TEST_F(RegistryStoreTest, CrashBeforeRenameKeepsTheOldStoreWhole) {
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "C:\\old"), 1);
  ASSERT_EQ(set(kConnectTo, "zvcer446", "DBMSSOCN,127.0.0.1,1433"), 1);
  const std::string old_content = read_file(store_);

  EXPECT_EXIT(
      {
        ScopedSystemCalls crash_before_rename([](SystemCalls& c) {
          c.rename = [](const char*, const char*) -> int { ::_exit(42); };
        });
        set(kSetup, "SQLDataRoot", "D:\\new");
      },
      ::testing::ExitedWithCode(42), "");

  EXPECT_EQ(read_file(store_), old_content);
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), "C:\\old");
  const std::vector<std::string> after_crash = list_folder(folder_);
  ASSERT_EQ(after_crash.size(), 2u) << "the crash should leave its temp file behind";
  EXPECT_TRUE(after_crash[1].starts_with("registry.tmp-")) << after_crash[1];

  // The next successful write removes the leftover temp file. It keeps every old value, and the
  // crashed write's value never appears.
  ASSERT_EQ(set(kSetup, "SQLPath", "C:\\MSSQL7"), 1);
  EXPECT_EQ(list_folder(folder_), std::vector<std::string>{"registry"});
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), "C:\\old");
  EXPECT_EQ(get(kSetup, "SQLPath"), "C:\\MSSQL7");
  EXPECT_EQ(get(kConnectTo, "zvcer446"), "DBMSSOCN,127.0.0.1,1433");
}

// This crash comes at the sync of the very first write, so no store file may appear. The next
// write must then succeed and leave only "registry" in the folder.
TEST_F(RegistryStoreTest, CrashDuringTheFirstWriteLeavesNoStore) {
  EXPECT_EXIT(
      {
        ScopedSystemCalls crash_at_sync(
            [](SystemCalls& c) { c.fsync = [](int) -> int { ::_exit(42); }; });
        set(kSetup, "SQLDataRoot", "D:\\new");
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_FALSE(fs::exists(store_));
  EXPECT_EQ(get(kSetup, "SQLDataRoot"), std::nullopt);
  ASSERT_EQ(set(kSetup, "SQLDataRoot", "D:\\new"), 1);
  EXPECT_EQ(list_folder(folder_), std::vector<std::string>{"registry"});
}

// Four forked processes each add 25 distinct names at the same time. Afterwards all 100 values and
// "first" must be present, so no writer's replacement drops another's values.
TEST_F(RegistryStoreTest, ConcurrentWritersKeepEachOthersValues) {
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;
  ASSERT_EQ(set(kSetup, "first", "0"), 1);  // the folder exists before the race
  // The writers wait on a pipe and start together when the parent closes it.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char byte;
      // Each child closed its own copy of the write end first. Otherwise read would never see end
      // of file when the parent closes its copy. The loop retries only when a signal interrupts
      // the read.
      while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
      }
      // The child's exit status carries its count of failed writes, and the parent expects 0 from
      // each.
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "w" + std::to_string(w) + "v" + std::to_string(i);
        if (set(kSetup, name, name) != 1) ++failures;
      }
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(get(kSetup, "first"), "0");
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "w" + std::to_string(w) + "v" + std::to_string(i);
      EXPECT_EQ(get(kSetup, name), name);
    }
  }
}

// The store's location is chosen in this order: RUNVEX_REGISTRY when it is non-empty; otherwise
// XDG_CONFIG_HOME/runvex/registry when that path is absolute; otherwise
// HOME/.config/runvex/registry. An empty RUNVEX_REGISTRY counts as unset, and a relative
// XDG_CONFIG_HOME is ignored.
TEST_F(RegistryStoreTest, LocationFollowsTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> registry;
    std::optional<std::string> config_home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"explicit", (root_ / "custom.reg").string(), (root_ / "xdg").string(), root_ / "custom.reg"},
      {"explicit_empty_is_unset", "", (root_ / "xdg").string(), root_ / "xdg/runvex/registry"},
      {"xdg", std::nullopt, (root_ / "xdg").string(), root_ / "xdg/runvex/registry"},
      {"relative_xdg_ignored", std::nullopt, "relative", root_ / "home/.config/runvex/registry"},
      {"home", std::nullopt, std::nullopt, root_ / "home/.config/runvex/registry"},
  };
  for (const Case& c : cases) {
    // Passing nullptr leaves the variable unset for this scope, which the "xdg" and "home" cases
    // rely on.
    ScopedEnvironment registry("RUNVEX_REGISTRY", c.registry ? c.registry->c_str() : nullptr);
    ScopedEnvironment config_home("XDG_CONFIG_HOME",
                                  c.config_home ? c.config_home->c_str() : nullptr);
    ASSERT_EQ(set(kSetup, "where", c.name), 1) << c.name;
    EXPECT_NE(read_file(c.expected).find(c.name), std::string::npos) << c.name;
    EXPECT_EQ(get(kSetup, "where"), c.name);
    // Removing each case's file means the next case's read cannot succeed from a file left behind.
    fs::remove(c.expected);
  }
  EXPECT_FALSE(fs::exists(store_)) << "the fixture's store was used";
}

}  // namespace
}  // namespace runvex
