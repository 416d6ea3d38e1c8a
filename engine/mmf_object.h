// The read-only mapped view of a file range that duplicate merging keeps with
// an entry while it compares the file's content. Entries own it; its mapping
// operations come with duplicate merging.
#pragma once

namespace tnv {

class MmfObject {
 public:
  MmfObject() = default;
  MmfObject(const MmfObject&) = delete;
  MmfObject& operator=(const MmfObject&) = delete;
  virtual ~MmfObject() = default;
};

}  // namespace tnv
