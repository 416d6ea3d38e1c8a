/*
 * Runs one registry command from its arguments to an exit code. RunTnvreg parses the line, answers
 * help at once, resolves the key name and hands over to Query, Add or Delete, which open or create
 * the key and then work on the store. Failures go through Fail, which writes to the error stream
 * and supplies the exit code 1; the texts for store errors come from ErrorText. Results go to the
 * output stream only after the calls they depend on have succeeded.
 */
#include "tools/tnvreg/tnvreg_run.h"

#include "platform/error_codes.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/upper_case.h"
#include "tools/tnvreg/command_line.h"
#include "tools/tnvreg/key_name.h"
#include "tools/tnvreg/value_text.h"

namespace tnv::tnvreg {
namespace {

using platform::RegistryAccess;
using platform::RegistryKey;

constexpr const char* kSuccess = "The operation completed successfully.";

// A store below TARNVELL_REGISTRY_DIR fails first of all when that folder
// cannot be used; saying why beats "unable to find the key".
std::string FolderFaultText() {
  std::u16string folder;
  switch (platform::RegistryFolderFault(folder)) {
    case kErrSuccess: return {};
    case kErrDirectory: return "ERROR: TARNVELL_REGISTRY_DIR names " + U8(folder) + ", which is not a folder.";
    default: return "ERROR: TARNVELL_REGISTRY_DIR names " + U8(folder) + ", whose parent folder does not exist.";
  }
}

// reg.exe's wording where there is one.
std::string ErrorText(ErrorCode error) {
  // A folder fault replaces the text of any error but a corrupt database, which keeps its own
  // message.
  if (error != kErrSuccess && error != kErrBadDb) {
    if (std::string folderFault = FolderFaultText(); !folderFault.empty()) return folderFault;
  }
  switch (error) {
    case kErrFileNotFound:
    case kErrPathNotFound: return "ERROR: The system was unable to find the specified registry key or value.";
    case kErrAccessDenied:
    case kErrWriteProtect: return "ERROR: Access is denied.";
    case kErrInvalidParameter:
    case kErrBadPathname: return "ERROR: Invalid key name.";
    case kErrBadDb: return "ERROR: The settings database is corrupt.";
    case kErrBusy: return "ERROR: The settings database is busy; try again.";
    default: return "ERROR: The operation failed with error " + std::to_string(error) + ".";
  }
}

int Fail(std::ostream& err, const std::string& message) {
  err << message << "\n";
  return 1;
}

// A string "fast" named Mode gives "    Mode    REG_SZ    fast"; the unnamed value shows as
// (Default).
std::string ValueLine(const platform::RegistryValue& value) {
  const std::u16string name = value.m_Name.empty() ? u"(Default)" : value.m_Name;
  return "    " + U8(name) + "    " + TypeName(value.m_Type) + "    " + U8(FormatData(value.m_Type, value.m_Data));
}

// The value as stored, its name in its stored case.
ErrorCode FindValue(const RegistryKey& key, std::u16string_view name, platform::RegistryValue& value) {
  // Goes through the whole list instead of asking for the name, because a query for "count" is to
  // show "Count" if it is stored so.
  std::vector<platform::RegistryValue> values;
  if (const ErrorCode error = key.EnumerateValues(values)) return error;
  for (platform::RegistryValue& candidate : values) {
    if (EqualsNoCase(candidate.m_Name, name)) {
      value = std::move(candidate);
      return kErrSuccess;
    }
  }
  return kErrFileNotFound;
}

int Query(const CommandLine& command, const KeyName& keyName, std::ostream& out, std::ostream& err) {
  RegistryKey key;
  // The condition holds for any nonzero code, so this form, used throughout, relies on success
  // being zero.
  if (const ErrorCode error =
          platform::OpenRegistryKey(keyName.m_Hive, keyName.m_SubKey, RegistryAccess::Read, command.m_View, key))
    return Fail(err, ErrorText(error));

  if (command.m_HasValue) {
    platform::RegistryValue value;
    if (const ErrorCode error = FindValue(key, command.m_ValueName, value)) return Fail(err, ErrorText(error));
    out << "\n" << U8(keyName.m_Display) << "\n" << ValueLine(value) << "\n\n";
    return 0;
  }

  std::vector<platform::RegistryValue> values;
  std::vector<std::u16string> subKeys;
  // Both lists are read before anything is printed, so a failure in either leaves the output
  // empty.
  if (const ErrorCode error = key.EnumerateValues(values)) return Fail(err, ErrorText(error));
  if (const ErrorCode error = key.EnumerateSubKeys(subKeys)) return Fail(err, ErrorText(error));
  out << "\n" << U8(keyName.m_Display) << "\n";
  for (const platform::RegistryValue& value : values) out << ValueLine(value) << "\n";
  if (!subKeys.empty()) out << "\n";
  for (const std::u16string& subKey : subKeys) out << U8(keyName.m_Display) << "\\" << U8(subKey) << "\n";
  return 0;
}

int Add(const CommandLine& command, const KeyName& keyName, std::ostream& out, std::ostream& err) {
  RegistryKey key;
  // Without a value this call is the whole command. With one it comes first, because the check and
  // the write below need an open key.
  if (const ErrorCode error = platform::CreateRegistryKey(keyName.m_Hive, keyName.m_SubKey, command.m_View, key))
    return Fail(err, ErrorText(error));
  if (command.m_HasValue) {
    if (!command.m_Force) {
      std::uint32_t type = 0;
      std::uint32_t size = 0;
      // A null buffer of size 0 asks only whether the value is there: kErrMoreData means that it
      // exists but did not fit. After any other error the write goes ahead and reports its own
      // result.
      const ErrorCode exists = key.QueryValue(command.m_ValueName, type, nullptr, size);
      if (exists == kErrSuccess || exists == kErrMoreData) {
        const std::string name = command.m_ValueName.empty() ? "(Default)" : U8(command.m_ValueName);
        return Fail(err, "ERROR: The value \"" + name + "\" exists; nothing was changed. Add /f to overwrite it.");
      }
    }
    // The parser lets only these two types through, and for REG_DWORD it has already turned the
    // data into m_Dword.
    const ErrorCode error = command.m_Type == platform::kRegDword
                                ? key.SetDwordValue(command.m_ValueName, command.m_Dword)
                                : key.SetStringValue(command.m_ValueName, command.m_Data);
    if (error != kErrSuccess) return Fail(err, ErrorText(error));
  }
  out << kSuccess << "\n";
  return 0;
}

int Delete(const CommandLine& command, const KeyName& keyName, std::ostream& out, std::ostream& err) {
  // An empty path is a root and is refused even with /v. Under HKU a path of one part is a user's
  // whole hive: HKU\S-1-22-1-1000 is refused, yet a value in it may be deleted.
  if (keyName.m_SubKey.empty() ||
      (keyName.m_Hive == platform::RegistryHive::Users && keyName.m_SubKey.find(u'\\') == std::u16string::npos &&
       !command.m_HasValue))
    return Fail(err, "ERROR: A root or a whole user hive cannot be deleted.");
  RegistryKey key;
  // Opened even when the whole key is to go, so that a missing key is reported before a missing
  // /f.
  if (const ErrorCode error = platform::OpenRegistryKey(keyName.m_Hive, keyName.m_SubKey, RegistryAccess::ReadWrite,
                                                        command.m_View, key))
    return Fail(err, ErrorText(error));
  if (command.m_HasValue) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The same probe as in Add; here it makes a missing value an error before /f is asked for.
    const ErrorCode exists = key.QueryValue(command.m_ValueName, type, nullptr, size);
    if (exists != kErrSuccess && exists != kErrMoreData) return Fail(err, ErrorText(exists));
  }
  if (!command.m_Force) return Fail(err, "ERROR: tnvreg does not ask for confirmation; nothing was deleted. Add /f to delete.");

