#include "pictorn/dictionary/palette.h"

#include <cstring>

namespace pictorn {
namespace {

// The working palette with a hash index over its entries: an entry is one 32-bit key
// (R, G, B, A in the bytes from the lowest), and the table maps keys to slot numbers.
// At most 256 keys are ever stored, so a table of 1024 cells stays at most a quarter
// full and probing is short.
class WorkingPalette {
 public:
  static constexpr int kNone = -1;

  WorkingPalette() { std::memset(cells_, 0xFF, sizeof(cells_)); }

  // The slot of key, adding it when it is new; kNone when it is new and the palette is
  // already full.
  int SlotOf(std::uint32_t key) {
    std::uint32_t cell = Hash(key);
    while (true) {
      int slot = cells_[cell];
      if (slot == kNone) break;
      if (keys_[slot] == key) return slot;
      cell = (cell + 1) & (kCells - 1);
    }
    if (count_ == kPaletteSize) return kNone;
    keys_[count_] = key;
    cells_[cell] = static_cast<std::int16_t>(count_);
    return count_++;
  }

  int count() const { return count_; }
  std::uint32_t key(int slot) const { return keys_[slot]; }

 private:
  static constexpr std::uint32_t kCells = 1024;
  static std::uint32_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 22; }

  std::int16_t cells_[kCells];
  std::uint32_t keys_[kPaletteSize] = {};
  int count_ = 0;
};

std::uint32_t Key(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) | (std::uint32_t{a} << 24);
}

}  // namespace

bool RebuildPalette(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices, const Picture24& picture,
                    bool alpha, RebuiltPalette& out, const Picture24* alphaPicture) {
  const std::size_t pixels = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
  WorkingPalette palette;
  out.Indices.resize(pixels);
  const std::uint8_t* rgb = picture.Pixels.data();
  const std::uint8_t* grey = alphaPicture && !alpha ? alphaPicture->Pixels.data() : nullptr;
  // The last wanted entry and its slot: neighbouring pixels are often alike.
  std::uint32_t lastKey = 0;
  int lastSlot = WorkingPalette::kNone;
  for (std::size_t p = 0; p < pixels; ++p, rgb += 3) {
    const std::uint8_t* old = oldPalette + 4 * std::size_t{oldIndices[p]};
    std::uint32_t key = alpha  ? Key(old[0], old[1], old[2], GreyValue(rgb))
                        : grey ? Key(rgb[0], rgb[1], rgb[2], grey[3 * p])
                               : Key(rgb[0], rgb[1], rgb[2], old[3]);
    if (key != lastKey || lastSlot == WorkingPalette::kNone) {
      lastSlot = palette.SlotOf(key);
      if (lastSlot == WorkingPalette::kNone) return false;
      lastKey = key;
    }
    out.Indices[p] = static_cast<std::uint8_t>(lastSlot);
  }
  out.Count = palette.count();
  out.Palette.fill(0);
  for (int slot = 0; slot < out.Count; ++slot) {
    std::uint32_t key = palette.key(slot);
    for (int c = 0; c < 4; ++c) out.Palette[4 * slot + c] = static_cast<std::uint8_t>(key >> (8 * c));
  }
  return true;
}

}  // namespace pictorn
