/*
 * Exports the pictures of a whole texture dictionary to a folder and imports them back, with file
 * names as the only link between the two. Both directions build the list of stems from every
 * texture name, in order, so index i in the stems is texture i and the same dictionary leads back
 * to the same files. A choice only skips textures after the names are made; filtering earlier
 * would shift the "~2" numbers. Trouble with one picture goes into the report and the loop moves
 * on, while cancelling or a failure of the dictionary ends the loop and keeps what was done.
 */
#include "pictorn/dictionary/export_all.h"

#include <algorithm>
#include <map>
#include <set>

#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/texture_io.h"
#include "platform/core/ansi_text.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

// Compares as unsigned, because where char is signed the bytes from 0x80 up are negative and would
// count as control characters, turning each accented letter into '_'.
bool UnsafeCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
         c == '?' || c == '*';
}

// Whether a stem is one of Windows' device names, alone or before an extension.
bool DeviceName(const std::string& stem) {
  // Without a dot, find gives npos and substr keeps the whole stem. "CON.old" is cut to "con" and
  // matches; "com10" has five characters and does not.
  const std::string base = platform::AsciiLower(stem.substr(0, stem.find('.')));
  static const std::set<std::string> kDevices = {"con", "prn", "aux", "nul"};
  if (kDevices.count(base)) return true;
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

// The key under which two stems are one file name on a file system that ignores letter
// case: the stem in Windows-1252 with each capital of that encoding made small (A to Z,
// the accented capitals, and the capitals among its extra letters).
std::string Folded(const std::string& localStem) {
  // Goes back to Windows-1252 so that each letter is one byte and the ranges below hold whatever
  // the user's locale is. The result is a key for comparing only; file names keep their own letter
  // case.
  std::string key = platform::AnsiFromLocal(localStem);
  for (char& c : key) {
    const auto u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign, which sits among the accented capitals but has no small
    // form. Adding 0x20 would turn it into 0xF7, the division sign, and make two different names
    // equal.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
      c = static_cast<char>(u + 0x20);
    } else if (u == 0x8A || u == 0x8C || u == 0x8E) {
      c = static_cast<char>(u + 0x10);  // the capitals S, OE and Z with their marks
    } else if (u == 0x9F) {
      c = static_cast<char>(0xFF);  // Y with diaeresis
    }
  }
  return key;
}

// An empty folder gives the bare name, since a leading "/" would point at the root. A folder
// already ending in either separator gets no second one.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string SafeFileStem(const std::string& ansiName) {
  // The checks below run on the converted text, so whatever the conversion puts in is checked too.
  // Their order matters: the trailing characters are settled before the device test, so "con."
  // becomes "con_" and needs no prefix, while "con.x" becomes "_con.x".
  std::string stem = platform::LocalFromAnsi(ansiName);
  for (char& c : stem)
    if (UnsafeCharacter(c)) c = '_';
  // Walks back over the whole run of dots and spaces, not just the last one: "a. ." becomes
  // "a___". The index is tested before use, so an empty stem is left alone.
  for (std::size_t i = stem.size(); i > 0 && (stem[i - 1] == '.' || stem[i - 1] == ' '); --i) stem[i - 1] = '_';
  if (stem.empty()) return "_";
  if (DeviceName(stem)) stem.insert(0, "_");
  return stem;
}

// Works in two passes over the folded stems. For "a", "A", "a~2" the first keeps its stem, "A"
// finds "A~2" taken by the third and becomes "A~3", and "a~2" stays as it is. The result has one
// stem per name, in the same order, which callers rely on when they index it.
std::vector<std::string> UniqueFileStems(const std::vector<std::string>& ansiNames) {
  std::vector<std::string> stems;
  stems.reserve(ansiNames.size());
  for (const std::string& name : ansiNames) stems.push_back(SafeFileStem(name));
  // Every stem of the list is taken before any is given a number, so that no numbered
  // stem takes the name of a later one.
  std::set<std::string> taken;
  for (const std::string& stem : stems) taken.insert(Folded(stem));
  std::set<std::string> given;
  for (std::string& stem : stems) {
    if (given.insert(Folded(stem)).second) continue;
    for (int n = 2;; ++n) {
      const std::string numbered = stem + "~" + std::to_string(n);
      // Both sets are needed: taken holds the stems the list started with, given those handed out
      // so far, numbered ones included. The insert runs only when the first test passes, so a
      // rejected candidate leaves no trace in given.
      if (!taken.count(Folded(numbered)) && given.insert(Folded(numbered)).second) {
        stem = numbered;
        break;
      }
    }
  }
  return stems;
}

