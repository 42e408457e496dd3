// The operations that author a dictionary rather than change pixels in place: a new
// empty dictionary, and adding, deleting, renaming, resizing and converting textures.
// Each works on the dictionary taken apart (txd_writer.h), so every texture it does not
// name keeps its bytes, and the file is then rewritten whole and safely: a .txd file
// through the one atomic save, a dictionary inside an archive in place, over its entry's
// sectors, through the undo file an import writes through. A refusal leaves the file as
// it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/picture_file.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/txd_writer.h"
#include "platform/core/outcome.h"

namespace pictorn {

// The layouts a texture can be written in.
enum class TLayout : std::uint8_t { kPal8, kPal4, k8888, k888, k565, k1555, k4444, kLum8, kDxt1, kDxt3, kDxt5 };

// The layout a command line names ("pal8", "dxt1", ... in any letter case), and its name.
std::optional<TLayout> LayoutNamed(const std::string& word);
std::string LayoutName(TLayout layout);
// The words of every layout, "pal8|pal4|...|dxt5".
std::string LayoutWords();

// The game a command line names: "gta3", "vc" or "sa".
std::optional<TGame> GameNamed(const std::string& word);

// The largest side of a texture an operation makes.
inline constexpr int kMaxTextureSide = 4096;
// The longest name (and mask name) a texture can have: its 32-byte field with its NUL.
inline constexpr std::size_t kMaxTextureName = 31;

// Reads a picture of an add or a resize: a BMP (colours only), a PNG (colours and
// alpha) or a DDS (its first level decoded), the kind by format or else by its name.
PictureRgba ReadAuthoringPicture(const std::string& path, std::optional<PictureFormat> format = std::nullopt);

// The index of the texture named name: matched exactly, then in any letter case; -1
// when none matches.
int FindTextureChunk(const TDictionaryParts& parts, const std::string& name);

struct TNewTexture {
  std::string Name;
  // By default DXT1 for a picture without translucent pixels, DXT5 for one with them.
  std::optional<TLayout> Layout;
  bool Mipmaps = false;  // the full chain of levels down to 1 x 1
};

// The operations on a dictionary held apart. Each refuses, changing nothing, a name that
// is empty, longer than kMaxTextureName bytes or another texture's (in any letter case),
// a layout on a dictionary whose platform holds none of them (DictionaryPlatform), and a
// picture without pixels or with a side above kMaxTextureSide.
platform::Outcome AddTexture(TDictionaryParts& parts, const PictureRgba& picture, const TNewTexture& what);
platform::Outcome DeleteTexture(TDictionaryParts& parts, int index);
// Renames the texture and sets its mask name: without newMask a mask name that starts
// with the old name (in any letter case) takes the new name in place of that start; with
// it the mask name becomes newMask (at most kMaxTextureName bytes, empty for none). A
// name field whose text stays keeps its bytes.
platform::Outcome RenameTexture(TDictionaryParts& parts, int index, const std::string& newName,
                                const std::optional<std::string>& newMask = std::nullopt);
// The texture takes the picture and its size, in its own layout: its record's fields but
// the size and level count are kept, a mipmapped texture gets the full chain of the new
// size, and its alpha is the picture's where it has one, else its own scaled to the new size.
platform::Outcome ResizeTexture(TDictionaryParts& parts, int index, const PictureRgba& picture);
// The texture decoded and encoded anew in the layout, with the full chain of levels
// (mipmaps true), one level (false) or as many kinds of levels as it had (unset). Its
// name, mask, filter flags and extension are kept.
platform::Outcome ConvertTexture(TDictionaryParts& parts, int index, TLayout layout, std::optional<bool> mipmaps);

// What the properties of a texture change in one rewrite: its name, its mask name
// (unset: as RenameTexture without one), and its layout and mipmaps (Layout unset: its
// own, encoded again only when Mipmaps gives or takes away its chain).
struct TTextureChanges {
  std::string Name;
  std::optional<std::string> Mask;
  std::optional<TLayout> Layout;
  std::optional<bool> Mipmaps;
};
// Renames the texture, sets its mask and converts it as changes say, refusing (with
// nothing changed) whatever RenameTexture or ConvertTexture would refuse.
platform::Outcome ChangeTexture(TDictionaryParts& parts, int index, const TTextureChanges& changes);

// The checks of a name the operations make, for a window that checks a name before it
// asks for the rewrite: names are the dictionary's textures in order, self the index of
// the texture renamed (-1 for a new one). Their refusals are the operations' own.
platform::Outcome CheckTextureName(const std::vector<std::string>& names, const std::string& name, int self);
platform::Outcome CheckMaskName(const std::string& mask);

// The layout a texture is in, as the operations name them; nothing for one they cannot write.
std::optional<TLayout> LayoutOfTexture(const TTexture& texture);

// Writes a new, empty dictionary of the game to path, replacing the file there.
void CreateDictionary(const std::string& path, TGame game);

// Rewrites the dictionary (a .txd file, or an archive entry as OpenDictionary's place
// found it) after operation changed it, under the lock of the file's folder. The
// dictionary's bytes are read again under the lock, so the operation works on what is
// there. A .txd file is replaced atomically with the bytes after the dictionary chunk
// kept. An archive entry is written in place, the rest of its sectors zero, when the new
// dictionary fits in them; one that grows past them moves to the end of the IMG and its
// record (the DIR's, replaced atomically, or the San Andreas header's, written in place
// through the undo file) points there, the old sectors left unused. A crash at any point
// leaves the old archive or the new one once the next recovery ran (it cuts off the copy
// of a move whose record never pointed at it); without the place (place null) a
// dictionary that grows is refused with kGrowsPastEntryText. A refusal of the operation writes nothing.
using TDictionaryOperation = std::function<platform::Outcome(TDictionaryParts&)>;
platform::Outcome RewriteDictionary(const TDictionary& dictionary, const TArchivePlace* place,
                                    const TDictionaryOperation& operation);

inline constexpr char kGrowsPastEntryText[] =
    "The changed dictionary no longer fits in its archive entry's sectors, and the archive "
    "has no room for it at its end.";

}  // namespace pictorn
