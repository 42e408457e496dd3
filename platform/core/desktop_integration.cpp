/*
 * Makes a program the user's choice for a file type on freedesktop.org desktops, and takes that
 * back, by editing files in the user's data and config folders. Registering writes a MIME package,
 * icons and a desktop entry, unless the system's data folders hold an entry that starts this same
 * program; then such user files are removed and the installed entry is named instead. Either way
 * mimeapps.list is edited last, as a vector of lines that keeps unrelated content. Both operations
 * hold the registry store's lock throughout. The helpers report whether they changed anything, and
 * those flags decide which database tools run and what the caller is told.
 */
#include "platform/core/desktop_integration.h"

#ifndef _WIN32

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/core/errors.h"
#include "platform/core/atomic_save.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"

// POSIX leaves it to the program to declare this; RunTool passes it on so that the tools see the
// same environment.
extern char** environ;

namespace platform {
namespace {

// The entries a program writes into the user's folders, and those its package installs.
constexpr const char* kOwnPrefix = "brindlecot-";
// Matched only against items of mimeapps.list, through IsOwnEntry; files are picked for removal by
// kOwnPrefix.
constexpr const char* kInstalledPrefix = "example.brindlecot.";

// A relative or missing $HOME falls through to the password database; when that has no folder
// either, this throws, so no path is ever built on an empty home.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  throw InOutError(io::kPathNotFound);
}

// A relative value is ignored, as the XDG base directory rules ask. The fallback is appended
// directly to the home folder and so must begin with a slash.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return HomeFolder() + fallback;
}

// A missing file gives nothing while an empty one gives an empty string; callers rely on the
// difference.
std::optional<std::string> ReadWhole(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  File file(path, OpenMode::kRead);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  if (!text.empty()) file.Read(text.data(), text.size());
  return text;
}

// Replaces a file's content atomically; false when the file already held exactly this
// content.
bool WriteWhole(const std::string& path, const std::string& content) {
  // A missing file reads as nothing, which equals no string, so even empty content creates the
  // file. Skipping equal content keeps the change flags false, and with them the database tools
  // idle.
  if (ReadWhole(path) == content) return false;
  MakeFolders(ExtractFilePath(path), false);
  ReplaceFileAtomically(path, path + ".tmp", content.data(), content.size());
  return true;
}

bool Remove(const std::string& path) {
  if (!FileExists(path)) return false;
  DeleteFile(path);
  return true;
}

// "text/x-demo" becomes "text-x-demo", the form in which icon themes name MIME icons; a slash left
// in would also turn the file name into a subfolder.
std::string IconName(const std::string& mimeType) {
  std::string name = mimeType;
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// Each type has a package file of its own, so that one type can be removed without rewriting
// another's.
std::string MimePackagePath(const std::string& mimeType) {
  return DesktopDataHome() + "/mime/packages/" + kOwnPrefix + IconName(mimeType) + ".xml";
}

std::string ApplicationsFolder() { return DesktopDataHome() + "/applications"; }
std::string IconsFolder() { return DesktopDataHome() + "/icons/hicolor"; }
std::string MimeAppsPath() { return DesktopConfigHome() + "/mimeapps.list"; }

// The size of a square PNG picture, or 0 when the bytes are not one.
unsigned PngSize(const std::string& png) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // The 24 bytes are the signature (8), the first chunk's length (4), its name IHDR (4), the width
  // (4) and the height (4), hence the reads at 16 and 20 below.
  if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0) return 0;
  auto be32 = [&](std::size_t at) {
    return (unsigned(static_cast<unsigned char>(png[at])) << 24) |
           (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
  };
  unsigned w = be32(16), h = be32(20);
  // Oblong pictures and those over 1024 pixels also give 0, which makes WriteIcon write nothing
  // and DesktopEntry leave out its Icon line.
  return w == h && w > 0 && w <= 1024 ? w : 0;
}

// The folder comes from the picture itself: one of 48 by 48 pixels goes to
// hicolor/48x48/<context>/<name>.png.
bool WriteIcon(const std::string& context, const std::string& name, const std::string& png) {
  unsigned size = PngSize(png);
  if (size == 0) return false;
  std::string s = std::to_string(size);
  return WriteWhole(IconsFolder() + "/" + s + "x" + s + "/" + context + "/" + name + ".png", png);
}

