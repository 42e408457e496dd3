// The Linux desktop's side of a file association: while a program owns a file type,
// the desktop opens files of that type with it. Everything lives in the user's own
// folders ($XDG_DATA_HOME, default ~/.local/share, and $XDG_CONFIG_HOME, default
// ~/.config); system folders are never touched:
//   mime/packages/brindlecot-<type>.xml    the MIME type with its file-name pattern
//   icons/hicolor/<size>/mimetypes/...     the type's document icon
//   icons/hicolor/<size>/apps/<id>.png     the program's icon
//   applications/<id>.desktop              the program's desktop entry, listing its types
//   $XDG_CONFIG_HOME/mimeapps.list         the type's default program
// update-mime-database and update-desktop-database are run on the user's folders when
// they are installed. An installed program (one whose package put its desktop entry,
// its MIME types and its icons into a system data folder) writes none of these but the
// default in mimeapps.list. Failures of the file system raise InOutError.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DesktopProgram {
  std::string id;           // desktop entry name without ".desktop", e.g. "brindlecot-pictorn"
  std::string name;         // shown by the desktop, e.g. "Pictorn"
  std::string comment;      // one line on what the program does
  std::string programPath;  // full path of the program file
  std::string iconPng;      // the program's icon as a square PNG file's bytes; may be empty
  std::string installedId;  // the desktop entry of the installed program, e.g. "example.brindlecot.Pictorn"
};

struct DesktopFileType {
  std::string mimeType;     // e.g. "application/x-gta3-image-archive"
  std::string description;  // e.g. "GTA3 image archive"
  std::string pattern;      // e.g. "*.img" (any letter case matches)
  std::string iconPng;      // the type's document icon as a square PNG file's bytes; may be empty
};

// Whether the running program is the installed one: the desktop entry installedId.desktop
// of the first system data folder that holds it ($XDG_DATA_DIRS, by default
// /usr/local/share and /usr/share) starts this very program file (the entry's program,
// looked up in $PATH when it is a bare name as the desktop does, is programPath).
bool IsInstalledProgram(const DesktopProgram& program);

// Makes the desktop open files of the type with the program, which becomes the type's
// default. An installed program only becomes the default, as its installed entry; what
// another copy of it left in the user's folders for the type (the MIME type with its
// weight that outranks the system's, its icon, its place in our entries) is removed, so
// that the type is defined once, by the package. Returns false when everything was
// already in place (nothing was written).
bool RegisterFileType(const DesktopProgram& program, const DesktopFileType& type);

// Removes the type from the desktop whichever program it opened with: its MIME type,
// its icon, its default, and its place in every desktop entry of ours (an entry left
// with no type is removed with its icon). Returns false when nothing was there.
bool UnregisterFileType(const std::string& mimeType);

// The folders used: $XDG_DATA_HOME and $XDG_CONFIG_HOME when they are absolute paths,
// else ~/.local/share and ~/.config.
std::string DesktopDataHome();
std::string DesktopConfigHome();

// The Exec line of a desktop entry that starts the program with one file.
std::string DesktopExecLine(const std::string& programPath);

}  // namespace platform