namespace {

// One path per texture, chosen and exportable or not, so that files[i] belongs to Textures[i].
std::vector<std::string> ExportFiles(const TDictionary& dictionary, const std::string& folder, PictureFormat format) {
  std::vector<std::string> names;
  for (const TTexture& t : dictionary.Textures) names.push_back(t.Name);
  std::vector<std::string> files;
  for (const std::string& stem : UniqueFileStems(names))
    files.push_back(JoinPath(folder, stem + PictureExtension(format)));
  return files;
}

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) { return JoinPath(folder, name); }

int ChosenCount(const TDictionary& dictionary, const TextureChoice& chosen) {
  // An empty std::function throws when called, so "no choice" has to be answered before count_if.
  if (!chosen) return static_cast<int>(dictionary.Textures.size());
  return static_cast<int>(std::count_if(dictionary.Textures.begin(), dictionary.Textures.end(), chosen));
}

std::vector<std::string> ExistingExports(const TDictionary& dictionary, const std::string& folder, PictureFormat format,
                                         const TextureChoice& chosen) {
  const std::vector<std::string> files = ExportFiles(dictionary, folder, format);
  std::vector<std::string> existing;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TTexture& texture = dictionary.Textures[i];
    // A file named after a texture that cannot be exported is not in the way, as nothing would
    // overwrite it.
    if ((!chosen || chosen(texture)) && IsExportable(texture) && platform::FileExists(files[i]))
      existing.push_back(files[i]);
  }
  return existing;
}

TExportAllReport ExportAll(const TDictionary& dictionary, const std::string& folder, PictureFormat format, bool alpha,
                           bool force, const BatchProgress& progress, const TextureChoice& chosen) {
  TExportAllReport report;
  const std::vector<std::string> files = ExportFiles(dictionary, folder, format);
  // The check covers all files before the first is written, and returns before the folder is made,
  // so a refused export leaves the disk as it was.
  if (!force) {
    report.Existing = ExistingExports(dictionary, folder, format, chosen);
    if (!report.Existing.empty()) return report;
  }
  platform::MakeFolders(folder, false);
  const int total = ChosenCount(dictionary, chosen);
  int done = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TTexture& texture = dictionary.Textures[i];
    if (chosen && !chosen(texture)) continue;
    // Passes the count before this texture and then raises it, so skipped textures count as done
    // too: three textures report 0, 1, 2 and, after the loop, 3 of 3.
    if (progress && !progress(done++, total)) {
      report.Cancelled = true;
      break;
    }
    TTransferOutcome outcome;
    try {
      outcome = ExportTexture(dictionary.FileName, texture, alpha, files[i], format);
    } catch (const platform::PictureError& e) {
      // A texture whose picture cannot be written (a PNG of no pixels) is the one left out.
      static_cast<platform::Outcome&>(outcome) = platform::Outcome::Refused(e.what());
      outcome.Result = TransferResult::kNotExportable;
    }
    if (outcome) {
      report.Written.push_back(files[i]);
    } else {
      report.Skipped.push_back({platform::LocalFromAnsi(texture.Name), platform::LocalFromAnsi(outcome.refusal)});
    }
  }
  if (progress && !report.Cancelled) progress(total, total);
  return report;
}