// Removes an icon of every size.
bool RemoveIcons(const std::string& context, const std::string& name) {
  bool changed = false;
  std::error_code ec;
  // Each entry is taken as a size folder, so a picture saved earlier at another size is found too.
  // With the error code, a missing icons folder means no iterations instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(IconsFolder(), ec))
    changed |= Remove(entry.path().string() + "/" + context + "/" + name + ".png");
  return changed;
}

// Covers element text as well as attributes in double quotes, which is how MimePackage uses it.
// Going character by character keeps the & of an escape just written from being escaped again.
std::string XmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The icon name is the one RegisterFileType saves the type's picture under; the two must stay the
// same for the desktop to find it.
std::string MimePackage(const DesktopFileType& type) {
  // The weight puts the pattern ahead of the system's own types for the same pattern,
  // as the association means this user wants these files opened with the program.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + XmlText(type.mimeType) + "\">\n"
         "    <comment>" + XmlText(type.description) + "</comment>\n"
         "    <icon name=\"" + XmlText(IconName(type.mimeType)) + "\"/>\n"
         "    <glob pattern=\"" + XmlText(type.pattern) + "\" weight=\"80\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// A value of a desktop entry: backslashes and line breaks escaped.
std::string EntryValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// Blank lines are kept, but a final line break adds no empty line: "a\n\nb\n" gives "a", "" and
// "b". JoinLines ends every line, so a file without a final line break gains one when rewritten.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + '\n';
  return out;
}

// Empty items are dropped, so "a;;b;" gives a and b; JoinList writes them back as "a;b;", with the
// closing semicolon that desktop files use.
std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t end = value.find(';', i);
    if (end == std::string::npos) end = value.size();
    if (end > i) items.push_back(value.substr(i, end - i));
    i = end + 1;
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + ';';
  return out;
}

// The carriage return is among the blanks, so lines of a file with CR LF endings compare like
// others.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The MIME types listed by a desktop entry.
std::vector<std::string> EntryTypes(const std::string& entry) {
  // Only the first line that starts with exactly "MimeType=" counts, whichever group it is in;
  // that is the form DesktopEntry writes.
  for (const std::string& line : SplitLines(entry))
    if (line.rfind("MimeType=", 0) == 0) return SplitList(Trim(line.substr(9)));
  return {};
}

std::string DesktopEntry(const DesktopProgram& program, const std::vector<std::string>& types) {
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=" + EntryValue(program.name) + "\n";
  if (!program.comment.empty()) entry += "Comment=" + EntryValue(program.comment) + "\n";
  // DesktopExecLine has already applied EntryValue; applying it here again would double the
  // backslashes once more.
  entry += "Exec=" + DesktopExecLine(program.programPath) + "\n";
  // The same test as in WriteIcon, so the entry names an icon only when the picture is one that
  // WriteIcon accepts.
  if (PngSize(program.iconPng)) entry += "Icon=" + EntryValue(program.id) + "\n";
  // NoDisplay keeps the entry out of the menus while it can still open files.
  entry += "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=" + JoinList(types) + "\n";
  return entry;
}

// One key of one group of mimeapps.list: its value, or nothing.
struct GroupLine {
  std::size_t index;
  std::string value;
};

// The first match wins, even if the group or key is repeated. groupEnd receives the index just
// after the last non-blank line of the group (the last such group if repeated), or npos without
// one: for "[A]", "x=1", "", "[B]" and group A it is 2, so a new key lands before the blank line.
std::optional<GroupLine> FindKey(const std::vector<std::string>& lines, const std::string& group,
                                 const std::string& key, std::size_t* groupEnd = nullptr) {
  bool inside = false;
  std::optional<GroupLine> found;
  if (groupEnd) *groupEnd = std::string::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + group + "]";
      if (inside && groupEnd) *groupEnd = i + 1;
      continue;
    }
    if (!inside) continue;
    // Moved on only by non-blank lines, which leaves the blank lines that separate groups after an
    // inserted key.
    if (groupEnd && !line.empty()) *groupEnd = i + 1;
    std::size_t eq = line.find('=');
    if (!found && eq != std::string::npos && Trim(line.substr(0, eq)) == key)
      found = GroupLine{i, Trim(line.substr(eq + 1))};
  }
  return found;
}

// Replaces the value in place, else adds the key at the end of its group, else appends the group
// with a blank line before it. The caller's indexes into lines may be stale afterwards.
void SetKey(std::vector<std::string>& lines, const std::string& group, const std::string& key,
            const std::string& value) {
  std::size_t end = 0;
  if (auto found = FindKey(lines, group, key, &end)) {
    lines[found->index] = key + "=" + value;
    return;
  }
  if (end == std::string::npos) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + group + "]");
    lines.push_back(key + "=" + value);
    return;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + value);
}

