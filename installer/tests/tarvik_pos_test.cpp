// tarvik_pos_test.cpp: the application object: its standard objects, its release
// globals and the opening of the main window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/errors.h"
#include "runvex/scripted_ui.h"
#include "tarvik_pos.h"
#include "w_main.h"

namespace tarvik {
namespace {

using runvex::ScriptedUi;
using testing::InstallerTest;

// An application whose creation of one standard object fails.
class FailingApplication : public tarvik_pos {
 public:
  // The failing name is matched against each class name passed to before_object_create; the run
  // with "" expects all five creations to go through, so no attempted name equals it.
  FailingApplication(const Release& release, std::string failing)
      : tarvik_pos(release, InstallerTest::machine()), failing_(std::move(failing)) {}
  // Every name the hook received, in call order, including the one that threw.
  std::vector<std::string> attempted;

 protected:
  // Records the name before throwing, so the failing class is the last entry of attempted, and the
  // RoutineFailed then leaves create() early.
  void before_object_create(std::string_view class_name) override {
    attempted.emplace_back(class_name);
    if (class_name == failing_) throw runvex::RoutineFailed("cannot create " + failing_);
  }

 private:
  std::string failing_;
};

// One flag per standard object, true when its accessor returns non-null.
struct Made {
  bool message, sqlca, sqlda, sqlsa, error;
};

// A snapshot, so the states after create and after destroy can be compared.
Made made(const tarvik_pos& app) {
  return {app.message() != nullptr, app.sqlca() != nullptr, app.sqlda() != nullptr,
          app.sqlsa() != nullptr, app.error() != nullptr};
}

// failing is the class name FailingApplication throws on; expected is what made() must report
// right after create.
struct CreateCase {
  const char* failing;  // "" for none
  Made expected;
};

// GoogleTest prints a parameter through this overload; the failing name alone tells the cases
// apart.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.failing; }

class CreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateTest, StopsAtTheFailedCreationAndDestroyFreesWhatExists) {
  const CreateCase& c = GetParam();
  FailingApplication app(release_720, c.failing);
  // protected_call reports false when create throws, so ok must be true exactly when no class was
  // set to fail.
  const bool ok = runvex::protected_call([&] { app.create(); });
  EXPECT_EQ(ok, std::string(c.failing).empty());
  // The application name is expected even when a creation failed.
  EXPECT_EQ(app.appname(), std::string("tarvik_pos"));
  Made after_create = made(app);
  EXPECT_EQ(after_create.message, c.expected.message);
  EXPECT_EQ(after_create.sqlca, c.expected.sqlca);
  EXPECT_EQ(after_create.sqlda, c.expected.sqlda);
  EXPECT_EQ(after_create.sqlsa, c.expected.sqlsa);
  EXPECT_EQ(after_create.error, c.expected.error);