  const ErrorCode error = command.m_HasValue
                              ? key.DeleteValue(command.m_ValueName)
                              : platform::DeleteRegistryKeyTree(keyName.m_Hive, keyName.m_SubKey, command.m_View);
  if (error != kErrSuccess) return Fail(err, ErrorText(error));
  out << kSuccess << "\n";
  return 0;
}

}  // namespace

int RunTnvreg(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
  CommandLine command;
  std::string message;
  if (!ParseCommandLine(args, command, message))
    return Fail(err, message + "\nType \"tnvreg --help\" for usage.");
  // Has to precede ParseKeyName, as help carries no key and would be rejected there.
  if (command.m_Operation == Operation::Help) {
    out << UsageText();
    return 0;
  }
  KeyName keyName;
  if (!ParseKeyName(command.m_Key, keyName))
    return Fail(err, "ERROR: Invalid key name \"" + U8(command.m_Key) + "\": it starts with HKLM, HKCU or HKU.");
  switch (command.m_Operation) {
    case Operation::Query: return Query(command, keyName, out, err);
    case Operation::Add: return Add(command, keyName, out, err);
    case Operation::Delete: return Delete(command, keyName, out, err);
    case Operation::Help: break;
  }
  return 1;
}

}  // namespace tnv::tnvreg
