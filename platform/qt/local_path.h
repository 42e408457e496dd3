// File names between the windows (QString) and the Qt-free code, which takes them as the
// file system's own bytes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <string>

namespace platform {

#ifdef _WIN32
// On Windows the Qt-free code takes names in UTF-8 and gives the system UTF-16; Qt's
// local encoding there is the ANSI code page, which cannot hold every name.
inline std::string LocalPath(const QString& path) { return path.toStdString(); }
inline QString FromLocalPath(const std::string& path) { return QString::fromStdString(path); }
#else
inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
#endif

// A name that Qt gives (its file dialogs, the URLs of a drop) in the system's own form:
// Qt writes "/" on every system, and the programs keep, compare and show the names that
// Windows users read, with backslashes.
inline QString SystemPath(const QString& path) { return QDir::toNativeSeparators(path); }

// A file named on the command line, made absolute against the working folder (in the
// system's form), so that what is remembered of it (recent files, folders) still names
// it from anywhere.
inline QString AbsoluteSystemPath(const QString& path) {
  return path.isEmpty() ? path : SystemPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace platform