// Loops because a key may be repeated; each erase shifts the lines, so the search starts afresh.
void RemoveKey(std::vector<std::string>& lines, const std::string& group, const std::string& key) {
  while (auto found = FindKey(lines, group, key)) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found->index));
}

// Drops a group that holds no key any more, with the blank lines around it.
void DropEmptyGroup(std::vector<std::string>& lines, const std::string& group) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Trim(lines[i]) != "[" + group + "]") continue;
    std::size_t end = i + 1;
    while (end < lines.size() && Trim(lines[end]).empty()) ++end;
    // Anything but a group header after the blank lines, even a comment, means that the group is
    // not empty; a later group of the same name is still looked at.
    if (end < lines.size() && Trim(lines[end])[0] != '[') continue;
    std::size_t start = i;
    while (start > 0 && Trim(lines[start - 1]).empty()) --start;
    // With "k=v", "", "[A]", "", "[B]", dropping A erases only "[A]" and the blank after it. For a
    // last group the blanks before it go instead, so the file does not end in blank lines.
    if (end < lines.size() && start > 0) start = i;  // keep the blank line before the next group
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
}

bool IsDesktopEntryName(const std::string& item) {
  // Longer than the suffix alone, so cutting off the 8 characters always leaves a name.
  return item.size() > 8 && item.compare(item.size() - 8, 8, ".desktop") == 0;
}

// An entry of the user's applications folder written by one of our programs.
bool IsUserEntry(const std::string& item) { return item.rfind(kOwnPrefix, 0) == 0 && IsDesktopEntryName(item); }

// An entry of ours in mimeapps.list: written in the user's folder or installed.
bool IsOwnEntry(const std::string& item) {
  return IsUserEntry(item) || (item.rfind(kInstalledPrefix, 0) == 0 && IsDesktopEntryName(item));
}

// A folder list such as $PATH, its parts in order; empty parts are left out.
std::vector<std::string> SplitFolders(const std::string& list) {
  std::vector<std::string> folders;
  std::size_t i = 0;
  // The pass with i equal to the size finds an empty part and adds nothing; i then becomes size +
  // 1 and the loop ends. An empty list therefore gives no folders.
  while (i <= list.size()) {
    std::size_t end = list.find(':', i);
    if (end == std::string::npos) end = list.size();
    if (end > i) folders.push_back(list.substr(i, end - i));
    i = end + 1;
  }
  return folders;
}

// The program file of that name that $PATH finds, or nothing.
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  for (const std::string& folder : SplitFolders(path ? path : "/usr/bin:/bin")) {
    std::string candidate = folder + "/" + name;
    // Folders pass the X_OK test too, where it means permission to search, so they are ruled out
    // separately.
    if (::access(candidate.c_str(), X_OK) == 0 && !DirectoryExists(candidate)) return candidate;
  }
  return {};
}

// The program an Exec line starts: its first word, with the entry's escapes, the word's
// quotes and the doubling of % taken off (the reverse of DesktopExecLine).
std::string ExecProgram(const std::string& exec) {
  // The escapes come off in the reverse order of their making: first those of the entry value,
  // then those inside the quotes. The text "/opt/a\\$b" %f becomes "/opt/a\$b" %f here, and the
  // second pass gives /opt/a$b, stopping at the closing quote before %f.
  std::string value;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const char next = exec[++i];
      value += next == 's' ? ' ' : next == 't' ? '\t' : next;
    } else {
      value += exec[i];
    }
  }
  std::string word;
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  if (value[i] == '"') {
    for (++i; i < value.size() && value[i] != '"'; ++i) {
      // Skips a backslash or the first of two percent signs, so that the character after it is
      // taken literally, even a quote; a single % is kept.
      if ((value[i] == '\\' || (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')) &&
          i + 1 < value.size())
        ++i;
      word += value[i];
    }
  } else {
    for (; i < value.size() && value[i] != ' ' && value[i] != '\t'; ++i) {
      if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
      word += value[i];
    }
  }
  return word;
}

// The system's data folders, in the desktop's order of search.
std::vector<std::string> SystemDataFolders() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::vector<std::string> folders;
  for (const std::string& folder : SplitFolders(value && value[0] ? value : "/usr/local/share/:/usr/share/"))
    if (folder[0] == '/') folders.push_back(folder);
  return folders;
}

