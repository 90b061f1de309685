// The core's texts and paths as Qt's strings, and back: the core's texts are
// UTF-8, and so are the file names it takes. A path reaches the file system
// as the system names files: as UTF-16 on Windows (never through the ANSI
// code page, where a name such as "伺服" is lost), as the file system's bytes
// elsewhere, as QFile names them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

#include "files/file_io.h"

namespace kelvo::ui {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// The file a name from Qt (a dialog, a drop, the command line) names, with
// the system's own separators, so that the core names it so too.
inline std::filesystem::path file_path(const QString& name) {
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(name).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

// The file name as the core opens it: its UTF-8 text.
inline std::string local_path(const QString& name) { return path_text(file_path(name)); }

// A path of the core's as the window passes it to Qt.
inline QString from_local_path(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// A file name as the window shows it in a sentence: with the system's own
// separators (backslashes on Windows, where Qt's dialogs give slashes).
inline std::string shown_path(const QString& name) { return QDir::toNativeSeparators(name).toStdString(); }

}  // namespace kelvo::ui
