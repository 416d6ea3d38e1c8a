// The failure list of an operation, shared by threads that may append to it
// at the same time (the hashing threads of duplicate merging). The list has
// no lock of its own; this is it.
#pragma once

#include <mutex>
#include <utility>

#include "report/path_name_status.h"

namespace tnv {

class SharedFailureList {
 public:
  explicit SharedFailureList(FailureList& list) : m_List(list) {}
  SharedFailureList(const SharedFailureList&) = delete;
  SharedFailureList& operator=(const SharedFailureList&) = delete;

  void Append(PathNameStatus record) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_List.push_back(std::move(record));
  }

 private:
  FailureList& m_List;
  std::mutex m_Mutex;
};

}  // namespace tnv
