// Finding an entry by part of its name. Names and the search text are compared with
// only the letters a to z folded to upper case; every other byte must be equal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "coffrane/archive/img_format.h"

namespace coffrane {

// The text with a to z turned into A to Z and every other byte kept.
std::string UpperAZ(std::string_view text);

// Whether upperText (already passed through UpperAZ) occurs anywhere in name with a to
// z folded. An empty text matches nothing.
bool NameContains(std::string_view name, std::string_view upperText);

// The row a search starts at: the row below the current one when continuing and there
// is one, else the first row.
int FindStartRow(bool continueSearch, int currentRow, int rowCount);

// The first row from startRow to rowCount − 1 whose name contains text, or −1; rows
// above startRow are not looked at. nameOfRow(row) gives a row's entry name.
template <class NameOfRow>
int FindRow(int startRow, int rowCount, NameOfRow&& nameOfRow, std::string_view text) {
  if (text.empty()) return -1;
  const std::string upper = UpperAZ(text);
  for (int row = startRow < 0 ? 0 : startRow; row < rowCount; ++row)
    if (NameContains(nameOfRow(row), upper)) return row;
  return -1;
}

// The indexes of every entry whose name contains text, in directory order.
std::vector<int> FindAll(const TGTA3Archive& archive, std::string_view text);

}  // namespace coffrane