// Runs a desktop database tool on one of the user's folders when it is installed.
void RunTool(const char* tool, const std::string& folder) {
  // The tools are optional: when one is not installed, cannot be started or fails, the
  // registration goes on and nothing is reported.
  const std::string found = FindInPath(tool);
  if (found.empty() || !DirectoryExists(folder)) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tool's input and output go to /dev/null, so that its messages do not mix with the
  // program's own.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // The argument array needs writable characters, hence the copies; they outlive the spawn call.
  std::string arg0 = found, arg1 = folder;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, found.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waits so that the database is up to date on return and no zombie process stays behind; a
    // wait interrupted by a signal is taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void RefreshDatabases(bool mime, bool applications) {
  // The tool expects the mime folder itself, the parent of the packages folder where
  // MimePackagePath puts files.
  if (mime) RunTool("update-mime-database", DesktopDataHome() + "/mime");
  if (applications) RunTool("update-desktop-database", ApplicationsFolder());
}

// Removes what our programs wrote into the user's data folder for the type: its MIME
// type and icon, and its place in our desktop entries (an entry left with no type goes
// with its icon). Sets what changed.
void RemoveUserFiles(const std::string& mimeType, bool& mimeChanged, bool& appChanged) {
  mimeChanged |= Remove(MimePackagePath(mimeType));
  mimeChanged |= RemoveIcons("mimetypes", IconName(mimeType));

  std::error_code ec;
  // Names are collected before any file is touched, because changing a folder while iterating over
  // it may skip or repeat entries; sorting makes the order of work fixed.
  std::vector<std::string> entries;
  for (const auto& item : std::filesystem::directory_iterator(ApplicationsFolder(), ec)) {
    std::string name = item.path().filename().string();
    if (IsUserEntry(name)) entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& name : entries) {
    std::string path = ApplicationsFolder() + "/" + name;
    std::optional<std::string> entry = ReadWhole(path);
    if (!entry) continue;
    std::vector<std::string> types = EntryTypes(*entry);
    auto it = std::find(types.begin(), types.end(), mimeType);
    // Entries that do not list the type stay untouched and do not set appChanged.
    if (it == types.end()) continue;
    types.erase(it);
    appChanged = true;
    if (types.empty()) {
      Remove(path);
      // Without ".desktop" the name is the program's id, under which RegisterFileType saved the
      // icon.
      RemoveIcons("apps", name.substr(0, name.size() - 8));
      continue;
    }
    // Only the type list is replaced; the entry's other lines are written back as they were, since
    // the program's details are not known here.
    std::vector<std::string> lines = SplitLines(*entry);
    for (std::string& line : lines)
      if (line.rfind("MimeType=", 0) == 0) line = "MimeType=" + JoinList(types);
    WriteWhole(path, JoinLines(lines));
  }
}

}  // namespace

std::string DesktopDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
std::string DesktopConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

