#include "links/delete_tree.h"

namespace tnv {

std::uint32_t DeleteTree(std::u16string&, DeleteCounters&) { return kDeleteTreeDone; }

}  // namespace tnv
