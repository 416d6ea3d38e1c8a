/*
 * Turns the argument list into a CommandLine, or into a message that says why it cannot. The
 * operation and the key are taken by position; after them one loop takes switches in any order and
 * consumes the argument that belongs to each. Checks that depend on more than one switch wait
 * until the loop has ended. A key's root is not examined here, so a successful parse does not mean
 * that the key name is valid.
 */
#include "tools/tnvreg/command_line.h"

#include "platform/text.h"
#include "tools/tnvreg/value_text.h"

namespace tnv::tnvreg {
namespace {

// The exact length keeps /v from matching /ve, and since it is tested first, arg[0] is never read
// from an empty argument.
bool IsSwitch(std::u16string_view arg, std::u16string_view name) {
  return arg.size() == name.size() + 1 && (arg[0] == u'/' || arg[0] == u'-') &&
         EqualsAsciiNoCase(arg.substr(1), name);
}

bool ParseOperation(std::u16string_view word, Operation& out) {
  if (EqualsAsciiNoCase(word, u"query")) out = Operation::Query;
  else if (EqualsAsciiNoCase(word, u"add")) out = Operation::Add;
  else if (EqualsAsciiNoCase(word, u"delete")) out = Operation::Delete;
  else return false;
  return true;
}

}  // namespace

const char* UsageText() {
  // The layout help2man reads: "Usage:" and "or:" lines, headings ending in a
  // colon, and entries "NAME, two spaces or more, text" whose continuation
  // lines are indented further; each entry becomes a paragraph of the manual.
  return "Usage: tnvreg query KEY [/v NAME | /ve] [/reg:32]\n"
         "  or:  tnvreg add KEY [/v NAME | /ve] [/t REG_DWORD|REG_SZ] [/d DATA] [/f] [/reg:32]\n"
         "  or:  tnvreg delete KEY [/v NAME | /ve] /f [/reg:32]\n"
         "\n"
         "Reads and changes the settings store of Tarnvell, as reg.exe does the registry.\n"
         "\n"
         "Arguments:\n"
         "  KEY       ROOT\\path, ROOT one of HKLM, HKCU, HKU (or HKEY_LOCAL_MACHINE,\n"
         "            HKEY_CURRENT_USER, HKEY_USERS); under HKU the path starts with\n"
         "            a user's SID, S-1-22-1-<uid>.\n"
         "  /v NAME   the value; /ve the default (unnamed) value. Without either,\n"
         "            query lists the key, add creates it, delete removes it with\n"
         "            everything below it.\n"
         "  /t TYPE   REG_SZ (the default) or REG_DWORD.\n"
         "  /d DATA   REG_DWORD data in decimal or as 0x and hex digits.\n"
         "  /f        add: overwrite a value that exists; delete: really delete.\n"
         "            tnvreg never asks: without /f it changes nothing that exists\n"
         "            and fails.\n"
         "  /reg:32   the 32-bit view of HKLM\\Software (HKLM\\Software\\Wow6432Node);\n"
         "            /reg:64 the default view.\n"
         "\n"
         "Exit status:\n"
         "  0         success\n"
         "  1         any error\n"
         "\n"
         "Files:\n"
         "The hives are /etc/tarnvell/machine.db and ~/.config/tarnvell/user.db;\n"
         "with TARNVELL_REGISTRY_DIR set, machine.db and users/<SID>.db in that folder.\n";
}

bool ParseCommandLine(const std::vector<std::u16string>& args, CommandLine& out, std::string& message) {
  // Starts from the defaults, so nothing from an earlier parse into the same object survives.
  out = CommandLine{};
  // Help counts only as the sole argument. --help is compared as it stands, so unlike /h its case
  // matters.
  if (args.size() == 1 && (IsSwitch(args[0], u"?") || args[0] == u"--help" || IsSwitch(args[0], u"h"))) {
    out.m_Operation = Operation::Help;
    return true;
  }
  if (args.empty() || !ParseOperation(args[0], out.m_Operation)) {
    message = "ERROR: Invalid syntax: give query, add or delete.";
    return false;
  }
  // A switch where the key belongs, as in "query /v NAME", means that the key was left out.
  if (args.size() < 2 || args[1].empty() || args[1][0] == u'/') {
    message = "ERROR: Invalid syntax: the key name is missing.";
    return false;
  }
  out.m_Key = args[1];

  bool hasType = false;
  bool hasData = false;
  bool hasView = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    const bool hasNext = i + 1 < args.size();
    const bool isAdd = out.m_Operation == Operation::Add;
    // The word after /v is taken as the name whatever it looks like, so "/v /f" names a value
    // "/f". A /v at the very end has no name and falls through to the unexpected-argument error.
    if ((IsSwitch(arg, u"v") && hasNext) || IsSwitch(arg, u"ve")) {
      if (out.m_HasValue) {
        message = "ERROR: Invalid syntax: /v or /ve given twice.";
        return false;
      }
      out.m_HasValue = true;
      if (IsSwitch(arg, u"v")) out.m_ValueName = args[++i];
    } else if (isAdd && IsSwitch(arg, u"t") && hasNext && !hasType) {
      // A second /t, or one outside add, fails the condition above and ends in the last branch; /d
      // works the same way.
      hasType = true;
      const std::u16string& type = args[++i];
      if (EqualsAsciiNoCase(type, u"REG_SZ")) out.m_Type = platform::kRegSz;
      else if (EqualsAsciiNoCase(type, u"REG_DWORD")) out.m_Type = platform::kRegDword;
      else {
        message = "ERROR: Unsupported type " + U8(type) + ": tnvreg writes REG_SZ and REG_DWORD.";
        return false;
      }
    } else if (isAdd && IsSwitch(arg, u"d") && hasNext && !hasData) {
      hasData = true;
      out.m_Data = args[++i];
    } else if (out.m_Operation != Operation::Query && IsSwitch(arg, u"f") && !out.m_Force) {
      out.m_Force = true;
    } else if ((IsSwitch(arg, u"reg:32") || IsSwitch(arg, u"reg:64")) && !hasView) {
      hasView = true;
      out.m_View = IsSwitch(arg, u"reg:32") ? platform::RegistryView::Wow64_32 : platform::RegistryView::Default;
    } else {
      message = "ERROR: Invalid syntax: unexpected \"" + U8(arg) + "\".";
      return false;
    }
  }
  // Tested after the loop because /t and /d may come before /v.
  if ((hasType || hasData) && !out.m_HasValue) {
    message = "ERROR: Invalid syntax: /t and /d need /v NAME or /ve.";
    return false;
  }
  // Waits for the end too, as /d may stand before /t: "/d 0x10 /t REG_DWORD" gives m_Dword 16.
  // Without /d nothing is parsed and m_Dword stays 0, which add then writes.
  if (out.m_Type == platform::kRegDword && hasData && !ParseDword(out.m_Data, out.m_Dword)) {
    message = "ERROR: Invalid REG_DWORD data \"" + U8(out.m_Data) +
              "\": give a decimal number or 0x and hex digits, at most 0xFFFFFFFF.";
    return false;
  }
  return true;
}

}  // namespace tnv::tnvreg
