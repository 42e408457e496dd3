// File names between the windows (QString) and the Qt-free code, which takes them as the
// file system's own bytes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace platform {

inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace platform
