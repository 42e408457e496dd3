// The paths of an archive (or of one dictionary file), named once when it is opened and
// passed down to every command: the IMG and the DIR as the user gave them (what messages
// name), the same two with every symlink resolved (the files a command writes, through
// links, so that the links stay), the IMG's real folder (the one the archive lock is
// taken on) and the side files of an interrupted change, which lie beside the real
// files. Each program gives the DIR by its own rule; this value only resolves it.
#pragma once

#include <string>

namespace platform {

class ArchivePaths {
 public:
  ArchivePaths() = default;
  // Resolves both paths once. dir is empty for a file outside an archive.
  ArchivePaths(std::string img, std::string dir);

  const std::string& IMG() const { return img_; }
  const std::string& DIR() const { return dir_; }
  const std::string& RealIMG() const { return realImg_; }
  const std::string& RealDIR() const { return realDir_; }
  // The real IMG's folder, with its trailing separator.
  const std::string& Folder() const { return folder_; }
  bool empty() const { return img_.empty(); }

  // Raises io::kSameFile (naming the DIR as given) when the IMG and the DIR are one file
  // now: the same path, or two paths that reach one file. No command may write such a
  // pair, and the files may have been swapped since they were resolved.
  void CheckDistinct() const;

  // The side files of a change in progress (see SideFilePath): beside the real IMG, and
  // beside the real DIR.
  std::string ImgSideFile(const std::string& role) const;
  std::string DirSideFile(const std::string& role) const;
  // The undo file of an in-place write into the IMG (InPlaceUndoPath of RealIMG).
  std::string InPlaceUndo() const;

 private:
  std::string img_, dir_, realImg_, realDir_, folder_;
};

}  // namespace platform
