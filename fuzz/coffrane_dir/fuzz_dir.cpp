// Fuzz target of the DIR reader: any bytes decode into records, every record gives a
// row whose fields cut back out to the record, and both list orders hold every entry
// exactly once.
#include <cstdint>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "coffrane/archive/row_text.h"
#include "fuzz/support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coffrane;
  using fuzz_support::Check;
  const std::vector<TDirEntry> entries = DecodeDir(data, size);
  // The division drops a tail shorter than a record: three and a half records give three entries.
  Check(entries.size() == size / kDirRecordSize, "record count");
  const std::vector<unsigned char> again = EncodeDir(entries);
  Check(again.size() == entries.size() * kDirRecordSize, "encoded length");
  // Bounded by the encoded length, which leaves out that tail and so never reads past data.
  for (std::size_t i = 0; i < again.size(); ++i) Check(again[i] == data[i], "records round-trip");

  // Static, so one collator serves every input of the run.
  static const TNameCollator collator("C.UTF-8");
  for (int mode : {0, 1}) {
    const TRowTexts rows = BuildRows(entries, mode, collator);
    Check(rows.size() == entries.size(), "row count");
    // With as many rows as entries, each index in range and none repeated, every entry must be
    // listed; no final pass over seen is needed.
    std::vector<bool> seen(entries.size(), false);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::int32_t index = GetFileIndex(rows[row]);
      // Comes before the index is used on seen and entries.
      Check(index >= 0 && static_cast<std::size_t>(index) < entries.size(), "index in range");
      Check(!seen[static_cast<std::size_t>(index)], "index listed once");
      seen[static_cast<std::size_t>(index)] = true;
      // Mode 0 must keep the directory's own order; for mode 1 only completeness is checked, not
      // the sorting.
      if (mode == 0) Check(static_cast<std::size_t>(index) == row, "directory order");
      const TDirEntry& e = entries[static_cast<std::size_t>(index)];
      const TRowFields f = SplitRowText(rows[row]);
      Check(f.name == e.Name(), "name cut out whole");
      Check(f.name.size() <= kNameSize, "name within its field");
      Check(f.offset == OffsetText(e.BytePosition()), "offset field");
      Check(f.size == SizeText(e.Size), "size field");
    }
  }
  return 0;
}
