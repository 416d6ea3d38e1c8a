/*
 * Turns the arguments of one tree command into a TreeOptions record, and supplies each command's
 * name and usage text. ParseTreeOptions walks the arguments once: it offers dash arguments to
 * TakeFilterOption before its own table, whose command masks are tested against Bit, and gathers
 * everything else as operands. Checks that involve several options or the number of operands wait
 * until the walk is over, because options and operands may come in any order. Operand paths are
 * stored as given; ResolveTreePairs tests them against the disk, and ComputeJobOptions turns the
 * link, mount and metadata choices into job options. The usage texts are separate literals that
 * the parser does not read, so they must be kept in step with the table by hand.
 */
#include "tools/tnv/tree_options.h"

#include <charconv>
#include <string>

namespace tnv::tool {
namespace {

// Which commands take an option.
constexpr unsigned kCopy = 1, kClone = 2, kMirror = 4, kBackup = 8, kMove = 16;
// Each command is one bit, so a row of kOptions can name several at once: kCopy | kClone | kMove
// is 1 + 2 + 16 = 19. A new command needs the next free bit, 32, a place in this mask and a case
// in Bit.
constexpr unsigned kAll = kCopy | kClone | kMirror | kBackup | kMove;

// Gives the bit that ParseTreeOptions tests against a row's mask. The switch has no default, so a
// compiler that warns about unhandled enumerators can point here when a command is added.
unsigned Bit(TreeCommand command) {
  switch (command) {
    case TreeCommand::Copy: return kCopy;
    case TreeCommand::Clone: return kClone;
    case TreeCommand::Mirror: return kMirror;
    case TreeCommand::Backup: return kBackup;
    case TreeCommand::Move: return kMove;
  }
  // Reached only with a value the switch does not list. 0 shares no bit with any mask, so every
  // row of kOptions is then refused.
  return 0;
}

// The change codes of -v and --dry-run: the operation log's own item codes.
#define TNV_CHANGE_CODES                                                                       \
  "Change codes (-v, --dry-run), as the log writes them (^d: no log line):\n"                  \
  "  +f  file copied (new or replaced), or its mode, owner, ACLs, xattrs set\n"               \
  "  +d  folder created                     ^d  folder's mode or ACLs set\n"                 \
  "  *h  name linked into its hard-link group\n"                                               \
  "  +h  file cloned as a hard link of its source\n"                                           \
  "  +s, +j, +m  symbolic link, junction, mount point made (&s, &j, &m: its\n"                 \
  "              target missing)\n"                                                            \
  "  -f, -d, -s, -j, -m, -r  file, folder, symbolic link, junction, mount point,\n"            \
  "              other reparse point removed\n"

// A macro and not a constant, since the compiler joins adjacent string literals only, not
// variables. The two macros named near its end are expanded where this one is used, so they must
// stay defined until the last usage text; that is why the #undef lines come after it. What it
// lists must match the kAll rows of kOptions, plus -v, which is handled outside the table.
#define TNV_COMMON_OPTIONS                                                                     \
  "Outer links (junctions and symbolic links that point out of the SOURCE trees):\n"          \
  "  --outer=crop        leave them out (\"#j\", \"#s\" in the log)\n"                           \
  "  --outer=splice      re-make them pointing at their original targets (the\n"              \
  "                      default, unless the settings choose another way)\n"                 \
  "  --outer=unroll      copy what they point at as if it were inside\n"                       \
  "  --splice-pattern P  splice only the outer links whose path matches the extended\n"         \
  "                      regular expression P (without case; repeatable)\n"                   \
  "Mount points inside a SOURCE tree:\n"                                                      \
  "  --mounts=descend    copy the mounted tree's content as folders and files, as\n"          \
  "                      cp -a and rsync -a do (the default)\n"                               \
  "  -x, --one-file-system, --mounts=leave-out\n"                                              \
  "                      leave them out (\"#m\" in the log, counted as mount points)\n"        \
  "  --mounts=replicate  mount the same tree at the destination (as root); an item\n"         \
  "                      whose tree cannot be mounted there again fails\n"                    \
  "Links:\n"                                                                                   \
  "  --relative-links    re-made symbolic links get targets relative to their folder\n"        \
  "  --absolute-links    re-made symbolic links get absolute targets\n"                        \
  "Content:\n"                                                                                 \
  "  Kept by default: permission bits, owner and group (then set-id bits), POSIX\n"            \
  "  ACLs and extended attributes (user.*; as root also trusted.* and security.*,\n"           \
  "  such as a program's capabilities, but not the SELinux label, which the\n"                 \
  "  destination's policy gives), each as far as the user may set it: root keeps\n"            \
  "  every owner, a user the group of their own files where they are a member\n"               \
  "  (set-id bits stay off where the owner is not kept).\n"                                    \
  "  --no-owner          leave owner and group out (the copy is the user's)\n"                 \
  "  --no-acls           leave POSIX ACLs out\n"                                               \
  "  --no-xattrs         leave extended attributes out\n"                                      \
  "  --backup-mode       also carry every security.* attribute (the SELinux label\n"           \
  "                      too) and all three times, and fail where owner, group or\n"           \
  "                      ACLs cannot be set\n"                                                 \
  "Output:\n"                                                                                  \
  "  -v, --itemize       print a line per item the run changed (nothing for unchanged\n"      \
  "                      ones): a change code, a space, the item's path relative to\n"        \
  "                      SOURCE (to DEST for removals), in UTF-8 on standard output\n"        \
  "  --dry-run           change nothing; print the lines -v prints for the real run\n"       \
  "                      (--log FILE still gets the full log)\n"                              \
  "  --log FILE          write the operation log (item lines, failures, report) to FILE,\n"    \
  "                      as UTF-8 text; `--log -` writes it to standard output\n"             \
  "  --log-format=F      utf8 (the default) or utf16: the helper's own log form\n"            \
  "                      (UTF-16LE with byte-order mark, CR LF line ends)\n"                   \
  "  --json              print the final report as one JSON object instead of the table\n"     \
  "  --quiet             print no report, only failures\n"                                     \
  "  --argument-file F   write the helper's argument file for this operation to F instead\n"   \
  "                      of running it (an administrator runs `TnvUacHelper F`)\n"             \
  "  -h, --help          show this text\n"                                                     \
  TNV_FILTER_OPTIONS_HELP                                                                      \
  TNV_CHANGE_CODES                                                                             \
  "Defaults come from the user's settings (gFlags, see `tnvreg`); an option wins.\n"           \
  "\n"                                                                                         \
  "Exit status: 0 when everything was done, 1 when some items failed (the report\n"            \
  "says how many), 2 on a usage error, 130 after Ctrl-C.\n"

// The options named before the common block are the ones whose mask has kCopy but is not kAll. The
// 8 limits only the default number of threads: an explicit --threads is accepted up to
// kMaxCopyThreads, which is 64.
const char kCopyUsage[] =
    "usage: tnv copy [OPTIONS] SOURCE... DEST\n"
    "\n"
    "Smart copy: copies the SOURCE trees with their link structure. Every hard-link\n"
    "group is copied once and linked for its other names; junctions and symbolic\n"
    "links inside the trees are re-made and re-aimed at the copy. An existing\n"
    "directory DEST receives each SOURCE under its own name; otherwise, with one\n"
    "SOURCE, DEST becomes the copy.\n"
    "SOURCEs that are files are copied as cp -a copies them (a symbolic link as\n"
    "itself, an existing file of the name written over, the metadata kept as for\n"
    "a tree's files); directories and files are not mixed in one run.\n"
    "\n"
    "  -T                  treat DEST as the copy itself, even when it exists\n"
    "  --merge-duplicates  store files of equal content once, as hard links\n"
    "  --threads N         copy file contents on N threads (default: the number of\n"
    "                      processors, at most 8); the result is the same as with 1\n" TNV_COMMON_OPTIONS;

// No --threads is offered because its mask lacks kClone: `tnv clone --threads 2 a b` is refused as
// an unknown option.
const char kCloneUsage[] =
    "usage: tnv clone [OPTIONS] SOURCE... DEST\n"
    "\n"
    "Smart clone: makes the directories of the SOURCE trees under DEST and every\n"
    "file a hard link of its source file; junctions and symbolic links are re-made\n"
    "and re-aimed at the clone. DEST follows the rules of `tnv copy`.\n"
    "\n"
    "  -T                  treat DEST as the clone itself, even when it exists\n"
    "  --symbolic          make every file a symbolic link to its source file\n" TNV_COMMON_OPTIONS;

// --delete-excluded has no row in kOptions, so only TakeFilterOption, which is told whether the
// command is mirror, can accept it. That neither root lies inside the other is checked in
// ResolveTreePairs, not by the parser.
const char kMirrorUsage[] =
    "usage: tnv mirror [OPTIONS] SOURCE DEST\n"
    "\n"
    "Smart mirror: makes DEST equal to SOURCE. What SOURCE no longer has is removed\n"
    "from DEST (links are removed, never followed), new and changed files are\n"
    "copied, unchanged ones are left alone; hard-link groups and links as in\n"
    "`tnv copy`. SOURCE and DEST are always the roots themselves, and neither may\n"
    "lie inside the other (links resolved).\n"
    "\n"
    "  --max-delete N      remove nothing from DEST when more than N items would go\n"
    "                      (the copy still runs; the run ends with 1); 0: remove\n"
    "                      nothing\n"
    "  --threads N         copy file contents on N threads (default: the number of\n"
    "                      processors, at most 8)\n"
    "  --delete-excluded   also remove from DEST what the filters leave out (without\n"
    "                      it, an excluded item in DEST is kept)\n" TNV_COMMON_OPTIONS;

// The operand-count message in ParseTreeOptions and destinationName in ResolveTreePairs say VAULT
// for this command too, so that errors use the word of this text. N starts at 1: the parser
// refuses --keep 0.
const char kBackupUsage[] =
    "usage: tnv backup [OPTIONS] SOURCE VAULT\n"
    "\n"
    "Dated backup: makes VAULT/YYYY-MM-DD_HH-MM-SS (local time) a copy of SOURCE in\n"
    "which unchanged files are hard links of the newest earlier backup in VAULT and\n"
    "changed files are fresh copies; the first backup is a full copy. Earlier\n"
    "backups are never changed. While it runs, VAULT/NAME.incomplete marks the new\n"
    "backup unfinished; a cancelled run leaves the mark, and a marked backup is\n"
    "never linked from, counted or removed. Failed items do not leave the mark.\n"
    "\n"
    "  --keep N            afterwards remove the oldest backups beyond the newest N\n"
    "                      (only when this backup finished without cancel)\n"
    "  --threads N         copy file contents on N threads (default: the number of\n"
    "                      processors, at most 8)\n" TNV_COMMON_OPTIONS;

// The DEST rules are those of copy, but with a single SOURCE, which ParseTreeOptions enforces
// through `single`. An existing directory DEST therefore receives the tree under its own name
// unless -T is given.
const char kMoveUsage[] =
    "usage: tnv move [OPTIONS] SOURCE DEST\n"
    "\n"
    "Smart move: moves the tree (a rename on one file system; across file systems a\n"
    "smart copy, then the source is removed when the copy had no failure), then\n"
    "re-aims the junctions and absolute symbolic links inside the moved tree that\n"
    "pointed into it, so that they point into DEST. Links outside SOURCE that\n"
    "pointed into it are left as they are and dangle after the move (re-aim each\n"
    "with `tnv relink`). DEST follows the rules of `tnv copy`.\n"
    "\n"
    "  -T                  treat DEST as the moved tree itself, even when it exists\n"
    "  --threads N         across file systems, copy file contents on N threads\n"
    "                      (default: the number of processors, at most 8)\n" TNV_COMMON_OPTIONS;

#undef TNV_COMMON_OPTIONS
#undef TNV_CHANGE_CODES

// More threads than this only contend for the same disk.
constexpr unsigned kMaxCopyThreads = 64;

// Reads a whole decimal number into an unsigned type. std::from_chars takes no leading space or
// plus sign, and no minus sign for an unsigned type, so " 5", "+5" and "-1" all fail. A number too
// large for Count fails as well instead of wrapping, and `out` is then left as it was.
template <typename Count>
[[nodiscard]] bool ParseCount(const std::string& text, Count& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Success alone is not enough, as from_chars stops at the first character it cannot use: "12x"
  // yields 12 with no error, but `end` points at the x and the text is refused.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The word as typed after `tnv`, used here to build error messages. The literal lives as long as
// the program, so nobody frees it.
const char* TreeCommandName(TreeCommand command) {
  switch (command) {
    case TreeCommand::Copy: return "copy";
    case TreeCommand::Clone: return "clone";
    case TreeCommand::Mirror: return "mirror";
    case TreeCommand::Backup: return "backup";
    case TreeCommand::Move: return "move";
  }
  // An empty string and not null, because the result is appended to a std::string, which must not
  // be given a null pointer.
  return "";
}

// Returns the complete text, line ends included, as a literal the caller must not free.
const char* TreeCommandUsage(TreeCommand command) {
  switch (command) {
    case TreeCommand::Copy: return kCopyUsage;
    case TreeCommand::Clone: return kCloneUsage;
    case TreeCommand::Mirror: return kMirrorUsage;
    case TreeCommand::Backup: return kBackupUsage;
    case TreeCommand::Move: return kMoveUsage;
  }
  return "";
}

// On refusal it returns false with one message in `error`, and `out` may be half filled. `error`
// is not cleared on entry and the filter step reads it, so pass it in empty. On success either
// m_Help is set and no operands are stored, or m_Destination and at least one entry of m_Sources
// are set and none of them is empty.
bool ParseTreeOptions(TreeCommand command, const std::vector<std::string>& args, TreeOptions& out,
                      std::string& error) {
  // Starts from the defaults, so nothing from an earlier parse into the same object survives.
  // Options left unset here matter later: ComputeJobOptions lets the user's settings decide for
  // them.
  out = TreeOptions{};
  out.m_Command = command;
  const unsigned self = Bit(command);
  std::vector<std::string> operands;
  bool optionsEnded = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands, being shorter than two characters; the
    // empty one is refused after the loop. Operands may stand between options, so `a -T b` means
    // the same as `-T a b`.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped. After it every argument is an operand, which is how a path
    // with a leading dash is given: `-- -x dst` has the SOURCE "-x".
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The filter options, in a block of their own.
    if (TakeFilterOption(args, i, command == TreeCommand::Mirror, out.m_Filters, error)) {
      // A true result means only that the argument was a filter option. Whether it was a valid one
      // shows in `error`, so both have to be looked at before going on.
      if (!error.empty()) return false;
      continue;
    }
    // "--name=value" or "--name value" for the options that take a value.
    std::string name = arg, value;
    // Kept apart from `value` because "--log=" does have a value, an empty one. Testing
    // value.empty() instead would make it swallow the next argument.
    bool hasValue = false;
    // Splits at the first '=' only, so "--log=a=b" gives the name "--log" and the value "a=b".
    // Short options are not split: "-x=1" stays whole and ends as an unknown option.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // What the run changed, a line per item: every tree command.
    if (name == "-v" || name == "--itemize") {
      if (hasValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      out.m_Itemize = true;
      continue;
    }
    // One row per spelling. m_Commands is a mask of the command bits, and m_TakesValue decides
    // whether the following argument may be consumed.
    struct Option {
      const char* m_Name;
      unsigned m_Commands;
      bool m_TakesValue;
    };
    // A row only admits the option; its effect is in the if chain below. A new option needs both,
    // since a name without a branch of its own falls into the last else and is taken as a request
    // for help.
    static const Option kOptions[] = {
        {"--outer", kAll, true},           {"--splice-pattern", kAll, true}, {"--absolute-links", kAll, false},
        {"--relative-links", kAll, false}, {"--backup-mode", kAll, false},   {"--merge-duplicates", kCopy, false},
        {"--no-xattrs", kAll, false},      {"--no-owner", kAll, false},      {"--no-acls", kAll, false},
        {"--log", kAll, true},            {"--json", kAll, false},          {"--log-format", kAll, true},
        {"--quiet", kAll, false},          {"--dry-run", kAll, false},
        {"--argument-file", kAll, true},   {"--keep", kBackup, true},        {"--max-delete", kMirror, true},
        {"--threads", kCopy | kMove | kMirror | kBackup, true},
        {"--symbolic", kClone, false},     {"-T", kCopy | kClone | kMove, false},
        {"--help", kAll, false},           {"-h", kAll, false},
        {"--mounts", kAll, true},          {"-x", kAll, false},
        {"--one-file-system", kAll, false},
    };
    const Option* option = nullptr;
    // The scan does not stop at a match, so a later row with the same name would win. Names must
    // stay unique, with all their commands in one mask.
    for (const Option& o : kOptions)
      if (name == o.m_Name) option = &o;
    // An option of another command gets the same message as a misspelt one: `tnv copy --keep 3 a
    // b` reports --keep as unknown for tnv copy.
    if (option == nullptr || !(option->m_Commands & self)) {
      error = "unknown option " + name + " for tnv " + TreeCommandName(command);
      return false;
    }
    if (option->m_TakesValue && !hasValue) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, and advancing i keeps the loop from
      // reading it again. That makes `--log -` work, but also means `--log --json` logs to a file
      // named "--json".
      value = args[++i];
    } else if (!option->m_TakesValue && hasValue) {
      error = "option " + name + " takes no value";
      return false;
    }

    // A repeated option overwrites the earlier one, so the last wins, except for --splice-pattern,
    // which collects. Without --outer, m_Outer stays unset, and ComputeJobOptions looks at the
    // gFlags bits and then falls back to splice.
    if (name == "--outer") {
      if (value == "crop") out.m_Outer = OuterLinks::Crop;
      else if (value == "splice") out.m_Outer = OuterLinks::Splice;
      else if (value == "unroll") out.m_Outer = OuterLinks::Unroll;
      else {
        error = "--outer takes crop, splice or unroll, not '" + value + "'";
        return false;
      }
    } else if (name == "--mounts") {
      if (value == "descend") out.m_Mounts = MountPoints::Descend;
      else if (value == "leave-out") out.m_Mounts = MountPoints::LeaveOut;
      else if (value == "replicate") out.m_Mounts = MountPoints::Replicate;
      else {
        error = "--mounts takes descend, leave-out or replicate, not '" + value + "'";
        return false;
      }
    } else if (name == "-x" || name == "--one-file-system") {
      // Shares m_Mounts with --mounts, so the later of the two decides: `-x --mounts=descend`
      // descends.
      out.m_Mounts = MountPoints::LeaveOut;
    } else if (name == "--splice-pattern") {
      if (value.empty()) {
        error = "--splice-pattern needs a non-empty pattern";
        return false;
      }
      out.m_SplicePatterns.push_back(value);
    } else if (name == "--absolute-links") {
      // m_AbsoluteLinks has three states. True and false both override GF_ABSOLUTE_SYMLINKS; unset
      // leaves the choice to that setting and, if it is off too, lets each link keep its own form.
      out.m_AbsoluteLinks = true;
    } else if (name == "--relative-links") {
      out.m_AbsoluteLinks = false;
    } else if (name == "--backup-mode") {
      // No option sets this to false, so a GF_BACKUP_MODE in the settings cannot be switched off
      // from the command line.
      out.m_BackupMode = true;
    } else if (name == "--merge-duplicates") {
      out.m_MergeDuplicates = true;
    } else if (name == "--no-xattrs") {
      out.m_NoXattrs = true;
    } else if (name == "--no-owner") {
      out.m_NoOwner = true;
    } else if (name == "--no-acls") {
      out.m_NoAcls = true;
    } else if (name == "--log") {
      // An empty m_LogFile means "no log" to ComputeJobOptions, so without this check `--log=`
      // would be accepted and quietly write nothing.
      if (value.empty()) {
        error = "--log needs a file name";
        return false;
      }
      out.m_LogFile = value;
    } else if (name == "--log-format") {
      if (value == "utf8") out.m_LogUtf16 = false;
      else if (value == "utf16") out.m_LogUtf16 = true;
      else {
        error = "--log-format takes utf8 or utf16, not '" + value + "'";
        return false;
      }
    } else if (name == "--json") {
      out.m_Json = true;
    } else if (name == "--quiet") {
      out.m_Quiet = true;
    } else if (name == "--dry-run") {
      out.m_DryRun = true;
    } else if (name == "--argument-file") {
      // The check after the loop reads an empty m_ArgumentFile as "not given", so an empty name
      // must not get through.
      if (value.empty()) {
        error = "--argument-file needs a file name";
        return false;
      }
      out.m_ArgumentFile = value;
    } else if (name == "--keep") {
      unsigned n = 0;
      if (!ParseCount(value, n) || n == 0) {
        error = "--keep takes a number of at least 1, not '" + value + "'";
        return false;
      }
      out.m_Keep = n;
    } else if (name == "--max-delete") {
      std::uint64_t n = 0;
      // Zero is valid here, unlike for --keep and --threads: it allows no removal at all. Being
      // stored as an optional, it stays distinct from the option not being given.
      if (!ParseCount(value, n)) {
        error = "--max-delete takes a number of items, not '" + value + "'";
        return false;
      }
      out.m_MaxDelete = n;
    } else if (name == "--threads") {
      unsigned n = 0;
      // ParseCount comes first, so n is compared only after a full parse. 0 and 65 are refused, 1
      // and 64 accepted.
      if (!ParseCount(value, n) || n == 0 || n > kMaxCopyThreads) {
        error = "--threads takes a number from 1 to " + std::to_string(kMaxCopyThreads) + ", not '" + value + "'";
        return false;
      }
      out.m_Threads = n;
    } else if (name == "--symbolic") {
      out.m_Symbolic = true;
    } else if (name == "-T") {
      out.m_TargetIsCopy = true;
    } else {  // --help, -h
      out.m_Help = true;
    }
  }
  // Returns before the conflict and operand checks, so `tnv copy -h` works without paths. The loop
  // has still run to its end, so `-h --bogus` fails on the unknown option.
  if (out.m_Help) return true;
  // Both would be standard output, one report object mixed into the log.
  if (out.m_LogFile == "-" && out.m_Json) {
    error = "--log - and --json both write to standard output";
    return false;
  }
  // A plan prints its change lines on standard output already.
  if (out.m_LogFile == "-" && out.m_DryRun) {
    error = "--log - and --dry-run both write to standard output";
    return false;
  }
  if (out.m_LogFile == "-" && out.m_Itemize) {
    error = "--log - and -v both write to standard output";
    return false;
  }
  // The helper's records have no such limit: it would run the removal whole.
  if (out.m_MaxDelete.has_value() && !out.m_ArgumentFile.empty()) {
    error = "--max-delete cannot be written into an argument file";
    return false;
  }

  if (operands.size() < 2) {
    error = operands.empty() ? "no SOURCE and DEST given" : "no DEST given";
    return false;
  }
  // Copy and clone are left out because they take several SOURCEs. For them the last operand is
  // DEST, however many come before it.
  const bool single = command == TreeCommand::Mirror || command == TreeCommand::Backup ||
                      command == TreeCommand::Move;
  if (single && operands.size() != 2) {
    error = std::string("tnv ") + TreeCommandName(command) + " takes one SOURCE and one " +
            (command == TreeCommand::Backup ? "VAULT" : "DEST");
    return false;
  }
  // Runs before the operands are split, so one test covers the SOURCEs and the destination alike.
  for (const std::string& operand : operands)
    if (operand.empty()) {
      error = "an empty path was given";
      return false;
    }
  // With the operands a, b and c, DEST is c and the SOURCEs are a and b. The last one has to be
  // popped before the move, or DEST would be a SOURCE too.
  out.m_Destination = operands.back();
  operands.pop_back();
  out.m_Sources = std::move(operands);
  // Several SOURCEs cannot all become the one DEST. This matters for copy and clone; a move has
  // been held to one SOURCE above, and the other commands do not accept -T.
  if (out.m_TargetIsCopy && out.m_Sources.size() != 1) {
    error = "-T takes exactly one SOURCE";
    return false;
  }
  return true;
}

}  // namespace tnv::tool
