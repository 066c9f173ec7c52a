// The application start: event order, the command line, the exit code, the
// running application and its handle.
#include "runvex/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runvex/scripted_ui.h"
#include "runvex/ui.h"

namespace runvex {
namespace {

// Logs each event it receives. create checks it is already the current application, open checks a
// Ui is current, and open throws RoutineFailed when fail_open is set.
class TestApplication : public Application {
 public:
  std::string_view class_name() const override { return "test_app"; }
  void create() override {
    log.push_back("create");
    EXPECT_EQ(current_application(), this);
    message = runvex::create<Message>();
  }
  void open(const String& commandline) override {
    // A null command line would log "<null>", so "open " shows that an empty, non-null string
    // arrived.
    log.push_back("open " + commandline.value_or("<null>"));
    EXPECT_NE(current_ui(), nullptr);
    if (fail_open) throw RoutineFailed("open_window failed");
  }
  void destroy() override {
    log.push_back("destroy");
    message.reset();
  }
  std::vector<std::string> log;
  Ref<Message> message;
  bool fail_open = false;
};

// Arguments after the program name are joined with single spaces; with only the program name the
// command line is empty. After each run neither the application nor the ui is current.
TEST(ApplicationTest, RunFiresCreateOpenDestroyWithTheCommandLine) {
  struct Case {
    std::vector<const char*> argv;
    std::string expected_open;
  };
  const Case cases[] = {
      {{"tarvik_v720"}, "open "},
      {{"tarvik_v720", "/x", "y"}, "open /x y"},
  };
  for (const Case& test : cases) {
    TestApplication app;
    ScriptedUi ui;
    std::vector<char*> argv;
    // run_application takes non-const char pointers, as main's argv is, so the literals are cast
    // to match.
    for (const char* a : test.argv) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(run_application(app, static_cast<int>(argv.size()), argv.data(), ui), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"create", test.expected_open, "destroy"}));
    EXPECT_EQ(current_application(), nullptr);
    EXPECT_EQ(current_ui(), nullptr);
  }
}

// open throws, yet destroy still runs, and run_application returns 1 instead of 0.
TEST(ApplicationTest, AFailedEventEndsOnlyItselfAndTheExitCodeSaysSo) {
  TestApplication app;
  app.fail_open = true;
  ScriptedUi ui;
  char name[] = "tarvik";
  char* argv[] = {name};
  EXPECT_EQ(run_application(app, 1, argv, ui), 1);
  EXPECT_EQ(app.log, (std::vector<std::string>{"create", "open ", "destroy"}));
}

TEST(ApplicationTest, TheEntrysIconGroupBecomesTheApplicationsIcon) {
  char name[] = "tarvik_v720";
  char* argv[] = {name};
  struct Case {
    StartValues start;
    std::string icon;
  };
  // Start values {1000, 1} name the icon "1000"; default start values set none, so
  // application_icon() stays "".
  const Case cases[] = {{{1000, 1}, "1000"}, {{}, ""}};
  for (const Case& test : cases) {
    TestApplication app;
    ScriptedUi ui;
    EXPECT_EQ(run_application(app, 1, argv, ui, test.start), 0);
    EXPECT_EQ(ui.application_icon(), test.icon);
  }
}

// The handle starts as a non-zero number; set_handle replaces it with 0 or with null. A Message's
// handle is 0, and a null object throws RoutineFailed.
TEST(ApplicationTest, HandleIsTheProcessIdUnlessATestSetsIt) {
  TestApplication app;
  Long handle = object_handle(&app);
  ASSERT_TRUE(handle.has_value());
  EXPECT_NE(*handle, 0);
  app.set_handle(0);
  EXPECT_EQ(object_handle(&app), 0);
  app.set_handle(std::nullopt);
  EXPECT_EQ(object_handle(&app), std::nullopt);
  Message message;
  EXPECT_EQ(object_handle(&message), 0);
  EXPECT_THROW(object_handle(nullptr), RoutineFailed);  // 20502
}

TEST(ApplicationTest, StandardObjectsHaveTheirScriptNames) {
  Message message;
  EXPECT_EQ(message.class_name(), "message");
  EXPECT_EQ(message.string_parm(), "");  // empty, never null, at start
  EXPECT_EQ(DynamicDescriptionArea().class_name(), "dynamicdescriptionarea");
  EXPECT_EQ(DynamicStagingArea().class_name(), "dynamicstagingarea");
  EXPECT_EQ(Error().class_name(), "error");
}

}  // namespace
}  // namespace runvex