// For the path /opt/50%/a$b the quoted form is "/opt/50%%/a\$b" %f, and as an entry value its
// backslash is doubled: "/opt/50%%/a\\$b" %f. The desktop replaces %f with the file to open.
// ExecProgram must undo whatever is changed here.
std::string DesktopExecLine(const std::string& programPath) {
  // Quoted as one argument (with ", `, $ and \ escaped inside the quotes, % doubled),
  // then escaped as a desktop entry value.
  std::string quoted = "\"";
  for (char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\" %f";
  return EntryValue(quoted);
}

bool IsInstalledProgram(const DesktopProgram& program) {
  if (program.installedId.empty() || program.programPath.empty()) return false;
  for (const std::string& folder : SystemDataFolders()) {
    const std::optional<std::string> entry = ReadWhole(folder + "/applications/" + program.installedId + ".desktop");
    if (!entry) continue;
    // The desktop takes the first entry of that name: it decides.
    const std::optional<GroupLine> exec = FindKey(SplitLines(*entry), "Desktop Entry", "Exec");
    std::string started = exec ? ExecProgram(exec->value) : std::string();
    // A bare command name is looked up in $PATH, as the desktop does when it starts the entry.
    if (!started.empty() && started.find('/') == std::string::npos) started = FindInPath(started);
    std::error_code ec;
    // Compares the files themselves, not their paths, so a symbolic link to the program counts as
    // the same; a file that cannot be examined counts as different.
    return !started.empty() && std::filesystem::equivalent(started, program.programPath, ec) && !ec;
  }
  return false;
}

bool RegisterFileType(const DesktopProgram& program, const DesktopFileType& type) {
  // Held until return, so that the reading, changing and writing below form one step for others
  // that take this lock.
  const FolderLock lock = LockRegistryStore();
  bool mimeChanged = false, appChanged = false;
  const bool installed = IsInstalledProgram(program);
  if (installed) {
    // The installed entry takes over, so what our programs wrote for this type goes; their entries
    // for other types remain.
    RemoveUserFiles(type.mimeType, mimeChanged, appChanged);
  } else {
    mimeChanged |= WriteWhole(MimePackagePath(type.mimeType), MimePackage(type));
    mimeChanged |= WriteIcon("mimetypes", IconName(type.mimeType), type.iconPng);
    appChanged |= WriteIcon("apps", program.id, program.iconPng);

    // The id must begin with kOwnPrefix, or RemoveUserFiles will not recognise this entry later.
    std::string entryPath = ApplicationsFolder() + "/" + program.id + ".desktop";
    std::vector<std::string> types;
    // Types registered earlier are carried over: with "a;b;" in the old entry, registering c
    // writes "a;b;c;". The rest of the entry is built anew from program.
    if (auto old = ReadWhole(entryPath)) types = EntryTypes(*old);
    if (std::find(types.begin(), types.end(), type.mimeType) == types.end()) types.push_back(type.mimeType);
    appChanged |= WriteWhole(entryPath, DesktopEntry(program, types));
  }

  std::string desktopId = (installed ? program.installedId : program.id) + ".desktop";
  std::vector<std::string> lines;
  if (auto old = ReadWhole(MimeAppsPath())) lines = SplitLines(*old);
  std::vector<std::string> before = lines;
  SetKey(lines, "Default Applications", type.mimeType, desktopId);
  std::vector<std::string> added;
  if (auto found = FindKey(lines, "Added Associations", type.mimeType)) added = SplitList(found->value);
  // Taken out before it is put in front, so it appears once: "other.desktop;brindlecot-x.desktop;"
  // becomes "brindlecot-x.desktop;other.desktop;" when brindlecot-x is registered.
  added.erase(std::remove(added.begin(), added.end(), desktopId), added.end());
  // The entries that the installed program's cleaning removed are no candidates any more.
  if (installed) added.erase(std::remove_if(added.begin(), added.end(), IsUserEntry), added.end());
  added.insert(added.begin(), desktopId);
  SetKey(lines, "Added Associations", type.mimeType, JoinList(added));
  // Lines are compared first, so a file that differs from its rejoined form only in a missing
  // final line break is not rewritten.
  bool listChanged = lines != before && WriteWhole(MimeAppsPath(), JoinLines(lines));

  // Runs after the files are in place, since the tools build their caches from them; a change to
  // mimeapps.list alone starts neither.
  RefreshDatabases(mimeChanged, appChanged);
  return mimeChanged || appChanged || listChanged;
}

bool UnregisterFileType(const std::string& mimeType) {
  const FolderLock lock = LockRegistryStore();
  bool mimeChanged = false, appChanged = false;
  RemoveUserFiles(mimeType, mimeChanged, appChanged);

  bool listChanged = false;
  if (auto old = ReadWhole(MimeAppsPath())) {
    std::vector<std::string> lines = SplitLines(*old);
    std::vector<std::string> before = lines;
    RemoveKey(lines, "Default Applications", mimeType);
    if (auto found = FindKey(lines, "Added Associations", mimeType)) {
      std::vector<std::string> added = SplitList(found->value);
      // Other programs' entries keep their place and order; both user-written and installed
      // entries of ours go.
      added.erase(std::remove_if(added.begin(), added.end(), IsOwnEntry), added.end());
      if (added.empty())
        RemoveKey(lines, "Added Associations", mimeType);
      else
        lines[found->index] = mimeType + "=" + JoinList(added);
    }
    // Empty groups are dropped only along with a real change, so a list that never mentioned the
    // type stays as it is. If nothing remains, an empty file is written, not removed.
    if (lines != before) {
      DropEmptyGroup(lines, "Added Associations");
      DropEmptyGroup(lines, "Default Applications");
      listChanged = WriteWhole(MimeAppsPath(), JoinLines(lines));
    }
  }

  RefreshDatabases(mimeChanged, appChanged);
  return mimeChanged || appChanged || listChanged;
}

}  // namespace platform

#endif  // !_WIN32
