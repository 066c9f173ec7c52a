// The table of file and search handles.
#include "handles.h"

#include <map>
#include <mutex>
#include <variant>

#include "handle_numbering.h"

namespace winapi::detail {

namespace {

// OpenSearch carries no data. Its only job is to mark a handle as a search, so that
// remove<OpenSearch> can tell a search apart from an open file that shares the same numbering.
struct OpenSearch {};

using Entry = std::variant<OpenFile, OpenSearch>;

class HandleTable {
 public:
  // Under the lock, the numbering skips any number that is already a key in entries_, whether it
  // belongs to a file or a search. For example, with 2 and 3 held and the numbering at 2, the new
  // handle is 4.
  std::int32_t add(Entry entry) {
    std::lock_guard lock(mutex_);
    const std::int32_t handle =
        numbering_.next([&](std::int32_t number) { return entries_.contains(number); });
    entries_.emplace(handle, entry);
    return handle;
  }

  // Answers a copy of the entry, so the caller keeps no reference into the map once the lock is
  // released.
  std::optional<Entry> find(std::int32_t handle) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(handle);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }

  template <class T>
  std::optional<T> remove(std::int32_t handle) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(handle);
    // An entry is erased only when it holds the alternative asked for. Asking remove<OpenFile> for
    // a search handle leaves the search in place and answers nothing.
    if (found == entries_.end() || !std::holds_alternative<T>(found->second)) return std::nullopt;
    T entry = std::get<T>(found->second);
    entries_.erase(found);
    return entry;
  }

 private:
  std::mutex mutex_;
  std::map<std::int32_t, Entry> entries_;
  HandleNumbering numbering_;
};

// A function-local static, so the table is built on first use and its initialisation is
// thread-safe.
HandleTable& table() {
  static HandleTable handles;
  return handles;
}

}  // namespace

std::int32_t add_file_handle(OpenFile file) { return table().add(file); }

std::int32_t add_search_handle() { return table().add(OpenSearch{}); }

std::optional<OpenFile> find_file_handle(std::int32_t handle) {
  std::optional<Entry> entry = table().find(handle);
  if (!entry || !std::holds_alternative<OpenFile>(*entry)) return std::nullopt;
  return std::get<OpenFile>(*entry);
}

std::optional<OpenFile> remove_file_handle(std::int32_t handle) {
  return table().remove<OpenFile>(handle);
}

bool remove_search_handle(std::int32_t handle) {
  return table().remove<OpenSearch>(handle).has_value();
}

}  // namespace winapi::detail
