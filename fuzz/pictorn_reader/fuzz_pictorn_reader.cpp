// Fuzz target of the dictionary reader, the decoder and the import's checks: any bytes
// are indexed, every texture of the index is decoded in both views (every level of the
// small ones, found by their size fields), and a one-colour picture is imported into
// every small texture the import accepts. Nothing may crash, hang or allocate beyond a
// small multiple of the input's size, failures are the reader's exceptions, and an
// import may change no byte outside its texture's raster block as its size fields store
// it.
//
// Bytes that start with "VER2" are also read as a San Andreas archive: its header as the
// window reads it (every record read alone agreeing with the whole read), each listed
// dictionary indexed from its entry, and a picture imported into its small textures,
// which may change no byte outside the entry's sectors, the header's least of all.
#include <filesystem>

#include "platform/core/process.h"
#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"

namespace {

#ifdef _WIN32

// The input as a file: a temporary file of this process, removed with the object.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size) {
    static unsigned serial = 0;
    file_ = std::filesystem::temp_directory_path() /
            ("pictorn-fuzz-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(serial++) + ".txd");
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) return;
    const std::u8string text = file_.u8string();
    path_.assign(text.begin(), text.end());
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return path_; }
  std::vector<std::uint8_t> Contents() const {
    std::ifstream in(file_, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path file_;
  std::string path_;
};

#else

// The input as a file: an in-memory file reached by its /proc path.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size) {
    fd_ = ::memfd_create("pictorn-fuzz", 0);
    if (fd_ < 0) return;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return path_; }
  std::vector<std::uint8_t> Contents() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
    if (::pread(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) out.clear();
    return out;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

#endif

// Where an import's undo file goes: a folder of this process's own, removed at its end.
// The input file may have no folder that can take one (an in-memory file), which would
// refuse every import.
class UndoFolder {
 public:
  UndoFolder()
      : folder_(std::filesystem::temp_directory_path() /
                ("pictorn-fuzz-undo-" + std::to_string(platform::ProcessId()))) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::u8string text = (folder_ / "input").u8string();
    target_.assign(text.begin(), text.end());
  }
  ~UndoFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  UndoFolder(const UndoFolder&) = delete;
  UndoFolder& operator=(const UndoFolder&) = delete;
  const std::string& target() const { return target_; }

 private:
  std::filesystem::path folder_;
  std::string target_;
};

const std::string& UndoTarget() {
  static const UndoFolder folder;
  return folder.target();
}

// A one-colour picture imported into texture; the bytes of the file before and after.
void ImportGrey(const InputFile& file, const pictorn::TTexture& texture, std::int64_t regionEnd,
                std::vector<std::uint8_t>& before, std::vector<std::uint8_t>& after) {
  before = file.Contents();
  pictorn::Picture24 grey(texture.Width, texture.Height);
  std::fill(grey.Pixels.begin(), grey.Pixels.end(), 0x80);
  try {
    platform::File rw(file.path(), platform::OpenMode::kReadWrite);
    pictorn::ImportPicture(rw, texture, grey, {false, {}, regionEnd, UndoTarget()});
    rw.Close();
  } catch (const platform::AppError&) {
  }
  after = file.Contents();
  if (after.size() != before.size()) __builtin_trap();
}

bool Small(const pictorn::TTexture& texture) {
  return texture.RasterOffset != 0 && std::int64_t{texture.Width} * texture.Height <= 4096;
}

