// freetds_driver_test.cpp: the FreeTDS driver's logins against loopback listeners that are no
// SQL Server, and its server-name rules.
#include "sql/freetds_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runvex/transaction.h"

// Allocations fail on demand, one thread at a time: when this thread's countdown is at zero,
// its next allocation throws.
namespace {
thread_local long t_allocations_until_failure = -1;
}  // namespace

void* operator new(std::size_t size) {
  if (t_allocations_until_failure >= 0 && t_allocations_until_failure-- == 0) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// Not inlined: the compiler would take a free after a new for a mismatch.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace runvex {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Far above any login time-out used here: a login still running after this long has hung.
constexpr auto kHangGuard = std::chrono::seconds(30);
constexpr auto kLoginTimeout = std::chrono::seconds(2);

// A TCP socket bound to a free loopback port; listening unless told otherwise.
int bind_loopback(bool listening, int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 8) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// A port on 127.0.0.1 where nothing listens.
int unused_port() {
  int port = 0;
  int fd = bind_loopback(false, &port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool read_exactly(int fd, unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t got = ::recv(fd, data, size, 0);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// One TDS packet, its 8-byte header included; empty when none arrives.
std::vector<unsigned char> read_packet(int fd) {
  std::vector<unsigned char> packet(8);
  if (!read_exactly(fd, packet.data(), packet.size())) return {};
  const std::size_t length = static_cast<std::size_t>(packet[2]) << 8 | packet[3];
  if (length < packet.size()) return {};
  packet.resize(length);
  if (!read_exactly(fd, packet.data() + 8, length - 8)) return {};
  return packet;
}

// A server's answer to the pre-login: version 14.0, encryption not supported.
constexpr unsigned char kPreloginAnswer[] = {
    0x04, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00,  // header: reply, last packet, 26 bytes
    0x00, 0x00, 0x0B, 0x00, 0x06,                    // version: at 11, 6 bytes
    0x01, 0x00, 0x11, 0x00, 0x01,                    // encryption: at 17, 1 byte
    0xFF,                                            // end of options
    0x0E, 0x00, 0x0C, 0x00, 0x00, 0x00,              // 14.0.12.0
    0x02,                                            // encryption not supported
};

// A server's answer to a login: login accepted (TDS 7.4, "SQL"), then the end of the reply.
std::vector<unsigned char> login_answer() {
  std::vector<unsigned char> tokens = {0xAD, 0x00, 0x00, 0x01, 0x74, 0x00, 0x00, 0x04, 3};
  for (char c : std::string_view("SQL")) {
    tokens.insert(tokens.end(), {static_cast<unsigned char>(c), 0});  // UTF-16LE
  }
  tokens.insert(tokens.end(), {0x0E, 0x00, 0x0C, 0x00});        // program version 14.0.12.0
  tokens[1] = static_cast<unsigned char>(tokens.size() - 3);    // the login token's length
  tokens.insert(tokens.end(), {0xFD, 0x00, 0x00, 0x00, 0x00});  // done: final, no command
  tokens.insert(tokens.end(), 8, 0x00);                         // no rows
  return tokens;
}

// A reply packet holding `payload`, marked as the last of its message.
std::vector<unsigned char> reply_packet(const std::vector<unsigned char>& payload) {
  constexpr std::size_t kHeader = 8;
  const std::size_t length = kHeader + payload.size();
  const auto length_high = static_cast<unsigned char>(length >> 8);
  const auto length_low = static_cast<unsigned char>(length & 0xFF);
  std::vector<unsigned char> packet = {0x04, 0x01, length_high, length_low, 0x00, 0x00, 0x01, 0x00};
  packet.resize(length);
  std::copy(payload.begin(), payload.end(), packet.begin() + kHeader);
  return packet;
}

// A loopback listener on a free port. It closes each connection at once; or answers the
// pre-login and keeps the login packet that follows before it closes; or accepts and stays
// silent until it is destroyed; or drips the reply to the pre-login or to the login, one byte
// per interval; or accepts the login and answers each statement with an empty result.
class LoopbackListener {
 public:
  enum class Mode {
    close_at_once,
    capture_login,
    stay_silent,
    drip_prelogin_reply,
    drip_login_reply,
    accept_login,
  };

  explicit LoopbackListener(Mode mode,
                            std::chrono::milliseconds drip_interval = std::chrono::seconds(1))
      : mode_(mode), drip_interval_(drip_interval), fd_(bind_loopback(true, &port_)) {
    if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackListener() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return fd_ >= 0; }
  // The server name that reaches it, in the "host,port" form.
  std::string server_name() const { return "127.0.0.1," + std::to_string(port_); }
  int accepted() const { return accepted_; }
  std::vector<unsigned char> login_packet() const {
    std::lock_guard lock(mutex_);
    return login_packet_;
  }

 private:
  static bool send_all(int connection, const unsigned char* data, std::size_t size) {
    return ::send(connection, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }

  // Reads the pre-login, answers it and returns the login packet that follows; empty when the
  // client gave up.
  static std::vector<unsigned char> take_login(int connection) {
    timeval limit{10, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (read_packet(connection).empty()) return {};
    if (!send_all(connection, kPreloginAnswer, sizeof kPreloginAnswer)) return {};
    return read_packet(connection);
  }

  // Sends a reply packet that announces 4 KiB, a byte at a time: FreeTDS reads a whole packet
  // before it looks into it, and each byte comes well within its time-out for one read.
  void drip(int connection) {
    const std::vector<unsigned char> packet = reply_packet(std::vector<unsigned char>(4088));
    for (unsigned char byte : packet) {
      if (!send_all(connection, &byte, 1)) return;
      for (auto waited = std::chrono::milliseconds(0); waited < drip_interval_; waited += kTick) {
        if (stopping_) return;
        std::this_thread::sleep_for(kTick);
      }
    }
  }

  void answer_statements(int connection) {
    const std::vector<unsigned char> empty_result =
        reply_packet({0xFD, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    while (!read_packet(connection).empty()) {
      if (!send_all(connection, empty_result.data(), empty_result.size())) return;
    }
  }

  void serve_connection(int connection) {
    switch (mode_) {
      case Mode::capture_login: {
        std::vector<unsigned char> login = take_login(connection);
        std::lock_guard lock(mutex_);
        login_packet_ = std::move(login);
        break;
      }
      case Mode::drip_prelogin_reply:
        if (!read_packet(connection).empty()) drip(connection);
        break;
      case Mode::drip_login_reply:
        if (!take_login(connection).empty()) drip(connection);
        break;
      case Mode::accept_login: {
        const std::vector<unsigned char> answer = reply_packet(login_answer());
        if (!take_login(connection).empty() && send_all(connection, answer.data(), answer.size())) {
          answer_statements(connection);
        }
        break;
      }
      case Mode::close_at_once:
      case Mode::stay_silent:
        break;
    }
  }

  void serve() {
    std::vector<int> held;
    while (!stopping_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++accepted_;
      serve_connection(connection);
      if (mode_ != Mode::stay_silent) {
        ::close(connection);
      } else {
        held.push_back(connection);
      }
    }
    for (int connection : held) ::close(connection);
    ::close(fd_);
  }

  static constexpr std::chrono::milliseconds kTick{50};

  Mode mode_;
  std::chrono::milliseconds drip_interval_;
  int port_ = 0;
  int fd_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  std::vector<unsigned char> login_packet_;
  std::thread thread_;
};

// The entries of one of this process's /proc folders: its open descriptors or its threads.
std::size_t entries_of(const char* folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return 0;
  return static_cast<std::size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

SqlConnectionProperties properties_for(const std::string& server_name) {
  return {std::string(kSqlServerDbms), server_name, "master", "sa", "secret", true};
}

// Logs in on a thread of its own. A login that hangs cannot be interrupted, so past
// kHangGuard the test program ends with a message rather than hang the test run.
SqlStatus connect_watched(FreeTdsDriver& driver, const SqlConnectionProperties& properties) {
  std::packaged_task<SqlStatus()> login([&] { return driver.connect(properties); });
  std::future<SqlStatus> status = login.get_future();
  std::thread worker(std::move(login));
  if (status.wait_for(kHangGuard) == std::future_status::timeout) {
    std::fprintf(stderr, "The login to %s has hung; ending the test program.\n",
                 properties.server_name.value_or("").c_str());
    std::abort();
  }
  worker.join();
  return status.get();
}

TEST(FreeTdsServerNameTest, LocalNamesAndCommaPortsAreRewrittenTheRestPassesAsGiven) {
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {".", "127.0.0.1"},
      {"(local)", "127.0.0.1"},
      {"(LOCAL)", "127.0.0.1"},
      {".\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS"},
      {".,1433", "127.0.0.1:1433"},
      {"192.168.0.5,1500", "192.168.0.5:1500"},
      {"dbhost", "dbhost"},
      {"dbhost\\inst", "dbhost\\inst"},
      {"127.0.0.1:1433", "127.0.0.1:1433"},
      {"", ""},
      {" . ", " . "},
      {"..", ".."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(freetds_server_name(c.given), c.expected) << "given \"" << c.given << "\"";
  }
}

TEST(FreeTdsDriverTest, NothingListeningFailsAtOnceWithTheReason) {
  // With a login time-out this long, failing before the watchdog shows it did not wait.
  FreeTdsDriver driver(2 * kHangGuard);
  const int port = unused_port();
  ASSERT_NE(port, 0);
  SqlStatus status = connect_watched(driver, properties_for("127.0.0.1," + std::to_string(port)));
  EXPECT_EQ(status.code, kSqlError);
  EXPECT_THAT(status.error_text, HasSubstr("127.0.0.1"));
  EXPECT_THAT(status.error_text, HasSubstr("Connection refused"));
}

TEST(FreeTdsDriverTest, AServerThatClosesTheConnectionFailsTheLogin) {
  LoopbackListener listener(LoopbackListener::Mode::close_at_once);
  ASSERT_TRUE(listener.listening());
  FreeTdsDriver driver(kLoginTimeout);
  SqlStatus status = driver.connect(properties_for(listener.server_name()));
  EXPECT_EQ(status.code, kSqlError);
  EXPECT_THAT(status.error_text, Not(IsEmpty()));
  EXPECT_GE(listener.accepted(), 1);
}

TEST(FreeTdsDriverTest, AServerThatNeverAnswersFailsAfterTheLoginTimeOut) {
  LoopbackListener listener(LoopbackListener::Mode::stay_silent);
  ASSERT_TRUE(listener.listening());
  FreeTdsDriver driver(kLoginTimeout);
  SqlStatus status = connect_watched(driver, properties_for(listener.server_name()));
  EXPECT_EQ(status.code, kSqlError);
  EXPECT_THAT(status.error_text, HasSubstr("timed out"));
  // One login only: FreeTDS's automatic version would retry with a TDS 5.0 login (clear
  // password), which waits for ever on a server that never answers.
  EXPECT_EQ(listener.accepted(), 1);
}

std::string timed_out_text(std::chrono::seconds timeout) {
  return "Login timed out: the server did not complete the login within " +
         std::to_string(timeout.count()) + " seconds.";
}

// Far above the login time-out: a login still running then would have run on for minutes.
// This tells a login that ends from one that does not, and measures nothing finer.
constexpr auto kEndsInTime = std::chrono::seconds(10);

TEST(FreeTdsDriverTest, AServerThatDripsItsReplyFailsOnceTheLoginTimeOutHasPassed) {
  // Each pause is shorter than this, so FreeTDS's time-out for one read never fires.
  constexpr auto kTimeout = std::chrono::seconds(4);
  using Mode = LoopbackListener::Mode;
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    Mode mode;
    milliseconds interval;
  };
  const Case cases[] = {
      {"pre-login reply, a byte every 0.3 s", Mode::drip_prelogin_reply, milliseconds(300)},
      {"pre-login reply, a byte every 3 s", Mode::drip_prelogin_reply, milliseconds(3000)},
      {"login reply, a byte every 1 s", Mode::drip_login_reply, milliseconds(1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t descriptors = entries_of("/proc/self/fd");
    const std::size_t threads = entries_of("/proc/self/task");
    {
      LoopbackListener listener(c.mode, c.interval);
      ASSERT_TRUE(listener.listening());
      FreeTdsDriver driver(kTimeout);
      const auto started = std::chrono::steady_clock::now();
      SqlStatus status = connect_watched(driver, properties_for(listener.server_name()));
      EXPECT_LT(std::chrono::steady_clock::now() - started, kTimeout + kEndsInTime);
      EXPECT_EQ(status.code, kSqlError);
      EXPECT_EQ(status.error_text, timed_out_text(kTimeout));
      EXPECT_EQ(listener.accepted(), 1);
    }
    // The login's socket, its DB-Library process and the watch on it are all gone.
    EXPECT_EQ(entries_of("/proc/self/fd"), descriptors);
    EXPECT_EQ(entries_of("/proc/self/task"), threads);
  }
}

TEST(FreeTdsDriverTest, AnInstanceLookUpThatGetsNoAnswerFailsOnceTheLoginTimeOutHasPassed) {
  // A browser service on the instance look-up port that never answers. FreeTDS alone asks it
  // sixteen times, a second each.
  constexpr int kBrowserPort = 1434;
  int browser = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(browser, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(kBrowserPort);
  if (::bind(browser, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(browser);
    GTEST_SKIP() << "The instance look-up port on 127.0.0.1 is taken.";
  }
  FreeTdsDriver driver(kLoginTimeout);
  const auto started = std::chrono::steady_clock::now();
  SqlStatus status = connect_watched(driver, properties_for("127.0.0.1\\NOSUCH"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, kLoginTimeout + kEndsInTime);
  ::close(browser);
  EXPECT_EQ(status.code, kSqlError);
  EXPECT_EQ(status.error_text, timed_out_text(kLoginTimeout));
}

// Sockets of the program's own on loopback: a TCP connection whose client end asks for
// keep-alive as FreeTDS's connections do, and an unconnected UDP socket as FreeTDS's instance
// look-up uses.
struct ProgramSockets {
  ProgramSockets() {
    int port = 0;
    const int listening = bind_loopback(true, &port);
    if (listening < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (client >= 0 && ::setsockopt(client, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      server = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(listening);
    udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    address.sin_port = 0;
    socklen_t length = sizeof udp_address;
    if (udp >= 0 && (::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                     ::getsockname(udp, reinterpret_cast<sockaddr*>(&udp_address), &length) != 0)) {
      ::close(udp);
      udp = -1;
    }
  }
  ~ProgramSockets() {
    for (int fd : {client, server, udp}) {
      if (fd >= 0) ::close(fd);
    }
  }
  ProgramSockets(const ProgramSockets&) = delete;
  ProgramSockets& operator=(const ProgramSockets&) = delete;

  bool opened() const { return client >= 0 && server >= 0 && udp >= 0; }

  // Whether a datagram the UDP socket sends to itself comes back.
  bool udp_carries() const {
    constexpr char kMessage[] = "ping";
    char got[sizeof kMessage] = {};
    return ::sendto(udp, kMessage, sizeof kMessage, 0,
                    reinterpret_cast<const sockaddr*>(&udp_address),
                    sizeof udp_address) == static_cast<ssize_t>(sizeof kMessage) &&
           ::recv(udp, got, sizeof got, 0) == static_cast<ssize_t>(sizeof kMessage) &&
           std::string_view(got) == kMessage;
  }

  int client = -1;
  int server = -1;
  int udp = -1;
  sockaddr_in udp_address{};
};

TEST(FreeTdsDriverTest, TheProgramsOwnSocketsOutliveALoginPastItsDeadline) {
  // While a login that drips its reply runs past its deadline, another thread opens sockets of
  // its own, and waits on its TCP connection as the deadline passes.
  LoopbackListener listener(LoopbackListener::Mode::drip_prelogin_reply,
                            std::chrono::milliseconds(300));
  ASSERT_TRUE(listener.listening());
  FreeTdsDriver driver(kLoginTimeout);
  std::future<SqlStatus> login = std::async(std::launch::async, [&] {
    return connect_watched(driver, properties_for(listener.server_name()));
  });
  while (listener.accepted() == 0 &&
         login.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout) {
  }
  ProgramSockets program;
  ASSERT_TRUE(program.opened());
  std::future<bool> waited_on = std::async(std::launch::async, [&] {
    unsigned char got[4] = {};
    pollfd waiting{program.client, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(kHangGuard / std::chrono::milliseconds(1))) == 1 &&
           read_exactly(program.client, got, sizeof got);
  });

  SqlStatus status = login.get();
  EXPECT_EQ(status.code, kSqlError);
  EXPECT_EQ(status.error_text, timed_out_text(kLoginTimeout));
  // What the waiting thread gets is this message, not the end of a connection shut down.
  unsigned char message[] = {'d', 'o', 'n', 'e'};
  EXPECT_EQ(::send(program.server, message, sizeof message, MSG_NOSIGNAL), sizeof message);
  EXPECT_TRUE(waited_on.get());
  EXPECT_TRUE(program.udp_carries());
  ASSERT_EQ(::send(program.client, message, sizeof message, MSG_NOSIGNAL), sizeof message);
  EXPECT_TRUE(read_exactly(program.server, message, sizeof message));
}

TEST(FreeTdsDriverTest, AConnectionOutlivesItsLoginTimeOut) {
  LoopbackListener listener(LoopbackListener::Mode::accept_login);
  ASSERT_TRUE(listener.listening());
  constexpr auto kTimeout = std::chrono::seconds(1);
  FreeTdsDriver driver(kTimeout);
  SqlStatus login = connect_watched(driver, properties_for(listener.server_name()));
  ASSERT_EQ(login.code, kSqlSuccess) << login.error_text;
  std::this_thread::sleep_for(2 * kTimeout);
  SqlStatus statement = driver.execute("select 1");
  EXPECT_EQ(statement.code, kSqlSuccess) << statement.error_text;
  EXPECT_EQ(driver.disconnect().code, kSqlSuccess);
}

TEST(FreeTdsDriverTest, ALoginThatRunsOutOfMemoryLeavesNothingOpen) {
  // Each allocation of the login in turn fails, until the login no longer needs the one that
  // fails. Whether it then throws or fails, its socket, its thread and its DB-Library process
  // must be gone: the listener, destroyed last, holds the other end of the socket.
  constexpr long kMostAllocations = 1000;
  bool connected = false;
  for (long failing = 0; !connected && failing < kMostAllocations; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
    const std::size_t descriptors = entries_of("/proc/self/fd");
    const std::size_t threads = entries_of("/proc/self/task");
    {
      LoopbackListener listener(LoopbackListener::Mode::accept_login);
      ASSERT_TRUE(listener.listening());
      const SqlConnectionProperties properties = properties_for(listener.server_name());
      FreeTdsDriver driver(kLoginTimeout);
      std::thread login([&] {
        t_allocations_until_failure = failing;
        try {
          connected = driver.connect(properties).code == kSqlSuccess;
        } catch (const std::bad_alloc&) {
          connected = false;
        }
        t_allocations_until_failure = -1;
      });
      login.join();
    }
    EXPECT_EQ(entries_of("/proc/self/fd"), descriptors);
    EXPECT_EQ(entries_of("/proc/self/task"), threads);
  }
  EXPECT_TRUE(connected);
}

// The bytes of a text as TDS 7 carries it in a login (UTF-16LE).
std::vector<unsigned char> utf16le(std::u16string_view text) {
  std::vector<unsigned char> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

bool contains(const std::vector<unsigned char>& haystack,
              const std::vector<unsigned char>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

TEST(FreeTdsDriverTest, TheLoginIsTds74CarriesTheUtf8PropertiesAndHidesThePassword) {
  LoopbackListener listener(LoopbackListener::Mode::capture_login);
  ASSERT_TRUE(listener.listening());
  FreeTdsDriver driver(kLoginTimeout);
  SqlStatus status = connect_watched(driver, {std::string(kSqlServerDbms), listener.server_name(),
                                              "库存_db", "管理员", "pa55word", true});
  EXPECT_EQ(status.code, kSqlError);  // the listener closes after the login
  EXPECT_EQ(listener.accepted(), 1);  // no second try with another TDS version

  const std::vector<unsigned char> login = listener.login_packet();
  ASSERT_GE(login.size(), 36u);
  EXPECT_EQ(login[0], 0x10);  // a TDS 7 login, never the TDS 5.0 one
  EXPECT_EQ(std::vector<unsigned char>(login.begin() + 12, login.begin() + 16),
            (std::vector<unsigned char>{0x04, 0x00, 0x00, 0x74}));  // TDS 7.4
  // Not flagged as ODBC, which would turn QUOTED_IDENTIFIER on: double-quoted text stays a
  // string, as DB-Library programs expect.
  EXPECT_EQ(login[33] & 0x02, 0);
  // UTF-8 properties arrive as the right characters only if the client charset is UTF-8.
  EXPECT_TRUE(contains(login, utf16le(u"管理员")));
  EXPECT_TRUE(contains(login, utf16le(u"库存_db")));
  EXPECT_TRUE(contains(login, utf16le(u"runvex")));
  EXPECT_FALSE(contains(login, utf16le(u"pa55word")));
  EXPECT_FALSE(contains(login, {'p', 'a', '5', '5', 'w', 'o', 'r', 'd'}));
}

TEST(FreeTdsDriverTest, EachLoginReportsOnlyItsOwnErrors) {
  // The library is set up and taken down around each login; messages must not pile up or
  // leak from one login into the next. A refused connection gives the same messages each time.
  const int port = unused_port();
  ASSERT_NE(port, 0);
  const SqlConnectionProperties properties = properties_for("127.0.0.1," + std::to_string(port));
  FreeTdsDriver driver(kLoginTimeout);
  SqlStatus first = connect_watched(driver, properties);
  SqlStatus again = connect_watched(driver, properties);
  FreeTdsDriver other_driver(kLoginTimeout);
  SqlStatus other = connect_watched(other_driver, properties);
  EXPECT_EQ(first.code, kSqlError);
  EXPECT_THAT(first.error_text, Not(IsEmpty()));
  EXPECT_EQ(again.error_text, first.error_text);
  EXPECT_EQ(other.error_text, first.error_text);
}

TEST(FreeTdsDriverTest, OperationsWithoutAConnectionFail) {
  FreeTdsDriver driver;
  EXPECT_EQ(driver.execute("select 1").code, kSqlError);
  SqlSelectResult selected = driver.select_one("select 1");
  EXPECT_EQ(selected.status.code, kSqlError);
  EXPECT_THAT(selected.status.error_text, Not(IsEmpty()));
  EXPECT_EQ(driver.disconnect().code, kSqlError);
}

TEST(FreeTdsDriverTest, ATransactionReachesFreeTdsUnderTheSqlServerDbms) {
  LoopbackListener listener(LoopbackListener::Mode::close_at_once);
  ASSERT_TRUE(listener.listening());
  Transaction sqlca;
  sqlca.dbms = std::string(kSqlServerDbms);
  sqlca.server_name = listener.server_name();
  sqlca.database = "master";
  sqlca.log_id = "sa";
  sqlca.log_pass = "";
  sqlca.auto_commit = true;
  sqlca.sql_connect();
  EXPECT_EQ(sqlca.sql_code, kSqlError);
  EXPECT_THAT(sqlca.sql_error_text.value_or(""), Not(IsEmpty()));
  EXPECT_FALSE(sqlca.connected());
  EXPECT_EQ(listener.accepted(), 1);  // the login went to FreeTDS, which reached the listener

  sqlca.sql_execute_immediate("use master");
  EXPECT_EQ(sqlca.sql_code, kSqlError);
}

}  // namespace
}  // namespace runvex