TImportAllReport ImportAll(const TDictionary& dictionary, const std::string& folder, bool alpha,
                           const TArchivePlace* place, const BatchProgress& progress, const TextureChoice& chosen) {
  TImportAllReport report;
  std::vector<std::string> names;
  for (const TTexture& t : dictionary.Textures) names.push_back(t.Name);
  const std::vector<std::string> stems = UniqueFileStems(names);
  std::map<std::string, std::size_t> textureOfStem;
  // The stems are unique when folded, so no emplace meets an existing key and every texture can be
  // found.
  for (std::size_t i = 0; i < stems.size(); ++i) textureOfStem.emplace(Folded(stems[i]), i);

  // Each texture's pictures in the folder, in name order.
  std::vector<std::string> listed = platform::ListFolder(folder);
  std::sort(listed.begin(), listed.end());
  std::vector<std::vector<std::string>> pictures(stems.size());
  for (const std::string& file : listed) {
    const std::string path = JoinPath(folder, file);
    // Sub-folders are passed over without an entry in Skipped.
    if (!platform::IsRegularFile(path)) continue;
    const std::string ext = platform::ExtractFileExt(file);
    if (!PictureFormatOfName(file)) {
      report.Skipped.push_back({file, "not a BMP, PNG or DDS picture"});
      continue;
    }
    const auto found = textureOfStem.find(Folded(file.substr(0, file.size() - ext.size())));
    if (found == textureOfStem.end()) {
      report.Skipped.push_back({file, "no texture of this name"});
      continue;
    }
    if (chosen && !chosen(dictionary.Textures[found->second])) continue;
    // Several files can land on one texture, such as "wall.bmp" and "wall.png", or names differing
    // only in case where the file system allows it. They are gathered first, as the clash shows
    // only once the whole folder is read.
    pictures[found->second].push_back(file);
  }

  int total = 0;
  // Textures with several pictures are never imported and so are not counted: textures with 1, 2
  // and 0 pictures make a total of 1.
  for (const auto& files : pictures) total += files.size() == 1 ? 1 : 0;
  int done = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].empty()) continue;
    if (pictures[i].size() > 1) {
      std::string all;
      for (const std::string& file : pictures[i]) all += (all.empty() ? "" : ", ") + file;
      for (const std::string& file : pictures[i])
        report.Skipped.push_back({file, "more than one picture of the texture (" + all + ")"});
      continue;
    }
    if (progress && !progress(done, total)) {
      report.Cancelled = true;
      break;
    }
    const TTexture& texture = dictionary.Textures[i];
    const std::string& file = pictures[i][0];
    TImportRequest request;
    request.BmpPath = JoinPath(folder, file);
    request.Alpha = alpha;
    request.Place = place;
    bool scaled = false;
    // The callback holds a reference to this pass's local flag, so the request must not be used
    // beyond the pass.
    request.SizeMismatch = [&scaled] { scaled = true; };
    std::string notice;
    try {
      const TTransferOutcome outcome = ImportTexture(dictionary, texture, request, &notice);
      if (!outcome) {
        report.Skipped.push_back({file, platform::LocalFromAnsi(outcome.refusal)});
        // The dictionary moved under the import: no other texture can be written either.
        if (outcome.Result == TransferResult::kDictionaryChanged) {
          report.Failure = platform::LocalFromAnsi(outcome.refusal);
          break;
        }
        continue;
      }
    } catch (const platform::PictureError& e) {
      report.Skipped.push_back({file, e.what()});
      continue;
    } catch (const platform::AppError& e) {
      // Unlike a bad picture, which costs only its own file, this error ends the run; the report
      // still lists the textures imported before it.
      report.Failure = e.what();
      break;
    }
    ++done;
    report.Imported.push_back(texture.Name);
    if (scaled) notice = "The picture was scaled to the texture's size." + (notice.empty() ? "" : " " + notice);
    if (!notice.empty())
      report.Notices.push_back(platform::LocalFromAnsi(texture.Name) + ": " + platform::LocalFromAnsi(notice));
  }
  if (progress && !report.Cancelled && report.Failure.empty()) progress(total, total);
  return report;
}

std::vector<TDictionaryFolder> DictionaryFolders(const std::vector<TArcFileInfo>& entries) {
  std::vector<TDictionaryFolder> out;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (IsDictionaryName(entries[i].Name)) {
      // Index is the place in the full entry list, not in out, which holds only the dictionaries.
      // The names are collected in step with out, so stems[i] belongs to out[i].
      out.push_back({static_cast<int>(i), entries[i], {}});
      names.push_back(entries[i].Name.substr(0, entries[i].Name.size() - 4));
    }
  const std::vector<std::string> stems = UniqueFileStems(names);
  for (std::size_t i = 0; i < out.size(); ++i) out[i].Folder = stems[i];
  return out;
}

std::vector<std::string> ReportLines(const TImportAllReport& report) {
  std::vector<std::string> lines;
  // Imported holds names in Windows-1252 and is converted here; ImportAll has already put the
  // other texts into the user's locale, and converting them again would garble accented letters.
  for (const std::string& name : report.Imported) lines.push_back("imported " + platform::LocalFromAnsi(name));
  for (const TSkipped& s : report.Skipped) lines.push_back("skipped " + s.Name + ": " + s.Reason);
  for (const std::string& notice : report.Notices) lines.push_back(notice);
  if (report.Cancelled) lines.push_back("cancelled: the textures not listed as imported are unchanged");
  if (!report.Failure.empty())
    lines.push_back("stopped: " + report.Failure + " (the textures not listed as imported are unchanged)");
  return lines;
}

}  // namespace pictorn
