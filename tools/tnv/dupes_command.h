// `tnv dupes`: walks trees and prints the sets of files of equal content, as
// duplicate merging finds them. It only reads.
#pragma once

#include <string>
#include <vector>

namespace tnv::tool {

// Runs the command with the arguments after "dupes"; gives the exit status.
int RunDupes(const std::vector<std::string>& args);

}  // namespace tnv::tool
