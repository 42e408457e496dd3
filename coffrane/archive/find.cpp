/*
 * Searches entry names by plain substring comparison, folding the search text once and each name
 * byte as it is compared.
 */
#include "coffrane/archive/find.h"

namespace coffrane {
namespace {
inline char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string UpperAZ(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Up(c);
  return upper;
}

bool NameContains(std::string_view name, std::string_view upperText) {
  if (upperText.empty() || upperText.size() > name.size()) return false;
  // The size check above keeps this unsigned subtraction from wrapping; a 7-byte name and a 3-byte
  // text give starts 0 to 4.
  const std::size_t last = name.size() - upperText.size();
  for (std::size_t i = 0; i <= last; ++i) {
    std::size_t j = 0;
    while (j < upperText.size() && Up(name[i + j]) == upperText[j]) ++j;
    if (j == upperText.size()) return true;
  }
  return false;
}

int FindStartRow(bool continueSearch, int currentRow, int rowCount) {
  // Of 5 rows, continuing from row 4 gives 5, which is no row, so the search starts again at 0.
  if (continueSearch && currentRow + 1 < rowCount && currentRow + 1 >= 0) return currentRow + 1;
  return 0;
}

std::vector<int> FindAll(const TGTA3Archive& archive, std::string_view text) {
  std::vector<int> hits;
  if (text.empty()) return hits;
  const std::string upper = UpperAZ(text);
  for (std::size_t i = 0; i < archive.Entries.size(); ++i)
    if (NameContains(archive.Entries[i].NameView(), upper)) hits.push_back(static_cast<int>(i));
  return hits;
}

}  // namespace coffrane