  // Destroy has to cope with whatever subset create left behind and still leave all five accessors
  // null.
  EXPECT_TRUE(runvex::protected_call([&] { app.destroy(); }));
  Made after_destroy = made(app);
  EXPECT_FALSE(after_destroy.message || after_destroy.sqlca || after_destroy.sqlda ||
               after_destroy.sqlsa || after_destroy.error);
}

// The objects are created in a fixed order, so a failure at one step leaves exactly the earlier
// ones: failing "transaction" leaves only message, failing "dynamicstagingarea" leaves message,
// sqlca and sqlda.
INSTANTIATE_TEST_SUITE_P(
    Failures, CreateTest,
    ::testing::Values(CreateCase{"", {true, true, true, true, true}},
                      CreateCase{"message", {false, false, false, false, false}},
                      CreateCase{"transaction", {true, false, false, false, false}},
                      CreateCase{"dynamicdescriptionarea", {true, true, false, false, false}},
                      CreateCase{"dynamicstagingarea", {true, true, true, false, false}},
                      CreateCase{"error", {true, true, true, true, false}}),
    [](const auto& param_info) {
      // Test names may not be empty, so the case with no failure is named "none".
      std::string name = param_info.param.failing;
      return name.empty() ? std::string("none") : name;
    });

TEST(TarvikPos, CreatesTheStandardObjectsInOrder) {
  FailingApplication app(release_720, "");
  ASSERT_TRUE(runvex::protected_call([&] { app.create(); }));
  EXPECT_EQ(app.attempted,
            (std::vector<std::string>{"message", "transaction", "dynamicdescriptionarea",
                                      "dynamicstagingarea", "error"}));
}

// Without create every standard object is still null, and destroy must pass over each of them
// without failing.
TEST(TarvikPos, DestroyWithoutCreateSkipsEveryGlobal) {
  tarvik_pos app(release_715, InstallerTest::machine());
  EXPECT_TRUE(runvex::protected_call([&] { app.destroy(); }));
}

// label names the instance; version, appname and dbname are what gs_version, gs_appname and
// gs_dbname must return for that release.
struct GlobalsCase {
  const char* label;
  const Release* release;
  const char* version;
  const char* appname;
  const char* dbname;
};

void PrintTo(const GlobalsCase& c, std::ostream* os) { *os << c.label; }

class GlobalsTest : public InstallerTest, public ::testing::WithParamInterface<GlobalsCase> {};

TEST_P(GlobalsTest, OpenSetsTheReleaseGlobalsAndOpensTheMainWindow) {
  const GlobalsCase& c = GetParam();
  ScriptedUi ui;
  tarvik_pos app(*c.release, machine());
  bool seen = false;
  // The script runs while w_main is open, so the globals, the main window and the standard objects
  // are checked during the run, not after it.
  ui.add_window_script([&](runvex::Window& window) {
    seen = true;
    EXPECT_EQ(app.main_window(), &window);
    EXPECT_EQ(app.gs_version(), std::string(c.version));
    EXPECT_EQ(app.gs_appname(), std::string(c.appname));
    EXPECT_EQ(app.gs_dbname(), std::string(c.dbname));
    EXPECT_NE(app.sqlca(), nullptr);
    EXPECT_NE(app.message(), nullptr);
  });
  // run_application takes a mutable argv ending in nullptr; argc 1 counts only the program name.
  char program[] = "tarvik";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(runvex::run_application(app, 1, argv, ui), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(ui.windows_opened(), std::vector<std::string>{"w_main"});
  // Closing the main window ended the application: the window is gone and the
  // destroy event freed the standard objects.
  EXPECT_EQ(app.main_window(), nullptr);
  EXPECT_EQ(app.sqlca(), nullptr);
  EXPECT_EQ(app.message(), nullptr);
}

// Each release gives its own version, appname and dbname; in both the dbname equals the version.
INSTANTIATE_TEST_SUITE_P(
    Releases, GlobalsTest,
    ::testing::Values(GlobalsCase{"v720", &release_720, "zvcer446", "KantaraV720", "zvcer446"},
                      GlobalsCase{"v715", &release_715, "esnba223", "KantaraV7.15[标准版]",
                                  "esnba223"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The installer takes no options: a command line changes nothing.
TEST_F(InstallerTest, CommandLineIsIgnored) {
  // Runs a whole application with the given arguments and records, for each window opened, every
  // control's text (a null text as "<null>") followed by the window width, so two runs can be
  // compared item by item.
  auto form_of = [&](std::vector<std::string> args) {
    ScriptedUi ui;
    tarvik_pos app(release_720, machine());
    std::vector<std::string> texts;
    ui.add_window_script([&](runvex::Window& window) {
      for (runvex::Control* c : window.control()) texts.push_back(c->text().value_or("<null>"));
      texts.push_back(std::to_string(window.width()));
    });
    std::vector<char*> argv;
    // The pointers refer into args, this lambda's own copy, which lives until run_application
    // returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(runvex::run_application(app, static_cast<int>(args.size()), argv.data(), ui), 0);
    return texts;
  };
  // The second command line adds a switch, an option with a value and an empty argument; the
  // recorded form must still match the plain run.
  EXPECT_EQ(form_of({"tarvik_v720"}), form_of({"tarvik_v720", "/s", "--database=other", ""}));
}

TEST_F(InstallerTest, MainWindowThatCannotOpenFailsTheOpenEvent) {
  ScriptedUi ui;
  // Every window refuses to open, so the open event fails and run_application reports 1.
  ui.refuse_windows(true);
  tarvik_pos app(release_720, machine());
  char program[] = "tarvik";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(runvex::run_application(app, 1, argv, ui), 1);
  // The release globals are set before the main window is tried, so they stay in place after the
  // failure.
  EXPECT_EQ(app.gs_appname(), std::string("KantaraV720"));
  EXPECT_EQ(app.sqlca(), nullptr);  // destroy still ran
}

}  // namespace
}  // namespace tarvik
