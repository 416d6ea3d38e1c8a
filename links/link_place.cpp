/*
 * Supplies the default place, which hands every call on with its paths unchanged and returns the
 * callee's result as it is. The overloads that take no place pass this object to the ones that do,
 * so both run the same logic. It keeps no state between calls.
 */
#include "links/link_place.h"

#include "links/link_target.h"
#include "platform/remove_directory.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

class ByPath final : public LinkPlace {
 public:
  bool NameExists(std::u16string_view path) override { return platform::NameExists(path); }
  // Goes through ReadLinkTarget because the platform read gives raw link text or reparse data,
  // which still has to be decoded into a kind and a target.
  LinkKind ReadLink(std::u16string_view path, std::u16string* target) override {
    return ReadLinkTarget(path, target);
  }
  ErrorCode QueryFileIdentity(std::u16string_view path, platform::FileIdentity& out) override {
    return platform::QueryFileIdentity(path, out);
  }
  ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view text, bool directory,
                               bool allowUnprivileged) override {
    return platform::CreateSymbolicLink(link, text, directory, allowUnprivileged);
  }
  ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                  std::u16string_view substituteName, std::uint32_t flags, bool directory) override {
    return platform::WriteSymbolicLinkData(link, printName, substituteName, flags, directory);
  }
  ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                          std::u16string_view printName) override {
    return platform::WriteJunction(junction, substituteName, printName);
  }
  // The new name comes first here, the reverse of CreateHardlink; both are string views, so
  // swapped arguments would still compile.
  ErrorCode CreateHardLink(std::u16string_view newName, std::u16string_view existing) override {
    return platform::CreateHardLink(newName, existing);
  }
  ErrorCode MakeDirectory(std::u16string_view path) override { return platform::MakeDirectory(path); }
  ErrorCode RemoveDirectory(std::u16string_view path) override { return platform::RemoveDirectory(path); }
  ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory) override {
    return platform::MountVolume(volumeName, directory);
  }
};

}  // namespace

// The object is built on the first call, which the language makes safe across threads, and lives
// until the program ends, so callers may keep the reference.
LinkPlace& PathLinkPlace() {
  static ByPath place;
  return place;
}

}  // namespace tnv
