// The table of file and search handles.
#include "handles.h"

#include <limits>
#include <map>
#include <mutex>
#include <variant>

namespace winapi::detail {

namespace {

struct OpenSearch {};

using Entry = std::variant<OpenFile, OpenSearch>;

class HandleTable {
 public:
  std::int32_t add(Entry entry) {
    std::lock_guard lock(mutex_);
    while (entries_.contains(next_)) advance();
    const std::int32_t handle = next_;
    entries_.emplace(handle, entry);
    advance();
    return handle;
  }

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
    if (found == entries_.end() || !std::holds_alternative<T>(found->second)) return std::nullopt;
    T entry = std::get<T>(found->second);
    entries_.erase(found);
    return entry;
  }

 private:
  // Numbers are handed out in turn, not reused at once, so a stale handle is far
  // more likely to be unknown than to name someone else's file.
  void advance() { next_ = next_ == std::numeric_limits<std::int32_t>::max() ? 1 : next_ + 1; }

  std::mutex mutex_;
  std::map<std::int32_t, Entry> entries_;
  std::int32_t next_ = 1;
};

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
