/*
 * Carries out the list command and holds two output helpers that other commands use too. The
 * arguments are checked before the archive is loaded; its rows are then built as texts in the
 * wanted order, and each is cut up again into a line with tabs. The listing is gathered in one
 * string and written at the end.
 */
#include <cstdio>
#include <string>

#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/row_text.h"
#include "coffrane/cli/cli.h"
#include "platform/core/ansi_text.h"

namespace coffrane::cli {

void AppendListLine(std::string& out, std::string_view rowText) {
  const TRowFields f = SplitRowText(rowText);
  out.append(f.index);
  out += '\t';
  // Names are Windows-1252: printed in the user's locale, never as raw bytes.
  platform::LocaleText::User().AppendEscaped(out, f.name);
  out += '\t';
  out.append(f.offset);
  out += '\t';
  // Relies on the size field ending in those three characters: "10 kb" is 5 long, so 2 are kept.
  out.append(f.size.substr(0, f.size.size() - 3));  // the number without " kb"
  out += '\n';
}

bool WriteOut(const std::string& text) {
  // The flush matters: fwrite may only fill the buffer, and a full disk would then show too late
  // for the exit status.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "coffrane-cli: cannot write the listing\n");
    return false;
  }
  return true;
}

int RunList(const Args& args) {
  std::string path;
  bool byName = false, kind = false;
  for (const std::string& a : args) {
    if (a == "--by-name") {
      byName = true;
    } else if (a == "--kind") {
      kind = true;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      return Usage("list");
    }
  }
  if (path.empty()) return Usage("list");
  TGTA3Archive archive;
  platform::RecoveryOutcome recovery;
  const TOpenOutcome opened = LoadArchive(path, archive, &recovery);
  // Told before the outcome is looked at, so a recovery is reported even when the open is refused.
  if (const std::string text = RecoveryReport(path, recovery); !text.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.refusal.c_str());
    return 1;
  }
  const TNameCollator collator = TNameCollator::FromUserLocale();
  std::string out;
  out.reserve(archive.Entries.size() * 48);
  if (kind) out += ArchiveKindName(archive.Kind) + "\n";
  const TRowTexts rows = BuildRows(archive.Entries, byName ? 1 : 0, collator);
  for (std::size_t row = 0; row < rows.size(); ++row) AppendListLine(out, rows[row]);
  if (!WriteOut(out)) return 1;
  return 0;
}

}  // namespace coffrane::cli