void FuzzArchive(const InputFile& file, std::size_t size) {
  if (pictorn::ArchiveKindOf(file.path()) != pictorn::TArchiveKind::akVER2) __builtin_trap();
  std::vector<pictorn::TArcFileInfo> entries;
  try {
    entries = pictorn::ReadVer2Entries(file.path());
  } catch (const platform::AppError&) {
    return;
  }
  if (entries.size() > size / 32) __builtin_trap();
  const std::int64_t headerEnd = pictorn::Ver2HeaderSize(static_cast<std::uint32_t>(entries.size()));
  int dictionaries = 0;
  for (std::size_t i = 0; i < entries.size() && dictionaries < 16; ++i) {
    const pictorn::TArcFileInfo& entry = entries[i];
    std::optional<pictorn::TArcFileInfo> alone;
    try {
      alone = pictorn::ReadVer2Record(file.path(), static_cast<std::int32_t>(i));
    } catch (const platform::AppError&) {
      __builtin_trap();  // the header was read whole a moment ago
    }
    if (!alone || alone->Name != entry.Name || alone->Offset != entry.Offset || alone->Size != entry.Size ||
        alone->InHeader != entry.InHeader)
      __builtin_trap();
    if (!pictorn::IsDictionaryEntry(entry)) continue;
    if (entry.BytePosition() < headerEnd) __builtin_trap();
    if (entry.BytePosition() >= static_cast<std::int64_t>(size)) continue;
    ++dictionaries;
    pictorn::TDictionary dictionary;
    dictionary.FileName = file.path();
    pictorn::SetDictionaryEntry(dictionary, entry);
    try {
      pictorn::ReadDictionary(dictionary);
    } catch (const platform::AppError&) {
    }
    for (const pictorn::TTexture& texture : dictionary.Textures) {
      if (!Small(texture) || !pictorn::IsImportable(texture)) continue;
      std::vector<std::uint8_t> before, after;
      ImportGrey(file, texture, dictionary.EndOffset, before, after);
      for (std::size_t b = 0; b < after.size(); ++b)
        if ((static_cast<std::int64_t>(b) < dictionary.BaseOffset ||
             static_cast<std::int64_t>(b) >= dictionary.EndOffset) &&
            after[b] != before[b])
          __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputFile file(data, size);
  if (file.path().empty()) return 0;
  if (size >= 4 && std::memcmp(data, pictorn::kVer2Mark, 4) == 0) {
    FuzzArchive(file, size);
    return 0;
  }
  pictorn::TDictionary dictionary;
  pictorn::SetDictionaryFile(dictionary, file.path());
  try {
    pictorn::ReadDictionary(dictionary);
  } catch (const platform::AppError&) {
  }
  if (dictionary.Textures.size() > size / 112 + 1) __builtin_trap();
  pictorn::Picture24 picture;
  for (const pictorn::TTexture& texture : dictionary.Textures) {
    if (texture.RasterOffset == 0) continue;  // not reached before a failure
    for (bool alpha : {false, true}) {
      try {
        pictorn::DecodeTexture(file.path(), texture, alpha, picture);
      } catch (const platform::AppError&) {
      }
      if (static_cast<std::int64_t>(picture.Pixels.size()) >
          pictorn::kPictureSizeFactor * static_cast<std::int64_t>(size) + pictorn::kPictureSlackBytes)
        __builtin_trap();
    }
  }
  // Every level of every small texture, from the file's bytes as the import decodes them.
  for (const pictorn::TTexture& texture : dictionary.Textures) {
    if (texture.RasterOffset == 0 || texture.RasterOffset >= static_cast<std::int64_t>(size) ||
        std::int64_t{texture.Width} * texture.Height > 4096)
      continue;
    const std::uint8_t* block = data + texture.RasterOffset;
    const std::size_t rest = size - static_cast<std::size_t>(texture.RasterOffset);
    for (int level = 0; level < texture.MipLevels; ++level)
      for (bool alpha : {false, true}) {
        try {
          pictorn::DecodeRasterLevel(block, rest, texture, level, alpha, picture);
        } catch (const platform::AppError&) {
        }
        if (picture.Width != pictorn::LevelExtent(texture.Width, level)) __builtin_trap();
      }
  }
  for (const pictorn::TTexture& texture : dictionary.Textures) {
    if (texture.RasterOffset == 0 || !pictorn::IsImportable(texture) ||
        std::int64_t{texture.Width} * texture.Height > 4096)
      continue;
    std::vector<std::uint8_t> before, after;
    ImportGrey(file, texture, -1, before, after);
    // The raster block as its size fields store it (levels of tight or padded rows);
    // the import writes nothing into a block whose fields name no shape.
    const std::int64_t begin = texture.RasterOffset;
    const std::int64_t stored =
        begin < static_cast<std::int64_t>(before.size())
            ? pictorn::StoredBlockSize(before.data() + begin, before.size() - static_cast<std::size_t>(begin), texture)
            : -1;
    const std::int64_t end = begin + std::max<std::int64_t>(0, stored);
    for (std::size_t i = 0; i < after.size(); ++i)
      if ((static_cast<std::int64_t>(i) < begin || static_cast<std::int64_t>(i) >= end) && after[i] != before[i])
        __builtin_trap();
  }
  return 0;
}
