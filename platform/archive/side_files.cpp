/*
 * Derives the names of side files and converts journals to text and back. SideFilePath works from
 * the target's path and a role alone, so a later run computes the same path again. Text made by
 * JournalText is accepted by ReadJournal only when complete and under the expected mark;
 * JournalNumber and JournalLength then check single items.
 */
#include "platform/archive/side_files.h"

#include "platform/archive/archive_paths.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

std::string SideFilePath(const std::string& target, const std::string& role) {
  // For "a.txd" and "rewrite" this gives ".a.txd.rewrite", 14 characters; 11 '~' bring it to 25,
  // one more than kLongestEntryName. The folder's length does not count.
  std::string name = "." + ExtractFileName(target) + "." + role;
  while (name.size() <= kLongestEntryName) name += '~';
  return ExtractFilePath(target) + name;
}

std::string InPlaceUndoPath(const std::string& target) { return SideFilePath(target, "undo-in-place-write"); }

std::string DictionaryRewritePath(const std::string& target) { return SideFilePath(target, "rewrite"); }
std::string DirReplacementPath(const ArchivePaths& paths) { return paths.DirSideFile("new-directory"); }
std::string RebuildJournalPath(const ArchivePaths& paths) { return paths.ImgSideFile("rebuild-journal"); }
std::string ReplaceUndoPath(const ArchivePaths& paths) { return paths.InPlaceUndo(); }
std::string AddJournalPath(const ArchivePaths& paths) { return paths.ImgSideFile("add-journal"); }
std::string RebuiltImgPath(const ArchivePaths& paths) { return paths.ImgSideFile("new-archive"); }

std::string JournalText(const std::string& mark, const std::vector<std::string>& items) {
  std::string text = mark + "\n";
  for (const std::string& item : items) text += item + "\n";
  return text;
}

std::optional<std::vector<std::string>> ReadJournal(const std::string& path, const std::string& mark,
                                                    std::size_t count) {
  // Far more than any journal holds: a larger file is no journal of ours.
  constexpr std::int64_t kLongest = 512;
  File journal(path, OpenMode::kRead);
  const std::int64_t size = journal.Size();
  if (size > kLongest) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  if (size > 0) journal.Read(text.data(), text.size());
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  // Text after the last newline means a cut line, so a number that lost its final digits is not
  // taken for a shorter one. The count is tested before lines[0], which an empty file does not
  // have.
  if (start != text.size() || lines.size() != count + 1 || lines[0] != mark) return std::nullopt;
  lines.erase(lines.begin());
  return lines;
}

bool JournalNumber(const std::string& item, std::uint64_t& out) {
  if (item.empty() || item.size() > 20) return false;
  out = 0;
  for (char c : item) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since the product would wrap. After 1844674407370955161 a digit 5
    // still fits and gives UINT64_MAX; a 6 lowers the limit to 1844674407370955160 and is refused.
    if (out > (UINT64_MAX - digit) / 10) return false;
    out = out * 10 + digit;
  }
  return true;
}

bool JournalLength(const std::string& item, std::int64_t& out) {
  std::uint64_t n = 0;
  if (!JournalNumber(item, n) || n > (std::uint64_t{1} << 62)) return false;
  out = static_cast<std::int64_t>(n);
  return true;
}

}  // namespace platform
