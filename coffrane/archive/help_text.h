// The texts that coffrane-cli --help prints and Coffrane's ReadMe file holds word for
// word: the kinds of archive and the side files that a change leaves beside an archive
// while it runs. The cli tests compare both with these texts, and the side files' names
// with the names the archive code gives them, so that neither can drift.
#pragma once

namespace coffrane {

inline constexpr const char* kArchiveKindsText =
    "Kinds of archive:\n"
    "  GTA3/VC      GTA3 and Vice City: an .img file of the data and a .dir file of the\n"
    "               same name beside it that holds the directory (32 bytes an entry,\n"
    "               names of at most 24 characters).\n"
    "  San Andreas  one .img file that starts with \"VER2\", whatever its name, and\n"
    "               holds its own directory before the data (names of at most 23\n"
    "               characters, at most 65,535 sectors of 2048 bytes an entry).\n";

inline constexpr const char* kSideFilesText =
    "Side files: while a command changes an archive it keeps files beside it that let\n"
    "the next program to open the archive finish or undo the change should it be\n"
    "stopped (a crash, a power cut, a full disk). For gta3.img they are:\n"
    "  .gta3.dir.new-directory~~      the new DIR while it is written\n"
    "  .gta3.img.add-journal~~~~      the journal of an add\n"
    "  .gta3.img.rebuild-journal      the journal of a rebuild\n"
    "  TMPI<number>                   the old IMG while a GTA3/VC archive is rebuilt\n"
    "  .gta3.img.new-archive~~~~      the new IMG while a San Andreas archive is rebuilt\n"
    "  .gta3.img.undo-in-place-write  the old bytes under a replace or a San Andreas\n"
    "                                 directory written in place\n"
    "On Windows a folder whose archive is being changed also holds the lock file\n"
    ".brindlecot-folder-lock~. Leave them there: the next command removes them. They\n"
    "are used only on the archive they were made for: should it have been changed since\n"
    "(a backup copied back over it, another tool), they are left alone and named in a\n"
    "warning, and no command changes the archive until they are moved away.\n";

}  // namespace coffrane
